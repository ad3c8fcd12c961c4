/*
 * Draws one chat row from the geometry that the layout computes, so each part lands where the hit
 * tests expect it. paint() picks a day chip, a key notice or a bubble. The bubble painter draws
 * the box, then the sender, star, quote, content by its kind, the mark, the time row with its
 * status tick, and last the reaction chips. Spinners take their angle from the spin driver, which
 * is told each time one is drawn. The painters translate into row coordinates after paint() has
 * saved the painter, and paint() restores it.
 */
#include "messaging/chat/bubble_delegate.h"

#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>

#include "assistant/qiro_texts.h"
#include "core/service/tivu_service.h"
#include "messaging/chat/bubble_style.h"
#include "messaging/chat/bubble_text.h"
#include "messaging/chat/chat_history_model.h"
#include "messaging/chat/chat_texts.h"
#include "messaging/chat/spin_driver.h"
#include "ui/style/icons.h"
#include "ui/style/theme.h"
#include "ui/widgets/spinner.h"

// Painting a row: a day chip, a key notice, or a bubble and its parts, each at
// the places its geometry gives.
namespace tivu
{

void BubbleDelegate::paint(QPainter *p, const QStyleOptionViewItem &opt, const QModelIndex &index) const
{
    const ChatRow *row = _model->rowAt(index.row());
    if (!row)
        return;
    // Saved because the painters translate and change clip, brush, pen and font; restore() undoes
    // all of it before the next row.
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    if (row->kind == ChatRow::Kind::Day)
        paintDay(p, opt.rect, *row);
    else if (row->msg && TivuService::isKeyNotice(*row->msg))
        paintNotice(p, opt.rect, *row->msg);
    else
        paintBubble(p, opt.rect, *row);
    p->restore();
}

// The chip is centred horizontally, 10 below the row top, 24 wider and 8 taller than its label.
// dayHeight() reserves the same numbers.
void BubbleDelegate::paintDay(QPainter *p, const QRect &r, const ChatRow &row) const
{
    const QFont f = theme::font(11.5);
    const QFontMetrics fm(f);
    const int w = fm.horizontalAdvance(row.dayLabel) + 24;
    const int h = fm.height() + 8;
    const QRect chip(r.center().x() - w / 2, r.top() + 10, w, h);
    p->setPen(Qt::NoPen);
    p->setBrush(bubble::kChipFill);
    p->drawRoundedRect(chip, 12, 12);
    p->setFont(f);
    p->setPen(theme::kMutedText);
    p->drawText(chip, Qt::AlignCenter, row.dayLabel);
}

// Returns 0 without a driver. Otherwise drawn() is called before reading the angle, each time a
// spinner is about to be painted.
int BubbleDelegate::spinAngle() const
{
    if (!_spin)
        return 0;
    _spin->drawn();
    return _spin->angle();
}

// Recomputes the notice geometry at the row width, so the box matches the height that sizeHint()
// gave.
void BubbleDelegate::paintNotice(QPainter *p, const QRect &r, const Msg &m) const
{
    const BubbleGeometry g = noticeGeometry(m, r.width());
    p->translate(r.topLeft());
    p->setPen(Qt::NoPen);
    p->setBrush(bubble::kChipFill);
    p->drawRoundedRect(g.bubble, 10, 10);
    QTextLayout layout(m.text, theme::font(12.5));
    // The same width noticeGeometry() laid out at, so the lines break at the same places.
    const int lineWidth = bubble::noticeTextWidth(r.width());
    bubble::layOutNotice(layout, lineWidth);
    p->setPen(theme::kMutedText);
    // Lines are centred in the full line width; the box is centred in the row.
    layout.draw(p, QPointF(g.body.center().x() + 1 - lineWidth / 2.0, g.body.top()));
}

// Calls geometry() again at the row width rather than reading the height cache, so every part
// follows the model's current state.
void BubbleDelegate::paintBubble(QPainter *p, const QRect &r, const ChatRow &row) const
{
    const Msg &m = *row.msg;
    BubbleGeometry g = geometry(row, r.width());
    p->translate(r.topLeft());
    const QColor fg = g.sent ? bubble::kSentText : bubble::kRecvText;

    // The box: round corners but the bottom one on the sender's side.
    {
        const QRectF b = g.bubble;
        const qreal bl = g.sent ? bubble::kRadius : bubble::kSenderCorner;
        const qreal br = g.sent ? bubble::kSenderCorner : bubble::kRadius;
        // The path runs clockwise from the top edge with quadratic corners. kSenderCorner takes
        // the place of kRadius at the bottom right of a sent bubble and the bottom left of a
        // received one.
        QPainterPath path;
        path.moveTo(b.left() + bubble::kRadius, b.top());
        path.lineTo(b.right() - bubble::kRadius, b.top());
        path.quadTo(b.right(), b.top(), b.right(), b.top() + bubble::kRadius);
        path.lineTo(b.right(), b.bottom() - br);
        path.quadTo(b.right(), b.bottom(), b.right() - br, b.bottom());
        path.lineTo(b.left() + bl, b.bottom());
        path.quadTo(b.left(), b.bottom(), b.left(), b.bottom() - bl);
        path.lineTo(b.left(), b.top() + bubble::kRadius);
        path.quadTo(b.left(), b.top(), b.left() + bubble::kRadius, b.top());
        p->setPen(Qt::NoPen);
        p->setBrush(g.sent ? bubble::kSentFill : bubble::kRecvFill);
        p->drawPath(path);
    }

    if (!g.sender.isNull()) {
        const QFont f = theme::font(12, QFont::Bold);
        p->setFont(f);
        p->setPen(bubble::kSenderName);
        // The sender rect can be narrower than the name, since the layout caps it at inner, so the
        // name is elided.
        p->drawText(g.sender, Qt::AlignLeft | Qt::AlignVCenter,
                    QFontMetrics(f).elidedText(*m.senderName, Qt::ElideRight, g.sender.width()));
    }
    if (!g.star.isNull())
        p->drawPixmap(g.star,
                      iconPixmap(QStringLiteral("star"), bubble::withAlpha(palette::secondary, 0.9), 13));
    // A shaded box with a 3-wide bar in the text colour at half alpha. The text is inset 9 on the
    // left to clear the bar and is cut at 2 lines, as when it was measured. An unverified quote
    // takes the muted colour and the italic font.
    if (!g.quote.isNull()) {
        p->setPen(Qt::NoPen);
        p->setBrush(bubble::kQuoteShade);
        p->drawRoundedRect(g.quote, 4, 4);
        p->setBrush(bubble::withAlpha(fg, 0.5));
        p->drawRect(QRect(g.quote.left(), g.quote.top(), 3, g.quote.height()));
        bubble::drawText(p, g.quote.adjusted(9, 4, -3, -4), quoteShown(m),
                         bubble::quoteFont(m.quoteUnverified),
                         m.quoteUnverified ? bubble::mutedOn(g.sent) : bubble::withAlpha(fg, 0.8), 2);
    }

    using C = BubbleGeometry::Content;
    switch (g.content) {
    case C::Text: {
        // Sent text never looks up a translation, as in the layout. The body shows the translation
        // only when one exists and the original was not asked for.
        const ChatHistoryModel::Translation *tr = g.sent ? nullptr : _model->translation(m);
        const bool showTr = tr && tr->translated && !tr->showOriginal;
        bubble::drawText(p, g.body, showTr ? *tr->translated : m.text, theme::font(bubble::kTextPx), fg);
        if (!g.link.isNull()) {
            QFont f = theme::font(11);
            // The link is underlined and stronger when it toggles a finished translation, and
            // plain and fainter while translating.
            const bool isLink = tr && tr->translated;
            f.setUnderline(isLink);
            p->setFont(f);
            p->setPen(bubble::withAlpha(fg, isLink ? 0.65 : 0.5));
            p->drawText(g.link, Qt::AlignLeft | Qt::AlignVCenter,
                        isLink ? (tr->showOriginal ? chattexts::showTranslation() : chattexts::showOriginal())
                               : chattexts::translating());
        }
        break;
    }
    // The local picture is scaled in device pixels to cover the box, and its centre is cropped.
    // For example, a 400×200 image for a 220×220 box at ratio 1 scales to 440×220, and the source
    // rect starts at x 110. A dark shade is laid over it inside the rounded clip, then a centred
    // 26-pixel spinner is drawn after the clip is restored.
    case C::UploadPreview: {
        QPainterPath clip;
        clip.addRoundedRect(g.body, 10, 10);
        p->save();
        p->setClipPath(clip);
        const QImage img = _model->localPreview(row.msg);
        if (!img.isNull()) {
            const QImage scaled = img.scaled(g.body.size() * p->device()->devicePixelRatioF(),
                                             Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
            const QRectF src((scaled.width() - g.body.width() * p->device()->devicePixelRatioF()) / 2,
                             (scaled.height() - g.body.height() * p->device()->devicePixelRatioF()) / 2,
                             g.body.width() * p->device()->devicePixelRatioF(),
                             g.body.height() * p->device()->devicePixelRatioF());
            p->drawImage(QRectF(g.body), scaled, src);
        }
        p->fillRect(g.body, bubble::kUploadShade);
        p->restore();
        const QRect sp(g.body.center().x() - 13, g.body.center().y() - 13, 26, 26);
        Spinner::paint(*p, sp, bubble::kUploadSpinner, 2.5, spinAngle());
        break;
    }
    // A 14-pixel spinner, then the label from 22 in, elided in the middle; the layout reserved the
    // same 22 plus 2.
    case C::UploadFile: {
        Spinner::paint(*p, QRect(g.body.left(), g.body.center().y() - 7, 14, 14), bubble::kSentText, 2,
                       spinAngle());
        const QFont f = theme::font(13);
        p->setFont(f);
        p->setPen(fg);
        const QRect t = g.body.adjusted(22, 0, 0, 0);
        p->drawText(t, Qt::AlignLeft | Qt::AlignVCenter,
                    QFontMetrics(f).elidedText(QStringLiteral("📎 ") + bubble::fileLabel(m) +
                                                   chattexts::uploadingSuffix(),
                                               Qt::ElideMiddle, t.width()));
        break;
    }
    // The same cover-and-crop as the preview, done at the device pixel ratio so the picture stays
    // sharp on high-density screens.
    case C::Image: {
        const ChatHistoryModel::Picture &pic = _model->picture(m);
        QPainterPath clip;
        clip.addRoundedRect(g.body, 10, 10);
        p->save();
        p->setClipPath(clip);
        const qreal dpr = p->device()->devicePixelRatioF();
        const QImage scaled =
            pic.image.scaled(g.body.size() * dpr, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
        const QRectF src((scaled.width() - g.body.width() * dpr) / 2,
                         (scaled.height() - g.body.height() * dpr) / 2, g.body.width() * dpr,
                         g.body.height() * dpr);
        p->drawImage(QRectF(g.body), scaled, src);
        p->restore();
        break;
    }
    // A shaded placeholder at the 150 height the layout reserved, with a spinner in the text
    // colour.
    case C::ImageLoading: {
        p->setPen(Qt::NoPen);
        p->setBrush(bubble::kLoadingShade);
        p->drawRoundedRect(g.body, 10, 10);
        Spinner::paint(*p, QRect(g.body.center().x() - 11, g.body.center().y() - 11, 22, 22), fg, 2,
                       spinAngle());
        break;
    }
    // Counts as playing when the model's playing URL equals this message's full file URL; the icon
    // then becomes stop. The end icon is a lock for an encrypted file and a wave otherwise.
    case C::Voice: {
        const bool playing = m.fileUrl() && _model->playingUrl() &&
                             tivu().fileFull(*m.fileUrl()).toString() == *_model->playingUrl();
        p->drawPixmap(QRect(g.body.left(), g.body.top(), 34, 34),
                      iconPixmap(playing ? QStringLiteral("stop") : QStringLiteral("play_arrow"), fg, 34));
        const QFont f = theme::font(bubble::kTextPx, QFont::DemiBold);
        p->setFont(f);
        p->setPen(fg);
        const int tx = g.body.left() + 44;
        const int tw = QFontMetrics(f).horizontalAdvance(qirotexts::voice());
        p->drawText(QRect(tx, g.body.top(), tw + 2, 34), Qt::AlignLeft | Qt::AlignVCenter,
                    qirotexts::voice());
        p->drawPixmap(QRect(tx + tw + 6, g.body.top() + 8, 18, 18),
                      iconPixmap(m.enc ? QStringLiteral("lock") : QStringLiteral("graphic_eq"),
                                 bubble::withAlpha(fg, 0.6), 18));
        break;
    }
    // The text box leaves 28 for the icon and the room for the lock. The lock goes right after the
    // elided name's real width, not at the end of the box.
    case C::FileChip: {
        p->drawPixmap(QRect(g.body.left(), g.body.center().y() - 10, 20, 20),
                      iconPixmap(QStringLiteral("insert_drive_file"), fg, 20));
        QFont f = theme::font(14);
        f.setUnderline(true);
        p->setFont(f);
        p->setPen(fg);
        const int lockW = m.enc ? 6 + 13 : 0;
        const QRect t(g.body.left() + 28, g.body.top(), g.body.width() - 28 - lockW, g.body.height());
        const QString name = QFontMetrics(f).elidedText(bubble::fileLabel(m), Qt::ElideMiddle, t.width());
        p->drawText(t, Qt::AlignLeft | Qt::AlignVCenter, name);
        if (m.enc) {
            const int lx = t.left() + QFontMetrics(f).horizontalAdvance(name) + 6;
            p->drawPixmap(QRect(lx, g.body.center().y() - 6, 13, 13),
                          iconPixmap(QStringLiteral("lock"), bubble::withAlpha(fg, 0.7), 13));
        }
        break;
    }
    }

    // The open-lock icon is centred vertically in the mark row. The label after it is elided to
    // the room that is left, since the layout may cap the mark rect at contentW.
    if (!g.mark.isNull()) {
        const QColor muted = bubble::mutedOn(g.sent);
        p->drawPixmap(QRect(g.mark.left(), g.mark.center().y() - bubble::kMarkIcon / 2, bubble::kMarkIcon,
                            bubble::kMarkIcon),
                      iconPixmap(QStringLiteral("lock_open"), muted, bubble::kMarkIcon));
        const QFont f = bubble::markFont();
        p->setFont(f);
        p->setPen(muted);
        const QRect t = g.mark.adjusted(bubble::kMarkIcon + 3, 0, 0, 0);
        p->drawText(t, Qt::AlignLeft | Qt::AlignVCenter,
                    QFontMetrics(f).elidedText(chattexts::unsealedMark(), Qt::ElideRight, t.width()));
    }

    // The time text comes first. For sent messages a 14-pixel status follows: a clock while
    // pending, a spinner while uploading, a double tick once delivered, or else a single tick.
    // timeRowWidth() reserves the same 4 gap and 14.
    if (!g.timeRow.isNull()) {
        const QString t = bubble::timeText(m);
        int x = g.timeRow.left();
        if (!t.isEmpty()) {
            const QFont f = theme::font(10);
            p->setFont(f);
            p->setPen(bubble::withAlpha(fg, 0.6));
            const int w = QFontMetrics(f).horizontalAdvance(t);
            p->drawText(QRect(x, g.timeRow.top(), w + 1, g.timeRow.height()),
                        Qt::AlignLeft | Qt::AlignVCenter, t);
            x += w + 4;
        }
        if (g.sent) {
            const QRect tick(x, g.timeRow.top() + 1, 14, 14);
            if (m.pending)
                p->drawPixmap(
                    tick.adjusted(0, 0, -1, -1),
                    iconPixmap(QStringLiteral("schedule"), bubble::withAlpha(bubble::kSentText, 0.55), 13));
            else if (m.uploading)
                Spinner::paint(*p, tick.adjusted(1, 1, -1, -1), bubble::kSentText, 1.6, spinAngle());
            else if (m.delivered)
                p->drawPixmap(tick, iconPixmap(QStringLiteral("done_all"), bubble::kDelivered, 14));
            else
                p->drawPixmap(
                    tick, iconPixmap(QStringLiteral("done"), bubble::withAlpha(bubble::kSentText, 0.7), 14));
        }
    }

    // Chips pair with reactions by index, and the loop stops at the shorter list. The user's own
    // reaction gets a primary-colour outline. The rect is inset half a pixel so the 1-pixel pen
    // falls on whole pixels.
    if (!g.chips.isEmpty()) {
        const QFont f = bubble::chipFont();
        p->setFont(f);
        for (int i = 0; i < g.chips.size() && i < int(m.reactions().size()); ++i) {
            const Json &rj = m.reactions()[size_t(i)];
            const bool mine = wire::flag(rj, "mine");
            p->setPen(QPen(mine ? palette::primary : palette::divider, 1));
            p->setBrush(bubble::kChipFill);
            p->drawRoundedRect(QRectF(g.chips[i]).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
            p->setPen(palette::onSurface);
            p->drawText(g.chips[i], Qt::AlignCenter, chipText(rj));
        }
    }
}

} // namespace tivu

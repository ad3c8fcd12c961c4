#include "messaging/chat/bubble_delegate.h"

#include <QAbstractItemView>
#include <QHelpEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>
#include <QToolTip>

#include "core/shown_file_name.h"
#include "core/tivu_service.h"
#include "messaging/chat/chat_history_model.h"
#include "messaging/chat/spin_driver.h"
#include "messaging/texts.h"
#include "ui/icons.h"
#include "ui/palette.h"
#include "ui/spinner.h"
#include "ui/theme.h"

#include <algorithm>
#include <cmath>

namespace tivu
{

namespace
{

const QColor kSentText = palette::onPrimary;
const QColor kRecvText = palette::onSurface;
const QColor kDelivered{0x4F, 0xC3, 0xF7};

constexpr int kRadius = 14;
constexpr int kSenderCorner = 4;
constexpr int kTextPx = 15;
constexpr int kTimeRowH = 16;

QColor alpha(QColor c, double a)
{
    c.setAlphaF(float(a));
    return c;
}

// Plain text wrapped at words (or anywhere inside an over-long word).
struct TextBlock {
    QSize size;
};

QTextOption wrapOption()
{
    QTextOption o;
    o.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    return o;
}

// A text layout breaks lines only at the Unicode line separator.
QString withLineBreaks(const QString &text)
{
    if (!text.contains(QLatin1Char('\n')) && !text.contains(QLatin1Char('\r')))
        return text;
    QString t = text;
    t.replace(QStringLiteral("\r\n"), QString(QChar::LineSeparator));
    t.replace(QLatin1Char('\n'), QChar::LineSeparator);
    t.replace(QLatin1Char('\r'), QChar::LineSeparator);
    return t;
}

QSize measureText(const QString &text, const QFont &font, int width, int maxLines = 0)
{
    QTextLayout layout(withLineBreaks(text), font);
    layout.setTextOption(wrapOption());
    layout.beginLayout();
    qreal h = 0, w = 0;
    int lines = 0;
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        h += line.height();
        w = std::max(w, line.naturalTextWidth());
        if (maxLines && ++lines >= maxLines)
            break;
    }
    layout.endLayout();
    return {int(std::ceil(w)), int(std::ceil(h))};
}

void drawText(QPainter *p, const QRect &r, const QString &shown, const QFont &font, const QColor &color,
              int maxLines = 0)
{
    const QString text = withLineBreaks(shown);
    QTextLayout layout(text, font);
    layout.setTextOption(wrapOption());
    layout.beginLayout();
    qreal y = 0;
    int lines = 0;
    QList<QTextLine> made;
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(r.width());
        line.setPosition(QPointF(0, y));
        y += line.height();
        made.append(line);
        if (maxLines && ++lines >= maxLines)
            break;
    }
    layout.endLayout();
    p->setPen(color);
    const bool cut = maxLines && made.size() == maxLines &&
                     made.last().textStart() + made.last().textLength() < text.size();
    for (int i = 0; i < made.size(); ++i) {
        const QTextLine &line = made[i];
        if (cut && i == made.size() - 1) {
            const QString rest = text.mid(line.textStart());
            const QString el = QFontMetrics(font).elidedText(rest.simplified(), Qt::ElideRight, r.width());
            p->setFont(font);
            p->drawText(QPointF(r.left(), r.top() + line.y() + line.ascent()), el);
        } else {
            line.draw(p, r.topLeft());
        }
    }
}

QString timeText(const Msg &m)
{
    return ChatHistoryModel::_fmtTime(m.ts);
}

int timeRowWidth(const Msg &m, bool sent)
{
    const QString t = timeText(m);
    int w = t.isEmpty() ? 0 : QFontMetrics(theme::font(10)).horizontalAdvance(t);
    if (sent)
        w += (w ? 4 : 0) + 14;
    return w;
}

QString fileLabel(const Msg &m)
{
    return m.fileName() ? shownFileName(*m.fileName()) : texts::fileFallbackName();
}

QFont chipFont()
{
    return theme::font(12);
}

constexpr int kMarkIcon = 11;

QFont markFont()
{
    QFont f = theme::font(10);
    f.setItalic(true);
    return f;
}

int markWidth()
{
    return kMarkIcon + 3 + QFontMetrics(markFont()).horizontalAdvance(texts::unsealedMark()) + 1;
}

} // namespace

BubbleDelegate::BubbleDelegate(ChatHistoryModel *model, QObject *parent)
    : QStyledItemDelegate(parent), _model(model)
{
}

QString BubbleDelegate::chipText(const Json &reaction)
{
    const Json *e = reaction.is_object() ? wire::find(reaction, "emoji") : nullptr;
    const Json *c = reaction.is_object() ? wire::find(reaction, "count") : nullptr;
    return (e ? wire::textForm(*e) : QString()) + QLatin1Char(' ') + (c ? wire::textForm(*c) : QString());
}

int BubbleDelegate::dayHeight() const
{
    return 10 + QFontMetrics(theme::font(11.5)).height() + 8 + 10;
}

namespace
{

// A notice wraps at word boundaries, and anywhere within a word longer than a line.
QSizeF layOutNotice(QTextLayout &layout, int width)
{
    QTextOption o(Qt::AlignHCenter);
    o.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(o);
    layout.beginLayout();
    qreal y = 0;
    qreal w = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        line.setPosition(QPointF(0, y));
        y += line.height();
        w = std::max(w, line.naturalTextWidth());
    }
    layout.endLayout();
    return {w, y};
}

int noticeTextWidth(int width)
{
    return std::max(80, width - 2 * BubbleDelegate::kSidePad - 24);
}

} // namespace

BubbleGeometry BubbleDelegate::noticeGeometry(const Msg &m, int width)
{
    // A muted, centred line of its own, never a bubble.
    BubbleGeometry g;
    QTextLayout layout(m.text, theme::font(12.5));
    const QSizeF text = layOutNotice(layout, noticeTextWidth(width));
    const int w = int(std::ceil(text.width())) + 24;
    g.bubble = QRect((width - w) / 2, 8, w, int(std::ceil(text.height())) + 12);
    g.body = g.bubble.adjusted(12, 6, -12, -6);
    g.height = g.bubble.bottom() + 1 + 8;
    return g;
}

void BubbleDelegate::paintNotice(QPainter *p, const QRect &r, const Msg &m) const
{
    const BubbleGeometry g = noticeGeometry(m, r.width());
    p->translate(r.topLeft());
    p->setPen(Qt::NoPen);
    p->setBrush(palette::surface);
    p->drawRoundedRect(g.bubble, 10, 10);
    QTextLayout layout(m.text, theme::font(12.5));
    const int lineWidth = noticeTextWidth(r.width());
    layOutNotice(layout, lineWidth);
    p->setPen(theme::kMutedText);
    // Lines are centred in the full line width; the box is centred in the row.
    layout.draw(p, QPointF(g.body.center().x() + 1 - lineWidth / 2.0, g.body.top()));
}

BubbleGeometry BubbleDelegate::geometry(const ChatRow &row, int width) const
{
    if (row.msg && TivuService::isKeyNotice(*row.msg))
        return noticeGeometry(*row.msg, width);
    BubbleGeometry g;
    const Msg &m = *row.msg;
    g.sent = m.dir == QLatin1String("snd");
    const bool hasAddress = m.fileUrl().has_value();
    const int maxW = std::max(80, std::min(int(width * kMaxWidthShare), width - 2 * kSidePad));
    const int pad = m.isImage() ? 4 : 10;
    const int inner = maxW - 2 * pad;
    const int picW = std::min(kPictureWidth, inner);

    // Content first: its size decides the bubble's width.
    QSize body;
    int linkH = 0, linkW = 0;
    if (m.uploading && m.localBytes()) {
        g.content = BubbleGeometry::Content::UploadPreview;
        body = {picW, picW};
    } else if (m.uploading) {
        g.content = BubbleGeometry::Content::UploadFile;
        const QFontMetrics fm(theme::font(13));
        body = {std::min(inner, 22 + 2 +
                                    fm.horizontalAdvance(QStringLiteral("📎 ") + fileLabel(m) +
                                                         texts::uploadingSuffix())),
                std::max(16, fm.height())};
    } else if (hasAddress && m.isImage()) {
        const ChatHistoryModel::Picture &pic = _model->picture(m);
        if (pic.state == ChatHistoryModel::Picture::State::Ready && !pic.image.isNull()) {
            g.content = BubbleGeometry::Content::Image;
            const int h =
                int(std::lround(double(picW) * pic.image.height() / std::max(1, pic.image.width())));
            body = {picW, std::clamp(h, 60, 320)};
        } else if (pic.state == ChatHistoryModel::Picture::State::Loading) {
            g.content = BubbleGeometry::Content::ImageLoading;
            body = {picW, 150};
        } else {
            g.content = BubbleGeometry::Content::FileChip;
        }
    } else if (hasAddress && m.isAudio()) {
        g.content = BubbleGeometry::Content::Voice;
        const QFontMetrics fm(theme::font(kTextPx, QFont::DemiBold));
        body = {34 + 10 + fm.horizontalAdvance(texts::voiceNote()) + 6 + 18, 34};
    } else if (!hasAddress) {
        g.content = BubbleGeometry::Content::Text;
        body = measureText(m.text, theme::font(kTextPx), inner);
        if (!g.sent) {
            const ChatHistoryModel::Translation *tr = _model->translation(m);
            QString link;
            if (tr && tr->translated)
                link = tr->showOriginal ? texts::showTranslation() : texts::showOriginal();
            else if (tr && tr->translating)
                link = texts::translating();
            if (!link.isEmpty()) {
                const QFontMetrics fm(theme::font(11));
                linkH = fm.height() + 2;
                linkW = fm.horizontalAdvance(link);
            }
            if (tr && tr->translated && !tr->showOriginal)
                body = measureText(*tr->translated, theme::font(kTextPx), inner);
        }
    } else {
        g.content = BubbleGeometry::Content::FileChip;
    }
    if (g.content == BubbleGeometry::Content::FileChip) {
        const QFontMetrics fm(theme::font(14));
        body = {std::min(inner, 20 + 8 + fm.horizontalAdvance(fileLabel(m)) + 2 + (m.enc ? 6 + 13 : 0)),
                std::max(22, fm.height())};
    }

    const bool textTime = g.content == BubbleGeometry::Content::Text;
    const bool attachTime = g.sent && hasAddress && !m.uploading;
    const int tw = (textTime || attachTime) ? timeRowWidth(m, g.sent) : 0;
    const int markW = textTime && !g.sent && m.unsealed ? markWidth() : 0;

    int contentW = std::max({body.width(), linkW, tw + (markW ? markW + (tw ? 8 : 0) : 0)});
    QString sender = m.senderName.value_or(QString());
    const QFontMetrics senderFm(theme::font(12, QFont::Bold));
    if (!sender.isEmpty())
        contentW = std::max(contentW, std::min(inner, senderFm.horizontalAdvance(sender)));
    const bool hasQuote = m.quoteText() && !m.quoteText()->isEmpty();
    QSize quote;
    if (hasQuote) {
        const QSize q = measureText(*m.quoteText(), theme::font(12.5), inner - 12, 2);
        quote = {std::min(inner, q.width() + 12), q.height() + 8};
        contentW = std::max(contentW, quote.width());
    }
    contentW = std::min(contentW, inner);

    const int bubbleW = contentW + 2 * pad;
    const int left = g.sent ? width - kSidePad - bubbleW : kSidePad;
    int y = 3 + pad;
    const int x = left + pad;
    if (!sender.isEmpty()) {
        g.sender = QRect(x, y, contentW, senderFm.height());
        y += g.sender.height();
    }
    if (m.starred) {
        g.star = QRect(x, y + 1, 13, 13);
        y += 15;
    }
    if (hasQuote) {
        g.quote = QRect(x, y, contentW, quote.height());
        y += quote.height() + 6;
    }
    g.body = QRect(x, y, textTime ? contentW : body.width(), body.height());
    y += body.height();
    if (linkH) {
        g.link = QRect(x, y, linkW, linkH);
        y += linkH;
    }
    if (textTime && (tw || markW)) {
        y += 3;
        if (tw)
            g.timeRow = QRect(x + contentW - tw, y, tw, kTimeRowH);
        if (markW)
            g.mark = QRect(x, y, std::min(markW, contentW), kTimeRowH);
        y += kTimeRowH;
    } else if (attachTime && tw) {
        y += 3;
        g.timeRow = QRect(x + contentW - tw, y, tw, kTimeRowH);
        y += kTimeRowH;
    }
    y += pad;
    g.bubble = QRect(left, 3, bubbleW, y - 3);

    if (!m.reactions().empty()) {
        const QFontMetrics fm(chipFont());
        const int chipH = fm.height() + 4;
        int cy = y + 2, cx = 0;
        QList<QRect> line;
        const int avail = width - 2 * kSidePad;
        auto flush = [&](bool last) {
            // Chips line up under the bubble, on its side.
            int lw = 0;
            for (const QRect &c : line)
                lw += c.width() + (lw ? 4 : 0);
            int sx = g.sent ? width - kSidePad - lw : kSidePad;
            for (QRect c : line) {
                c.moveLeft(sx);
                g.chips.append(c);
                sx += c.width() + 4;
            }
            line.clear();
            cx = 0;
            if (!last)
                cy += chipH + 4;
        };
        for (const Json &r : m.reactions()) {
            const int cw = fm.horizontalAdvance(chipText(r)) + 14 + 2;
            if (cx && cx + 4 + cw > avail)
                flush(false);
            line.append(QRect(0, cy, cw, chipH));
            cx += (cx ? 4 : 0) + cw;
        }
        flush(true);
        y = cy + chipH + 2;
    }
    g.height = y;
    return g;
}

const BubbleDelegate::Measures &BubbleDelegate::measures() const
{
    if (!_measures) {
        Measures m;
        m.dayHeight = dayHeight();
        const QFontMetrics text(theme::font(kTextPx));
        m.lineHeight = text.height();
        m.charWidth = std::max(1, text.averageCharWidth());
        m.senderHeight = QFontMetrics(theme::font(12, QFont::Bold)).height();
        m.quoteLineHeight = QFontMetrics(theme::font(12.5)).height();
        m.chipHeight = QFontMetrics(chipFont()).height() + 4;
        _measures = m;
    }
    return *_measures;
}

int BubbleDelegate::estimatedHeight(const ChatRow &row, int width) const
{
    const Measures &e = measures();
    if (row.kind == ChatRow::Kind::Day || !row.msg)
        return e.dayHeight;
    const Msg &m = *row.msg;
    if (TivuService::isKeyNotice(m))
        return noticeGeometry(m, width).height;
    const bool sent = m.dir == QLatin1String("snd");
    const bool hasAddress = m.fileUrl().has_value();
    const int maxW = std::max(80, std::min(int(width * kMaxWidthShare), width - 2 * kSidePad));
    const int pad = m.isImage() ? 4 : 10;
    const int inner = std::max(1, maxW - 2 * pad);
    int h = 3 + 2 * pad;
    if (m.senderName && !m.senderName->isEmpty())
        h += e.senderHeight;
    if (m.starred)
        h += 15;
    if (m.quoteText() && !m.quoteText()->isEmpty())
        h += 2 * e.quoteLineHeight + 8 + 6;
    if (m.uploading) {
        h += m.localBytes() ? std::min(kPictureWidth, inner) : 22;
    } else if (hasAddress && m.isImage()) {
        h += 150 + (sent ? 3 + kTimeRowH : 0);
    } else if (hasAddress && m.isAudio()) {
        h += 34 + (sent ? 3 + kTimeRowH : 0);
    } else if (hasAddress) {
        h += 22 + (sent ? 3 + kTimeRowH : 0);
    } else {
        const int perLine = std::max(1, inner / e.charWidth);
        qsizetype lines = 0, run = 0;
        for (const QChar c : m.text) {
            if (c == QLatin1Char('\n')) {
                lines += std::max<qsizetype>(1, (run + perLine - 1) / perLine);
                run = 0;
            } else {
                ++run;
            }
        }
        lines += std::max<qsizetype>(1, (run + perLine - 1) / perLine);
        h += int(std::min<qsizetype>(lines, 10000)) * e.lineHeight + 3 + kTimeRowH;
    }
    if (!m.reactions().empty())
        h += 2 + e.chipHeight + 2;
    return h;
}

QSize BubbleDelegate::sizeHint(const QStyleOptionViewItem &opt, const QModelIndex &index) const
{
    const ChatRow *row = _model->rowAt(index.row());
    if (!row)
        return {0, 0};
    const int w = opt.rect.width() > 0 ? opt.rect.width() : 400;
    if (row->kind == ChatRow::Kind::Day)
        return {w, dayHeight()};
    auto &cache = _model->geometryCache();
    auto it = cache.find(row->key);
    if (it != cache.end() && it->width == w && it->look == row->look)
        return {w, it->height};
    const int h = geometry(*row, w).height;
    cache.insert(row->key, ChatHistoryModel::Geometry{w, row->look, h});
    return {w, h};
}

bool BubbleDelegate::helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &opt,
                               const QModelIndex &index)
{
    const ChatRow *row = _model->rowAt(index.row());
    if (!event || event->type() != QEvent::ToolTip || !row || row->kind != ChatRow::Kind::Bubble || !row->msg)
        return QStyledItemDelegate::helpEvent(event, view, opt, index);
    const BubbleGeometry g = geometry(*row, opt.rect.width());
    // The whole bubble explains its mark: the mark itself is a small target.
    if (!g.mark.isNull() && g.bubble.contains(event->pos() - opt.rect.topLeft())) {
        QToolTip::showText(event->globalPos(), texts::unsealedTip(), view);
        return true;
    }
    QToolTip::hideText();
    return false;
}

void BubbleDelegate::paint(QPainter *p, const QStyleOptionViewItem &opt, const QModelIndex &index) const
{
    const ChatRow *row = _model->rowAt(index.row());
    if (!row)
        return;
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

void BubbleDelegate::paintDay(QPainter *p, const QRect &r, const ChatRow &row) const
{
    const QFont f = theme::font(11.5);
    const QFontMetrics fm(f);
    const int w = fm.horizontalAdvance(row.dayLabel) + 24;
    const int h = fm.height() + 8;
    const QRect chip(r.center().x() - w / 2, r.top() + 10, w, h);
    p->setPen(Qt::NoPen);
    p->setBrush(palette::surface);
    p->drawRoundedRect(chip, 12, 12);
    p->setFont(f);
    p->setPen(theme::kMutedText);
    p->drawText(chip, Qt::AlignCenter, row.dayLabel);
}

int BubbleDelegate::spinAngle() const
{
    if (!_spin)
        return 0;
    _spin->drawn();
    return _spin->angle();
}

void BubbleDelegate::paintBubble(QPainter *p, const QRect &r, const ChatRow &row) const
{
    const Msg &m = *row.msg;
    BubbleGeometry g = geometry(row, r.width());
    p->translate(r.topLeft());
    const QColor fg = g.sent ? kSentText : kRecvText;

    // The box: round corners but the bottom one on the sender's side.
    {
        const QRectF b = g.bubble;
        const qreal bl = g.sent ? kRadius : kSenderCorner;
        const qreal br = g.sent ? kSenderCorner : kRadius;
        QPainterPath path;
        path.moveTo(b.left() + kRadius, b.top());
        path.lineTo(b.right() - kRadius, b.top());
        path.quadTo(b.right(), b.top(), b.right(), b.top() + kRadius);
        path.lineTo(b.right(), b.bottom() - br);
        path.quadTo(b.right(), b.bottom(), b.right() - br, b.bottom());
        path.lineTo(b.left() + bl, b.bottom());
        path.quadTo(b.left(), b.bottom(), b.left(), b.bottom() - bl);
        path.lineTo(b.left(), b.top() + kRadius);
        path.quadTo(b.left(), b.top(), b.left() + kRadius, b.top());
        p->setPen(Qt::NoPen);
        p->setBrush(g.sent ? palette::primary : palette::cardAlt);
        p->drawPath(path);
    }

    if (!g.sender.isNull()) {
        const QFont f = theme::font(12, QFont::Bold);
        p->setFont(f);
        p->setPen(palette::primary);
        p->drawText(g.sender, Qt::AlignLeft | Qt::AlignVCenter,
                    QFontMetrics(f).elidedText(*m.senderName, Qt::ElideRight, g.sender.width()));
    }
    if (!g.star.isNull())
        p->drawPixmap(g.star, iconPixmap(QStringLiteral("star"), alpha(palette::secondary, 0.9), 13));
    if (!g.quote.isNull()) {
        p->setPen(Qt::NoPen);
        p->setBrush(QColor(0, 0, 0, 31));
        p->drawRoundedRect(g.quote, 4, 4);
        p->setBrush(alpha(fg, 0.5));
        p->drawRect(QRect(g.quote.left(), g.quote.top(), 3, g.quote.height()));
        drawText(p, g.quote.adjusted(9, 4, -3, -4), *m.quoteText(), theme::font(12.5), alpha(fg, 0.8), 2);
    }

    using C = BubbleGeometry::Content;
    switch (g.content) {
    case C::Text: {
        const ChatHistoryModel::Translation *tr = g.sent ? nullptr : _model->translation(m);
        const bool showTr = tr && tr->translated && !tr->showOriginal;
        drawText(p, g.body, showTr ? *tr->translated : m.text, theme::font(kTextPx), fg);
        if (!g.link.isNull()) {
            QFont f = theme::font(11);
            const bool isLink = tr && tr->translated;
            f.setUnderline(isLink);
            p->setFont(f);
            p->setPen(alpha(fg, isLink ? 0.65 : 0.5));
            p->drawText(g.link, Qt::AlignLeft | Qt::AlignVCenter,
                        isLink ? (tr->showOriginal ? texts::showTranslation() : texts::showOriginal())
                               : texts::translating());
        }
        break;
    }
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
        p->fillRect(g.body, QColor(0, 0, 0, 77));
        p->restore();
        const QRect sp(g.body.center().x() - 13, g.body.center().y() - 13, 26, 26);
        Spinner::paint(*p, sp, Qt::white, 2.5, spinAngle());
        break;
    }
    case C::UploadFile: {
        Spinner::paint(*p, QRect(g.body.left(), g.body.center().y() - 7, 14, 14), kSentText, 2, spinAngle());
        const QFont f = theme::font(13);
        p->setFont(f);
        p->setPen(fg);
        const QRect t = g.body.adjusted(22, 0, 0, 0);
        p->drawText(t, Qt::AlignLeft | Qt::AlignVCenter,
                    QFontMetrics(f).elidedText(QStringLiteral("📎 ") + fileLabel(m) + texts::uploadingSuffix(),
                                               Qt::ElideMiddle, t.width()));
        break;
    }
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
    case C::ImageLoading: {
        p->setPen(Qt::NoPen);
        p->setBrush(QColor(0, 0, 0, 66));
        p->drawRoundedRect(g.body, 10, 10);
        Spinner::paint(*p, QRect(g.body.center().x() - 11, g.body.center().y() - 11, 22, 22), fg, 2,
                       spinAngle());
        break;
    }
    case C::Voice: {
        const bool playing = m.fileUrl() && _model->playingUrl() &&
                             tivu().fileFull(*m.fileUrl()).toString() == *_model->playingUrl();
        p->drawPixmap(QRect(g.body.left(), g.body.top(), 34, 34),
                      iconPixmap(playing ? QStringLiteral("stop") : QStringLiteral("play_arrow"), fg, 34));
        const QFont f = theme::font(kTextPx, QFont::DemiBold);
        p->setFont(f);
        p->setPen(fg);
        const int tx = g.body.left() + 44;
        const int tw = QFontMetrics(f).horizontalAdvance(texts::voiceNote());
        p->drawText(QRect(tx, g.body.top(), tw + 2, 34), Qt::AlignLeft | Qt::AlignVCenter,
                    texts::voiceNote());
        p->drawPixmap(
            QRect(tx + tw + 6, g.body.top() + 8, 18, 18),
            iconPixmap(m.enc ? QStringLiteral("lock") : QStringLiteral("graphic_eq"), alpha(fg, 0.6), 18));
        break;
    }
    case C::FileChip: {
        p->drawPixmap(QRect(g.body.left(), g.body.center().y() - 10, 20, 20),
                      iconPixmap(QStringLiteral("insert_drive_file"), fg, 20));
        QFont f = theme::font(14);
        f.setUnderline(true);
        p->setFont(f);
        p->setPen(fg);
        const int lockW = m.enc ? 6 + 13 : 0;
        const QRect t(g.body.left() + 28, g.body.top(), g.body.width() - 28 - lockW, g.body.height());
        const QString name = QFontMetrics(f).elidedText(fileLabel(m), Qt::ElideMiddle, t.width());
        p->drawText(t, Qt::AlignLeft | Qt::AlignVCenter, name);
        if (m.enc) {
            const int lx = t.left() + QFontMetrics(f).horizontalAdvance(name) + 6;
            p->drawPixmap(QRect(lx, g.body.center().y() - 6, 13, 13),
                          iconPixmap(QStringLiteral("lock"), alpha(fg, 0.7), 13));
        }
        break;
    }
    }

    if (!g.mark.isNull()) {
        const QColor muted = theme::kMutedText;
        p->drawPixmap(QRect(g.mark.left(), g.mark.center().y() - kMarkIcon / 2, kMarkIcon, kMarkIcon),
                      iconPixmap(QStringLiteral("lock_open"), muted, kMarkIcon));
        const QFont f = markFont();
        p->setFont(f);
        p->setPen(muted);
        const QRect t = g.mark.adjusted(kMarkIcon + 3, 0, 0, 0);
        p->drawText(t, Qt::AlignLeft | Qt::AlignVCenter,
                    QFontMetrics(f).elidedText(texts::unsealedMark(), Qt::ElideRight, t.width()));
    }

    if (!g.timeRow.isNull()) {
        const QString t = timeText(m);
        int x = g.timeRow.left();
        if (!t.isEmpty()) {
            const QFont f = theme::font(10);
            p->setFont(f);
            p->setPen(alpha(fg, 0.6));
            const int w = QFontMetrics(f).horizontalAdvance(t);
            p->drawText(QRect(x, g.timeRow.top(), w + 1, g.timeRow.height()),
                        Qt::AlignLeft | Qt::AlignVCenter, t);
            x += w + 4;
        }
        if (g.sent) {
            const QRect tick(x, g.timeRow.top() + 1, 14, 14);
            if (m.pending)
                p->drawPixmap(tick.adjusted(0, 0, -1, -1),
                              iconPixmap(QStringLiteral("schedule"), alpha(kSentText, 0.55), 13));
            else if (m.uploading)
                Spinner::paint(*p, tick.adjusted(1, 1, -1, -1), kSentText, 1.6, spinAngle());
            else if (m.delivered)
                p->drawPixmap(tick, iconPixmap(QStringLiteral("done_all"), kDelivered, 14));
            else
                p->drawPixmap(tick, iconPixmap(QStringLiteral("done"), alpha(kSentText, 0.7), 14));
        }
    }

    if (!g.chips.isEmpty()) {
        const QFont f = chipFont();
        p->setFont(f);
        for (int i = 0; i < g.chips.size() && i < int(m.reactions().size()); ++i) {
            const Json &rj = m.reactions()[size_t(i)];
            const bool mine = wire::flag(rj, "mine");
            p->setPen(QPen(mine ? palette::primary : palette::divider, 1));
            p->setBrush(palette::surface);
            p->drawRoundedRect(QRectF(g.chips[i]).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
            p->setPen(palette::onSurface);
            p->drawText(g.chips[i], Qt::AlignCenter, chipText(rj));
        }
    }
}

} // namespace tivu

/*
 * Paints conversation rows straight from model roles and turns left clicks into row or "more"
 * signals. paint lays each row out from left to right: the avatar, a text column, then a trailing
 * column whose width is the wider of the time text and the badge pill. That width is taken off the
 * right edge of the text column. The static helpers avatarRect, titleLine and moreRect give the
 * geometry that both paint and editorEvent use, so hit areas match what is drawn. The only state
 * is the "more" icon, built lazily.
 */
#include "ui/widgets/chat_row_delegate.h"

#include "ui/scaffolds/row_list.h"
#include "ui/style/kit_style.h"
#include "ui/style/palette.h"
#include "ui/widgets/avatar.h"
#include "ui/widgets/badge.h"

#include <QMouseEvent>
#include <QPainter>

namespace tivu
{

namespace
{
constexpr int kRowPadX = 16;
constexpr int kAvatar = 46;
constexpr int kGap = 14;
constexpr int kMoreW = 36;
} // namespace

ChatRowDelegate::ChatRowDelegate(QObject *parent) : QStyledItemDelegate(parent) {}

QSize ChatRowDelegate::sizeHint(const QStyleOptionViewItem &opt, const QModelIndex &) const
{
    // The text block is a title line, a 4 px gap and a subtitle line, and 24 px adds 12 px above
    // and below it. With font heights of 20 and 17, the block is 41 and 41 + 24 = 65, so
    // kRowHeight (70) wins.
    const int block =
        QFontMetrics(kit::font(15, QFont::DemiBold)).height() + 4 + QFontMetrics(kit::font(13)).height();
    // Falls back to a width of 360 when the view has not yet given the option a width.
    return {opt.rect.width() > 0 ? opt.rect.width() : 360, qMax(kRowHeight, block + 24)};
}

QRect ChatRowDelegate::moreRect(const QRect &r)
{
    // A square of kMoreW that sits 4 px in from the row's right edge and is centred vertically.
    return {r.right() - kMoreW - 4, r.top() + (r.height() - kMoreW) / 2, kMoreW, kMoreW};
}

QRectF ChatRowDelegate::avatarRect(const QRect &r)
{
    return {qreal(r.left() + kRowPadX), r.top() + (r.height() - kAvatar) / 2.0, qreal(kAvatar),
            qreal(kAvatar)};
}

QRect ChatRowDelegate::titleLine(const QRect &r, bool withSubtitle)
{
    const int titleH = QFontMetrics(kit::font(15, QFont::DemiBold)).height();
    // Without a subtitle the block is only the title, so the title centres on the row's middle,
    // level with the avatar.
    const int block = titleH + (withSubtitle ? 4 + QFontMetrics(kit::font(13)).height() : 0);
    const int left = int(avatarRect(r).right()) + kGap;
    return {left, r.top() + (r.height() - block) / 2, r.right() - left, titleH};
}

void ChatRowDelegate::paint(QPainter *p, const QStyleOptionViewItem &opt, const QModelIndex &index) const
{
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    const QRect r = opt.rect;
    if (opt.state & (QStyle::State_Selected | QStyle::State_MouseOver)) {
        QColor h = palette::onSurface;
        // A selected row gets a stronger tint (alpha 22) than a row that is only hovered (alpha
        // 10).
        h.setAlpha(opt.state & QStyle::State_Selected ? 22 : 10);
        p->fillRect(r, h);
    }

    const QString title = index.data(TitleRole).toString();
    const QVariant avName = index.data(AvatarNameRole);
    const QVariant avColor = index.data(AvatarColorRole);
    const QVariant avEnd = index.data(AvatarColorEndRole);
    const QRectF avatar = avatarRect(r);
    // The initial comes from AvatarNameRole and falls back to the title. The colour falls back to
    // palette::primary. An invalid end colour means no gradient.
    Avatar::paint(*p, avatar, Avatar::initialOf(avName.isValid() ? avName.toString() : title),
                  avColor.isValid() ? avColor.value<QColor>() : palette::primary,
                  index.data(AvatarIconRole).value<QIcon>(), 22,
                  avEnd.isValid() ? avEnd.value<QColor>() : QColor());

    const bool more = index.data(ShowMoreRole).toBool();
    int right = r.right() - kRowPadX;
    // With the button shown, the trailing column ends 2 px left of it instead of at the row
    // padding.
    if (more)
        right = moreRect(r).left() - 2;

    // Trailing column: time on top, badge under it.
    const QString trailing = index.data(TrailingRole).toString();
    const QString badge = badgeText(index.data(BadgeCountRole).toInt());
    const QFont tf = kit::font(12);
    const QFontMetrics tfm(tf);
    int trailW = 0;
    if (!trailing.isEmpty())
        trailW = tfm.horizontalAdvance(trailing);
    const QSize pill = badge.isEmpty() ? QSize() : BadgeLabel::pillSize(badge, BadgeLabel::Style::Row);
    trailW = qMax(trailW, pill.width());
    const int textLeft = int(avatar.right()) + kGap;
    // The 10 px gap before the trailing column is reserved only when there is a time or a badge.
    const int textRight = right - (trailW ? trailW + 10 : 0);
    // Kept at 10 px or more so elision never gets a negative width on very narrow rows.
    const int textW = qMax(10, textRight - textLeft);

    const QFont titleFont = kit::font(15, QFont::DemiBold);
    const QFontMetrics titleFm(titleFont);
    const QFont subFont = kit::font(13);
    const QFontMetrics subFm(subFont);
    const QString sub = index.data(SubtitleRole).toString().simplified();
    const int top = titleLine(r, !sub.isEmpty()).top();

    const QString chip = index.data(TitleChipRole).toString();
    const QFont chipFont = kit::font(10, QFont::DemiBold);
    const QFontMetrics chipFm(chipFont);
    const int chipW = chip.isEmpty() ? 0 : chipFm.horizontalAdvance(chip) + 12;
    // The chip takes its own width plus a 6 px gap out of the title's room.
    const int titleRoom = qMax(10, textW - (chipW ? chipW + 6 : 0));
    const QString shownTitle = titleFm.elidedText(title, Qt::ElideRight, titleRoom);
    p->setFont(titleFont);
    p->setPen(palette::onSurface);
    p->drawText(QRect(textLeft, top, titleRoom, titleFm.height()), Qt::AlignLeft | Qt::AlignVCenter,
                shownTitle);
    if (chipW) {
        // The chip starts after the elided title's real advance, not at the end of its room, so it
        // follows short titles closely.
        const int cx = textLeft + titleFm.horizontalAdvance(shownTitle) + 6;
        const QRectF cr(cx, top + (titleFm.height() - chipFm.height() - 4) / 2.0, chipW, chipFm.height() + 4);
        p->setPen(Qt::NoPen);
        p->setBrush(palette::cardAlt);
        p->drawRoundedRect(cr, 6, 6);
        p->setFont(chipFont);
        p->setPen(palette::primary);
        p->drawText(cr, Qt::AlignCenter, chip);
    }

    const QVariant subColor = index.data(SubtitleColorRole);
    p->setFont(subFont);
    p->setPen(subColor.isValid() ? subColor.value<QColor>() : kit::muted());
    p->drawText(QRect(textLeft, top + titleFm.height() + 4, textW, subFm.height()),
                Qt::AlignLeft | Qt::AlignVCenter, subFm.elidedText(sub, Qt::ElideRight, textW));

    if (!trailing.isEmpty()) {
        p->setFont(tf);
        p->setPen(kit::muted());
        p->drawText(QRect(right - trailW, top, trailW, titleFm.height()), Qt::AlignRight | Qt::AlignVCenter,
                    trailing);
    }
    if (!badge.isEmpty()) {
        // With no time the badge centres on the whole row. Otherwise it lines up with the subtitle
        // line, under the time.
        const int py = trailing.isEmpty() ? r.top() + (r.height() - pill.height()) / 2
                                          : top + titleFm.height() + 4 + (subFm.height() - pill.height()) / 2;
        BadgeLabel::paint(*p, QPointF(right - pill.width(), py), badge, BadgeLabel::Style::Row);
    }
    if (more) {
        // Built on the first row painted that needs it, then reused. The member is mutable because
        // paint is const.
        if (_moreIcon.isNull())
            _moreIcon = kit::icon(QStringLiteral("more_vert"), kit::muted());
        kit::drawIcon(*p, moreRect(r), _moreIcon, kit::muted(), 20);
    }
    p->restore();
    // The focus ring is drawn after restore, so it starts from the painter's original state.
    paintRowFocus(p, opt);
}

bool ChatRowDelegate::editorEvent(QEvent *e, QAbstractItemModel *model, const QStyleOptionViewItem &opt,
                                  const QModelIndex &index)
{
    // Only releases are handled. Returning true keeps the click away from the base delegate.
    if (e->type() == QEvent::MouseButtonRelease && index.isValid()) {
        auto *me = static_cast<QMouseEvent *>(e);
        if (me->button() == Qt::LeftButton && opt.rect.contains(me->position().toPoint())) {
            // The "more" area counts only when the row shows the button; otherwise a click
            // anywhere in the row is a row click.
            if (index.data(ShowMoreRole).toBool() && moreRect(opt.rect).contains(me->position().toPoint()))
                Q_EMIT moreClicked(index);
            else
                Q_EMIT rowClicked(index);
            return true;
        }
    }
    return QStyledItemDelegate::editorEvent(e, model, opt, index);
}

} // namespace tivu

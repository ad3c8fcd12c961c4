/*
 * Sizes and paints each kind of chat-list row, chosen by the model's KindRole. Chat, assistant and
 * community rows use ChatRowDelegate's painting, while action, status, section, heading, note,
 * divider and spacer rows are drawn here. sizeHint and paint switch on the same kind and must
 * agree. For example, heading and note rows add the model's top and bottom padding to the text
 * height, and paint insets the text by those same amounts.
 */
#include "messaging/chat_list/chat_list_delegate.h"

#include "messaging/chat_list/chat_list_model.h"
#include "messaging/home/home_style.h"
#include "ui/style/icons.h"
#include "ui/style/kit_style.h"
#include "ui/style/palette.h"
#include "ui/style/scale.h"
#include "ui/style/theme.h"
#include "ui/widgets/avatar.h"

#include <QAbstractItemView>
#include <QPainter>

namespace tivu
{

namespace
{

constexpr int kPadX = kit::space::l;
constexpr double kNotePx = 13.5;
// Fixed heights; a status row holds a 48 px avatar centred vertically.
constexpr int kActionHeight = 50;
constexpr int kStatusHeight = 70;

using Kind = HomeRow::Kind;

// The kind is stored as an int, so a missing role value converts to kind 0.
Kind kindOf(const QModelIndex &index)
{
    return Kind(index.data(ChatListModel::KindRole).toInt());
}

// Prefers the viewport width of the view painting the row, then the option's rect, then 360 when
// that width is zero or less.
int viewWidth(const QStyleOptionViewItem &opt)
{
    if (auto *view = qobject_cast<const QAbstractItemView *>(opt.widget))
        return view->viewport()->width();
    return opt.rect.width() > 0 ? opt.rect.width() : 360;
}

// Shared by sizeHint and paint, so a section row's height follows the same font it is drawn in.
QFont sectionFont()
{
    QFont f = theme::font(11.5, QFont::ExtraBold);
    f.setLetterSpacing(QFont::AbsoluteSpacing, 2);
    return f;
}

// Selected rows get a stronger tint (alpha 22) than hovered ones (10), and other rows get none.
void hover(QPainter *p, const QStyleOptionViewItem &opt)
{
    if (opt.state & (QStyle::State_Selected | QStyle::State_MouseOver)) {
        QColor h = palette::onSurface;
        h.setAlpha(opt.state & QStyle::State_Selected ? 22 : 10);
        p->fillRect(opt.rect, h);
    }
}

} // namespace

ChatListDelegate::ChatListDelegate(QObject *parent) : ChatRowDelegate(parent) {}

QSize ChatListDelegate::sizeHint(const QStyleOptionViewItem &opt, const QModelIndex &index) const
{
    const int w = viewWidth(opt);
    switch (kindOf(index)) {
    case Kind::Chat:
    case Kind::Assistant:
    case Kind::Community:
        return {w, kRowHeight};
    case Kind::Status:
        return {w, kStatusHeight};
    case Kind::Action:
        return {w, kActionHeight};
    case Kind::Section:
        // 18 px above and 8 px below the text line, the same insets paint uses.
        return {w, 18 + QFontMetrics(sectionFont()).height() + 8};
    case Kind::Heading: {
        const int pad =
            index.data(ChatListModel::PadTopRole).toInt() + index.data(ChatListModel::PadBottomRole).toInt();
        return {w, pad + QFontMetrics(theme::font(12)).height()};
    }
    case Kind::Note: {
        const int pad =
            index.data(ChatListModel::PadTopRole).toInt() + index.data(ChatListModel::PadBottomRole).toInt();
        const QFontMetrics fm(theme::font(kNotePx));
        // The text width is the view width less the 18 px insets on each side, but at least 40; a
        // 360 px view measures at 324. The 10000 height only bounds the measurement.
        const QRect br = fm.boundingRect(QRect(0, 0, qMax(40, w - 36), 10000), Qt::TextWordWrap,
                                         index.data(TitleRole).toString());
        return {w, pad + br.height()};
    }
    case Kind::Divider:
        return {w, 1};
    case Kind::Spacer:
        return {w, index.data(ChatListModel::HeightRole).toInt()};
    }
    // Reached only for a kind value outside the switch.
    return {w, kRowHeight};
}

void ChatListDelegate::paint(QPainter *p, const QStyleOptionViewItem &opt, const QModelIndex &index) const
{
    const QRect r = opt.rect;
    switch (kindOf(index)) {
    case Kind::Chat:
    case Kind::Assistant:
        ChatRowDelegate::paint(p, opt, index);
        return;
    case Kind::Community: {
        ChatRowDelegate::paint(p, opt, index);
        // The expand icon in moreRect turns primary and points up while ExpandedRole is true.
        const bool open = index.data(ChatListModel::ExpandedRole).toBool();
        const QColor c = open ? palette::primary : kit::muted();
        kit::drawIcon(*p, moreRect(r),
                      icon(open ? QStringLiteral("expand_less") : QStringLiteral("expand_more"), c), c, 24);
        return;
    }
    case Kind::Action:
        paintAction(p, opt, index);
        return;
    case Kind::Status:
        paintStatus(p, opt, index);
        return;
    case Kind::Section: {
        p->save();
        p->setFont(sectionFont());
        p->setPen(palette::primary);
        // Drawn upper-cased inside the 18/18/8 insets that sizeHint counted.
        p->drawText(r.adjusted(18, 18, -18, -8), Qt::AlignLeft | Qt::AlignVCenter,
                    index.data(TitleRole).toString().toUpper());
        p->restore();
        return;
    }
    case Kind::Heading:
    case Kind::Note: {
        const bool note = kindOf(index) == Kind::Note;
        p->save();
        p->setFont(theme::font(note ? kNotePx : 12));
        p->setPen(kit::muted());
        // Text sits below PadTopRole and above PadBottomRole, the padding sizeHint added.
        // CentredRole switches the horizontal alignment.
        const QRect tr = r.adjusted(18, index.data(ChatListModel::PadTopRole).toInt(), -18,
                                    -index.data(ChatListModel::PadBottomRole).toInt());
        const bool centred = index.data(ChatListModel::CentredRole).toBool();
        p->drawText(tr, Qt::TextWordWrap | Qt::AlignTop | (centred ? Qt::AlignHCenter : Qt::AlignLeft),
                    index.data(TitleRole).toString());
        p->restore();
        return;
    }
    case Kind::Divider:
        // Fills the single pixel row that sizeHint gave it.
        p->fillRect(QRect(r.left(), r.top(), r.width(), 1), palette::divider);
        return;
    case Kind::Spacer:
        return;
    }
}

void ChatListDelegate::paintAction(QPainter *p, const QStyleOptionViewItem &opt,
                                   const QModelIndex &index) const
{
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    hover(p, opt);
    const QRect r = opt.rect;
    const QVariant cv = index.data(ChatListModel::ActionColorRole);
    // Without ActionColorRole, both icon and title use the primary colour.
    const QColor c = cv.isValid() ? cv.value<QColor>() : palette::primary;
    const QIcon ic = index.data(AvatarIconRole).value<QIcon>();
    // Icons sit where the avatars of the rows above are centred.
    const QRectF iconRect(r.left() + kPadX + 11, r.top() + (r.height() - 24) / 2.0, 24, 24);
    kit::drawIcon(*p, iconRect, ic, c, 24);
    p->setFont(theme::font(14.5, QFont::Medium));
    p->setPen(c);
    // The title starts after a 46 px slot and a 14 px gap. The icon's centre at kPadX+23 is the
    // middle of that slot.
    const int left = r.left() + kPadX + 46 + 14;
    p->drawText(QRect(left, r.top(), r.right() - left - kPadX, r.height()), Qt::AlignLeft | Qt::AlignVCenter,
                QFontMetrics(p->font()).elidedText(index.data(TitleRole).toString(), Qt::ElideRight,
                                                   r.right() - left - kPadX));
    p->restore();
}

// Without stories this paints the plain avatar. With stories it draws a 2.5 px ring in the seen or
// new colour, then a cardAlt disc with the initial.
void ChatListDelegate::paintRingAvatar(QPainter &p, const QRectF &r, const QString &name, bool allSeen,
                                       bool hasStories, const QIcon &ic)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    if (!hasStories) {
        Avatar::paint(p, r, Avatar::initialOf(name), palette::primary, ic, 24);
        p.restore();
        return;
    }
    const qreal stroke = 2.5;
    p.setPen(QPen(allSeen ? home_style::ringSeen : home_style::ringNew, stroke));
    p.setBrush(Qt::NoBrush);
    // Inset by half the stroke, so the ring's outer edge stays inside r.
    p.drawEllipse(r.adjusted(stroke / 2, stroke / 2, -stroke / 2, -stroke / 2));
    const QPointF c = r.center();
    const qreal inner = r.width() / 2 - stroke - 0.5;
    p.setPen(Qt::NoPen);
    p.setBrush(palette::cardAlt);
    // Capped at 21. For a 48 px avatar, inner is 24-2.5-0.5 = 21, so the radius is min(21,
    // 21-2+1.25) = 20.25.
    const qreal ir = qMin<qreal>(21, inner - 2 + stroke / 2);
    p.drawEllipse(c, ir, ir);
    p.setPen(palette::onSurface);
    p.setFont(theme::font(14.4, QFont::Bold));
    p.drawText(QRectF(c.x() - ir, c.y() - ir, 2 * ir, 2 * ir), Qt::AlignCenter, Avatar::initialOf(name));
    p.restore();
}

void ChatListDelegate::paintStatus(QPainter *p, const QStyleOptionViewItem &opt,
                                   const QModelIndex &index) const
{
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    hover(p, opt);
    const QRect r = opt.rect;
    // Vertically centred: in a 70 px status row the avatar starts 11 px below the top.
    const QRectF av(r.left() + kPadX - 1, r.top() + (r.height() - 48) / 2.0, 48, 48);
    paintRingAvatar(
        *p, av, index.data(AvatarNameRole).toString(), index.data(ChatListModel::RingSeenRole).toBool(),
        index.data(ChatListModel::HasStoriesRole).toBool(), index.data(AvatarIconRole).value<QIcon>());

    // The text starts 13 px right of the avatar and gets at least 10 px of width.
    const int left = int(av.right()) + 13;
    const int w = qMax(10, r.right() - kPadX - left);
    const QFont tf = theme::font(15, QFont::DemiBold);
    const QFont sf = theme::font(13);
    const QFontMetrics tfm(tf), sfm(sf);
    // Title and subtitle are centred as one block, with 4 px between the lines.
    const int block = tfm.height() + 4 + sfm.height();
    const int top = r.top() + (r.height() - block) / 2;
    p->setFont(tf);
    p->setPen(palette::onSurface);
    p->drawText(QRect(left, top, w, tfm.height()), Qt::AlignLeft | Qt::AlignVCenter,
                tfm.elidedText(index.data(TitleRole).toString(), Qt::ElideRight, w));
    p->setFont(sf);
    p->setPen(kit::muted());
    p->drawText(QRect(left, top + tfm.height() + 4, w, sfm.height()), Qt::AlignLeft | Qt::AlignVCenter,
                sfm.elidedText(index.data(SubtitleRole).toString(), Qt::ElideRight, w));
    p->restore();
}

} // namespace tivu

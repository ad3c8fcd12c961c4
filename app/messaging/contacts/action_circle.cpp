/*
 * A hover button painted as a filled circle holding its icon, with its label centred on one line
 * beneath. sizeHint reserves the circle, a gap and one text line. paintEvent draws into that same
 * arrangement, so the two must change together.
 */
#include "messaging/contacts/action_circle.h"

#include "ui/style/icons.h"
#include "ui/style/kit_style.h"
#include "ui/style/palette.h"
#include "ui/style/scale.h"
#include "ui/style/theme.h"

#include <QPainter>

namespace tivu
{

namespace
{
constexpr int kCircleRadius = 26;
constexpr int kLabelGap = kit::space::xs;
constexpr int kSideSpace = kit::space::sm;
} // namespace

ActionCircle::ActionCircle(const QString &iconName, const QString &label, QWidget *parent)
    : HoverButton(parent), _iconName(iconName)
{
    setText(label);
    setAccessibleName(label);
    setIcon(tivu::icon(iconName, palette::primary));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    // sizeHint measures with this font, so the label's size decides the width and height.
    kit::setFontPx(this, 11.5);
}

QSize ActionCircle::sizeHint() const
{
    const QFontMetrics fm(font());
    // The width fits the wider of the diameter and the label, plus side space on each side. For
    // example, a 40 px label gives max(52, 40) + 2·sm.
    const int w = qMax(2 * kCircleRadius, fm.horizontalAdvance(text())) + 2 * kSideSpace;
    return {w, 2 * kCircleRadius + kLabelGap + fm.height()};
}

void ActionCircle::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The circle is centred horizontally and touches the top edge, matching the height sizeHint
    // gives.
    const QRectF circle(width() / 2.0 - kCircleRadius, 0, 2 * kCircleRadius, 2 * kCircleRadius);
    p.setPen(Qt::NoPen);
    // Hover or press lightens the fill by 20 percent.
    p.setBrush(_hover || isDown() ? palette::cardAlt.lighter(120) : palette::cardAlt);
    p.drawEllipse(circle);
    kit::drawIcon(p, circle, icon(), palette::primary, 24);
    if (kit::showsFocus(this))
        kit::drawFocusRing(p, circle, kCircleRadius);
    p.setPen(theme::kMutedText);
    p.setFont(font());
    // The label area starts under the circle plus the gap and takes the rest of the height.
    p.drawText(QRectF(0, circle.bottom() + kLabelGap, width(), height() - circle.bottom() - kLabelGap),
               Qt::AlignHCenter | Qt::AlignTop, text());
}

} // namespace tivu

/*
 * Paints a fixed-size round icon button: a translucent circle on hover, press or keyboard focus,
 * then the icon tinted to _color through kit::drawIcon. The setters store their value and repaint,
 * and setSide also requests a new layout size.
 */
#include "ui/icon_button.h"

#include "ui/kit_style.h"
#include "ui/palette.h"

#include <QPainter>

namespace tivu
{

IconButton::IconButton(const QIcon &icon, const QString &toolTip, QWidget *parent)
    : HoverButton(parent, false), _color(palette::onSurface)
{
    setIcon(icon);
    setToolTip(toolTip);
    // The tool tip doubles as the accessible name.
    setAccessibleName(toolTip);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void IconButton::setIconColor(const QColor &c)
{
    _color = c;
    update();
}

void IconButton::setIconPx(int px)
{
    _px = px;
    update();
}

void IconButton::setSide(int side)
{
    _side = side;
    updateGeometry();
    update();
}

QSize IconButton::sizeHint() const
{
    return {_side, _side};
}

void IconButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = rect();
    if ((_hover || isDown() || kit::showsFocus(this)) && isEnabled()) {
        QColor h = palette::onSurface;
        // The pressed circle is about twice as opaque as the hover circle (46 vs 22 out of 255).
        h.setAlpha(isDown() ? 46 : 22);
        p.setPen(Qt::NoPen);
        p.setBrush(h);
        const qreal d = qMin(r.width(), r.height());
        p.drawEllipse(QRectF(r.center().x() - d / 2, r.center().y() - d / 2, d, d));
    }
    QColor c = _color;
    // Disabled buttons get no circle and draw the icon at 38% opacity.
    if (!isEnabled())
        c.setAlphaF(0.38);
    kit::drawIcon(p, r, icon(), c, _px);
}

} // namespace tivu

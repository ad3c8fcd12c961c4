/*
 * A flat icon button painted from its state: a translucent onSurface circle under hover or press,
 * the shared focus ring, then the icon tinted in _color at _px pixels. Its size comes only from
 * _side under a fixed size policy, and setSide calls updateGeometry so layouts take up the new
 * hint.
 */
#include "ui/buttons/icon_button.h"

#include "ui/style/kit_style.h"
#include "ui/style/palette.h"

#include <QPainter>

namespace tivu
{

IconButton::IconButton(const QIcon &icon, const QString &toolTip, QWidget *parent)
    : HoverButton(parent), _color(palette::onSurface)
{
    setIcon(icon);
    setToolTip(toolTip);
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
    // The circle uses the shorter side, so a non-square rect still gets a round highlight centred
    // in it.
    const qreal d = qMin(r.width(), r.height());
    const QRectF circle(r.center().x() - d / 2, r.center().y() - d / 2, d, d);
    if ((_hover || isDown()) && isEnabled()) {
        QColor h = palette::onSurface;
        // The press shade is about twice as strong as the hover shade (alpha 46 against 22 out of
        // 255). No shade is drawn while disabled.
        h.setAlpha(isDown() ? 46 : 22);
        p.setPen(Qt::NoPen);
        p.setBrush(h);
        p.drawEllipse(circle);
    }
    // The same ring as every other control, round like the button.
    if (kit::showsFocus(this))
        kit::drawFocusRing(p, circle, d / 2);
    QColor c = _color;
    if (!isEnabled())
        c.setAlphaF(0.38);
    kit::drawIcon(p, r, icon(), c, _px);
}

} // namespace tivu

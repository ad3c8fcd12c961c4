/*
 * Paints a single rounded rectangle in the fill colour, with an optional outline. Each setter
 * stores its value and repaints.
 */
#include "ui/widgets/rounded_box.h"

#include <QPainter>

namespace tivu
{

RoundedBox::RoundedBox(const QColor &fill, qreal radius, QWidget *parent)
    : QWidget(parent), _fill(fill), _radius(radius)
{
}

void RoundedBox::setOutline(const QColor &outline)
{
    _outline = outline;
    update();
}

void RoundedBox::setPill(bool on)
{
    _pill = on;
    update();
}

void RoundedBox::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QRectF r(rect());
    if (_outline) {
        p.setPen(QPen(*_outline, 1));
        // The half-pixel inset centres the 1 px pen on the pixel row just inside the edge, so the
        // line is not clipped.
        r.adjust(0.5, 0.5, -0.5, -0.5);
    } else {
        p.setPen(Qt::NoPen);
    }
    p.setBrush(_fill);
    // Example: a radius of 20 on a 24 px tall box becomes 12, which gives half-circle ends.
    const qreal radius = _pill ? qMin<qreal>(_radius, height() / 2.0) : _radius;
    p.drawRoundedRect(r, radius, radius);
}

} // namespace tivu

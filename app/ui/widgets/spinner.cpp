/*
 * A 40 ms timer advances the angle by 30 degrees on each tick and repaints. The static paint
 * method draws a 270-degree arc at that angle, so buttons can draw the same frame. The timer runs
 * only between a show event and a hide event.
 */
#include "ui/widgets/spinner.h"

#include "ui/style/palette.h"

#include <QPainter>
#include <QTimer>

namespace tivu
{

Spinner::Spinner(int px, QWidget *parent)
    : QWidget(parent), _timer(new QTimer(this)), _color(palette::primary), _px(px)
{
    setFixedSize(px, px);
    _timer->setInterval(40);
    connect(_timer, &QTimer::timeout, this, [this] {
        // The angle takes 12 steps per turn, so one full turn takes 480 ms.
        _angle = (_angle + 30) % 360;
        update();
    });
}

void Spinner::setColor(const QColor &c)
{
    _color = c;
    update();
}

void Spinner::setStroke(qreal stroke)
{
    _stroke = stroke;
    update();
}

void Spinner::setPx(int px)
{
    _px = px;
    setFixedSize(px, px);
}

void Spinner::paint(QPainter &p, const QRectF &r, const QColor &color, qreal stroke, int angle)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    QPen pen(color, stroke);
    pen.setCapStyle(Qt::RoundCap);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    // The rectangle is inset by half the stroke so the pen stays inside r.
    const QRectF a = r.adjusted(stroke / 2, stroke / 2, -stroke / 2, -stroke / 2);
    // Qt measures angles in sixteenths of a degree, counter-clockwise. Negating the angle makes
    // the arc turn clockwise as _angle grows.
    p.drawArc(a, -angle * 16, 270 * 16);
    p.restore();
}

void Spinner::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    paint(p, rect(), _color, _stroke, _angle);
}

void Spinner::showEvent(QShowEvent *)
{
    _timer->start();
}

void Spinner::hideEvent(QHideEvent *)
{
    _timer->stop();
}

} // namespace tivu

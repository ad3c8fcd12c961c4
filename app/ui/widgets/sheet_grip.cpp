/*
 * Draws the grip's bar and turns a press and drag into upward distances for the callbacks.
 */
#include "ui/widgets/sheet_grip.h"

#include "ui/style/palette.h"

#include <QMouseEvent>
#include <QPainter>

namespace tivu
{

SheetGrip::SheetGrip(Look look, QWidget *parent) : QWidget(parent), _look(look)
{
    setFixedHeight(look.height);
    setCursor(Qt::SizeVerCursor);
}

void SheetGrip::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(palette::divider);
    p.drawRoundedRect(QRectF(width() / 2.0 - _look.barWidth / 2, _look.barTop, _look.barWidth, 4), 2, 2);
}

void SheetGrip::mousePressEvent(QMouseEvent *e)
{
    // The global position is used so that distances stay right while the sheet resizes and moves
    // the grip under the pointer.
    _pressY = e->globalPosition().y();
    if (onPress)
        onPress();
}

void SheetGrip::mouseMoveEvent(QMouseEvent *e)
{
    if ((e->buttons() & Qt::LeftButton) && onDrag)
        onDrag(_pressY - e->globalPosition().y());
}

} // namespace tivu

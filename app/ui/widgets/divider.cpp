/*
 * Fills the widget's one-pixel height with the divider colour, starting insetLeft pixels from the
 * left edge.
 */
#include "ui/widgets/divider.h"

#include "ui/style/palette.h"

#include <QPainter>

namespace tivu
{

Divider::Divider(QWidget *parent, int insetLeft) : QWidget(parent), _inset(insetLeft)
{
    setFixedHeight(1);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void Divider::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect().adjusted(_inset, 0, 0, 0), palette::divider);
}

} // namespace tivu

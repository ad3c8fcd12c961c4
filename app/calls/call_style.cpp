/*
 * Makes the calls screens' plain-text labels and paints the call backdrop in one flat colour,
 * passing each resize to the owner's optional callback.
 */
#include "calls/call_style.h"

#include "ui/plain_label.h"

#include <QPainter>

namespace tivu
{

PlainLabel *callLabel(const QString &text, double px, const QColor &colour, int weight)
{
    auto *l = new PlainLabel(text);
    l->setPixelSize(px, weight);
    l->setColor(colour);
    return l;
}

void CallBackdrop::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), callstyle::kBackdrop);
}

void CallBackdrop::resizeEvent(QResizeEvent *)
{
    if (onResize)
        onResize();
}

} // namespace tivu

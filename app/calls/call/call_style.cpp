/*
 * Paints the call backdrop in its fixed colour and hands each resize to the owner's onResize
 * callback, if one is set.
 */
#include "calls/call/call_style.h"

#include <QPainter>

namespace tivu
{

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

#pragma once
#include "ui/frame/navigator.h"
#include "ui/frame/page.h"

class QWidget;

namespace tivu
{

// The navigator of the nearest page up from `from` that lies on one.
inline Navigator *pageNavigatorOf(QWidget *from)
{
    for (QWidget *w = from; w; w = w->parentWidget())
        if (auto *p = qobject_cast<Page *>(w); p && p->navigator())
            return p->navigator();
    return nullptr;
}

} // namespace tivu

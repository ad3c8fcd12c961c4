#pragma once
// Finding a layer of the window (the overlays, the message bars) from any
// widget inside it. The window's frame keeps its layers as its own children,
// so the nearest ancestor with such a child is the frame; the layers need not
// know the frame that makes them.
#include <QString>
#include <QWidget>

namespace tivu
{

// The layer of type T beside w's pages, or nullptr outside a frame.
template <class T> T *windowLayer(const QWidget *w)
{
    for (const QWidget *p = w; p; p = p->parentWidget())
        if (T *layer = p->findChild<T *>(QString(), Qt::FindDirectChildrenOnly))
            return layer;
    return nullptr;
}

} // namespace tivu

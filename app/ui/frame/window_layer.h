#pragma once
// Finding a layer of the window (the overlays, the message bars) from any
// widget inside it. The window's frame keeps its layers as its own children,
// so the nearest ancestor with such a child is the frame; the layers need not
// know the frame that makes them. Also keeps popups inside the window.
#include <QMenu>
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

// Where a popup of size `size` wanted at `at` lies inside area: moved left and
// up as far as it must, never past area's top-left corner.
inline QPoint placeInside(const QRect &area, const QSize &size, QPoint at)
{
    at.setX(qMax(area.left(), qMin(at.x(), area.right() + 1 - size.width())));
    at.setY(qMax(area.top(), qMin(at.y(), area.bottom() + 1 - size.height())));
    return at;
}

// Opens menu at globalPos, kept inside the window of its parent (the screen
// alone would let it hang over the window's edge).
inline void popupInWindow(QMenu *menu, const QPoint &globalPos)
{
    const QWidget *win = menu->parentWidget() ? menu->parentWidget()->window() : nullptr;
    if (!win) {
        menu->popup(globalPos);
        return;
    }
    const QRect area(win->mapToGlobal(QPoint(0, 0)), win->size());
    menu->popup(placeInside(area, menu->sizeHint(), globalPos));
}

} // namespace tivu

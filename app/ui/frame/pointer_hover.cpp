/*
 * Finds the widgets under root, root included, that are still flagged WA_UnderMouse. For each one
 * that is hidden or no longer contains the cursor, it clears the flag and sends Leave, plus
 * HoverLeave when hover events are on. It then schedules a repaint.
 */
#include "ui/frame/pointer_hover.h"

#include <QCoreApplication>
#include <QCursor>
#include <QEvent>
#include <QHoverEvent>
#include <QWidget>

namespace tivu
{

namespace
{

bool holdsPointer(const QWidget *w)
{
    // A hidden widget never counts as holding the pointer, wherever the cursor is.
    return w->isVisible() && w->rect().contains(w->mapFromGlobal(QCursor::pos()));
}

void leave(QWidget *w)
{
    w->setAttribute(Qt::WA_UnderMouse, false);
    QEvent left(QEvent::Leave);
    QCoreApplication::sendEvent(w, &left);
    if (w->testAttribute(Qt::WA_Hover)) {
        // The leave position (-1,-1) lies outside every widget's rect.
        const QPointF away(-1, -1);
        QHoverEvent hoverLeft(QEvent::HoverLeave, away, w->mapToGlobal(away),
                              w->mapFromGlobal(QCursor::pos()));
        QCoreApplication::sendEvent(w, &hoverLeft);
    }
    w->update();
}

} // namespace

void dropStaleHover(QWidget *root)
{
    if (!root)
        return;
    QList<QWidget *> marked;
    if (root->testAttribute(Qt::WA_UnderMouse))
        marked << root;
    for (QWidget *w : root->findChildren<QWidget *>())
        if (w->testAttribute(Qt::WA_UnderMouse))
            marked << w;
    for (QWidget *w : std::as_const(marked))
        if (!holdsPointer(w))
            leave(w);
}

} // namespace tivu

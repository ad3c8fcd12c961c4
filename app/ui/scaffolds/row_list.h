#pragma once
// How a list painted by a row delegate looks and scrolls: no frame, no
// sideways scrolling, scrolling by pixels, one row selected at a time, rows of
// their own heights over the page's background. A list that takes keyboard
// focus marks its current row at once, the first row when none is current.
#include <QListView>
#include <QScrollBar>

class QAbstractItemView;
class QPainter;
class QStyleOptionViewItem;

namespace tivu
{

// When the view takes keyboard focus without a current row, the first row becomes current.
void setUpRowFocus(QAbstractItemView *view);
// Draws the kit's focus ring around a row when it is the current row of a view
// with keyboard focus; delegates call it last in paint().
void paintRowFocus(QPainter *p, const QStyleOptionViewItem &opt);

inline void setUpRowList(QListView *view)
{
    view->setFrameShape(QFrame::NoFrame);
    view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    view->verticalScrollBar()->setSingleStep(24);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setMouseTracking(true);
    view->setUniformItemSizes(false);
    view->viewport()->setAutoFillBackground(false);
    setUpRowFocus(view);
}

} // namespace tivu

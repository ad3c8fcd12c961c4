#pragma once
// How a list painted by a row delegate looks and scrolls: no frame, no
// sideways scrolling, scrolling by pixels, one row selected at a time, rows of
// their own heights over the page's background.
#include <QListView>
#include <QScrollBar>

namespace tivu
{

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
}

} // namespace tivu

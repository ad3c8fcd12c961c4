/*
 * Shows the rows of a ResultListModel through a ResultRowDelegate, both created here and owned by
 * the view, and re-emits the delegate's click signals as rowActivated and buttonClicked. Key
 * presses are turned into the same two signals, so a page handles mouse and keyboard alike.
 */
#include "messaging/search/result_list_view.h"

#include "messaging/search/result_list_model.h"
#include "messaging/search/result_row_delegate.h"
#include "ui/scaffolds/row_list.h"

#include <QKeyEvent>
#include <QScrollBar>

namespace tivu
{

ResultListView::ResultListView(QWidget *parent)
    : QListView(parent), _model(new ResultListModel(this)), _delegate(new ResultRowDelegate(_model, this))
{
    setModel(_model);
    setItemDelegate(_delegate);
    setUpRowList(this);
    connect(_delegate, &ResultRowDelegate::rowClicked, this, &ResultListView::rowActivated);
    connect(_delegate, &ResultRowDelegate::buttonClicked, this, &ResultListView::buttonClicked);
}

QRect ResultListView::buttonRectOf(int row) const
{
    const ResultRow *r = _model->rowAt(row);
    if (!r)
        return {};
    return _delegate->buttonRect(*r, visualRect(_model->index(row, 0)));
}

void ResultListView::keyPressEvent(QKeyEvent *e)
{
    // Return, Enter and Space activate a Hit row; on a row of any other kind they report a button
    // press instead. The key is consumed in both cases, so the base view does not also act on it.
    const bool enter = e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter || e->key() == Qt::Key_Space;
    if (enter && currentIndex().isValid()) {
        const int row = currentIndex().row();
        const ResultRow *r = _model->rowAt(row);
        if (r && r->kind == ResultRow::Kind::Hit)
            Q_EMIT rowActivated(row);
        else if (r)
            Q_EMIT buttonClicked(row);
        return;
    }
    QListView::keyPressEvent(e);
}

} // namespace tivu

/*
 * A list view that owns its model and delegate and turns input into two signals: row activation
 * and menu requests. Clicks and "more" come from the delegate, Enter from keyPressEvent, and
 * right-click or the menu key from contextMenuEvent. A left press held on one row fires the menu
 * through a single-shot timer. viewportEvent starts, cancels and ends that press, and it eats the
 * release after a long press.
 */
#include "messaging/home/chat_list_view.h"

#include "messaging/home/chat_list_delegate.h"
#include "messaging/home/chat_list_model.h"
#include "ui/scaffolds/row_list.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTimer>

namespace tivu
{

ChatListView::ChatListView(QWidget *parent)
    : QListView(parent), _model(new ChatListModel(this)), _delegate(new ChatListDelegate(this)),
      _hold(new QTimer(this))
{
    setModel(_model);
    setItemDelegate(_delegate);
    setUpRowList(this);
    _hold->setSingleShot(true);
    _hold->setInterval(kLongPressMs);
    connect(_hold, &QTimer::timeout, this, [this] {
        // The row can be cleared between the press and the timeout; with no row there is nothing
        // to open.
        if (_holdRow < 0)
            return;
        // Marks the coming release to be eaten by viewportEvent.
        _swallowRelease = true;
        Q_EMIT menuRequested(_holdRow);
    });
    connect(_delegate, &ChatRowDelegate::rowClicked, this,
            [this](const QModelIndex &i) { Q_EMIT rowActivated(i.row()); });
    connect(_delegate, &ChatRowDelegate::moreClicked, this,
            [this](const QModelIndex &i) { Q_EMIT menuRequested(i.row()); });
}

void ChatListView::setBottomRoom(int px)
{
    // Setting the same margin again is skipped.
    if (px == _bottomRoom)
        return;
    _bottomRoom = px;
    // The rows end above the band; the page's background shows through it.
    setViewportMargins(0, 0, 0, px);
}

void ChatListView::dataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight,
                               const QList<int> &roles)
{
    // A row that kept its height is painted again without laying out the
    // whole list (which measures every row).
    if (_model->lastChangeKeptHeight() && topLeft == bottomRight) {
        QAbstractItemView::dataChanged(topLeft, bottomRight, roles);
        return;
    }
    QListView::dataChanged(topLeft, bottomRight, roles);
}

void ChatListView::keyPressEvent(QKeyEvent *e)
{
    // Without a valid current index, Enter falls through to the default handling.
    if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && currentIndex().isValid()) {
        Q_EMIT rowActivated(currentIndex().row());
        return;
    }
    QListView::keyPressEvent(e);
}

void ChatListView::contextMenuEvent(QContextMenuEvent *e)
{
    // A menu-key event's position is not the row's, so the current row is used instead.
    const QModelIndex i = e->reason() == QContextMenuEvent::Keyboard ? currentIndex() : indexAt(e->pos());
    if (i.isValid())
        Q_EMIT menuRequested(i.row());
    // Accepted even when no row is hit, so the event does not travel on to the parent.
    e->accept();
}

bool ChatListView::viewportEvent(QEvent *e)
{
    switch (e->type()) {
    case QEvent::MouseButtonPress: {
        auto *me = static_cast<QMouseEvent *>(e);
        // Every press starts with the swallow flag cleared.
        _swallowRelease = false;
        if (me->button() == Qt::LeftButton) {
            const QModelIndex i = indexAt(me->position().toPoint());
            // Only a left press on a row arms the timer; other buttons or empty space leave
            // _holdRow at -1.
            _holdRow = i.isValid() ? i.row() : -1;
            if (_holdRow >= 0)
                _hold->start();
        }
        break;
    }
    case QEvent::MouseMove:
        if (_hold->isActive()) {
            auto *me = static_cast<QMouseEvent *>(e);
            // Moving onto another row, or off the rows, where indexAt's row is -1, cancels the
            // hold.
            if (indexAt(me->position().toPoint()).row() != _holdRow)
                _hold->stop();
        }
        break;
    case QEvent::MouseButtonRelease:
        _hold->stop();
        // The release that ends a long press is not also a click.
        if (_swallowRelease) {
            _swallowRelease = false;
            // Returning true keeps QListView from seeing the release, so no click follows the
            // menu.
            return true;
        }
        break;
    case QEvent::Leave:
        _hold->stop();
        break;
    default:
        break;
    }
    return QListView::viewportEvent(e);
}

} // namespace tivu

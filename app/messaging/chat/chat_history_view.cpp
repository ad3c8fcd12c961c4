#include "messaging/chat/chat_history_view.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTimer>

#include "messaging/chat/bubble_delegate.h"
#include "messaging/chat/chat_history_model.h"
#include "ui/palette.h"

namespace tivu
{

ChatHistoryView::ChatHistoryView(ChatHistoryModel *model, QWidget *parent)
    : QListView(parent), _model(model), _delegate(new BubbleDelegate(model, this)), _hold(new QTimer(this))
{
    setModel(model);
    setItemDelegate(_delegate);
    setUniformItemSizes(false);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setFrameShape(QFrame::NoFrame);
    setResizeMode(QListView::Adjust);
    setMouseTracking(false);
    verticalScrollBar()->setSingleStep(24);
    QPalette pal = palette();
    pal.setColor(QPalette::Base, palette::pageBackground);
    setPalette(pal);
    viewport()->setAutoFillBackground(true);
    setAccessibleName(QStringLiteral("messages"));

    // A row whose look changed may have a new height.
    connect(model, &QAbstractItemModel::dataChanged, this, [this] { scheduleDelayedItemsLayout(); });

    _hold->setSingleShot(true);
    _hold->setInterval(kLongPressMs);
    connect(_hold, &QTimer::timeout, this, [this] {
        const ChatRow *r = _model->rowAt(_holdRow);
        if (r && r->msg) {
            _swallowRelease = true;
            Q_EMIT menuRequested(r->msg);
        }
    });
}

void ChatHistoryView::scrollToEnd()
{
    if (_endPending)
        return;
    _endPending = true;
    QTimer::singleShot(0, this, [this] {
        _endPending = false;
        executeDelayedItemsLayout();
        verticalScrollBar()->setValue(verticalScrollBar()->maximum());
    });
}

int ChatHistoryView::bubbleRowAt(const QPoint &pos) const
{
    const QModelIndex ix = indexAt(pos);
    const ChatRow *r = _model->rowAt(ix.row());
    if (!r || r->kind != ChatRow::Kind::Bubble)
        return -1;
    const QRect rr = visualRect(ix);
    const BubbleGeometry g = _delegate->geometry(*r, rr.width());
    return g.bubble.translated(rr.topLeft()).contains(pos) ? ix.row() : -1;
}

QRect ChatHistoryView::bubbleRect(int row) const
{
    const ChatRow *r = _model->rowAt(row);
    if (!r || !r->msg)
        return {};
    const QRect rr = visualRect(_model->index(row));
    return _delegate->geometry(*r, rr.width()).bubble.translated(rr.topLeft());
}

QRect ChatHistoryView::chipRect(int row, int chip) const
{
    const ChatRow *r = _model->rowAt(row);
    if (!r || !r->msg)
        return {};
    const QRect rr = visualRect(_model->index(row));
    const BubbleGeometry g = _delegate->geometry(*r, rr.width());
    return chip >= 0 && chip < g.chips.size() ? g.chips[chip].translated(rr.topLeft()) : QRect();
}

QRect ChatHistoryView::bodyRect(int row) const
{
    const ChatRow *r = _model->rowAt(row);
    if (!r || !r->msg)
        return {};
    const QRect rr = visualRect(_model->index(row));
    return _delegate->geometry(*r, rr.width()).body.translated(rr.topLeft());
}

QRect ChatHistoryView::linkRect(int row) const
{
    const ChatRow *r = _model->rowAt(row);
    if (!r || !r->msg)
        return {};
    const QRect rr = visualRect(_model->index(row));
    return _delegate->geometry(*r, rr.width()).link.translated(rr.topLeft());
}

void ChatHistoryView::handleClick(const QPoint &pos)
{
    const QModelIndex ix = indexAt(pos);
    const ChatRow *r = _model->rowAt(ix.row());
    if (!r || !r->msg)
        return;
    setCurrentIndex(ix);
    const QRect rr = visualRect(ix);
    const QPoint local = pos - rr.topLeft();
    const BubbleGeometry g = _delegate->geometry(*r, rr.width());
    for (int i = 0; i < g.chips.size(); ++i) {
        if (g.chips[i].contains(local)) {
            Q_EMIT reactionClicked(r->msg, i);
            return;
        }
    }
    if (!g.link.isNull() && g.link.contains(local)) {
        Q_EMIT linkClicked(r->msg);
        return;
    }
    using C = BubbleGeometry::Content;
    if (g.body.contains(local) &&
        (g.content == C::Image || g.content == C::Voice || (g.content == C::FileChip && r->msg->fileUrl())))
        Q_EMIT mediaClicked(r->msg);
}

void ChatHistoryView::mousePressEvent(QMouseEvent *e)
{
    _swallowRelease = false;
    if (e->button() == Qt::LeftButton) {
        _pressPos = e->pos();
        _holdRow = bubbleRowAt(e->pos());
        if (_holdRow >= 0)
            _hold->start();
    }
    QListView::mousePressEvent(e);
}

void ChatHistoryView::mouseMoveEvent(QMouseEvent *e)
{
    if (_hold->isActive() && (e->pos() - _pressPos).manhattanLength() > 12)
        _hold->stop();
    QListView::mouseMoveEvent(e);
}

void ChatHistoryView::mouseReleaseEvent(QMouseEvent *e)
{
    const bool wasHolding = _hold->isActive();
    _hold->stop();
    if (e->button() == Qt::LeftButton && !_swallowRelease && (wasHolding || _holdRow < 0) &&
        (e->pos() - _pressPos).manhattanLength() <= 12)
        handleClick(e->pos());
    _swallowRelease = false;
    QListView::mouseReleaseEvent(e);
}

void ChatHistoryView::contextMenuEvent(QContextMenuEvent *e)
{
    int row = -1;
    if (e->reason() == QContextMenuEvent::Keyboard)
        row = currentIndex().row();
    else
        row = bubbleRowAt(e->pos());
    const ChatRow *r = _model->rowAt(row);
    if (r && r->msg) {
        e->accept();
        Q_EMIT menuRequested(r->msg);
    }
}

void ChatHistoryView::keyPressEvent(QKeyEvent *e)
{
    if (e->key() == Qt::Key_Menu) {
        const ChatRow *r = _model->rowAt(currentIndex().row());
        if (r && r->msg) {
            Q_EMIT menuRequested(r->msg);
            e->accept();
            return;
        }
    }
    if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && currentIndex().isValid()) {
        const ChatRow *r = _model->rowAt(currentIndex().row());
        if (r && r->msg && r->msg->fileUrl()) {
            Q_EMIT mediaClicked(r->msg);
            e->accept();
            return;
        }
    }
    QListView::keyPressEvent(e);
}

void ChatHistoryView::resizeEvent(QResizeEvent *e)
{
    const bool atEnd = verticalScrollBar()->value() >= verticalScrollBar()->maximum() - 4;
    QListView::resizeEvent(e);
    if (atEnd)
        scrollToEnd();
}

} // namespace tivu

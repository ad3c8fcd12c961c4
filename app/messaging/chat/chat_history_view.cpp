/*
 * Implements a chat message list as a QAbstractItemView that keeps one height per model row. Each
 * height starts as the delegate's cheap estimate and is replaced by an exact sizeHint only for
 * rows near the viewport. Row tops form a prefix-sum array rebuilt lazily from the first stale
 * row, and scrolling, hit tests and painting all read it through syncTops, rowAtY and topOf.
 * layoutViewport measures around the scroll position in a few passes while pinning either the end
 * or the first visible row, and most queries run it first when _layoutDue is set. Model signals
 * keep the height arrays in step with the rows, and mouse, key and context-menu events become
 * signals carrying the clicked message.
 */
#include "messaging/chat/chat_history_view.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTimer>

#include <algorithm>

#include "core/service/tivu_service.h"
#include "messaging/chat/bubble_delegate.h"
#include "messaging/chat/bubble_style.h"
#include "messaging/chat/chat_history_model.h"
#include "messaging/chat/spin_driver.h"
#include "ui/style/kit_style.h"
#include "ui/style/palette.h"

namespace tivu
{

ChatHistoryView::ChatHistoryView(ChatHistoryModel *model, QWidget *parent)
    : QAbstractItemView(parent), _model(model), _delegate(new BubbleDelegate(model, this)),
      _spin(new SpinDriver(viewport())), _hold(new QTimer(this))
{
    // The delegate gets the spin driver, which is parented to the viewport it paints on.
    _delegate->setSpinDriver(_spin);
    setModel(model);
    setItemDelegate(_delegate);
    // Per-pixel scrolling makes the scroll bar value a y coordinate in row-top space, which
    // verticalOffset, rowAtY, topOf and every anchor computation rely on.
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setFrameShape(QFrame::NoFrame);
    setMouseTracking(false);
    // updateGeometries sets the same 24 px step again each time it runs.
    verticalScrollBar()->setSingleStep(24);
    // The viewport fills itself with Base, so the page background shows under and between the
    // bubbles.
    QPalette pal = palette();
    pal.setColor(QPalette::Base, palette::pageBackground);
    setPalette(pal);
    viewport()->setAutoFillBackground(true);
    setAccessibleName(QStringLiteral("messages"));

    // Whole-list changes the history model does not make, handled anyway.
    connect(model, &QAbstractItemModel::layoutChanged, this, [this] { reestimateAll(); });
    connect(model, &QAbstractItemModel::rowsMoved, this, [this] { reestimateAll(); });
    // The range is set once the model has dropped the rows.
    connect(model, &QAbstractItemModel::rowsRemoved, this, [this] { updateRange(); });
    // Gives heights to the rows the model already holds; an empty model leaves the arrays empty
    // and the range at 0.
    reestimateAll();

    // Holding the left button on a bubble for kLongPressMs without moving more than 12 px fires
    // this. _swallowRelease then keeps the following release from also counting as a click.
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
    // Repeated calls before the queued task runs collapse into one jump.
    if (_endPending)
        return;
    _endPending = true;
    QTimer::singleShot(0, this, [this] {
        _endPending = false;
        // The layout runs once before the jump because measuring near the old position can change
        // the maximum. The layout after it sees the value at the maximum, measures near the end
        // and pins to the new end.
        layoutViewport();
        verticalScrollBar()->setValue(verticalScrollBar()->maximum());
        layoutViewport();
    });
}

ChatHistoryView::Anchor ChatHistoryView::anchor() const
{
    // Lays out first so that the first visible row is read from settled tops.
    if (_layoutDue)
        layoutViewport();
    const QScrollBar *bar = verticalScrollBar();
    Anchor a;
    // A pending scrollToEnd or an empty list counts as the end, so a restore after rows arrive
    // follows the new end.
    a.atEnd = _endPending || _heights.empty() || bar->value() >= bar->maximum();
    if (a.atEnd)
        return a;
    const int row = rowAtY(bar->value());
    const ChatRow *r = _model->rowAt(row);
    if (!r) {
        a.atEnd = true;
        return a;
    }
    a.key = r->key;
    // How far past its row's top the view is scrolled: a value of 1030 over a row whose top is
    // 1000 gives 30.
    a.offset = bar->value() - topOf(row);
    return a;
}

void ChatHistoryView::restore(const Anchor &a)
{
    if (a.atEnd) {
        scrollToEnd();
        return;
    }
    // The row is found by key because its index may have moved while the rows changed.
    const int row = _model->indexOfKey(a.key);
    if (row < 0) {
        // The row went: the rows around it stay as they are.
        layoutViewport();
        return;
    }
    // Counts the rows below the anchor until their heights reach two viewport heights; vh 600 with
    // 200 px rows gives below 6. Those rows are measured so the range reaches past the anchor
    // before the value is set.
    const int vh = viewport()->height();
    int below = 0;
    for (int px = 0, i = row; i + 1 < int(_heights.size()) && px < vh * 2; ++i, ++below)
        px += _heights[size_t(i + 1)];
    measureAround(row, 0, below);
    updateRange();
    // Rows above may still be estimates, but the value is set from the same tops, so the anchored
    // row keeps its offset on screen.
    verticalScrollBar()->setValue(topOf(row) + a.offset);
    layoutViewport();
    viewport()->update();
}

// --- row heights ---

int ChatHistoryView::rowWidth() const
{
    // Before the viewport has a width, 400 px is used so estimates and measurements still get a
    // positive width.
    const int w = viewport()->width();
    return w > 0 ? w : 400;
}

int ChatHistoryView::estimate(int row) const
{
    const ChatRow *r = _model->rowAt(row);
    // Rows the model does not return get height 0.
    return r ? _delegate->estimatedHeight(*r, rowWidth()) : 0;
}

// Drops every measurement and restarts from estimates at the current width. _width records that
// width so layoutViewport and paintEvent can see when a resize needs a re-estimate. Tops go stale
// from row 0 and a layout is scheduled.
void ChatHistoryView::reestimateAll()
{
    const int n = _model->rowCount();
    _width = rowWidth();
    _heights.resize(size_t(n));
    _exact.assign(size_t(n), 0);
    for (int i = 0; i < n; ++i)
        _heights[size_t(i)] = estimate(i);
    _measuredCount = 0;
    _topsFrom = 0;
    _layoutDue = true;
    updateRange();
    viewport()->update();
}

// Asks the delegate's sizeHint at the current width for the exact height. This happens once per
// row until dataChanged or a re-estimate clears its _exact flag. Tops from this row down go stale
// only when the height differs. The row must be in range: there is no bounds check here.
void ChatHistoryView::measure(int row) const
{
    const size_t i = size_t(row);
    if (_exact[i])
        return;
    QStyleOptionViewItem opt;
    opt.rect = QRect(0, 0, rowWidth(), 0);
    const int h = _delegate->sizeHint(opt, _model->index(row)).height();
    if (h != _heights[i]) {
        _heights[i] = h;
        invalidateFrom(row);
    }
    _exact[i] = 1;
    ++_measuredCount;
}

int ChatHistoryView::measuredRows() const
{
    return _measuredCount;
}

// Recomputes prefix sums from _topsFrom to the end, so that _tops[i+1] = _tops[i] + _heights[i];
// heights 40, 60, 30 give tops 0, 40, 100, 130. The work is skipped when nothing is stale and the
// array already has n+1 entries.
void ChatHistoryView::syncTops() const
{
    const int n = int(_heights.size());
    if (_topsFrom >= n && int(_tops.size()) == n + 1)
        return;
    _tops.resize(size_t(n) + 1);
    _tops[0] = 0;
    // _topsFrom is clamped into 0..n because rows can be removed after it was set to the old
    // count.
    for (int i = std::max(0, std::min(_topsFrom, n)); i < n; ++i)
        _tops[size_t(i) + 1] = _tops[size_t(i)] + _heights[size_t(i)];
    _topsFrom = n;
}

// Binary search for the last row whose top is at or above y. With tops 0, 40, 100, 130, y 40 gives
// row 1 and y 39 gives row 0. A y past the total height clamps to the last row and a negative y to
// row 0; -1 comes only from an empty list.
int ChatHistoryView::rowAtY(int y) const
{
    syncTops();
    const int n = int(_heights.size());
    if (n == 0)
        return -1;
    const auto it = std::upper_bound(_tops.begin() + 1, _tops.end(), y);
    return std::clamp(int(it - _tops.begin()) - 1, 0, n - 1);
}

void ChatHistoryView::updateRange() const
{
    QScrollBar *bar = verticalScrollBar();
    const int vh = viewport()->height();
    bar->setPageStep(vh);
    // The range is the total height minus one viewport and never below 0, so a list shorter than
    // the viewport cannot scroll.
    bar->setRange(0, std::max(0, totalHeight() - vh));
}

void ChatHistoryView::measureAround(int row, int above, int below) const
{
    const int n = int(_heights.size());
    // Measures rows from row-above to row+below, clipped to the list.
    for (int i = std::max(0, row - above); i < std::min(n, row + below + 1); ++i)
        measure(i);
}

void ChatHistoryView::layoutViewport() const
{
    // setValue on the scroll bar calls scrollContentsBy, which calls back here; this guard stops
    // the recursion.
    if (_inLayout)
        return;
    _inLayout = true;
    QScrollBar *bar = verticalScrollBar();
    const int vh = std::max(1, viewport()->height());
    // What stays in place: the end, or the first visible row and how far it is scrolled.
    const bool atEnd = bar->value() >= bar->maximum();
    const int anchor = rowAtY(bar->value());
    const int anchorOff = anchor >= 0 ? bar->value() - topOf(anchor) : 0;
    // The width changed since the last estimate: every row is re-estimated, which also clears all
    // measurements. const_cast is needed because layoutViewport is const.
    if (_width != rowWidth())
        const_cast<ChatHistoryView *>(this)->reestimateAll();
    // Measuring can change the rows' places; a few passes settle it.
    for (int pass = 0; pass < 4 && !_heights.empty(); ++pass) {
        // Each pass measures from half a viewport above the view to half a viewport below its
        // bottom; value 1000 with vh 600 covers y 700 to 1900. The pass then re-pins the anchor.
        // Passes stop once one measures nothing new, after four at most.
        const int value = atEnd ? std::max(0, totalHeight() - vh) : bar->value();
        const int first = rowAtY(std::max(0, value - vh / 2));
        const int last = rowAtY(value + vh + vh / 2);
        const int before = _measuredCount;
        for (int i = first; i <= last; ++i)
            measure(i);
        updateRange();
        if (atEnd)
            bar->setValue(bar->maximum());
        else if (anchor >= 0)
            bar->setValue(topOf(anchor) + anchorOff);
        if (_measuredCount == before)
            break;
    }
    updateRange();
    _layoutDue = false;
    _inLayout = false;
}

QRect ChatHistoryView::visualRect(const QModelIndex &index) const
{
    // Indexes from another model or out of range give an empty rect.
    const int row = index.isValid() && index.model() == _model ? index.row() : -1;
    if (row < 0 || row >= int(_heights.size()))
        return {};
    if (_layoutDue)
        layoutViewport();
    // The rect is in viewport coordinates: the row's top minus the scroll value, at the full row
    // width.
    return QRect(0, topOf(row) - verticalOffset(), rowWidth(), _heights[size_t(row)]);
}

void ChatHistoryView::scrollTo(const QModelIndex &index, ScrollHint hint)
{
    const int row = index.isValid() ? index.row() : -1;
    if (row < 0 || row >= int(_heights.size()))
        return;
    layoutViewport();
    const int vh = viewport()->height();
    // The rows a screen around the target are measured first, so it lands where asked.
    int rowsAbove = 0, rowsBelow = 0;
    // Counts the rows within one viewport height above and below the target by their current
    // heights; vh 600 with 200 px rows gives three on each side.
    for (int px = 0, i = row; i > 0 && px < vh; --i, ++rowsAbove)
        px += _heights[size_t(i - 1)];
    for (int px = 0, i = row; i + 1 < int(_heights.size()) && px < vh; ++i, ++rowsBelow)
        px += _heights[size_t(i + 1)];
    measureAround(row, rowsAbove, rowsBelow);
    updateRange();
    const int top = topOf(row), h = _heights[size_t(row)];
    const int value = verticalScrollBar()->value();
    int target = value;
    switch (hint) {
    case PositionAtTop:
        target = top;
        break;
    case PositionAtBottom:
        target = top + h - vh;
        break;
    case PositionAtCenter:
        target = top + h / 2 - vh / 2;
        break;
    // A row already fully visible keeps the value. A row above the view aligns its top, and a row
    // below aligns its bottom. A row taller than the viewport aligns its top, through the min.
    case EnsureVisible:
        if (top < value)
            target = top;
        else if (top + h > value + vh)
            target = std::min(top, top + h - vh);
        break;
    }
    // The scroll bar clamps the value into its range, and the layout after it re-pins the target
    // row if measuring shifted tops.
    verticalScrollBar()->setValue(target);
    layoutViewport();
    viewport()->update();
}

QModelIndex ChatHistoryView::indexAt(const QPoint &point) const
{
    if (_heights.empty())
        return {};
    if (_layoutDue)
        layoutViewport();
    const int y = point.y() + verticalOffset();
    // Points above the first row, below the last row, or outside the viewport's width map to no
    // index.
    if (y < 0 || y >= totalHeight() || point.x() < 0 || point.x() >= viewport()->width())
        return {};
    return _model->index(rowAtY(y));
}

void ChatHistoryView::reset()
{
    QAbstractItemView::reset();
    // The base reset runs first; the heights are then rebuilt for the model's rows.
    if (_model)
        reestimateAll();
}

int ChatHistoryView::verticalOffset() const
{
    return verticalScrollBar()->value();
}

QModelIndex ChatHistoryView::moveCursor(CursorAction action, Qt::KeyboardModifiers)
{
    // Picks a start row for the action, then walks in step's direction to the first row that
    // carries a message. If it finds none, the current index is kept. With no current row, Up and
    // PageUp start at the newest row and PageDown at the oldest. PageDown from a row at top 1000
    // with vh 600 starts at the row covering y 1600.
    const int n = _model->rowCount();
    if (n == 0)
        return {};
    const int cur = currentIndex().isValid() ? currentIndex().row() : -1;
    const int vh = viewport()->height();
    int row = cur;
    int step = 1; // the way to look for a message when row holds none
    switch (action) {
    case MoveUp:
    case MovePrevious:
        row = cur < 0 ? n - 1 : cur - 1;
        step = -1;
        break;
    case MoveDown:
    case MoveNext:
        row = cur + 1;
        break;
    case MoveHome:
        row = 0;
        break;
    case MoveEnd:
        row = n - 1;
        step = -1;
        break;
    case MovePageUp:
        row = cur < 0 ? n - 1 : rowAtY(std::max(0, topOf(cur) - vh));
        step = -1;
        break;
    case MovePageDown:
        row = cur < 0 ? 0 : rowAtY(topOf(cur) + vh);
        break;
    default:
        break;
    }
    // Day labels and notices are passed over: only a message has a menu.
    row = std::clamp(row, 0, n - 1);
    for (int r = row; r >= 0 && r < n; r += step)
        if (const ChatRow *c = _model->rowAt(r); c && c->msg)
            return _model->index(r);
    return cur >= 0 ? _model->index(cur) : QModelIndex();
}

void ChatHistoryView::focusInEvent(QFocusEvent *e)
{
    // Coming in with no current message, the newest one becomes current (the
    // base class would take the oldest).
    const ChatRow *r = _model->rowAt(currentIndex().row());
    const bool had = r && r->msg;
    QAbstractItemView::focusInEvent(e);
    if (!had) {
        // MoveEnd followed by the backward walk lands on the newest row that holds a message.
        const QModelIndex last = moveCursor(MoveEnd, Qt::NoModifier);
        if (last.isValid())
            selectionModel()->setCurrentIndex(last, QItemSelectionModel::NoUpdate);
    }
    viewport()->update();
}

void ChatHistoryView::focusOutEvent(QFocusEvent *e)
{
    QAbstractItemView::focusOutEvent(e);
    viewport()->update();
}

void ChatHistoryView::setSelection(const QRect &rect, QItemSelectionModel::SelectionFlags flags)
{
    if (!selectionModel() || _heights.empty())
        return;
    const QRect r = rect.normalized();
    // Maps the rect's top and bottom edges, shifted by the scroll value, to rows and selects the
    // contiguous range between them.
    const int first = rowAtY(std::max(0, r.top() + verticalOffset()));
    const int last = rowAtY(std::max(0, r.bottom() + verticalOffset()));
    selectionModel()->select(QItemSelection(_model->index(first), _model->index(last)), flags);
}

QRegion ChatHistoryView::visualRegionForSelection(const QItemSelection &selection) const
{
    QRegion region;
    // Rows out of range add empty rects, which leave the region unchanged.
    for (const QItemSelectionRange &range : selection)
        for (int i = range.top(); i <= range.bottom(); ++i)
            region += visualRect(_model->index(i));
    return region;
}

void ChatHistoryView::updateGeometries()
{
    verticalScrollBar()->setSingleStep(24);
    updateRange();
    // The range is set before the base class lays out its scroll bars.
    QAbstractItemView::updateGeometries();
}

void ChatHistoryView::scrollContentsBy(int, int)
{
    // Rows may be measured on the way; the whole viewport is painted again.
    layoutViewport();
    viewport()->update();
}

void ChatHistoryView::paintEvent(QPaintEvent *e)
{
    // Lays out first when due or when the width changed, so the painted rects match the measured
    // heights.
    if (_layoutDue || _width != rowWidth())
        layoutViewport();
    // beginPaint and endPaint bracket every paint, including the early return for an empty list.
    // endPaint is told whether the whole viewport was repainted.
    _spin->beginPaint();
    const bool whole = e->rect().contains(viewport()->rect());
    if (_heights.empty()) {
        _spin->endPaint(whole);
        return;
    }
    QPainter p(viewport());
    const QRect area = e->rect();
    const int offset = verticalOffset();
    // Only rows crossing the dirty area are painted: its top and bottom edges, shifted by the
    // scroll value, map to rows through rowAtY.
    const int first = rowAtY(std::max(0, area.top() + offset));
    const int last = rowAtY(area.bottom() + offset);
    const QModelIndex current = currentIndex();
    for (int i = first; i <= last && i < int(_heights.size()); ++i) {
        const QModelIndex ix = _model->index(i);
        QStyleOptionViewItem opt;
        initViewItemOption(&opt);
        opt.rect = QRect(0, topOf(i) - offset, rowWidth(), _heights[size_t(i)]);
        if (selectionModel() && selectionModel()->isSelected(ix))
            opt.state |= QStyle::State_Selected;
        if (ix == current && hasFocus())
            opt.state |= QStyle::State_HasFocus;
        _delegate->paint(&p, opt, ix);
        // The current bubble carries the kit's ring while the keyboard is in the list.
        if (ix == current && kit::showsFocus(this)) {
            const QRect b = bubbleRect(i);
            if (!b.isNull())
                kit::drawFocusRing(p, QRectF(b).adjusted(-3, -3, 3, 3), bubble::kRadius + 3);
        }
    }
    _spin->endPaint(whole);
}

void ChatHistoryView::rowsInserted(const QModelIndex &parent, int start, int end)
{
    QAbstractItemView::rowsInserted(parent, start, end);
    // Child rows, or a start beyond the array, fall back to a full re-estimate.
    if (parent.isValid() || start < 0 || start > int(_heights.size()))
        return reestimateAll();
    const int count = end - start + 1;
    const size_t at = size_t(start);
    // New rows get estimated heights at the model's new positions and stay unmeasured, so
    // _measuredCount does not change. Measuring waits for the scheduled layout.
    _heights.insert(_heights.begin() + qsizetype(at), size_t(count), 0);
    _exact.insert(_exact.begin() + qsizetype(at), size_t(count), 0);
    for (int i = start; i <= end; ++i)
        _heights[size_t(i)] = estimate(i);
    invalidateFrom(start);
    _layoutDue = true;
    updateRange();
    viewport()->update();
}

void ChatHistoryView::rowsAboutToBeRemoved(const QModelIndex &parent, int start, int end)
{
    QAbstractItemView::rowsAboutToBeRemoved(parent, start, end);
    // Runs before the model drops the rows, so the arrays are trimmed while the indices still
    // match. The scroll range is set later by the rowsRemoved handler, after the count has
    // changed.
    if (parent.isValid() || start < 0 || end >= int(_heights.size()))
        return;
    for (int i = start; i <= end; ++i)
        _measuredCount -= _exact[size_t(i)];
    _heights.erase(_heights.begin() + start, _heights.begin() + end + 1);
    _exact.erase(_exact.begin() + start, _exact.begin() + end + 1);
    invalidateFrom(start);
    _layoutDue = true;
    viewport()->update();
}

void ChatHistoryView::dataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight,
                                  const QList<int> &roles)
{
    QAbstractItemView::dataChanged(topLeft, bottomRight, roles);
    // A row whose look changed may have a new height: its old one is the estimate.
    const int last = std::min(bottomRight.row(), int(_exact.size()) - 1);
    for (int i = std::max(0, topLeft.row()); i <= last; ++i) {
        if (_exact[size_t(i)]) {
            _exact[size_t(i)] = 0;
            --_measuredCount;
        }
    }
    _layoutDue = true;
    viewport()->update();
}

// Returns the row only when pos lies inside the bubble. The delegate gives the bubble relative to
// the row's top-left. Day labels, notices and key notices give -1.
int ChatHistoryView::bubbleRowAt(const QPoint &pos) const
{
    const QModelIndex ix = indexAt(pos);
    const ChatRow *r = _model->rowAt(ix.row());
    // A key notice is no message: it has no actions.
    if (!r || r->kind != ChatRow::Kind::Bubble || (r->msg && TivuService::isKeyNotice(*r->msg)))
        return -1;
    const QRect rr = visualRect(ix);
    const BubbleGeometry g = _delegate->geometry(*r, rr.width());
    return g.bubble.translated(rr.topLeft()).contains(pos) ? ix.row() : -1;
}

// Each rect helper here asks the delegate for the row's geometry at the row's visual width and
// moves it into viewport coordinates. Rows without a message give a null rect.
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
    // A chip index outside the geometry's list gives a null rect.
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

// Makes the clicked message current, then hit-tests in row-local coordinates in order: reaction
// chips, then the link, then the body. The first hit emits its signal and returns.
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
    // A body click counts only for images, voice, and file chips whose message has a file URL.
    if (g.body.contains(local) &&
        (g.content == C::Image || g.content == C::Voice || (g.content == C::FileChip && r->msg->fileUrl())))
        Q_EMIT mediaClicked(r->msg);
}

void ChatHistoryView::mousePressEvent(QMouseEvent *e)
{
    _swallowRelease = false;
    if (e->button() == Qt::LeftButton) {
        _pressPos = e->pos();
        // The long-press timer starts only when the press lands on a bubble, and _holdRow records
        // which one; otherwise it holds -1.
        _holdRow = bubbleRowAt(e->pos());
        if (_holdRow >= 0)
            _hold->start();
    }
    QAbstractItemView::mousePressEvent(e);
}

void ChatHistoryView::mouseMoveEvent(QMouseEvent *e)
{
    // Moving more than 12 px in Manhattan distance cancels the long press.
    if (_hold->isActive() && (e->pos() - _pressPos).manhattanLength() > 12)
        _hold->stop();
    QAbstractItemView::mouseMoveEvent(e);
}

void ChatHistoryView::mouseReleaseEvent(QMouseEvent *e)
{
    const bool wasHolding = _hold->isActive();
    _hold->stop();
    // A release is a click only when all of these hold: it is the left button, and no long press
    // fired. The timer must still have been running, or the press must have been off any bubble.
    // The release must be within 12 px of the press.
    if (e->button() == Qt::LeftButton && !_swallowRelease && (wasHolding || _holdRow < 0) &&
        (e->pos() - _pressPos).manhattanLength() <= 12)
        handleClick(e->pos());
    _swallowRelease = false;
    QAbstractItemView::mouseReleaseEvent(e);
}

void ChatHistoryView::contextMenuEvent(QContextMenuEvent *e)
{
    int row = -1;
    // Keyboard-triggered menus use the current row; mouse-triggered ones need the pointer inside a
    // bubble.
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
    // Menu, Return, Enter and Shift+F10 open the menu on a current message. Every other key except
    // Space goes to the base class, which moves the current row through moveCursor.
    const ChatRow *r = _model->rowAt(currentIndex().row());
    const bool menuKey = e->key() == Qt::Key_Menu || e->key() == Qt::Key_Return ||
                         e->key() == Qt::Key_Enter ||
                         (e->key() == Qt::Key_F10 && e->modifiers() == Qt::ShiftModifier);
    if (menuKey && r && r->msg) {
        Q_EMIT menuRequested(r->msg);
        e->accept();
        return;
    }
    // Space does what a click on the bubble does.
    if (e->key() == Qt::Key_Space && r && r->msg) {
        // A file goes to mediaClicked, and otherwise a link rect goes to linkClicked. Space on a
        // message is taken either way.
        if (r->msg->fileUrl())
            Q_EMIT mediaClicked(r->msg);
        else if (!linkRect(currentIndex().row()).isNull())
            Q_EMIT linkClicked(r->msg);
        e->accept();
        return;
    }
    QAbstractItemView::keyPressEvent(e);
}

void ChatHistoryView::resizeEvent(QResizeEvent *e)
{
    // The end is judged before the base resize, with 4 px of slack, so a list within 4 px of the
    // bottom stays pinned after the viewport size changes.
    const bool atEnd = verticalScrollBar()->value() >= verticalScrollBar()->maximum() - 4;
    QAbstractItemView::resizeEvent(e);
    _layoutDue = true;
    updateRange();
    if (atEnd)
        scrollToEnd();
}

} // namespace tivu

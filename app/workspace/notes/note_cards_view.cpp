/*
 * Lays out the notes of a NoteCardModel as two columns of cards whose heights vary, and drives
 * QAbstractItemView's scrolling, hit testing, keyboard moves and painting from that layout. Rows
 * are placed strictly in order, even rows left and odd rows right. Each measured row appends a
 * Placed entry and grows its column's bottom, so only the first _measured rows have positions.
 * measureTo and measureThrough measure on demand, and a single-shot timer measures the rest in
 * time-limited slices. Until all rows are measured, the scroll range is estimated from the average
 * height; width, font or model changes rebuild through restart.
 */
#include "workspace/notes/note_cards_view.h"

#include "ui/scaffolds/row_list.h"
#include "ui/style/scale.h"
#include "workspace/notes/note_card_delegate.h"
#include "workspace/notes/note_card_model.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

namespace tivu
{

namespace
{
// kTop is the gap above the first card of each column, and kBottomRoom is the free space added
// below the taller column.
constexpr int kSpacing = kit::space::s, kSide = kit::space::sm, kTop = 6, kBottomRoom = 80;
// Idle measuring gives the event loop back after this long.
constexpr qint64 kSliceNs = 4'000'000;
// Rows of column before row k.
int rowsBefore(int column, int k)
{
    // Rows alternate columns, so column 0 holds the even rows and column 1 the odd ones: for k =
    // 5, column 0 gives 3 (rows 0, 2, 4) and column 1 gives 2 (rows 1, 3).
    return (k + 1 - column) / 2;
}
} // namespace

NoteCardsView::NoteCardsView(QWidget *parent)
    : QAbstractItemView(parent), _model(new NoteCardModel(this)),
      _delegate(new NoteCardDelegate(_model, this))
{
    setObjectName(QStringLiteral("noteCards"));
    setModel(_model);
    setItemDelegate(_delegate);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // A click opens the card and leaves the keyboard where it was.
    setFocusPolicy(Qt::TabFocus);
    viewport()->setAutoFillBackground(false);
    setStyleSheet(QStringLiteral("QAbstractItemView{background:transparent;border:none;}"));
    setUpRowFocus(this);
    // A zero interval runs the next slice once the event loop has handled what is already waiting,
    // so input and painting go between slices.
    _measureMore.setSingleShot(true);
    _measureMore.setInterval(0);
    connect(&_measureMore, &QTimer::timeout, this, &NoteCardsView::measureSlice);
    _hold.setSingleShot(true);
    _hold.setInterval(600);
    // A press held for 600 ms opens the menu of the card under the press point; _held then keeps
    // the release from also tapping it.
    connect(&_hold, &QTimer::timeout, this, [this] {
        _held = true;
        if (const Note *n = _model->noteAt(indexAt(_pressAt).row()))
            Q_EMIT cardMenu(*n);
    });
}

bool NoteCardsView::allMeasured() const
{
    return _measured == _model->rowCount();
}

int NoteCardsView::columnWidth() const
{
    // The width is floored at 120 so the column width stays positive before a resize has set
    // _width; the rest is split into two columns between the side margins, with one gap.
    const int w = std::max(_width, 120);
    return (w - 2 * kSide - kSpacing) / 2;
}

QRect NoteCardsView::contentRect(int row) const
{
    const int colW = columnWidth();
    // Precondition: row < _measured, because _placed only covers measured rows. The right column
    // starts one column width plus the gap after the left one.
    const Placed &p = _placed[size_t(row)];
    return {kSide + (row % 2) * (colW + kSpacing), p.top, colW, p.height};
}

bool NoteCardsView::measureNext()
{
    // Callers must keep _measured below rowCount, because the note is indexed unchecked. A layout
    // the delegate already keeps is reused; otherwise layoutOf builds one.
    const int row = _measured;
    const Note &n = _model->notes()[row];
    const int colW = columnWidth();
    const NoteCardDelegate::Layout *l = _delegate->keptLayout(n, colW, font());
    const bool kept = l;
    if (!l)
        l = &_delegate->layoutOf(n, colW, font());
    const int col = row % 2;
    // The card goes under the last card of its own column, so the columns grow independently and a
    // short left card never moves the right column.
    _placed.push_back(Placed{_bottom[col], l->height});
    _bottom[col] += l->height + kSpacing;
    _measuredHeights += l->height;
    ++_measured;
    return kept;
}

void NoteCardsView::measureTo(int bottom)
{
    const int rows = _model->rowCount();
    // Stops once the shorter column passes bottom, so both columns fill it: with bottoms 500 and
    // 900 and bottom 800, rows keep alternating until the left column passes 800.
    while (_measured < rows && std::min(_bottom[0], _bottom[1]) <= bottom)
        measureNext();
}

void NoteCardsView::measureThrough(int row)
{
    // Rows are placed in order, so reaching row means measuring every row before it.
    while (_measured <= row && _measured < _model->rowCount())
        measureNext();
}

void NoteCardsView::restart()
{
    _placed.clear();
    _placed.reserve(size_t(_model->rowCount()));
    _measured = 0;
    _measuredHeights = 0;
    _bottom[0] = _bottom[1] = kTop;
    // Without a width nothing can be measured; resizeEvent calls restart again once the viewport
    // has one.
    if (_width <= 0)
        return;
    const int rows = _model->rowCount();
    // What the screen shows now, then every card already laid out: after a
    // new list or a filter most cards are, and the scroll range is then exact.
    measureTo(verticalScrollBar()->value() + viewport()->height());
    while (_measured < rows && _delegate->keptLayout(_model->notes()[_measured], columnWidth(), font()))
        measureNext();
    // Whatever is left is measured in idle slices; a finished list stops any slice still scheduled
    // from the previous layout.
    if (_measured < rows)
        _measureMore.start();
    else
        _measureMore.stop();
    updateGeometries();
    viewport()->update();
}

void NoteCardsView::measureSlice()
{
    QElapsedTimer t;
    t.start();
    const int rows = _model->rowCount();
    // The clock is checked before each card, so a slice can run past kSliceNs by the cost of the
    // last card it measured.
    while (_measured < rows && t.nsecsElapsed() < kSliceNs)
        measureNext();
    // Each slice schedules the next until every row is measured, and the scroll range is refreshed
    // after each slice.
    if (_measured < rows)
        _measureMore.start();
    updateGeometries();
}

int NoteCardsView::contentHeight() const
{
    const int rows = _model->rowCount();
    if (_measured == rows)
        return std::max(_bottom[0], _bottom[1]) + kBottomRoom;
    // The cards not yet measured are taken as tall as the average so far.
    const int average = _measured ? int(_measuredHeights / _measured) : 100;
    int most = 0;
    for (int c = 0; c < 2; ++c) {
        const int left = rowsBefore(c, rows) - rowsBefore(c, _measured);
        most = std::max(most, _bottom[c] + left * (average + kSpacing));
    }
    return most + kBottomRoom;
}

void NoteCardsView::updateGeometries()
{
    QScrollBar *bar = verticalScrollBar();
    bar->setSingleStep(20);
    bar->setPageStep(viewport()->height());
    // The range is the content height less one screen, never negative, so a short list cannot
    // scroll.
    bar->setRange(0, std::max(0, contentHeight() - viewport()->height()));
    QAbstractItemView::updateGeometries();
}

void NoteCardsView::reset()
{
    QAbstractItemView::reset();
    // A model reset discards every placement, and restart rebuilds them from the current scroll
    // position.
    restart();
}

void NoteCardsView::resizeEvent(QResizeEvent *e)
{
    QAbstractItemView::resizeEvent(e);
    // Only a width change alters card heights and needs a full restart; a height change just
    // measures enough to fill the taller screen.
    if (viewport()->width() != _width) {
        _width = viewport()->width();
        restart();
    } else {
        measureTo(verticalOffset() + viewport()->height());
        updateGeometries();
    }
}

void NoteCardsView::changeEvent(QEvent *e)
{
    QAbstractItemView::changeEvent(e);
    // Card heights depend on the font, so every placement is stale.
    if (e->type() == QEvent::FontChange)
        restart();
}

int NoteCardsView::verticalOffset() const
{
    return verticalScrollBar()->value();
}

void NoteCardsView::scrollContentsBy(int dx, int dy)
{
    // Cards are measured for the new offset before the base class scrolls and repaints, so newly
    // exposed cards already have positions; the range is updated only when measuring changed the
    // estimate.
    const int before = _measured;
    measureTo(verticalOffset() + viewport()->height());
    QAbstractItemView::scrollContentsBy(dx, dy);
    if (_measured != before)
        updateGeometries();
}

QRect NoteCardsView::cardRect(int row)
{
    if (row < 0 || row >= _model->rowCount())
        return {};
    // Measuring through row is why this method is not const, unlike visualRect.
    measureThrough(row);
    return contentRect(row).translated(0, -verticalOffset());
}

bool NoteCardsView::hasTitleLine(int row)
{
    const Note *n = _model->noteAt(row);
    // layoutOf may build the layout of a row not yet measured; it does not place that row.
    return n && !_delegate->layoutOf(*n, columnWidth(), font()).title.isEmpty();
}

QRect NoteCardsView::visualRect(const QModelIndex &index) const
{
    // Being const, this cannot measure, so a row not yet placed gets an empty rect.
    if (!index.isValid() || index.row() >= _measured)
        return {};
    return contentRect(index.row()).translated(0, -verticalOffset());
}

QModelIndex NoteCardsView::indexAt(const QPoint &point) const
{
    const QPoint at = point + QPoint(0, verticalOffset());
    // A linear scan over measured rows; a point below the last placed card finds nothing.
    for (int row = 0; row < _measured; ++row)
        if (contentRect(row).contains(at))
            return _model->index(row, 0);
    return {};
}

void NoteCardsView::scrollTo(const QModelIndex &index, ScrollHint hint)
{
    if (!index.isValid())
        return;
    // Measuring through the row and refreshing the range first keeps the scroll bar from clamping
    // the new value to the old estimate.
    measureThrough(index.row());
    updateGeometries();
    const QRect r = contentRect(index.row());
    QScrollBar *bar = verticalScrollBar();
    const int h = viewport()->height();
    switch (hint) {
    case PositionAtTop:
        // Subtracting kTop keeps the top margin above the card, as the first card has at offset 0.
        bar->setValue(r.top() - kTop);
        break;
    case PositionAtBottom:
        bar->setValue(r.bottom() + kSpacing - h);
        break;
    case PositionAtCenter:
        bar->setValue(r.center().y() - h / 2);
        break;
    case EnsureVisible:
        if (r.top() - kTop < bar->value())
            bar->setValue(r.top() - kTop);
        else if (r.bottom() + kSpacing > bar->value() + h)
            bar->setValue(std::min(r.top() - kTop, r.bottom() + kSpacing - h));
        break;
    }
}

QModelIndex NoteCardsView::moveCursor(CursorAction action, Qt::KeyboardModifiers)
{
    const int rows = _model->rowCount();
    if (rows == 0)
        return {};
    const QModelIndex current = currentIndex();
    // With no current card, any move lands on the first one.
    if (!current.isValid())
        return _model->index(0, 0);
    int row = current.row();
    const auto pageRows = [&] {
        // Cards of this column that fit in one screen.
        measureThrough(row);
        // Counts the same-column cards below row whose bottom lies within one screen height of
        // row's top, measuring as far as that screen reaches; the step is at least one.
        const int to = contentRect(row).top() + viewport()->height();
        measureTo(to);
        int r = row;
        while (r + 2 < _measured && contentRect(r + 2).bottom() <= to)
            r += 2;
        return std::max(1, (r - row) / 2);
    };
    switch (action) {
    case MoveUp:
        // Up and down move by two rows and stay in the same column; at the first or last card of a
        // column they stay put.
        row = row >= 2 ? row - 2 : row;
        break;
    case MoveDown:
        row = row + 2 < rows ? row + 2 : row;
        break;
    case MoveLeft:
        // Left from an odd, right-column row goes to its even neighbour; right from an even row
        // goes to the next row when it exists.
        row = row % 2 ? row - 1 : row;
        break;
    case MoveRight:
        row = row % 2 == 0 && row + 1 < rows ? row + 1 : row;
        break;
    case MoveNext:
        row = std::min(row + 1, rows - 1);
        break;
    case MovePrevious:
        row = std::max(row - 1, 0);
        break;
    case MoveHome:
        row = 0;
        break;
    case MoveEnd:
        row = rows - 1;
        break;
    case MovePageUp: {
        const int step = pageRows();
        // Moves up to step cards within the column and stops at its first card.
        while (row >= 2 && row > current.row() - 2 * step)
            row -= 2;
        break;
    }
    case MovePageDown: {
        const int step = pageRows();
        while (row + 2 < rows && row < current.row() + 2 * step)
            row += 2;
        break;
    }
    }
    return _model->index(row, 0);
}

void NoteCardsView::setSelection(const QRect &rect, QItemSelectionModel::SelectionFlags flags)
{
    QItemSelection picked;
    // Only measured rows can be picked, since only they have a rect.
    for (int row = 0; row < _measured; ++row)
        if (visualRect(_model->index(row, 0)).intersects(rect))
            picked.select(_model->index(row, 0), _model->index(row, 0));
    selectionModel()->select(picked, flags);
}

QRegion NoteCardsView::visualRegionForSelection(const QItemSelection &selection) const
{
    QRegion out;
    for (const QModelIndex &i : selection.indexes())
        out += visualRect(i);
    return out;
}

void NoteCardsView::paintEvent(QPaintEvent *e)
{
    QPainter p(viewport());
    const QRect exposed = e->rect();
    const int top = verticalOffset();
    QStyleOptionViewItem opt;
    initViewItemOption(&opt);
    const QModelIndex current = currentIndex();
    for (int row = 0; row < _measured; ++row) {
        const QRect r = contentRect(row).translated(0, -top);
        // Cards wholly outside the exposed area are skipped, and only measured rows are drawn.
        if (r.bottom() < exposed.top() || r.top() > exposed.bottom())
            continue;
        const QModelIndex index = _model->index(row, 0);
        QStyleOptionViewItem o = opt;
        o.rect = r;
        // The focus frame shows only while the view itself has focus.
        if (index == current && hasFocus())
            o.state |= QStyle::State_HasFocus;
        _delegate->paint(&p, o, index);
    }
}

void NoteCardsView::mousePressEvent(QMouseEvent *e)
{
    if (e->button() != Qt::LeftButton)
        return;
    // The press only records its point and starts the hold timer; the tap is decided on release.
    _pressAt = e->position().toPoint();
    _held = false;
    _hold.start();
}

void NoteCardsView::mouseMoveEvent(QMouseEvent *e)
{
    // Moves are passed on to the parent widget unhandled.
    e->ignore();
}

void NoteCardsView::mouseReleaseEvent(QMouseEvent *e)
{
    _hold.stop();
    // A release after the hold timer fired has already shown the menu, so it taps nothing.
    if (e->button() != Qt::LeftButton || _held)
        return;
    // The card is looked up at the release point; outside every card the row is -1 and noteAt
    // returns null.
    if (const Note *n = _model->noteAt(indexAt(e->position().toPoint()).row()))
        Q_EMIT cardTapped(*n);
}

void NoteCardsView::mouseDoubleClickEvent(QMouseEvent *e)
{
    // A second press, as for any plain widget.
    mousePressEvent(e);
}

void NoteCardsView::contextMenuEvent(QContextMenuEvent *e)
{
    // A menu key targets the current card; a mouse request targets the card under the pointer.
    const QModelIndex at = e->reason() == QContextMenuEvent::Keyboard ? currentIndex() : indexAt(e->pos());
    if (const Note *n = _model->noteAt(at.row()))
        Q_EMIT cardMenu(*n);
}

void NoteCardsView::keyPressEvent(QKeyEvent *e)
{
    const bool enter = e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter || e->key() == Qt::Key_Space;
    // Return, Enter and Space tap the current card only with no modifier other than the keypad
    // flag; without a current card they go to the base class.
    if (enter && !(e->modifiers() & ~Qt::KeypadModifier)) {
        if (const Note *n = _model->noteAt(currentIndex().row())) {
            Q_EMIT cardTapped(*n);
            return;
        }
    }
    QAbstractItemView::keyPressEvent(e);
}

} // namespace tivu

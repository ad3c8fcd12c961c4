#pragma once
// The message list of a conversation: the history model painted by the bubble
// delegate. It reports clicks on the parts of a bubble and the message menu
// request (right-click, holding the left button down, or Enter, the menu key
// or Shift+F10 on the current bubble, which arrows move).
//
// A long history is never laid out as a whole: every row starts with a cheap
// estimated height, and only the rows in and near the viewport are measured
// (the delegate caches what it measured per row and width). When a measured
// height differs from its estimate, the first visible row (or the end, when
// the list is scrolled to it) stays where it is on the screen.
#include <QAbstractItemView>

#include "records/records.h"

#include <vector>

class QTimer;

namespace tivu
{

class BubbleDelegate;
class ChatHistoryModel;
class SpinDriver;

class ChatHistoryView : public QAbstractItemView
{
    Q_OBJECT
public:
    explicit ChatHistoryView(ChatHistoryModel *model, QWidget *parent = nullptr);

    ChatHistoryModel *historyModel() const { return _model; }
    BubbleDelegate *bubbleDelegate() const { return _delegate; }
    SpinDriver *spinDriver() const { return _spin; }
    static constexpr int kLongPressMs = 500;

    // Jumps to the newest message once the list has been laid out.
    void scrollToEnd();
    // Where the reader is: at the end (the last row wholly in view), or the
    // first visible row and how far it is scrolled past its top.
    struct Anchor {
        bool atEnd = true;
        QString key;
        int offset = 0;
    };
    Anchor anchor() const;
    // After the rows changed: follows the end when the reader was there, else
    // puts the anchored row back exactly where it was.
    void restore(const Anchor &a);
    // Row and point (viewport coordinates) of a message's bubble, for tests.
    QRect bubbleRect(int row) const;
    QRect chipRect(int row, int chip) const;
    QRect bodyRect(int row) const;
    QRect linkRect(int row) const;
    // Rows whose height was measured at the current width (the rest are
    // estimates), for tests and benchmarks.
    int measuredRows() const;

    QRect visualRect(const QModelIndex &index) const override;
    void scrollTo(const QModelIndex &index, ScrollHint hint = EnsureVisible) override;
    QModelIndex indexAt(const QPoint &point) const override;
    void reset() override;

Q_SIGNALS:
    void menuRequested(const tivu::MsgPtr &msg);
    void reactionClicked(const tivu::MsgPtr &msg, int chip);
    void mediaClicked(const tivu::MsgPtr &msg);
    void linkClicked(const tivu::MsgPtr &msg);

protected:
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
    int horizontalOffset() const override { return 0; }
    int verticalOffset() const override;
    bool isIndexHidden(const QModelIndex &) const override { return false; }
    void setSelection(const QRect &rect, QItemSelectionModel::SelectionFlags flags) override;
    QRegion visualRegionForSelection(const QItemSelection &selection) const override;
    void updateGeometries() override;
    void scrollContentsBy(int dx, int dy) override;
    void paintEvent(QPaintEvent *e) override;
    void rowsInserted(const QModelIndex &parent, int start, int end) override;
    void rowsAboutToBeRemoved(const QModelIndex &parent, int start, int end) override;
    void dataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight,
                     const QList<int> &roles = QList<int>()) override;
    void keyPressEvent(QKeyEvent *e) override;
    void focusInEvent(QFocusEvent *e) override;
    void focusOutEvent(QFocusEvent *e) override;
    void contextMenuEvent(QContextMenuEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;

private:
    int bubbleRowAt(const QPoint &pos) const;
    void handleClick(const QPoint &pos);

    // --- row heights ---
    int rowWidth() const;
    int estimate(int row) const;
    void reestimateAll();
    void measure(int row) const;
    void syncTops() const;
    int rowAtY(int y) const;
    int topOf(int row) const { return (syncTops(), _tops[size_t(row)]); }
    int totalHeight() const { return (syncTops(), _tops.back()); }
    void updateRange() const;
    // Measures the rows in and near the viewport, keeping what the user sees in place.
    void layoutViewport() const;
    // Measures the rows around one row, for a scroll to it or a hit test.
    void measureAround(int row, int above, int below) const;
    void invalidateFrom(int row) const { _topsFrom = std::min(_topsFrom, row); }

    ChatHistoryModel *_model;
    BubbleDelegate *_delegate;
    SpinDriver *_spin;
    QTimer *_hold;
    int _holdRow = -1;
    QPoint _pressPos;
    bool _swallowRelease = false;
    bool _endPending = false;

    mutable std::vector<int> _heights;
    mutable std::vector<quint8> _exact;
    mutable std::vector<int> _tops{0}; // _tops[i]: top of row i; back(): total height
    mutable int _topsFrom = 0;         // first row whose top is stale
    mutable int _measuredCount = 0;
    mutable bool _layoutDue = true;
    mutable bool _inLayout = false;
    int _width = -1;
};

} // namespace tivu

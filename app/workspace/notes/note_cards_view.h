#pragma once
// The cards of the notes board in two independent columns (even positions
// left, odd right), each card as tall as its contents. Cards are measured in
// order only as far as the screen needs; the rest are measured in short
// slices while the event loop is idle, so opening, filtering or replacing a
// list of thousands costs about one screen of cards.
#include <QAbstractItemView>
#include <QElapsedTimer>
#include <QTimer>

#include <vector>

namespace tivu
{

struct Note;
class NoteCardDelegate;
class NoteCardModel;

class NoteCardsView : public QAbstractItemView
{
    Q_OBJECT
public:
    explicit NoteCardsView(QWidget *parent = nullptr);

    NoteCardModel *cardModel() const { return _model; }
    // The card of row in viewport coordinates, measuring up to it; empty when there is none.
    QRect cardRect(int row);
    // Whether every card has been measured (the scroll range is then exact).
    bool allMeasured() const;
    // Whether the card of row draws a title line.
    bool hasTitleLine(int row);

    QRect visualRect(const QModelIndex &index) const override;
    void scrollTo(const QModelIndex &index, ScrollHint hint = EnsureVisible) override;
    QModelIndex indexAt(const QPoint &point) const override;
    void reset() override;

Q_SIGNALS:
    // A click or Enter on a card; a right click, a long press or the menu key.
    void cardTapped(const Note &note);
    void cardMenu(const Note &note);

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
    void resizeEvent(QResizeEvent *e) override;
    void changeEvent(QEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
    void mouseDoubleClickEvent(QMouseEvent *e) override;
    void contextMenuEvent(QContextMenuEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;

private:
    struct Placed {
        int top = 0, height = 0; // in the content, before scrolling
    };
    void restart();
    int columnWidth() const;
    QRect contentRect(int row) const;
    // Measures the next card; whether it was already laid out.
    bool measureNext();
    // Measures in order until both columns reach bottom (content coordinates).
    void measureTo(int bottom);
    void measureThrough(int row);
    void measureSlice();
    int contentHeight() const;

    NoteCardModel *_model;
    NoteCardDelegate *_delegate;
    std::vector<Placed> _placed; // the first _measured rows
    int _measured = 0;
    int _bottom[2] = {0, 0};
    qint64 _measuredHeights = 0;
    int _width = 0;
    QTimer _measureMore;
    QTimer _hold;
    QPoint _pressAt;
    bool _pressed = false, _held = false;
};

} // namespace tivu

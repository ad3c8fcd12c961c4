#pragma once
// The rows of a dashboard card, painted rather than made of widgets, so a card
// of many rows costs only what is on screen. Each row is one line cut with an
// ellipsis, with an optional icon and a grey second line; all texts are
// drawn as plain text.
#include <QColor>
#include <QList>
#include <QString>
#include <QWidget>

#include <functional>

namespace tivu
{

struct CardRow {
    QString icon; // icon-font name; empty: none
    QColor iconColor;
    QString leading; // drawn in front of the text instead of an icon (an emoji)
    QString text;
    QString sub; // second line; empty: none
    bool grey = false;
    std::function<void()> onTap; // empty: not clickable
};

class CardRows : public QWidget
{
    Q_OBJECT
public:
    explicit CardRows(QWidget *parent = nullptr);

    void setRows(QList<CardRow> rows);
    const QList<CardRow> &rows() const { return _rows; }
    // The row at y, or -1; and where a row lies.
    int rowAt(int y) const;
    QRect rowRect(int row) const;
    // Runs the row's tap, as a click would.
    void tap(int row);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
    void leaveEvent(QEvent *e) override;

private:
    int heightOf(const CardRow &r) const { return r.sub.isEmpty() ? 38 : 52; }

    QList<CardRow> _rows;
    QList<int> _tops; // top of each row, and the total height last
    int _hover = -1;
};

} // namespace tivu

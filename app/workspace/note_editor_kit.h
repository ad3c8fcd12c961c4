#pragma once
// Pieces the note editor's files share: the wrapping row its chips sit in,
// a chip, and emptying a row.
#include <QLayout>
#include <QList>
#include <QRect>
#include <QSize>

#include <algorithm>

class QPushButton;
class QString;
class QWidget;

namespace tivu::note_editor_kit
{

// Lays its items out left to right and wraps to further lines.
class FlowLayout : public QLayout
{
public:
    explicit FlowLayout(QWidget *parent) : QLayout(parent) { setContentsMargins(0, 0, 0, 0); }
    ~FlowLayout() override
    {
        while (QLayoutItem *it = takeAt(0))
            delete it;
    }
    void addItem(QLayoutItem *item) override { _items << item; }
    int count() const override { return int(_items.size()); }
    QLayoutItem *itemAt(int i) const override { return _items.value(i); }
    QLayoutItem *takeAt(int i) override { return i >= 0 && i < _items.size() ? _items.takeAt(i) : nullptr; }
    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int w) const override { return arrange(QRect(0, 0, w, 0), false); }
    QSize sizeHint() const override { return minimumSize(); }
    QSize minimumSize() const override
    {
        QSize s;
        for (QLayoutItem *it : _items)
            s = s.expandedTo(it->minimumSize());
        return s;
    }
    void setGeometry(const QRect &r) override
    {
        QLayout::setGeometry(r);
        arrange(r, true);
    }

private:
    int arrange(const QRect &r, bool apply) const
    {
        const int gap = 6;
        int x = r.x(), y = r.y(), line = 0;
        for (QLayoutItem *it : _items) {
            const QSize s = it->sizeHint();
            if (x > r.x() && x + s.width() > r.right() + 1) {
                x = r.x();
                y += line + gap;
                line = 0;
            }
            if (apply)
                it->setGeometry(QRect(QPoint(x, y), s));
            x += s.width() + gap;
            line = std::max(line, s.height());
        }
        return y + line - r.y();
    }
    QList<QLayoutItem *> _items;
};

// Deletes every widget of w's layout.
void clearRow(QWidget *w);

// A tag or link chip, shown as written.
QPushButton *chip(const QString &text, const QString &name);

} // namespace tivu::note_editor_kit

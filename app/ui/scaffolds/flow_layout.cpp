/*
 * A QLayout that places items left to right at their size hints and wraps them onto new lines,
 * reporting the height a given width needs. arrange does both jobs: heightForWidth runs it only to
 * measure, and setGeometry runs it to move every item. The layout owns its items and deletes them
 * when it is destroyed.
 */
#include "ui/scaffolds/flow_layout.h"

#include <QWidget>

#include <algorithm>

namespace tivu
{

FlowLayout::FlowLayout(QWidget *parent, int spacing, Wide wide) : QLayout(parent), _gap(spacing), _wide(wide)
{
    setContentsMargins(0, 0, 0, 0);
}

FlowLayout::~FlowLayout()
{
    while (QLayoutItem *item = takeAt(0))
        delete item;
}

void FlowLayout::addItem(QLayoutItem *item)
{
    _items.append(item);
}

QLayoutItem *FlowLayout::itemAt(int index) const
{
    return index >= 0 && index < _items.size() ? _items.at(index) : nullptr;
}

QLayoutItem *FlowLayout::takeAt(int index)
{
    return index >= 0 && index < _items.size() ? _items.takeAt(index) : nullptr;
}

int FlowLayout::heightForWidth(int width) const
{
    // The rect's height is irrelevant; arrange measures how far the lines run down.
    return arrange(QRect(0, 0, width, 0), false);
}

QSize FlowLayout::sizeHint() const
{
    // The hint is the largest single item plus margins, so the layout may be narrowed to one item
    // per line.
    return minimumSize();
}

QSize FlowLayout::minimumSize() const
{
    QSize size;
    for (QLayoutItem *item : _items)
        size = size.expandedTo(item->minimumSize());
    const QMargins m = contentsMargins();
    return size + QSize(m.left() + m.right(), m.top() + m.bottom());
}

void FlowLayout::setGeometry(const QRect &rect)
{
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

int FlowLayout::arrange(const QRect &rect, bool apply) const
{
    const QRect r = rect.marginsRemoved(contentsMargins());
    int x = r.x();
    int y = r.y();
    int lineHeight = 0;
    for (QLayoutItem *item : _items) {
        QSize hint = item->sizeHint();
        if (_wide == Wide::CapToRow)
            hint = hint.boundedTo(QSize(std::max(r.width(), 1), QWIDGETSIZE_MAX));
        // A new line starts only if the item is not first on its line, so an item wider than the
        // row sits alone. Example: width 100, gap 6, widths 60 and 50: x becomes 66, 66+50 > 100,
        // so the second item moves down by lineHeight+6.
        if (x > r.x() && x + hint.width() > r.right() + 1) {
            x = r.x();
            y += lineHeight + _gap;
            lineHeight = 0;
        }
        if (apply)
            item->setGeometry(QRect(QPoint(x, y), hint));
        x += hint.width() + _gap;
        lineHeight = std::max(lineHeight, hint.height());
    }
    const QMargins m = contentsMargins();
    // The height is measured from the rect's top and includes both the top and bottom margins.
    return y + lineHeight - rect.y() + m.bottom();
}

} // namespace tivu

/*
 * Paints a stack of rows of varying height inside one fixed-height widget and turns mouse moves
 * and left releases into hover shading and row taps. setRows() computes _tops, the running row
 * tops plus one last entry for the total height, and rowAt, rowRect, painting and sizeHint all
 * read from it. Hover is a single row index, reset to -1 by new rows and on leave.
 */
#include "workspace/dashboard/card_rows.h"

#include "ui/style/icons.h"
#include "workspace/dashboard/dashboard_style.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>

#include <algorithm>

namespace tivu
{

CardRows::CardRows(QWidget *parent) : QWidget(parent)
{
    setMouseTracking(true);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // _tops always holds at least the total height, so sizeHint() and rowAt() can read
    // _tops.last() before any rows are set.
    _tops << 0;
}

void CardRows::setRows(QList<CardRow> rows)
{
    _rows = std::move(rows);
    _tops.clear();
    int y = 0;
    for (const CardRow &r : std::as_const(_rows)) {
        _tops << y;
        y += heightOf(r);
    }
    // Rows of heights 40 and 56 give _tops = {0, 40, 96}, and the widget is fixed at 100 px.
    _tops << y;
    _hover = -1;
    setFixedHeight(y + 4);
    updateGeometry();
    update();
}

int CardRows::rowAt(int y) const
{
    if (_rows.isEmpty() || y < 0 || y >= _tops.last())
        return -1;
    // Binary search over the row tops without the total: with _tops {0, 40, 96} and y = 40,
    // upper_bound stops at 96, giving row 1.
    const auto it = std::upper_bound(_tops.begin(), _tops.end() - 1, y);
    return int(it - _tops.begin()) - 1;
}

QRect CardRows::rowRect(int row) const
{
    if (row < 0 || row >= _rows.size())
        return {};
    return {0, _tops[row], width(), _tops[row + 1] - _tops[row]};
}

void CardRows::tap(int row)
{
    if (row >= 0 && row < _rows.size() && _rows[row].onTap) {
        // The tap may rebuild the card; keep the action alive while it runs.
        const std::function<void()> action = _rows[row].onTap;
        action();
    }
}

QSize CardRows::sizeHint() const
{
    return {200, _tops.last() + 4};
}

void CardRows::paintEvent(QPaintEvent *e)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QFont tf = font();
    tf.setPixelSize(qRound(dashstyle::kRowText.px));
    QFont sf = font();
    sf.setPixelSize(qRound(dashstyle::kRowSubText.px));
    const QFontMetrics tm(tf), sm(sf);
    // Paints only rows that meet the dirty rectangle, starting at the row under its top; a top
    // outside the rows gives -1, clamped to 0.
    const int first = std::max(0, rowAt(e->rect().top()));
    for (int i = first; i < _rows.size() && _tops[i] <= e->rect().bottom(); ++i) {
        const CardRow &r = _rows[i];
        const QRect rr = rowRect(i);
        // Only rows that can be tapped get hover shading.
        if (i == _hover && r.onTap)
            p.fillRect(rr, dashstyle::kRowHover);
        int left = 14;
        // Rows without a sub line centre the 20 px icon; rows with one pin it 8 px from the top.
        const int iconTop = rr.top() + (r.sub.isEmpty() ? (rr.height() - 20) / 2 : 8);
        if (!r.icon.isEmpty()) {
            p.drawPixmap(left, iconTop, iconPixmap(r.icon, r.iconColor, 20));
            left += 20 + 12;
        }
        const int w = rr.width() - left - 14;
        // Centres the title alone, or the title, a 2 px gap and the sub line as one block.
        int y = rr.top() + (rr.height() - (tm.height() + (r.sub.isEmpty() ? 0 : 2 + sm.height()))) / 2;
        p.setFont(tf);
        p.setPen(r.grey ? dashstyle::kRowGreyText.colour : dashstyle::kRowText.colour);
        const QString line = r.leading.isEmpty() ? r.text : r.leading + QLatin1Char(' ') + r.text;
        // Newlines become spaces so each text stays on its single line before eliding.
        p.drawText(
            QRect(left, y, w, tm.height()), Qt::AlignLeft | Qt::AlignVCenter,
            tm.elidedText(QString(line).replace(QLatin1Char('\n'), QLatin1Char(' ')), Qt::ElideRight, w));
        if (!r.sub.isEmpty()) {
            y += tm.height() + 2;
            p.setFont(sf);
            p.setPen(dashstyle::kRowSubText.colour);
            p.drawText(QRect(left, y, w, sm.height()), Qt::AlignLeft | Qt::AlignVCenter,
                       sm.elidedText(QString(r.sub).replace(QLatin1Char('\n'), QLatin1Char(' ')),
                                     Qt::ElideRight, w));
        }
    }
}

void CardRows::mouseMoveEvent(QMouseEvent *e)
{
    const int row = rowAt(e->position().toPoint().y());
    if (row != _hover) {
        _hover = row;
        // The pointing cursor appears only over rows that can be tapped.
        setCursor(row >= 0 && _rows[row].onTap ? Qt::PointingHandCursor : Qt::ArrowCursor);
        update();
    }
}

void CardRows::mouseReleaseEvent(QMouseEvent *e)
{
    // A release outside the widget, after dragging out, taps nothing.
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()))
        tap(rowAt(e->position().toPoint().y()));
}

void CardRows::leaveEvent(QEvent *)
{
    _hover = -1;
    update();
}

} // namespace tivu

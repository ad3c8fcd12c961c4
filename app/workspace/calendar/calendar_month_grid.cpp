/*
 * Paints a month as a fixed-height grid: a weekday header, then rows of 7 cells from monthCells.
 * setMonth stores the month, the selected day, today and the event days, and rebuilds the cells
 * and height only when the month changes. Painting and click handling share cellAt, so a click
 * maps to the same cell that was drawn. A left click on a day cell calls onDayTapped with that
 * date.
 */
#include "workspace/calendar/calendar_month_grid.h"

#include "ui/style/palette.h"
#include "ui/style/theme.h"
#include "workspace/calendar/calendar_logic.h"
#include "workspace/turkish_dates.h"
#include "workspace/workspace_style.h"

#include <QMouseEvent>
#include <QPainter>

namespace tivu
{

namespace
{

// Header height and row height in pixels.
constexpr int kHeader = 28;
constexpr int kRow = 44;

} // namespace

CalendarMonthGrid::CalendarMonthGrid(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("monthGrid"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
}

void CalendarMonthGrid::setMonth(const QDate &first, const QDate &selected, const QDate &today,
                                 const QSet<int> &eventDays)
{
    // Only a different month can change the number of rows and therefore the height.
    const bool resized = first != _first;
    _first = first;
    _selected = selected;
    _today = today;
    _eventDays = eventDays;
    if (resized) {
        _cells = monthCells(first);
        updateGeometry();
        // The height is fixed from sizeHint: five rows give 28 + 5 × 44 = 248 px.
        setFixedHeight(sizeHint().height());
    }
    update();
}

int CalendarMonthGrid::rows() const
{
    return int(_cells.size() / 7);
}

QSize CalendarMonthGrid::sizeHint() const
{
    // 48 px per column is the preferred width; the grid stretches horizontally.
    return {7 * 48, kHeader + rows() * kRow};
}

QRect CalendarMonthGrid::cellAt(int index) const
{
    const int w = width() / 7;
    // The leftover from the integer division is split on both sides. A width of 340 gives 48 px
    // cells and a 2 px left margin.
    const int x0 = (width() - w * 7) / 2;
    return {x0 + (index % 7) * w, kHeader + (index / 7) * kRow, w, kRow};
}

QRect CalendarMonthGrid::cellRect(int day) const
{
    const int i = int(_cells.indexOf(day));
    // Blank cells hold 0, so 0 and days not in the month give an empty rectangle.
    return day > 0 && i >= 0 ? cellAt(i) : QRect();
}

void CalendarMonthGrid::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QFont f = font();
    f.setPixelSize(12);
    p.setFont(f);
    p.setPen(kGrey);
    for (int d = 0; d < 7; ++d) {
        QRect r = cellAt(d);
        r.setTop(0);
        r.setHeight(kHeader);
        // weekdayShort gets 1 to 7 in Monday-first order, centred above each column.
        p.drawText(r, Qt::AlignCenter, weekdayShort(d + 1));
    }
    QFont num = font();
    num.setPixelSize(14);
    QFont bold = num;
    bold.setBold(true);
    for (int i = 0; i < _cells.size(); ++i) {
        const int day = _cells[i];
        if (day == 0)
            continue;
        const QDate date(_first.year(), _first.month(), day);
        const QRect cell = cellAt(i);
        // The disc is 6 px smaller than the cell's shorter side and sits 3 px below the cell's
        // top.
        const int side = qMin(cell.width(), cell.height()) - 6;
        const QRectF disc(cell.center().x() - side / 2.0 + 0.5, cell.top() + 3.0, side, side);
        const bool selected = date == _selected;
        const bool today = date == _today;
        // A selected day gets a filled disc that hides today's ring when both fall on the same
        // day.
        if (selected) {
            p.setPen(Qt::NoPen);
            p.setBrush(kTeal);
            p.drawEllipse(disc);
        } else if (today) {
            p.setPen(QPen(kTeal, 1));
            p.setBrush(Qt::NoBrush);
            p.drawEllipse(disc.adjusted(0.5, 0.5, -0.5, -0.5));
        }
        p.setFont(today ? bold : num);
        p.setPen(selected ? Qt::white : kLight);
        // The number is raised 5 px to leave room for the event dot under it.
        p.drawText(disc.adjusted(0, -5, 0, -5), Qt::AlignCenter, QString::number(day));
        if (_eventDays.contains(day)) {
            p.setPen(Qt::NoPen);
            // The dot turns white on the teal selected disc so it stays visible.
            p.setBrush(selected ? Qt::white : kOrange);
            p.drawEllipse(QRectF(disc.center().x() - 2.5, disc.bottom() - 11, 5, 5));
        }
    }
}

void CalendarMonthGrid::mouseReleaseEvent(QMouseEvent *e)
{
    // Only a left-button release counts; other buttons are ignored.
    if (e->button() != Qt::LeftButton)
        return;
    for (int i = 0; i < _cells.size(); ++i)
        if (_cells[i] > 0 && cellAt(i).contains(e->position().toPoint())) {
            // onDayTapped may be unset, in which case the click does nothing.
            if (onDayTapped)
                onDayTapped(QDate(_first.year(), _first.month(), _cells[i]));
            return;
        }
}

} // namespace tivu

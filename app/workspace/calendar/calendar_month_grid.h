#pragma once
// The painted month grid: the weekday header, Monday first, and one cell per
// day with the selection, today's ring and the event dot.
#include <QDate>
#include <QSet>
#include <QWidget>

#include <functional>

namespace tivu
{

class CalendarMonthGrid : public QWidget
{
    Q_OBJECT
public:
    explicit CalendarMonthGrid(QWidget *parent = nullptr);

    void setMonth(const QDate &first, const QDate &selected, const QDate &today, const QSet<int> &eventDays);
    // The rectangle of a day of the shown month (empty for other days).
    QRect cellRect(int day) const;
    int rows() const;
    const QList<int> &cells() const { return _cells; }

    std::function<void(const QDate &)> onDayTapped;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *) override;
    void mouseReleaseEvent(QMouseEvent *e) override;

private:
    QRect cellAt(int index) const;

    QDate _first, _selected, _today;
    QSet<int> _eventDays;
    QList<int> _cells;
};

} // namespace tivu

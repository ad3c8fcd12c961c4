/*
 * Computes what the calendar shows without any widgets: the reminder table and its labels, the
 * Monday-first cell list of a month, an event filter by local day, the set of days with events,
 * the text lines of a card, and the Turkish headings. Instants are milliseconds since the epoch,
 * compared against local day boundaries from QDate::startOfDay, so days that are not 24 hours long
 * are handled.
 */
#include "workspace/calendar/calendar_logic.h"

#include "workspace/calendar/calendar_texts.h"
#include "workspace/turkish_dates.h"

#include <algorithm>

namespace tivu
{

const QList<ReminderChoice> &reminderChoices()
{
    // Minutes before the event; 0 stands for the "no reminder" entry.
    static const QList<ReminderChoice> table{{0, calendartexts::noReminder()},
                                             {5, calendartexts::reminder5Min()},
                                             {15, calendartexts::reminder15Min()},
                                             {60, calendartexts::reminder1Hour()},
                                             {1440, calendartexts::reminder1Day()}};
    return table;
}

QString reminderLabel(qint64 minutes)
{
    for (const ReminderChoice &c : reminderChoices())
        if (c.minutes == minutes)
            return c.label;
    // A value outside the table, such as 30, is shown as the number followed by the suffix.
    return QString::number(minutes) + calendartexts::minutesBeforeSuffix();
}

QList<int> monthCells(const QDate &first)
{
    QList<int> cells;
    // Moved to the first of the month, so any date in the month gives the same grid. An invalid
    // date gives no cells.
    const QDate d(first.year(), first.month(), 1);
    if (!d.isValid())
        return cells;
    // dayOfWeek is 1 for Monday, so a month starting on a Wednesday (3) gets two blank cells
    // first.
    for (int i = 1; i < d.dayOfWeek(); ++i)
        cells << 0;
    for (int day = 1; day <= d.daysInMonth(); ++day)
        cells << day;
    // Pads the last week. A 31-day month starting on a Sunday has 6 blanks plus 31 days, 37 cells,
    // padded to 42 (six rows).
    while (cells.size() % 7)
        cells << 0;
    return cells;
}

QList<CalEvent> eventsOn(const QList<CalEvent> &events, const QDate &day)
{
    // The local day as an interval of instants: two time-zone lookups instead
    // of one per event.
    const qint64 from = day.startOfDay().toMSecsSinceEpoch();
    // A half-open interval up to the next local midnight, so a 23- or 25-hour day keeps its true
    // length.
    const qint64 to = day.addDays(1).startOfDay().toMSecsSinceEpoch();
    QList<CalEvent> out;
    for (const CalEvent &e : events)
        if (e.startAt >= from && e.startAt < to)
            out << e;
    // stable_sort keeps the input order of events with equal starts.
    std::stable_sort(out.begin(), out.end(),
                     [](const CalEvent &a, const CalEvent &b) { return a.startAt < b.startAt; });
    return out;
}

QSet<int> eventDaysOf(const QList<CalEvent> &events, const QDate &first)
{
    const QDate d(first.year(), first.month(), 1);
    QList<qint64> starts; // starts[i]: the first instant of day i + 1; the last ends the month
    // A 30-day month gives 31 boundaries; the last one is the first instant of the next month.
    for (int i = 0; i <= d.daysInMonth(); ++i)
        starts << d.addDays(i).startOfDay().toMSecsSinceEpoch();
    QSet<int> days;
    for (const CalEvent &e : events) {
        if (e.startAt < starts.first() || e.startAt >= starts.last())
            continue;
        // upper_bound finds the first boundary after the start. A start in day 1 lies between
        // starts[0] and starts[1] and gives index 1, the day number itself.
        days.insert(int(std::upper_bound(starts.begin(), starts.end(), e.startAt) - starts.begin()));
    }
    return days;
}

QStringList eventLines(const CalEvent &e)
{
    QStringList lines;
    // An all-day event shows only the all-day text, even if it has times.
    if (e.allDay)
        lines << calendartexts::allDay();
    else if (e.endAt)
        lines << hm(e.startAt) + QStringLiteral(" – ") + hm(*e.endAt);
    else
        lines << hm(e.startAt);
    if (!e.yer.isEmpty())
        lines << QStringLiteral("📍 ") + e.yer;
    if (!e.participants.isEmpty())
        lines << QStringLiteral("👥 ") + e.participants.join(QStringLiteral(", "));
    if (e.remindMin)
        lines << QStringLiteral("⏰ ") + reminderLabel(*e.remindMin);
    return lines;
}

QString agendaHeading(const QDate &day)
{
    // Day number, month name, weekday name, separated by spaces.
    return QString::number(day.day()) + QLatin1Char(' ') + monthName(day.month()) + QLatin1Char(' ') +
           weekdayName(day.dayOfWeek());
}

QString monthTitle(const QDate &first)
{
    return monthName(first.month()) + QLatin1Char(' ') + QString::number(first.year());
}

} // namespace tivu

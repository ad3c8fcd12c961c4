#pragma once
// What the calendar shows, apart from widgets: the month's cells, the events of
// a day in start order, the lines of an agenda card and the reminder choices.
#include "records/records.h"

#include <QDate>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

namespace tivu
{

struct ReminderChoice {
    qint64 minutes;
    QString label;
};
// The five choices, in menu order.
const QList<ReminderChoice> &reminderChoices();
// The choice's label, or "<n> dk önce" for a value outside the table.
QString reminderLabel(qint64 minutes);

// The grid of the month holding first: 0 for a blank cell, else the day; a
// multiple of 7 cells, Monday first.
QList<int> monthCells(const QDate &first);

// The events starting on day (local date), by start time; ties keep list order.
QList<CalEvent> eventsOn(const QList<CalEvent> &events, const QDate &day);
// The days of a month on which at least one event starts.
QSet<int> eventDaysOf(const QList<CalEvent> &events, const QDate &first);

// The lines under a card's title.
QStringList eventLines(const CalEvent &e);
// "14 Aralık Pazartesi".
QString agendaHeading(const QDate &day);
// "Aralık 2026".
QString monthTitle(const QDate &first);

} // namespace tivu

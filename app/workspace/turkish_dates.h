#pragma once
// Turkish month and weekday names and the date formats of the workspace pages,
// built by hand so no locale data can change them. All times are local.
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>

namespace tivu
{

// month 1..12 ("Ocak" … "Aralık"); empty outside.
QString monthName(int month);
// ISO weekday 1..7, Monday first ("Pazartesi" … "Pazar", "Pzt" … "Paz"); empty outside.
QString weekdayName(int isoDay);
QString weekdayShort(int isoDay);

// A number padded to two digits with a leading zero.
QString two(int n);
// "HH:mm" of an epoch-millisecond time.
QString hm(qint64 ms);
// "dd.MM.yyyy HH:mm" and "dd.MM.yyyy".
QString dateTimeText(const QDateTime &t);
QString dateText(const QDate &d);

// The local time of an epoch-millisecond instant.
QDateTime localFromMs(qint64 ms);
// The local date at that time. A time that a daylight-saving change skips is
// moved one hour forward, so the result is always a valid instant.
QDateTime localAt(const QDate &date, const QTime &time);

} // namespace tivu

/*
 * Formats dates and times for the workspace pages from fixed Turkish name tables and zero-padded
 * numbers, and converts between epoch milliseconds and local QDateTime. localAt is what day-bound
 * code uses to get a local midnight that exists even on days with a daylight-saving change.
 */
#include "workspace/turkish_dates.h"

#include <array>

namespace tivu
{

namespace
{

const std::array<const char *, 12> kMonths{"Ocak",   "Şubat",   "Mart",  "Nisan", "Mayıs", "Haziran",
                                           "Temmuz", "Ağustos", "Eylül", "Ekim",  "Kasım", "Aralık"};
const std::array<const char *, 7> kDays{"Pazartesi", "Salı",      "Çarşamba", "Perşembe",
                                        "Cuma",      "Cumartesi", "Pazar"};
const std::array<const char *, 7> kDaysShort{"Pzt", "Sal", "Çar", "Per", "Cum", "Cmt", "Paz"};

} // namespace

QString monthName(int month)
{
    // Months are 1-based, so month 1 reads index 0; anything outside 1..12 gives an empty string.
    return month >= 1 && month <= 12 ? QString::fromUtf8(kMonths[size_t(month - 1)]) : QString();
}

QString weekdayName(int isoDay)
{
    return isoDay >= 1 && isoDay <= 7 ? QString::fromUtf8(kDays[size_t(isoDay - 1)]) : QString();
}

QString weekdayShort(int isoDay)
{
    return isoDay >= 1 && isoDay <= 7 ? QString::fromUtf8(kDaysShort[size_t(isoDay - 1)]) : QString();
}

QString two(int n)
{
    // Width 2 with a '0' fill: 5 becomes "05", while 123 keeps all its digits.
    return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
}

QString hm(qint64 ms)
{
    const QTime t = localFromMs(ms).time();
    return two(t.hour()) + QLatin1Char(':') + two(t.minute());
}

QString dateText(const QDate &d)
{
    return two(d.day()) + QLatin1Char('.') + two(d.month()) + QLatin1Char('.') + QString::number(d.year());
}

QString dateTimeText(const QDateTime &t)
{
    return dateText(t.date()) + QLatin1Char(' ') + two(t.time().hour()) + QLatin1Char(':') +
           two(t.time().minute());
}

QDateTime localFromMs(qint64 ms)
{
    return QDateTime::fromMSecsSinceEpoch(ms);
}

QDateTime localAt(const QDate &date, const QTime &time)
{
    QDateTime t(date, time);
    // A time skipped by a clock change can come back shifted or invalid, so the date and time are
    // both checked against what was asked.
    if (t.isValid() && t.date() == date && t.time() == time)
        return t;
    // Skipped by a spring-forward change: the wall clock jumps one hour ahead.
    const QTime later = time.addSecs(3600);
    // If adding an hour wraps past midnight, e.g. 23:30 to 00:30, the result belongs to the next
    // day.
    t = QDateTime(later < time ? date.addDays(1) : date, later);
    if (t.isValid())
        return t;
    // When even the shifted time is invalid, the start of the day is returned.
    return QDateTime(date.startOfDay());
}

} // namespace tivu

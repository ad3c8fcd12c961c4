/*
 * Turns a timestamp into the list's day chip text (today, yesterday, or day, short month and year)
 * and into a bubble's HH:mm time, both in local time.
 */
#include "assistant/screen/qiro_day_labels.h"

#include "core/clock.h"
#include "core/core_texts.h"

namespace tivu
{

QString qiroDayLabel(const QDateTime &ts)
{
    const QDate day = ts.toLocalTime().date();
    // Negative when the message is dated after today, which then gets the full date.
    const qint64 diff = day.daysTo(clock().now().date());
    if (diff == 0)
        return coretexts::today();
    if (diff == 1)
        return coretexts::yesterday();
    if (!day.isValid())
        return QString();
    return QString::number(day.day()) + QLatin1Char(' ') + coretexts::shortMonth(day.month()) +
           QLatin1Char(' ') + QString::number(day.year());
}

QString qiroTimeLabel(const QDateTime &ts)
{
    return ts.toLocalTime().toString(QStringLiteral("HH:mm"));
}

} // namespace tivu

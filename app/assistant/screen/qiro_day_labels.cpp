#include "assistant/screen/qiro_day_labels.h"

#include "assistant/qiro_texts.h"
#include "core/clock.h"

namespace tivu
{

QString qiroDayLabel(const QDateTime &ts)
{
    const QDate day = ts.toLocalTime().date();
    const qint64 diff = day.daysTo(clock().now().date());
    if (diff == 0)
        return qirotexts::today();
    if (diff == 1)
        return qirotexts::yesterday();
    if (!day.isValid())
        return QString();
    return QString::number(day.day()) + QLatin1Char(' ') + qirotexts::months[day.month() - 1] +
           QLatin1Char(' ') + QString::number(day.year());
}

QString qiroTimeLabel(const QDateTime &ts)
{
    return ts.toLocalTime().toString(QStringLiteral("HH:mm"));
}

} // namespace tivu

#include "core/call_ids.h"

#include <QDateTime>

namespace tivu
{

QString newCallId(qint64 chatId)
{
    return QString::number(QDateTime::currentMSecsSinceEpoch() * 1000) + QLatin1Char('-') +
           QString::number(chatId);
}

} // namespace tivu

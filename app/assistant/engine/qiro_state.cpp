/*
 * Converts send states to and from their stored words; qiroStatusFrom matches through
 * qiroStatusName, so the two cannot drift apart.
 */
#include "assistant/engine/qiro_state.h"

namespace tivu
{

QString qiroStatusName(QiroSendStatus status)
{
    switch (status) {
    case QiroSendStatus::sending:
        return QStringLiteral("sending");
    case QiroSendStatus::sent:
        return QStringLiteral("sent");
    case QiroSendStatus::failed:
        return QStringLiteral("failed");
    case QiroSendStatus::received:
        return QStringLiteral("received");
    }
    // Reached only by a value outside the enum, which then reads as "sent".
    return QStringLiteral("sent");
}

std::optional<QiroSendStatus> qiroStatusFrom(const QString &word)
{
    for (QiroSendStatus s :
         {QiroSendStatus::sending, QiroSendStatus::sent, QiroSendStatus::failed, QiroSendStatus::received})
        if (word == qiroStatusName(s))
            return s;
    return std::nullopt;
}

} // namespace tivu

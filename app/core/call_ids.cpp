/*
 * Builds outgoing call ids from the microsecond time and chat id, and reads call ids from JSON as
 * text.
 */
#include "core/call_ids.h"

#include <chrono>

namespace tivu
{

QString newCallId(qint64 chatId)
{
    // The clock's own microseconds: a millisecond clock times 1000 would make
    // two calls within one millisecond share an id.
    const auto us = std::chrono::duration_cast<std::chrono::microseconds>(
                        std::chrono::system_clock::now().time_since_epoch())
                        .count();
    return QString::number(qint64(us)) + QLatin1Char('-') + QString::number(chatId);
}

std::optional<QString> callIdText(const nlohmann::json &value, qsizetype maxChars)
{
    if (value.is_string()) {
        const std::string &s = value.get_ref<const std::string &>();
        // An empty text or one longer than maxChars is no id.
        if (s.empty() || qsizetype(s.size()) > maxChars)
            return std::nullopt;
        return QString::fromStdString(s);
    }
    // Checked before the signed case because JSON treats unsigned numbers as integers too, and a
    // value above the qint64 maximum would not fit in get<qint64>.
    if (value.is_number_unsigned())
        return QString::number(value.get<quint64>());
    if (value.is_number_integer())
        return QString::number(value.get<qint64>());
    return std::nullopt;
}

std::optional<QString> callIdOf(const nlohmann::json &event)
{
    if (!event.is_object())
        return std::nullopt;
    const auto it = event.find("callId");
    // A missing "callId" member gives no id, the same as an unreadable one.
    return it == event.end() ? std::nullopt : callIdText(*it);
}

} // namespace tivu

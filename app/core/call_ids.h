#pragma once
// The one maker of outgoing one-to-one call ids, for every page that starts a
// call, and the one reader of call ids from the wire.
#include <QString>

#include <nlohmann/json.hpp>

#include <optional>

namespace tivu
{

// The time in whole microseconds since the epoch, "-", the chat id.
QString newCallId(qint64 chatId);

// A call or peer id as it is compared: a string as it is, a whole number as
// its decimal text; anything else (or an empty text, or one longer than
// maxChars) is no id.
std::optional<QString> callIdText(const nlohmann::json &value, qsizetype maxChars = 256);
// The "callId" member of an event or record.
std::optional<QString> callIdOf(const nlohmann::json &event);

} // namespace tivu

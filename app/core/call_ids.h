#pragma once
// The one maker of outgoing one-to-one call ids, for every page that starts a call.
#include <QString>

namespace tivu
{

// The time in whole microseconds since the epoch, "-", the chat id.
QString newCallId(qint64 chatId);

} // namespace tivu

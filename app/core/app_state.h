#pragma once
// Process-wide flags shared by the screens and the service. UI thread only;
// nobody is told when they change.
#include <QString>

#include <optional>

namespace tivu
{

// Whether the application is in the foreground (sent in the first presence
// report after every connect).
extern bool appInForeground;
// Chat key of the conversation screen that is open, if any.
extern std::optional<QString> openChatKey;
// A one-to-one call screen is active.
extern bool inCall;
// A group call screen is active.
extern bool inGroupCall;

} // namespace tivu

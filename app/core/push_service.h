#pragma once
// Push messaging hooks. This platform has no push service and no local
// notifications, so the operations keep only their settings side.
#include <QMap>
#include <QString>

#include <optional>

namespace tivu
{

// Where push messaging would be set up or refreshed; does nothing here.
void pushPlatformHook();

class PushService
{
public:
    PushService() = delete;

    // Back to the default message sound ("ntf.soundPath" emptied).
    static void resetMessageSound();
    // Back to the default ringtone ("ntf.ringtonePath" emptied).
    static void resetCallSound();
    // Lets the user choose a sound file; always false here, for both kinds of sound.
    static bool pickMessageSound(bool ringtone = false);
};

// Title of the call notification for a push data message; none when the message
// is not about an incoming one-to-one or group call.
std::optional<QString> pushCallTitle(const QMap<QString, QString> &data);

// Entry point for a background data message. Without a notification service on
// this platform it stops once the title is known.
void _pushBgHandler(const QMap<QString, QString> &data);

} // namespace tivu

#pragma once
// The clocks of a call page: its timers, the watch on what arrives from the
// other side, the length shown and the end shown for a moment before the page goes.
#include <QString>
#include <QtGlobal>

#include <functional>

class QObject;
class QTimer;

namespace tivu
{

class RtcPeerConnection;

// A timer owned by owner that calls onTimeout; single: once per start.
QTimer *callTimer(QObject *owner, int ms, bool single, std::function<void()> onTimeout);

// A call's length as "mm:ss".
QString callDurationLabel(int seconds);

// Whether anything still arrives over a connection (sound or picture frames).
class MediaWatch
{
public:
    // From now on; without a connection nothing has arrived yet.
    void start(const RtcPeerConnection *pc, qint64 nowMs);
    // True when nothing new has arrived for limitMs.
    bool stalled(const RtcPeerConnection &pc, qint64 nowMs, qint64 limitMs);

private:
    quint64 _lastFrames = 0;
    qint64 _lastAtMs = 0;
};

// Closes a page whose call has ended once the reason has been shown for a
// moment, or at once when the page is not on the screen.
void closeAfterEndShown(QObject *page, bool shown, std::function<void()> close);

} // namespace tivu

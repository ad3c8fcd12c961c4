/*
 * Small helpers for call pages: a timer factory, an mm:ss label, a frame-count stall detector and
 * a delayed close whose delay comes from callTimeouts().
 */
#include "calls/call/call_timers.h"

#include "calls/call/call_pages.h"
#include "platform/webrtc.h"

#include <QTimer>

namespace tivu
{

QTimer *callTimer(QObject *owner, int ms, bool single, std::function<void()> onTimeout)
{
    auto *t = new QTimer(owner);
    t->setSingleShot(single);
    t->setInterval(ms);
    QObject::connect(t, &QTimer::timeout, owner, std::move(onTimeout));
    return t;
}

QString callDurationLabel(int seconds)
{
    // Minutes are not folded into hours: 3725 seconds give "62:05".
    return QStringLiteral("%1:%2")
        .arg(seconds / 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

static quint64 framesOf(const RtcPeerConnection &pc)
{
    return pc.decodedAudioFrames() + pc.decodedVideoFrames();
}

void MediaWatch::start(const RtcPeerConnection *pc, qint64 nowMs)
{
    _lastFrames = pc ? framesOf(*pc) : 0;
    _lastAtMs = nowMs;
}

bool MediaWatch::stalled(const RtcPeerConnection &pc, qint64 nowMs, qint64 limitMs)
{
    const quint64 frames = framesOf(pc);
    // Any change in the decoded frame count counts as arrival, so the stall clock restarts from
    // nowMs.
    if (frames != _lastFrames) {
        _lastFrames = frames;
        _lastAtMs = nowMs;
        return false;
    }
    return nowMs - _lastAtMs >= limitMs;
}

void closeAfterEndShown(QObject *page, bool shown, std::function<void()> close)
{
    const int ms = callTimeouts().endShownMs;
    // A zero or negative endShownMs, or a page that is not shown, closes at once. Otherwise the
    // delayed close is tied to page, so Qt drops it if the page is deleted first.
    if (ms <= 0 || !shown) {
        close();
        return;
    }
    QTimer::singleShot(ms, page, std::move(close));
}

} // namespace tivu

#pragma once
// Media for call tests and benchmarks: generated sources in place of devices,
// a ringtone player that plays nothing, and whether ICE can find a host
// candidate on this machine.
#include "platform/media.h"
#include "platform/webrtc_gst.h"

#include <QNetworkInterface>

namespace tivu::test
{

// Generated tone and picture; what is received is decoded and dropped.
inline GstRtcDevices testRtcDevices(const QString &videoPattern = QStringLiteral("smpte"))
{
    GstRtcDevices d;
    d.audioSource = QStringLiteral("audiotestsrc is-live=true wave=sine");
    d.videoSource = QStringLiteral("videotestsrc is-live=true pattern=%1").arg(videoPattern);
    d.audioSink = QStringLiteral("fakesink sync=false async=false");
    return d;
}

// Host candidates need an interface that is up and not loopback.
inline bool haveHostInterface()
{
    for (const QNetworkInterface &i : QNetworkInterface::allInterfaces())
        if ((i.flags() & QNetworkInterface::IsUp) && !(i.flags() & QNetworkInterface::IsLoopBack) &&
            !i.addressEntries().isEmpty())
            return true;
    return false;
}

// Rings without sound.
class SilentPlayer : public AudioPlayer
{
public:
    using AudioPlayer::AudioPlayer;
    void playUrl(const QUrl &, bool) override {}
    void playFile(const QString &, bool) override {}
    void stop() override {}
    bool isPlaying() const override { return false; }
};

} // namespace tivu::test

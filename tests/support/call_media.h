#pragma once
// Media for call tests and benchmarks: generated sources in place of devices,
// a ringtone player that plays nothing, and whether ICE can find a host
// candidate on this machine.
#include "platform/media.h"
#include "platform/media/webrtc_gst.h"

#include <QFile>
#include <QNetworkInterface>
#include <QtEndian>

#include <cmath>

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

// Half a second of a 48 kHz mono 440 Hz tone as raw samples; false when it cannot be written.
inline bool writeRawTone(const QString &path)
{
    QByteArray pcm(48000, Qt::Uninitialized);
    for (int i = 0; i < 24000; ++i)
        qToLittleEndian(qint16(8000 * std::sin(i * 2 * M_PI * 440 / 48000)), pcm.data() + 2 * i);
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(pcm) == pcm.size();
}

// A microphone that is the raw tone file: it ends after half a second and opens
// again while the file is there, so removing the file takes the device away.
inline QString fileMicrophone(const QString &path)
{
    return QStringLiteral(
               "filesrc location=%1 ! rawaudioparse use-sink-caps=false format=pcm pcm-format=s16le"
               " sample-rate=48000 num-channels=1 ! audiobuffersplit output-buffer-duration=1/50"
               " ! identity sync=true")
        .arg(path);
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

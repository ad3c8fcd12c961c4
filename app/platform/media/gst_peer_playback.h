#pragma once
// What a peer sends, decoded: the picture is handed to the connection's video
// frames, the sound to an output pipeline of its own, apart from the
// connection's, so a sound device that fails stops only that output. An output
// that breaks off is tried again for a while before the call ends.
#include "platform/media/gst_rtc_devices.h"
#include "platform/webrtc.h"

#include <QElapsedTimer>
#include <QTimer>

#include <gst/gst.h>

#include <atomic>
#include <memory>
#include <mutex>

namespace tivu
{

class CallbackGate;
struct PlaybackStart;

class GstPeerPlayback : public QObject
{
    Q_OBJECT
public:
    explicit GstPeerPlayback(const GstRtcDevices &devices, QObject *parent = nullptr);
    ~GstPeerPlayback() override;

    // The decoder for a remote stream of media ("audio", "video") and codec
    // ("OPUS", "VP8"), with a sink pad; a stream of any other kind gets one that
    // swallows it (known false). bin is null, with error set, when it cannot be
    // built. A known audio stream opens the sound output.
    struct Decoder {
        GstElement *bin = nullptr;
        bool known = false;
        bool video = false;
        QString error;
    };
    Decoder decoderFor(const QString &media, const QString &codec);

    RtcVideoFrames *video() { return &_video; }
    quint64 decodedAudioFrames() const { return _audioFrames.load(); }
    quint64 decodedVideoFrames() const { return _videoFrames.load(); }
    // Stops the sound output; nothing is emitted afterwards. The decoders'
    // pipeline must have been stopped first.
    void close();

Q_SIGNALS:
    // The sound output broke off and did not come back; text is for the user.
    void failed(const QString &text);

private:
    // Opens the sound output on the media thread.
    void startPlayback();
    void playbackStarted(int generation, PlaybackStart &started);
    void stopPlayback();
    void playbackBroke(int generation, const QString &detail);
    void retryPlayback();
    void play(GstBuffer *buffer);

    GstRtcDevices _devices;
    bool _closed = false;
    RtcVideoFrames _video;
    std::atomic<quint64> _audioFrames{0};
    std::atomic<quint64> _videoFrames{0};
    std::mutex _playMutex;
    GstElement *_playPipe = nullptr;
    GstElement *_playSrc = nullptr;
    int _playGeneration = 0;
    std::shared_ptr<CallbackGate> _playGate;
    bool _playStarting = false;
    QString _playError;
    QTimer _playRetry;
    QElapsedTimer _playLostFor;
};

} // namespace tivu

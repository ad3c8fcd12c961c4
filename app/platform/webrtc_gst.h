#pragma once
// The calls stack over GStreamer's webrtcbin: capture pipelines feed every peer
// connection's own pipeline through app sources, so one peer can be torn down
// without touching the others. Opus and VP8 only.
#include "platform/webrtc.h"

#include <QElapsedTimer>
#include <QTimer>

#include <gst/gst.h>

#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace tivu
{

class CallbackGate;
struct CaptureStart;
struct PlaybackStart;

// The elements capture and playback are made of; tests put test sources here.
struct GstRtcDevices {
    // Empty: the device the system lists (its default first), and none when it
    // lists none: never a generated tone or picture in place of a missing device.
    QString audioSource;
    QString videoSource;
    QString audioSink = QStringLiteral("autoaudiosink");
    // What the camera is scaled to before it is sent.
    int videoWidth = 640;
    int videoHeight = 480;
    int videoFps = 30;
    // How long a sound device that broke off mid-call is tried again before the call ends.
    int deviceRetryMs = 5000;
};

// How a list of ICE servers is given to webrtcbin: one STUN server, any number of TURN servers.
struct GstIceSettings {
    QString stunServer;      // "stun://host:port" or empty
    QStringList turnServers; // "turn://user:pass@host:port?transport=udp"
};
GstIceSettings gstIceSettings(const QList<RtcIceServer> &servers);

class GstRtcFactory : public RtcFactory
{
public:
    explicit GstRtcFactory(GstRtcDevices devices);
    std::unique_ptr<RtcMediaSource> openMedia(bool audio, bool video, QObject *parent = nullptr) override;
    std::unique_ptr<RtcPeerConnection> createPeerConnection(const QList<RtcIceServer> &iceServers,
                                                            RtcMediaSource *media,
                                                            QObject *parent = nullptr) override;

private:
    GstRtcDevices _devices;
};

// How captured audio is timed for one peer: each buffer keeps its distance from
// the first, so a burst goes out as the stretch of time it was recorded in. A
// capture that falls far behind is tied to now afresh; one whose clock runs
// fast is pulled back (what it gained is dropped), so the delay never grows.
struct AudioAnchor {
    bool anchored = false;
    GstClockTimeDiff offset = 0;  // peer running time minus capture running time
    GstClockTime end = 0;         // where the last buffer pushed ends
    GstClockTimeDiff minLead = 0; // the least lead over now since windowStart
    GstClockTime windowStart = 0; // peer running time the lead is watched from
};
// The peer running time for a buffer captured at captured (NONE: unknown) of the
// given duration when the peer's running time is now; nullopt drops the buffer.
std::optional<GstClockTime> audioStamp(AudioAnchor &anchor, GstClockTime now, GstClockTime captured,
                                       GstClockTime duration);

class GstMediaSource : public RtcMediaSource
{
    Q_OBJECT
public:
    GstMediaSource(const GstRtcDevices &devices, bool audio, bool video, QObject *parent);
    ~GstMediaSource() override;

    bool hasAudio() const override { return _audio; }
    bool hasVideo() const override { return _video; }
    // A video call was asked for, camera or not: the other side's picture is still received.
    bool videoAsked() const { return _videoAsked; }
    void setAudioEnabled(bool enabled) override;
    bool audioEnabled() const override { return _audioOn; }
    void setVideoEnabled(bool enabled) override;
    bool videoEnabled() const override { return _videoOn; }
    bool switchCamera() override;
    void setSpeakerphone(bool on) override { _speaker = on; }
    bool speakerphone() const override { return _speaker; }
    void stop() override;
    bool isActive() const override;
    RtcVideoFrames *preview() override { return &_preview; }

    // The caps of what the source hands to peers.
    static const char *audioCaps();
    static QString videoCaps(const GstRtcDevices &devices);
    // Peers register their app sources; buffers are pushed from capture threads.
    void addTarget(bool video, GstElement *appsrc);
    void removeTarget(GstElement *appsrc);
    // Capture threads and the media thread, through the pipeline's gate.
    void onSample(bool video, GstElement *sink);
    void onPreview(GstElement *sink);
    // A capture pipeline's bus said it broke; generation tells which pipeline.
    void captureBroke(bool video, int generation, const QString &detail);

private:
    // A peer's app source and how captured audio is timed for it.
    struct Target {
        GstElement *element = nullptr;
        AudioAnchor anchor;
    };

    void start();
    // Opens the device (or standIn, a pipeline description) on the media thread.
    void startCapture(bool video, const QString &standIn);
    void captureStarted(bool video, int generation, CaptureStart &started);
    void stopCapture(bool video);
    void gotFirst(std::optional<bool> video);
    void fail(const QString &text);
    void dropCamera(const QString &detail);
    void deviceBroke(bool video, const QString &detail);
    void retryAudio();
    std::optional<GstClockTime> audioTime(Target &target, GstClockTime captured, GstBuffer *buffer);

    GstRtcDevices _devices;
    bool _audio;
    bool _video;
    bool _videoAsked;
    std::atomic<bool> _audioOn{true};
    std::atomic<bool> _videoOn{true};
    bool _cameraOk = true;
    bool _cameraNoticed = false;
    std::atomic<bool> _audioFlowing{false};
    int _generation[2] = {0, 0}; // audio, video: which capture pipeline a bus message is from
    std::shared_ptr<CallbackGate> _gate[2];
    bool _starting[2] = {false, false}; // opening on the media thread
    int _cameraCount = 0;
    QTimer _retry;
    QElapsedTimer _lostFor;
    bool _speaker = true;
    bool _active = false;
    bool _readySent = false;
    bool _firstAudio = false;
    bool _firstVideo = false;
    std::atomic<bool> _firstPosted[2] = {false, false}; // audio, video; set on capture threads
    int _camera = -1;                                   // index into the camera list once switched
    GstElement *_audioPipe = nullptr;
    GstElement *_videoPipe = nullptr;
    RtcVideoFrames _preview;
    std::mutex _targetsMutex;
    std::vector<Target> _audioTargets;
    std::vector<Target> _videoTargets;
    GstBuffer *_black = nullptr;
};

class GstPeerConnection : public RtcPeerConnection
{
    Q_OBJECT
public:
    GstPeerConnection(const GstRtcDevices &devices, const QList<RtcIceServer> &iceServers,
                      GstMediaSource *media, QObject *parent);
    ~GstPeerConnection() override;

    void createOffer() override;
    void setRemoteDescription(const QString &type, const QString &sdp) override;
    void createAnswer() override;
    void addIceCandidate(const QString &sdpMid, int sdpMLineIndex, const QString &candidate) override;
    void close() override;
    QString connectionState() const override { return _state; }
    RtcVideoFrames *remoteVideo() override { return &_remoteVideo; }
    quint64 decodedAudioFrames() const override { return _audioFrames.load(); }
    quint64 decodedVideoFrames() const override { return _videoFrames.load(); }
    QString mediaReport() const override;

private:
    bool buildSending(int opusPt, int vp8Pt, bool remoteAudio, bool remoteVideo);
    // failed() with the user's text on the next turn; detail goes to the log.
    void failSoon(const QString &detail);
    // Opens the sound output on the media thread.
    void startPlayback();
    void playbackStarted(int generation, PlaybackStart &started);
    void stopPlayback();
    void playbackBroke(int generation, const QString &detail);
    void retryPlayback();
    void play(GstBuffer *buffer);
    void setLocal(const QString &type, void *description);
    void onRemotePad(GstPad *pad, gulong probe);
    void updateState();
    void setState(const QString &state);

    GstRtcDevices _devices;
    QPointer<GstMediaSource> _media;
    GstElement *_pipe = nullptr;
    GstElement *_webrtc = nullptr;
    std::vector<GstElement *> _appsrcs;
    bool _built = false;
    bool _closed = false;
    QString _state = QStringLiteral("new");
    QStringList _localMids;
    QStringList _remoteMids;
    // An offerer keeps its candidates until the peer's answer is applied: with
    // them the peer could connect and send media before webrtcbin knows the
    // answer, and that stream would never get a decoder.
    struct HeldCandidate {
        QString mid;
        int mline = 0;
        QString text;
    };
    bool _offering = false;
    bool _answerApplied = false;
    QList<HeldCandidate> _heldCandidates;
    RtcVideoFrames _remoteVideo;
    std::atomic<quint64> _audioFrames{0};
    std::atomic<quint64> _videoFrames{0};
    std::atomic<quint64> _sentRtp[2] = {0, 0}; // audio, video: into webrtcbin
    bool _sawAudio = false;
    bool _sawVideo = false;
    // The peer's sound, played apart from the connection's pipeline.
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

#pragma once
// Real-time calls: local capture, peer connections with offer/answer and ICE
// candidates, and video views. Screens use these interfaces only; the installed
// factory makes the GStreamer implementation in the product and whatever a test
// puts in. Every signal is emitted on the UI thread.
#include <QImage>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <nlohmann/json.hpp>

#include <atomic>
#include <memory>

namespace tivu
{

struct RtcIceServer {
    QStringList urls;
    QString username;
    QString credential;
    bool operator==(const RtcIceServer &) const = default;
};

// The "iceServers" list of a "state" event; entries that are not objects with
// "urls" as a string or a list of strings are skipped.
QList<RtcIceServer> rtcIceServersFromJson(const nlohmann::json &list);
// Used when the server names none.
QList<RtcIceServer> rtcDefaultIceServers();

// The frames of one video track. Producers on any thread hand in frames; the
// latest is kept and frameChanged() follows on the UI thread (merged, never queued up).
class RtcVideoFrames : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    QImage frame() const;
    quint64 frameCount() const { return _count.load(); }
    // Thread-safe.
    void deliver(const QImage &frame);
    void clear();

Q_SIGNALS:
    void frameChanged();

private:
    mutable QMutex _mutex;
    QImage _frame;
    std::atomic<quint64> _count{0};
    std::atomic<bool> _pending{false};
};

// Shows the frames of one track, scaled to cover or to fit, optionally mirrored.
class RtcVideoView : public QWidget
{
    Q_OBJECT
public:
    explicit RtcVideoView(QWidget *parent = nullptr);
    void setFrames(RtcVideoFrames *frames);
    RtcVideoFrames *frames() const { return _frames; }
    void setMirrored(bool mirrored);
    void setCover(bool cover);
    bool hasFrame() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QPointer<RtcVideoFrames> _frames;
    QMetaObject::Connection _connection;
    bool _mirrored = false;
    bool _cover = true;
};

// The local microphone (and camera) of a call, shared by its peer connections.
class RtcMediaSource : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    ~RtcMediaSource() override;

    virtual bool hasAudio() const = 0;
    virtual bool hasVideo() const = 0;
    // false sends silence (mute); the microphone stays open.
    virtual void setAudioEnabled(bool enabled) = 0;
    virtual bool audioEnabled() const = 0;
    // false sends black frames (camera off); no renegotiation.
    virtual void setVideoEnabled(bool enabled) = 0;
    virtual bool videoEnabled() const = 0;
    // Moves to the next camera; false when there is no other one.
    virtual bool switchCamera() = 0;
    // Loudspeaker choice; on the desktop only remembered.
    virtual void setSpeakerphone(bool on) = 0;
    virtual bool speakerphone() const = 0;
    // Releases the devices; the source sends nothing afterwards.
    virtual void stop() = 0;
    virtual bool isActive() const = 0;
    // The local picture (empty for a voice call).
    virtual RtcVideoFrames *preview() = 0;

Q_SIGNALS:
    // Every requested device delivers.
    void ready();
    // A device could not be opened or broke off and did not come back: the
    // call cannot go on. text is for the user, in Turkish.
    void failed(const QString &text);
    // Something the user should know that does not end the call (no camera:
    // the call goes on with voice only). text is for the user, in Turkish.
    void notice(const QString &text);
};

class RtcPeerConnection : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    ~RtcPeerConnection() override;

    // Creates an offer with the local media's tracks and sets it as local
    // description; localDescription("offer", sdp) follows, or failed().
    virtual void createOffer() = 0;
    // Applies the peer's description; remoteDescriptionSet() follows.
    virtual void setRemoteDescription(const QString &type, const QString &sdp) = 0;
    // After a remote offer: creates the answer and sets it as local description;
    // localDescription("answer", sdp) follows, or failed().
    virtual void createAnswer() = 0;
    // A candidate from the peer; sdpMLineIndex below 0 looks the m-line up by
    // sdpMid. Candidates that cannot be used are skipped.
    virtual void addIceCandidate(const QString &sdpMid, int sdpMLineIndex, const QString &candidate) = 0;
    // Ends the connection; nothing is emitted afterwards.
    virtual void close() = 0;
    // "new", "connecting", "connected", "disconnected", "failed" or "closed".
    virtual QString connectionState() const = 0;
    virtual RtcVideoFrames *remoteVideo() = 0;
    // Decoded remote audio buffers and video frames so far.
    virtual quint64 decodedAudioFrames() const = 0;
    virtual quint64 decodedVideoFrames() const = 0;
    // What went each way so far (RTP sent and received per kind, decoded
    // counts), in one line; for diagnosing a call that connects without media.
    virtual QString mediaReport() const { return {}; }

Q_SIGNALS:
    void localDescription(const QString &type, const QString &sdp);
    void remoteDescriptionSet(bool ok, const QString &error);
    // Always after the localDescription() it belongs to.
    void localCandidate(const QString &sdpMid, int sdpMLineIndex, const QString &candidate);
    void connectionStateChanged(const QString &state);
    // The peer's first audio or video arrived: kind is "audio" or "video".
    void remoteTrack(const QString &kind);
    void failed(const QString &error);
};

class RtcFactory
{
public:
    virtual ~RtcFactory();
    // Opens the microphone and, with video, the camera; ready() or failed() follows.
    virtual std::unique_ptr<RtcMediaSource> openMedia(bool audio, bool video, QObject *parent = nullptr) = 0;
    virtual std::unique_ptr<RtcPeerConnection> createPeerConnection(const QList<RtcIceServer> &iceServers,
                                                                    RtcMediaSource *media,
                                                                    QObject *parent = nullptr) = 0;

    static RtcFactory &instance();
    static void setInstance(std::unique_ptr<RtcFactory> factory);
};

} // namespace tivu

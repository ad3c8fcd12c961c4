#pragma once
// One peer of a call over webrtcbin, in a pipeline of its own: the capture's
// buffers come in through app sources, so one peer can be torn down without
// touching the others. Opus and VP8 only.
#include "platform/media/gst_media_source.h"
#include "platform/media/gst_peer_playback.h"
#include "platform/media/gst_rtc_devices.h"
#include "platform/webrtc.h"

#include <gst/gst.h>

#include <atomic>
#include <vector>

namespace tivu
{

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
    RtcVideoFrames *remoteVideo() override { return _playback.video(); }
    quint64 decodedAudioFrames() const override { return _playback.decodedAudioFrames(); }
    quint64 decodedVideoFrames() const override { return _playback.decodedVideoFrames(); }
    QString mediaReport() const override;

private:
    bool buildSending(int opusPt, int vp8Pt, bool remoteAudio, bool remoteVideo);
    // failed() with the user's text on the next turn; detail goes to the log.
    void failSoon(const QString &detail);
    // Asks webrtcbin for an offer or an answer; setLocal follows on the UI thread.
    void createDescription(const char *kind);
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
    std::atomic<quint64> _sentRtp[2] = {0, 0}; // audio, video: into webrtcbin
    bool _sawAudio = false;
    bool _sawVideo = false;
    // The peer's picture and sound, the sound played apart from this pipeline.
    GstPeerPlayback _playback;
};

} // namespace tivu

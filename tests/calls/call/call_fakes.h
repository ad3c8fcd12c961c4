#pragma once
// A scripted WebRTC layer for the call page tests: media that opens (or fails)
// on the next turn, and peer connections whose descriptions and candidates the
// test hands out itself, so every interleaving can be forced.
#include "platform/webrtc.h"

#include <QList>
#include <QPointer>
#include <QTimer>

#include <tuple>

namespace tivu::test
{

class ScriptedMedia : public RtcMediaSource
{
public:
    // notice: said right after ready(), as a source that goes on without a
    // device would.
    ScriptedMedia(bool video, const QString &failWith, const QString &notice = {}) : _video(video)
    {
        QTimer::singleShot(0, this, [this, failWith, notice] {
            if (!failWith.isEmpty()) {
                Q_EMIT failed(failWith);
                return;
            }
            Q_EMIT ready();
            if (!notice.isEmpty())
                Q_EMIT this->notice(notice);
        });
    }
    bool hasAudio() const override { return true; }
    bool hasVideo() const override { return _video; }
    void setAudioEnabled(bool on) override { _audio = on; }
    bool audioEnabled() const override { return _audio; }
    void setVideoEnabled(bool on) override { _videoOn = on; }
    bool videoEnabled() const override { return _videoOn; }
    bool switchCamera() override { return false; }
    void setSpeakerphone(bool on) override
    {
        _speaker = on;
        speakerCalls << on;
    }
    bool speakerphone() const override { return _speaker; }
    void stop() override { stopped = true; }
    bool isActive() const override { return !stopped; }
    RtcVideoFrames *preview() override { return &_preview; }
    void breakOff(const QString &error) { Q_EMIT failed(error); }
    void tell(const QString &text) { Q_EMIT notice(text); }

    bool stopped = false;
    QList<bool> speakerCalls;

private:
    bool _video;
    bool _audio = true;
    bool _videoOn = true;
    bool _speaker = true;
    RtcVideoFrames _preview;
};

class ScriptedPc : public RtcPeerConnection
{
public:
    QList<RtcIceServer> ice;
    int offers = 0;
    int answers = 0;
    QList<std::pair<QString, QString>> remote;
    QList<std::tuple<QString, int, QString>> added;
    bool closed = false;

    void createOffer() override { ++offers; }
    void setRemoteDescription(const QString &type, const QString &sdp) override
    {
        remote.append({type, sdp});
    }
    void createAnswer() override { ++answers; }
    void addIceCandidate(const QString &mid, int line, const QString &c) override
    {
        added.append({mid, line, c});
    }
    void close() override
    {
        closed = true;
        _state = QStringLiteral("closed");
    }
    QString connectionState() const override { return _state; }
    RtcVideoFrames *remoteVideo() override { return &_remote; }
    quint64 decodedAudioFrames() const override { return audioFrames; }
    quint64 decodedVideoFrames() const override { return videoFrames; }
    // What the peer has sent so far; a test moves these to make media flow.
    quint64 audioFrames = 0;
    quint64 videoFrames = 0;

    // What the stack would report.
    void giveLocal(const QString &type, const QString &sdp = QStringLiteral("v=0 local"))
    {
        Q_EMIT localDescription(type, sdp);
    }
    void remoteApplied(bool ok = true)
    {
        Q_EMIT remoteDescriptionSet(ok, ok ? QString() : QStringLiteral("bad sdp"));
    }
    void giveCandidate(const QString &c, const QString &mid = QStringLiteral("audio0"), int line = 0)
    {
        Q_EMIT localCandidate(mid, line, c);
    }
    void state(const QString &s)
    {
        _state = s;
        Q_EMIT connectionStateChanged(s);
    }

private:
    QString _state = QStringLiteral("new");
    RtcVideoFrames _remote;
};

class ScriptedRtc : public RtcFactory
{
public:
    QString failMedia;
    // A video call's camera is missing: the media opens with voice only and says so.
    bool noCamera = false;
    QString noCameraNotice;
    QList<QPointer<ScriptedMedia>> media;
    QList<QPointer<ScriptedPc>> pcs;

    std::unique_ptr<RtcMediaSource> openMedia(bool, bool video, QObject *parent) override
    {
        auto m = std::make_unique<ScriptedMedia>(video && !noCamera, failMedia,
                                                 video && noCamera ? noCameraNotice : QString());
        m->setParent(parent);
        media << m.get();
        return m;
    }
    std::unique_ptr<RtcPeerConnection> createPeerConnection(const QList<RtcIceServer> &iceServers,
                                                            RtcMediaSource *, QObject *parent) override
    {
        auto pc = std::make_unique<ScriptedPc>();
        pc->setParent(parent);
        pc->ice = iceServers;
        pcs << pc.get();
        return pc;
    }
    ScriptedPc *lastPc() const { return pcs.isEmpty() ? nullptr : pcs.last().data(); }
    ScriptedMedia *lastMedia() const { return media.isEmpty() ? nullptr : media.last().data(); }

    // Installs a fresh one and returns it (owned by the factory slot).
    static ScriptedRtc *install()
    {
        auto f = std::make_unique<ScriptedRtc>();
        ScriptedRtc *raw = f.get();
        RtcFactory::setInstance(std::move(f));
        return raw;
    }
};

} // namespace tivu::test

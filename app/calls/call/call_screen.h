#pragma once
// The page of one voice or video call with one contact. The caller opens it
// outgoing and the call starts at once; the callee's page rings until the user
// accepts or declines. Media flows over one peer connection; the server only
// relays the signalling.
#include "calls/call/call_page.h"
#include "calls/call/call_pages.h"
#include "calls/call/call_ringer.h"
#include "calls/call/call_timers.h"
#include "core/call_ids.h"

#include <QList>
#include <QPointer>
#include <QString>

#include <nlohmann/json.hpp>

#include <memory>
#include <optional>

class QStackedWidget;
class QTimer;

namespace tivu
{

class CallControlBar;
class PlainLabel;
class RtcMediaSource;
class RtcPeerConnection;
class RtcVideoView;
class TivuService;
struct RtcIceServer;

struct CallArgs {
    bool outgoing = false;
    qint64 chatId = 0;
    QString fromName;
    bool video = false;
    QString callId;
    // Incoming only: the caller's description as it came in the offer.
    std::optional<nlohmann::json> sdp;
};

// The call's ICE configuration: {"iceServers": the server's list, or two public
// STUN servers when the server named none}.
nlohmann::json _iceConfig(const TivuService &service);
// The same, as the WebRTC layer takes it.
QList<RtcIceServer> iceServersFor(const TivuService &service);

class CallScreen : public CallPage
{
    Q_OBJECT
public:
    // Without a service the page speaks through tivu().
    explicit CallScreen(CallArgs args, TivuService *service = nullptr, QWidget *parent = nullptr);
    ~CallScreen() override;

    const CallArgs &args() const { return _args; }
    // What the call view's status line shows.
    QString statusLine() const;
    int seconds() const { return _seconds; }
    RtcPeerConnection *peerConnection() const { return _pc.get(); }
    RtcMediaSource *localMedia() const { return _localStream.get(); }
    int pendingCandidateCount() const { return int(_pendingCandidates.size()); }
    // The prompt while ringing, else the call view.
    bool isPromptShown() const;

    void _accept();
    void _decline();
    void _hangUp(bool notifyPeer = true);
    void _toggleMute();
    void _toggleCam();
    void _toggleSpeaker();
    // One tick of the duration timer.
    void _durationTick();
    static QString _durationLabel(int seconds);
    static void setDurationIntervalMs(int ms);

    // Caps on what the peer can make this page hold.
    static constexpr qsizetype kMaxSdpChars = 128 * 1024;
    static constexpr qsizetype kMaxCandidateChars = 2048;
    static constexpr qsizetype kMaxPendingCandidates = 256;

Q_SIGNALS:
    // The status line or a control changed.
    void stateChanged();

protected:
    void keyPressEvent(QKeyEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;

private:
    struct Candidate {
        QString sdpMid;
        int sdpMLineIndex = -1;
        QString candidate;
    };

    void _startCallFlow();
    void _onMediaReady();
    void _onLocalDescription(const QString &type, const QString &sdp);
    void _onRemoteDescriptionSet(bool ok, const QString &error);
    void _onLocalCandidate(const QString &sdpMid, int sdpMLineIndex, const QString &candidate);
    void _onConnectionState(const QString &state);
    void _flushPendingCandidates();
    void _onCallEvent(const nlohmann::json &event);
    void _setupFailed(const QString &detail);
    void _onMediaFailed(const QString &text);
    void _onMediaNotice(const QString &text);
    // Ends the call with the reason on the page for a moment; the devices go at once.
    void _endWith(const QString &reason, bool notifyPeer);
    void _watchMedia();
    void _ringedOut();
    // What a call that cannot go on reads: before it ever connected or after.
    QString _lostReason() const;
    // Whether the other side already knows of this call and must be told it ends.
    bool _peerKnows() const;
    void _noCamera();
    void _cleanup();
    void _startDurationTimer();
    void _setStatus(const QString &status);
    void _close();

    QWidget *_incomingCallPrompt();
    QWidget *_callView();
    void _refreshView();
    void _layoutLayers();

    CallArgs _args;
    TivuService &_service;
    std::optional<LiveCallPage> _live;
    std::unique_ptr<RtcMediaSource> _localStream;
    std::unique_ptr<RtcPeerConnection> _pc;
    RtcVideoView *_localRenderer = nullptr;
    RtcVideoView *_remoteRenderer = nullptr;
    bool _renderersReady = false;
    QMetaObject::Connection _eventSub;
    QTimer *_durationTimer = nullptr;
    QTimer *_noAnswerTimer = nullptr;
    QTimer *_connectTimer = nullptr;
    QTimer *_disconnectTimer = nullptr;
    QTimer *_mediaTimer = nullptr;
    QTimer *_ringLimit = nullptr;
    bool _everConnected = false;
    bool _mediaReady = false;
    MediaWatch _mediaWatch;
    int _seconds = 0;
    bool _remoteSet = false;
    bool _descriptionSent = false;
    bool _answerApplied = false;
    QList<Candidate> _pendingCandidates;
    QList<Candidate> _heldLocalCandidates;

    QStackedWidget *_pages = nullptr;
    QWidget *_prompt = nullptr;
    QWidget *_view = nullptr;
    QWidget *_centre = nullptr;
    PlainLabel *_centreStatus = nullptr;
    PlainLabel *_topLine = nullptr;
    CallControlBar *_controls = nullptr;
};

// Pushes a call page on the root stack of from's window.
CallScreen *openCallScreen(QWidget *from, const CallArgs &args, TivuService *service = nullptr);

} // namespace tivu

#pragma once
// The page of a voice or video call among the members of a group: one peer
// connection to every other participant (a full mesh). The server names who is
// present, who joins and who leaves, and relays each pair's signalling.
#include <QPointer>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "calls/call/call_controls.h"
#include "calls/call/call_page.h"
#include "calls/call/call_pages.h"
#include "calls/call/call_tiles.h"
#include "calls/call/call_timers.h"
#include "calls/call/group_call_mesh.h"
#include "ui/frame/routes.h"

class QTimer;
class QStackedWidget;

namespace tivu
{

class CallPrompt;
class PlainLabel;
class RtcMediaSource;
class RtcPeerConnection;
class TivuService;

class GroupCallScreen : public CallPage
{
    Q_OBJECT
public:
    // service: the server client of the call (the global one when none).
    explicit GroupCallScreen(const GroupCallArgs &args, TivuService *service = nullptr,
                             QWidget *parent = nullptr);
    ~GroupCallScreen() override;

    const GroupCallArgs &args() const { return _args; }
    std::optional<QString> callId() const { return _callId; }
    int ringPulses() const;
    bool promptShown() const;
    RtcMediaSource *localMedia() const { return _localStream; }

    // Participants in the order their tiles are shown.
    QStringList peerIds() const;
    QString peerName(const QString &uid) const;
    bool peerHasVideo(const QString &uid) const;
    bool peerRemoteSet(const QString &uid) const;
    int peerPending(const QString &uid) const;
    RtcPeerConnection *peerConnection(const QString &uid) const;
    const groupcall::EarlyCandidates &earlyCandidates() const { return _earlyCandidates; }

    // The own tile first, then one per participant.
    QList<GroupCallTile *> tiles() const;
    int gridColumns() const;
    QString headerTitle() const;
    QString headerCount() const;
    CallButton *muteButton() const;
    CallButton *cameraButton() const;
    CallButton *speakerButton() const;
    CallButton *hangUpButton() const;
    CallButton *declineButton() const;
    CallButton *acceptButton() const;

    void _accept();
    void _decline();
    void _onEvent(const nlohmann::json &event);
    void _hangUp(bool notify = true);
    void _toggleMute();
    void _toggleCam();
    void _toggleSpeaker();

protected:
    void keyPressEvent(QKeyEvent *e) override;

private:
    struct _Peer {
        QString name;
        std::unique_ptr<RtcPeerConnection> pc;
        GroupCallTile *tile = nullptr;
        bool remoteSet = false;
        bool hasVideo = false;
        QList<groupcall::IceCandidate> pending;
        // The kind of the remote description being applied ("offer" or "answer").
        QString applying;
        // The watch on this participant: when it came, whether it ever
        // connected, what arrived from it last and when, since when it is lost.
        qint64 createdAtMs = 0;
        bool connected = false;
        MediaWatch media;
        qint64 disconnectedAtMs = -1;
        // An offer made before an earlier participant's has gone out waits, and
        // so do this connection's candidates, which belong after it.
        std::optional<QString> heldOffer;
        QList<groupcall::IceCandidate> heldLocal;
    };

    void _start();
    void _onMediaReady();
    void _onMediaFailed(const QString &text);
    void _onMediaNotice(const QString &text);
    void _noCamera();
    // Removes every participant that vanished: never connected, lost for good
    // or silent for too long.
    void _watchPeers();
    void _ringedOut();
    // Ends the call with the reason on the page for a moment; the devices go at once.
    void _endWith(const QString &reason, bool notify);
    // Tells the server this side has gone, whenever a start or join went out.
    void _leave();
    void _onSignal(const QString &from, const QString &kind, const nlohmann::json &data);
    _Peer *_createPeer(const QString &uid, const QString &name, bool offer);
    void _flush(_Peer &peer);
    void _removePeer(const QString &uid);
    void _onPeerFailed(const QString &uid, const QString &text);
    // Sends the offers that are ready, in the order of the participants list,
    // up to the first one still being made.
    void _sendOffers();
    void _closePeer(_Peer &peer);
    void _cleanup();
    _Peer *_peer(const QString &uid) const;
    void _setStatus(const QString &status);
    void _incomingPrompt();
    void _buildCallView();
    void _redraw();
    void _selfTile();
    void _peerTile(_Peer &peer);
    void _updateControls();

    TivuService &_svc;
    GroupCallArgs _args;
    std::unique_ptr<LiveCallPage> _live;
    std::optional<QString> _callId;
    RtcMediaSource *_localStream = nullptr; // ours, made by _start
    bool _mediaReady = false;
    bool _localReady = false;
    std::vector<std::pair<QString, std::unique_ptr<_Peer>>> _peers;
    groupcall::EarlyCandidates _earlyCandidates;
    // Participants this side offers to whose offer has not gone out yet, in list order.
    QStringList _offerQueue;
    QMetaObject::Connection _eventSub;
    bool _joinSent = false;
    QTimer *_watchTimer = nullptr;
    QTimer *_ringLimit = nullptr;

    QStackedWidget *_views = nullptr;
    CallPrompt *_prompt = nullptr;
    QWidget *_callView = nullptr;
    PlainLabel *_title = nullptr;
    PlainLabel *_count = nullptr;
    GroupCallGrid *_grid = nullptr;
    GroupCallTile *_ownTile = nullptr;
    CallControlBar *_controls = nullptr;
};

// The page on the root stack for the given call, above every dialog of its window.
void openGroupCallScreen(QWidget *from, const GroupCallArgs &args);

} // namespace tivu

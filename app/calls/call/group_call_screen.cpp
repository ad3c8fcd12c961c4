/*
 * Drives a group call page: a stacked view shows the incoming prompt until the call is accepted,
 * then the header, the tile grid and the control bar. Accepting, or an outgoing call, opens local
 * media, and only once it is ready does the page send a start or join and start the peer watch. An
 * end goes through _hangUp, which closes at once, or _endWith, which shows the reason first; both
 * run _cleanup to stop the timers, drop the event subscription, close every peer and stop the
 * media. Most handlers return early once _ended is set.
 */
#include "calls/call/group_call_screen.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "calls/call/call_prompt.h"
#include "calls/call/call_ringer.h"
#include "calls/call/call_style.h"
#include "calls/call/call_texts.h"
#include "calls/call/group_call_late_leaves.h"
#include "calls/calls_texts.h"
#include "core/service/tivu_service.h"
#include "platform/webrtc.h"
#include "ui/frame/app_frame.h"
#include "ui/frame/navigator.h"
#include "ui/frame/snack_host.h"
#include "ui/style/icons.h"
#include "ui/style/palette.h"
#include "ui/style/scale.h"
#include "ui/widgets/plain_label.h"

namespace tivu
{

// --- page ---

GroupCallScreen::GroupCallScreen(const GroupCallArgs &args, TivuService *service, QWidget *parent)
    : CallPage(calltexts::callConnecting(), parent), _svc(service ? *service : tivu()), _args(args),
      _live(std::make_unique<LiveCallPage>(true))
{
    setAppBarVisible(false);
    // An empty id in the arguments leaves _callId unset; the first groupCallState the page keeps
    // supplies it.
    if (!_args.callId.isEmpty())
        _callId = _args.callId;

    _views = new QStackedWidget;
    auto *bodyLayout = new QVBoxLayout(body());
    bodyLayout->setContentsMargins(0, 0, 0, 0);
    bodyLayout->addWidget(_views);
    body()->setAutoFillBackground(true);
    QPalette pal = body()->palette();
    pal.setColor(QPalette::Window, callstyle::kBackdrop);
    body()->setPalette(pal);
    // The prompt is the stack's first page and the call view its second; _redraw chooses between
    // them by _accepted.
    _incomingPrompt();
    _buildCallView();

    _watchTimer = callTimer(this, callTimeouts().mediaPollMs, false, [this] { _watchPeers(); });
    _ringLimit = callTimer(this, callTimeouts().ringMs, true, [this] { _ringedOut(); });

    // The connection is kept so _cleanup can cut it and no event reaches an ended page.
    _eventSub = connect(&_svc, &TivuService::callEvent, this, &GroupCallScreen::_onEvent);
    // An outgoing call is accepted from the start: no prompt, no ring, and the devices open at
    // once; an incoming one rings until accepted, declined or _ringLimit fires.
    if (_args.outgoing) {
        _accepted = true;
        _start();
    } else {
        _ringer->_startRinging(this);
        _ringLimit->start();
    }
    _redraw();
}

GroupCallScreen::~GroupCallScreen()
{
    // Only an accepted page can have told the server it is there; _leave still checks whether a
    // start or join went out.
    if (!_ended) {
        // Closed from outside while in the call (the stack was replaced): the
        // others must not keep offering to a participant that has gone.
        if (_accepted)
            _leave();
        _cleanup();
    }
    for (auto &[uid, peer] : _peers)
        _closePeer(*peer);
    // The media source was released from its unique_ptr in _start, so the page deletes it here.
    delete _localStream;
}

bool GroupCallScreen::promptShown() const
{
    return _views->currentWidget() == _prompt;
}

void GroupCallScreen::_incomingPrompt()
{
    _prompt = new CallPrompt(kGroupLook,
                             {_args.groupName,
                              _args.video ? calltexts::groupCallRingVideo() : calltexts::groupCallRingVoice(),
                              calltexts::callDecline(), calltexts::groupCallJoin()},
                             palette::groupAvatar);
    connect(_prompt->declineButton(), &QAbstractButton::clicked, this, &GroupCallScreen::_decline);
    connect(_prompt->acceptButton(), &QAbstractButton::clicked, this, &GroupCallScreen::_accept);
    _views->addWidget(_prompt);
}

void GroupCallScreen::_buildCallView()
{
    _callView = new QWidget;
    auto *col = new QVBoxLayout(_callView);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);

    auto *header = new QHBoxLayout;
    header->setContentsMargins(kit::space::m, kit::space::m, kit::space::m, kit::space::m);
    header->setSpacing(0);
    header->addWidget(
        iconLabel(_args.video ? QStringLiteral("videocam") : QStringLiteral("call"), 22, palette::primary));
    header->addSpacing(kit::space::s);
    _title = styledLabel(headerTitle(), callstyle::kGroupTitle);
    _title->setMinimumWidth(0);
    _title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    header->addWidget(_title, 1);
    _count = styledLabel({}, callstyle::kNote);
    header->addWidget(_count);
    col->addLayout(header);

    _grid = new GroupCallGrid;
    _grid->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    col->addWidget(_grid, 1);
    _ownTile = new GroupCallTile(_grid);

    _controls = new CallControlBar(kGroupLook, _args.video);
    connect(_controls->muteButton(), &QAbstractButton::clicked, this, &GroupCallScreen::_toggleMute);
    if (CallButton *cam = _controls->cameraButton())
        connect(cam, &QAbstractButton::clicked, this, &GroupCallScreen::_toggleCam);
    if (CallButton *speaker = _controls->speakerButton())
        connect(speaker, &QAbstractButton::clicked, this, &GroupCallScreen::_toggleSpeaker);
    connect(_controls->hangUpButton(), &QAbstractButton::clicked, this, [this] { _hangUp(true); });
    col->addWidget(_controls);
    _views->addWidget(_callView);
}

QString GroupCallScreen::headerTitle() const
{
    return _args.groupName + calltexts::groupCallTitleTail();
}

QString GroupCallScreen::headerCount() const
{
    // The own tile counts too: with two participants the header begins with 3.
    return groupcall::headerCount(1 + int(_peers.size()), _status);
}

int GroupCallScreen::gridColumns() const
{
    return groupcall::gridColumns(1 + int(_peers.size()));
}

QList<GroupCallTile *> GroupCallScreen::tiles() const
{
    QList<GroupCallTile *> out{_ownTile};
    for (const auto &[uid, peer] : _peers)
        out.append(peer->tile);
    return out;
}

void GroupCallScreen::_redraw()
{
    if (_ended)
        return;
    _views->setCurrentWidget(_accepted ? _callView : _prompt);
    _count->setText(headerCount());
    _selfTile();
    for (const auto &[uid, peer] : _peers)
        _peerTile(*peer);
    _grid->setTiles(tiles());
    _updateControls();
}

void GroupCallScreen::_selfTile()
{
    _ownTile->setContent(callstexts::self(), _localStream ? _localStream->preview() : nullptr,
                         _args.video && !_camOff && _localReady, true);
}

void GroupCallScreen::_peerTile(_Peer &peer)
{
    peer.tile->setContent(peer.name, peer.pc ? peer.pc->remoteVideo() : nullptr, peer.hasVideo, false);
}

void GroupCallScreen::_updateControls()
{
    _controls->showState(_muted, _camOff, _speakerOn);
}

CallButton *GroupCallScreen::muteButton() const
{
    return _controls->muteButton();
}
CallButton *GroupCallScreen::cameraButton() const
{
    return _controls->cameraButton();
}
CallButton *GroupCallScreen::speakerButton() const
{
    return _controls->speakerButton();
}
CallButton *GroupCallScreen::hangUpButton() const
{
    return _controls->hangUpButton();
}
CallButton *GroupCallScreen::declineButton() const
{
    return _prompt->declineButton();
}
CallButton *GroupCallScreen::acceptButton() const
{
    return _prompt->acceptButton();
}

void GroupCallScreen::_setStatus(const QString &status)
{
    _status = status;
    // The text is stored even after the end; the label just stops changing.
    if (!_ended)
        _count->setText(headerCount());
}

// --- ringing ---

int GroupCallScreen::ringPulses() const
{
    return _ringer->pulses();
}

// --- accepting, declining, starting ---

void GroupCallScreen::_accept()
{
    // A second click, or a click after the end, does nothing.
    if (_accepted || _ended)
        return;
    _ringer->_stopRinging();
    _ringLimit->stop();
    // The service's record of the ringing call is cleared once the page answers it either way.
    _svc.pendingGroupCall.reset();
    _accepted = true;
    _start();
    _redraw();
}

void GroupCallScreen::_decline()
{
    if (_accepted || _ended)
        return;
    _ringer->_stopRinging();
    _svc.pendingGroupCall.reset();
    // Declining sends nothing to the server; only finish() runs.
    finish();
}

void GroupCallScreen::_start()
{
    _localReady = true;
    // The page keeps the raw pointer as owner; it is deleted in the destructor.
    _localStream = RtcFactory::instance().openMedia(true, _args.video).release();
    if (!_localStream) {
        // With no source at all, the failure path runs with no text; since _mediaReady is false,
        // the call ends without telling the server.
        _onMediaFailed({});
        return;
    }
    connect(_localStream, &RtcMediaSource::ready, this, &GroupCallScreen::_onMediaReady);
    connect(_localStream, &RtcMediaSource::failed, this, &GroupCallScreen::_onMediaFailed);
    connect(_localStream, &RtcMediaSource::notice, this, &GroupCallScreen::_onMediaNotice);
}

void GroupCallScreen::_onMediaFailed(const QString &text)
{
    if (_ended)
        return;
    // The device's text, as the media layer words it, in a bar that outlives the page.
    if (!text.isEmpty() && isShown())
        showErrorSnack(this, text);
    if (!_mediaReady) {
        // Nothing went out yet: no participant was ever told of this side.
        _endWith(calltexts::groupCallMediaFailed(), false);
        return;
    }
    _endWith(text.isEmpty() ? calltexts::groupCallMediaFailed() : text, true);
}

void GroupCallScreen::_onMediaNotice(const QString &text)
{
    if (_ended)
        return;
    if (!text.isEmpty() && isShown())
        showSnack(this, text);
    // A notice after the devices are ready that leaves a video call without video turns the camera
    // off.
    if (_args.video && _mediaReady && !_localStream->hasVideo())
        _noCamera();
}

void GroupCallScreen::_noCamera()
{
    // A video call without a camera goes on with voice: the button says so.
    _camOff = true;
    _redraw();
}

void GroupCallScreen::_onMediaReady()
{
    // The first ready signal is the only one handled.
    if (_ended || _mediaReady)
        return;
    _mediaReady = true;
    if (_args.video && !_localStream->hasVideo())
        _camOff = true;
    // Choices made while the devices were opening hold from the first sample.
    _localStream->setAudioEnabled(!_muted);
    _localStream->setVideoEnabled(!_camOff);
    // Only now does the server hear of this side; peers before this point would be refused by
    // _createPeer anyway.
    if (_args.outgoing) {
        _svc.groupCallStart(_args.groupId, _args.video);
        // Dropped without a connection: then no state will ever answer it.
        _joinSent = _svc.connected;
    } else if (_callId) {
        _svc.groupCallJoin(*_callId);
        _joinSent = true;
    }
    // The watch starts only now, as no peer can exist before media is ready.
    _watchTimer->start();
    _setStatus(calltexts::callConnecting());
    _redraw();
}

void GroupCallScreen::_ringedOut()
{
    // A ring whose call never ends by word stops by itself.
    if (_ended || _accepted)
        return;
    // A ring that times out ends like the decline button.
    _decline();
}

// --- ending ---

void GroupCallScreen::_leave()
{
    // With an id, a leave goes out whenever a start or join was sent or the call was accepted.
    // Without one, a sent start is handed to LateLeaves: closing two seconds after starting on a
    // live connection raises its count to 1, and the state that later answers is left there.
    if (_callId) {
        if (_joinSent || _accepted)
            _svc.groupCallLeave(*_callId);
    } else if (_joinSent) {
        groupcall::LateLeaves::of(_svc).add();
    }
    // Cleared so a second call of _leave sends nothing more.
    _joinSent = false;
}

void GroupCallScreen::_hangUp(bool notify)
{
    // A hang-up after _endWith only closes the page sooner, and only once the reason is on it.
    if (_ended) {
        if (_endShown)
            finish();
        return;
    }
    // Set first so that handlers reached during the leave and cleanup return at once.
    _ended = true;
    if (notify)
        _leave();
    _cleanup();
    finish();
}

void GroupCallScreen::_endWith(const QString &reason, bool notify)
{
    if (_ended)
        return;
    if (notify)
        _leave();
    _status = reason;
    _cleanup();
    // The reason is drawn before _ended is set, because _redraw does nothing after the end.
    _endShown = true;
    _redraw();
    _ended = true;
    closeAfterEndShown(this, isShown(), [this] { finish(); });
}

void GroupCallScreen::_cleanup()
{
    _ringer->_stopRinging();
    _watchTimer->stop();
    _ringLimit->stop();
    disconnect(_eventSub);
    _svc.pendingGroupCall.reset();
    for (auto &[uid, peer] : _peers)
        _closePeer(*peer);
    _peers.clear();
    _offerQueue.clear();
    if (_localStream) {
        _localStream->disconnect(this);
        _localStream->stop();
    }
    _live.reset();
}

// --- controls ---

void GroupCallScreen::_toggleMute()
{
    _muted = !_muted;
    // Before the devices are ready only the choice is stored; _onMediaReady applies it.
    if (_localStream && _mediaReady)
        _localStream->setAudioEnabled(!_muted);
    _updateControls();
}

void GroupCallScreen::_toggleCam()
{
    // Once it is known there is no camera, the button cannot turn the camera back on.
    if (_mediaReady && _localStream && !_localStream->hasVideo()) {
        _noCamera();
        return;
    }
    _camOff = !_camOff;
    if (_localStream && _mediaReady)
        _localStream->setVideoEnabled(!_camOff);
    _redraw();
}

void GroupCallScreen::_toggleSpeaker()
{
    _speakerOn = !_speakerOn;
    // The speaker setting reaches the source even before it is ready.
    if (_localStream)
        _localStream->setSpeakerphone(_speakerOn);
    _updateControls();
}

void GroupCallScreen::keyPressEvent(QKeyEvent *e)
{
    if (!isBackKey(e)) {
        CallPage::keyPressEvent(e);
        return;
    }
    e->accept();
    // Back ends an accepted call with a leave; on the prompt it only closes the page, and the
    // destructor's cleanup clears the ringing call.
    if (_accepted)
        _hangUp(true);
    else
        finish();
}

void openGroupCallScreen(QWidget *from, const GroupCallArgs &args)
{
    // Without a frame or a navigator no page is made.
    AppFrame *frame = from ? AppFrame::of(from) : nullptr;
    if (Navigator *nav = frame ? frame->navigator() : nullptr) {
        auto *page = new GroupCallScreen(args);
        nav->push(page);
        bringCallAbove(page);
    }
}

} // namespace tivu

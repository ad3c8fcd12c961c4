/*
 * Runs one call page from ringing or dialling until it closes. The constructor builds a stack that
 * holds the call view and, for an incoming call only, the answer prompt. It arms the stage limits
 * from callTimeouts, subscribes to the service's call events, then either starts the call flow
 * (outgoing) or rings. Decline, hang-up, ring timeout and _endWith each check and set _ended and
 * run _cleanup, so a second ending path returns early. _refreshView is where the flags pick the
 * visible layer, the texts and the button states, and it emits stateChanged.
 */
#include "calls/call/call_screen.h"

#include "calls/call/call_controls.h"
#include "calls/call/call_prompt.h"
#include "calls/call/call_style.h"
#include "calls/call/call_texts.h"
#include "core/clock.h"
#include "core/service/tivu_service.h"
#include "platform/webrtc.h"
#include "ui/frame/app_frame.h"
#include "ui/frame/navigator.h"
#include "ui/frame/snack_host.h"
#include "ui/style/palette.h"
#include "ui/style/scale.h"
#include "ui/widgets/avatar.h"
#include "ui/widgets/plain_label.h"

#include <QAbstractButton>
#include <QKeyEvent>
#include <QPainterPath>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace tivu
{

namespace
{
// Each tick adds one to _seconds whatever this interval is, so a shortened interval makes the
// shown duration run faster.
int g_durationIntervalMs = 1000;
} // namespace

// The service's list is used whole when it is a non-empty array; otherwise each default server
// becomes an entry carrying only its first URL.
nlohmann::json _iceConfig(const TivuService &service)
{
    if (service.iceServers.is_array() && !service.iceServers.empty())
        return {{"iceServers", service.iceServers}};
    nlohmann::json list = nlohmann::json::array();
    for (const RtcIceServer &s : rtcDefaultIceServers())
        list.push_back({{"urls", s.urls.value(0).toStdString()}});
    return {{"iceServers", list}};
}

QList<RtcIceServer> iceServersFor(const TivuService &service)
{
    // Both the server's list and the defaults pass through the same JSON form, so one parser reads
    // either.
    return rtcIceServersFromJson(_iceConfig(service)["iceServers"]);
}

// With no frame, or a frame without a navigator, nothing is pushed and null is returned. Otherwise
// the page is pushed before bringCallAbove, which hides that window's dialogs and menus and gives
// the page focus.
CallScreen *openCallScreen(QWidget *from, const CallArgs &args, TivuService *service)
{
    AppFrame *frame = from ? AppFrame::of(from) : nullptr;
    if (!frame || !frame->navigator())
        return nullptr;
    auto *page = new CallScreen(args, service);
    frame->navigator()->push(page);
    bringCallAbove(page);
    return page;
}

// --- the page ---

void CallScreen::setDurationIntervalMs(int ms)
{
    g_durationIntervalMs = ms;
}

CallScreen::CallScreen(CallArgs args, TivuService *service, QWidget *parent)
    : CallPage(calltexts::callConnecting(), parent), _args(std::move(args)),
      _service(service ? *service : tivu())
{
    setObjectName(QStringLiteral("callScreen"));
    setAppBarVisible(false);
    setFocusPolicy(Qt::StrongFocus);

    auto *col = new QVBoxLayout(body());
    col->setContentsMargins(0, 0, 0, 0);
    _pages = new QStackedWidget(body());
    col->addWidget(_pages);
    _view = _callView();
    _pages->addWidget(_view);
    // An outgoing page has no prompt: _prompt stays null and isPromptShown is false.
    if (!_args.outgoing) {
        _prompt = _incomingCallPrompt();
        _pages->addWidget(_prompt);
    }

    // Each stage limit ends the call with the reason for its stage. The disconnect limit asks
    // _lostReason when it fires, so its words depend on whether the call ever connected. Only the
    // no-answer and ring limits start here.
    const CallTimeouts &limits = callTimeouts();
    _noAnswerTimer =
        callTimer(this, limits.noAnswerMs, true, [this] { _endWith(calltexts::callNoAnswer(), true); });
    _connectTimer =
        callTimer(this, limits.connectMs, true, [this] { _endWith(calltexts::callConnectFailed(), true); });
    _disconnectTimer =
        callTimer(this, limits.disconnectedMs, true, [this] { _endWith(_lostReason(), true); });
    _mediaTimer = callTimer(this, limits.mediaPollMs, false, [this] { _watchMedia(); });
    _ringLimit = callTimer(this, limits.ringMs, true, [this] { _ringedOut(); });

    // 1. The flag, 2. the events, 3. the flow or the ringing.
    _live.emplace(false);
    // The handle is kept so that _cleanup can stop events from reaching a page that has ended.
    _eventSub = connect(&_service, &TivuService::callEvent, this, &CallScreen::_onCallEvent);
    if (_args.outgoing) {
        // The caller has answered its own side: with _accepted true the prompt is never chosen,
        // and back hangs up instead of declining.
        _accepted = true;
        _noAnswerTimer->start();
        _startCallFlow();
    } else {
        // This page is the window that pulses; _ringLimit ends the ring if the caller never does.
        _ringer->_startRinging(this);
        _ringLimit->start();
    }
    _refreshView();
}

CallScreen::~CallScreen()
{
    // _cleanup may already have run at the end of the call. A second pass finds stopped timers and
    // released pointers, so it only repeats harmless stops.
    _cleanup();
}

bool CallScreen::isPromptShown() const
{
    return _prompt && _pages->currentWidget() == _prompt;
}

QString CallScreen::statusLine() const
{
    // Once connected, the line shows the running time built from _seconds in place of the status
    // word.
    return _status == calltexts::callConnected() ? _durationLabel(_seconds) : _status;
}

QString CallScreen::_durationLabel(int seconds)
{
    return callDurationLabel(seconds);
}

void CallScreen::_setStatus(const QString &status)
{
    _status = status;
    _refreshView();
}

void CallScreen::_accept()
{
    // A second tap, or an accept that comes after an end, does nothing.
    if (_accepted || _ended)
        return;
    _ringer->_stopRinging();
    _ringLimit->stop();
    _accepted = true;
    // From here the connect limit, not the ring limit, bounds how long the call may take to come
    // up.
    _connectTimer->start();
    _refreshView();
    _startCallFlow();
}

void CallScreen::_decline()
{
    if (_ended)
        return;
    _ringer->_stopRinging();
    // The server is told reject, not end, and the page closes at once without showing a reason.
    _service.callReject(_args.chatId, _args.callId);
    _ended = true;
    _cleanup();
    _close();
}

void CallScreen::_setupFailed(const QString &detail)
{
    // The stack's own words are for the log; the user reads the page's text.
    if (!detail.isEmpty())
        qWarning("call: set-up failed: %s", qPrintable(detail));
    // The peer is told of the end only if it already knows of the call, see _peerKnows.
    _endWith(calltexts::callSetupFailed(), _peerKnows());
}

bool CallScreen::_peerKnows() const
{
    // The callee's caller rings from the offer on; the caller's callee only
    // once the offer went out.
    return !_args.outgoing || _descriptionSent;
}

QString CallScreen::_lostReason() const
{
    return _everConnected ? calltexts::callDropped() : calltexts::callConnectFailed();
}

void CallScreen::_onMediaFailed(const QString &text)
{
    // The device's text, as the media layer words it, in a bar that outlives the page.
    if (!text.isEmpty() && isShown())
        if (SnackHost *host = SnackHost::of(this))
            host->showError(text);
    // After a connection, the device's own words are kept when callFailureText accepts them;
    // before one, the page says set-up failed whatever the text.
    if (_everConnected)
        _endWith(callFailureText(text, calltexts::callDropped()), true);
    else
        _endWith(calltexts::callSetupFailed(), _peerKnows());
}

void CallScreen::_onMediaNotice(const QString &text)
{
    if (!text.isEmpty() && isShown())
        if (SnackHost *host = SnackHost::of(this))
            host->show(text);
    // A notice can mean the camera went away: a video call whose ready stream has no video turns
    // the camera button off.
    if (_args.video && _mediaReady && !_localStream->hasVideo())
        _noCamera();
}

void CallScreen::_noCamera()
{
    // A video call without a camera goes on with voice: the button says so.
    _camOff = true;
    _refreshView();
}

void CallScreen::_ringedOut()
{
    // A caller that vanished never sends its end: the ring stops by itself.
    if (_ended || _accepted)
        return;
    // Nothing is sent to the server, and no reason is shown before the page closes.
    _ended = true;
    _cleanup();
    _close();
}

void CallScreen::_watchMedia()
{
    if (_ended || !_pc)
        return;
    // The other side vanished without a word (its program killed, its network
    // gone) while the connection still reads "connected".
    if (_mediaWatch.stalled(*_pc, clock().elapsedMs(), callTimeouts().noMediaMs))
        _endWith(calltexts::callDropped(), true);
}

void CallScreen::_endWith(const QString &reason, bool notifyPeer)
{
    // _ended is set before anything else, so a second reason raised during cleanup (a timer or a
    // media signal) returns here.
    if (_ended)
        return;
    _ended = true;
    if (notifyPeer)
        _service.callEnd(_args.chatId, _args.callId);
    _cleanup();
    // The reason is set after _cleanup and shown on the avatar layer; closeAfterEndShown is told
    // whether the page is on screen and calls _close through the lambda.
    _status = reason;
    _endShown = true;
    _refreshView();
    closeAfterEndShown(this, isShown(), [this] { _close(); });
}

void CallScreen::_hangUp(bool notifyPeer)
{
    if (_ended) {
        // Hang-up while the reason is shown: the page goes now.
        if (_endShown)
            _close();
        return;
    }
    // Unlike _endWith, no reason is shown: the page leaves the navigator at once.
    _ended = true;
    if (notifyPeer)
        _service.callEnd(_args.chatId, _args.callId);
    _cleanup();
    _close();
}

void CallScreen::_close()
{
    // A page that is on no navigator is left as it is.
    if (Navigator *nav = navigator())
        nav->remove(this);
}

void CallScreen::_cleanup()
{
    _ringer->_stopRinging();
    if (_durationTimer)
        _durationTimer->stop();
    for (QTimer *t : {_noAnswerTimer, _connectTimer, _disconnectTimer, _mediaTimer, _ringLimit})
        if (t)
            t->stop();
    disconnect(_eventSub);
    if (_localRenderer)
        _localRenderer->setFrames(nullptr);
    if (_remoteRenderer)
        _remoteRenderer->setFrames(nullptr);
    // The objects may be the senders of the signal being handled: they go later.
    if (_localStream) {
        _localStream->stop();
        // release() gives up ownership before deleteLater, so the pointer is null afterwards and a
        // later _cleanup skips this block.
        _localStream.release()->deleteLater();
    }
    if (_pc) {
        _pc->close();
        _pc.release()->deleteLater();
    }
    // Dropping the LiveCallPage lowers the counter now, so inCall can clear while the reason of an
    // end is still on screen.
    _live.reset();
}

void CallScreen::_startDurationTimer()
{
    // A running count is left alone; starting again would restart its interval. The timer is made
    // on first use and reused afterwards.
    if (_durationTimer && _durationTimer->isActive())
        return;
    if (!_durationTimer) {
        _durationTimer = new QTimer(this);
        connect(_durationTimer, &QTimer::timeout, this, &CallScreen::_durationTick);
    }
    // The interval is read at each start, so setDurationIntervalMs takes effect the next time the
    // timer starts.
    _durationTimer->start(g_durationIntervalMs);
}

void CallScreen::_durationTick()
{
    ++_seconds;
    _refreshView();
}

void CallScreen::_toggleMute()
{
    // The flag flips even before a stream exists, so the button shows the choice at once.
    _muted = !_muted;
    if (_localStream)
        _localStream->setAudioEnabled(!_muted);
    _refreshView();
}

void CallScreen::_toggleCam()
{
    // A missing camera can only be known once media is ready; then the toggle forces the camera
    // off instead of flipping it.
    if (_mediaReady && _localStream && !_localStream->hasVideo()) {
        // No camera: the button stays off.
        _noCamera();
        return;
    }
    _camOff = !_camOff;
    // In a voice call only the flag changes.
    if (_localStream && _args.video)
        _localStream->setVideoEnabled(!_camOff);
    _refreshView();
}

void CallScreen::_toggleSpeaker()
{
    _speakerOn = !_speakerOn;
    if (_localStream)
        _localStream->setSpeakerphone(_speakerOn);
    _refreshView();
}

void CallScreen::keyPressEvent(QKeyEvent *e)
{
    if (!isBackKey(e)) {
        CallPage::keyPressEvent(e);
        return;
    }
    // The back key is consumed here, so it never reaches the navigator as a plain back.
    e->accept();
    if (_accepted) {
        // The call view keeps the page: back hangs up.
        _hangUp(true);
        return;
    }
    // Leaving the prompt says no, as "Reddet" does, so the caller stops ringing.
    _decline();
}

void CallScreen::resizeEvent(QResizeEvent *e)
{
    CallPage::resizeEvent(e);
    _layoutLayers();
}

// --- views ---

QWidget *CallScreen::_incomingCallPrompt()
{
    // The kind line names voice or video from the args; the avatar colour is the palette's primary
    // colour.
    auto *prompt = new CallPrompt(
        kOneToOneLook,
        {_args.fromName, _args.video ? calltexts::callIncomingVideo() : calltexts::callIncomingVoice(),
         calltexts::callDecline(), calltexts::callAccept()},
        palette::primary);
    connect(prompt->declineButton(), &QAbstractButton::clicked, this, [this] { _decline(); });
    connect(prompt->acceptButton(), &QAbstractButton::clicked, this, [this] { _accept(); });
    return prompt;
}

QWidget *CallScreen::_callView()
{
    auto *w = new CallBackdrop;
    w->setObjectName(QStringLiteral("callView"));
    // The layers below sit in no layout, so every resize of the view has to place them again.
    w->onResize = [this] { _layoutLayers(); };

    _remoteRenderer = new RtcVideoView(w);
    _remoteRenderer->setObjectName(QStringLiteral("remoteVideo"));
    _remoteRenderer->setCover(true);
    // The peer's picture fills the view unmirrored; the local preview below is mirrored.
    _remoteRenderer->setMirrored(false);

    _centre = new QWidget(w);
    auto *col = new QVBoxLayout(_centre);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    auto *avatar = new Avatar(_args.fromName, palette::primary, _centre);
    avatar->setRadius(50);
    col->addWidget(avatar, 0, Qt::AlignHCenter);
    col->addSpacing(kit::space::xl);
    PlainLabel *name = styledLabel(_args.fromName, callstyle::kPeerName);
    name->setObjectName(QStringLiteral("callName"));
    name->setAlignment(Qt::AlignCenter);
    name->setElide(Qt::ElideRight);
    col->addWidget(name);
    col->addSpacing(kit::space::xs);
    _centreStatus = styledLabel({}, callstyle::kStatus);
    _centreStatus->setObjectName(QStringLiteral("callStatus"));
    _centreStatus->setAlignment(Qt::AlignCenter);
    col->addWidget(_centreStatus);

    _localRenderer = new RtcVideoView(w);
    _localRenderer->setObjectName(QStringLiteral("localVideo"));
    _localRenderer->setCover(false);
    _localRenderer->setMirrored(true);
    // The mask uses the same 110 by 150 box with 12 px corners, so the fixed size and the mask
    // must change together.
    _localRenderer->setFixedSize(110, 150);
    QPainterPath rounded;
    rounded.addRoundedRect(QRectF(0, 0, 110, 150), 12, 12);
    _localRenderer->setMask(QRegion(rounded.toFillPolygon().toPolygon()));

    _topLine = new PlainLabel(w);
    _topLine->setObjectName(QStringLiteral("callTopLine"));
    applyTextStyle(_topLine, callstyle::kTopLine);
    _topLine->setElide(Qt::ElideRight);

    _controls = new CallControlBar(kOneToOneLook, _args.video, w);
    connect(_controls->muteButton(), &QAbstractButton::clicked, this, [this] { _toggleMute(); });
    if (CallButton *cam = _controls->cameraButton())
        connect(cam, &QAbstractButton::clicked, this, [this] { _toggleCam(); });
    if (CallButton *speaker = _controls->speakerButton())
        connect(speaker, &QAbstractButton::clicked, this, [this] { _toggleSpeaker(); });
    connect(_controls->hangUpButton(), &QAbstractButton::clicked, this, [this] { _hangUp(true); });
    return w;
}

void CallScreen::_layoutLayers()
{
    if (!_view)
        return;
    const QSize s = _view->size();
    // The peer's picture covers the whole view as the bottom layer.
    _remoteRenderer->setGeometry(0, 0, s.width(), s.height());
    // A long name is cut short within the page, not past both its edges.
    QSize c = _centre->sizeHint();
    c.setWidth(std::min(c.width(), std::max(0, s.width() - 32)));
    // The centre block sits 40 px above the middle. For example, a 400 px wide view caps its width
    // at 368.
    _centre->setGeometry((s.width() - c.width()) / 2, (s.height() - c.height()) / 2 - 40, c.width(),
                         c.height());
    // The preview sits 16 px from the top and right edges. With a 400 px wide view its x is 400 -
    // 16 - 110 = 274.
    _localRenderer->move(s.width() - 16 - 110, 16);
    // The top line gets the width left of the preview minus the margins: 400 - 158 = 242 px, so it
    // ends 16 px before the preview.
    const int topWidth = std::max(0, s.width() - 16 - 110 - 16 - 16);
    _topLine->setGeometry(16, 16, topWidth, _topLine->sizeHint().height());
    const QSize r = _controls->sizeHint();
    // The control bar is centred and ends 40 px above the bottom edge.
    _controls->setGeometry((s.width() - r.width()) / 2, s.height() - 40 - r.height(), r.width(), r.height());
}

void CallScreen::_refreshView()
{
    if (!_pages)
        return;
    // Once _accepted is set the prompt is never chosen again; an outgoing page has no prompt at
    // all.
    const bool prompt = _prompt && !_accepted;
    _pages->setCurrentWidget(prompt ? _prompt : _view);
    // The reason of an end shows on the avatar, not on a picture that has stopped.
    const bool picture = _args.video && _renderersReady && !_endShown;
    // Without video, before the renderers are ready, or while a reason of an end shows, the avatar
    // layer is shown instead.
    _remoteRenderer->setVisible(picture);
    _centre->setVisible(!picture);
    _localRenderer->setVisible(picture);
    // The top line exists for video calls only, where the avatar and its status may be hidden.
    _topLine->setVisible(_args.video);
    const QString line = statusLine();
    _centreStatus->setText(line);
    _topLine->setText(_args.fromName + calltexts::callNameSeparator() + line);
    _controls->showState(_muted, _camOff, _speakerOn);
    // New texts change the size hints, so the layers are placed again.
    _layoutLayers();
    Q_EMIT stateChanged();
}

} // namespace tivu

/*
 * Runs a one-to-one voice or video call page. An incoming call shows a ringing prompt until it is
 * accepted, declined or rings out, while an outgoing call starts media at once. Once local media
 * is ready, a peer connection is built. The caller sends an offer and applies the answer from a
 * callAnswer event; the callee applies the offer carried in its arguments and sends an answer.
 * Each side holds its ICE candidates until its description is in place. Timers end the call on no
 * answer, failed connect, lasting disconnect, ring limit or silent media, and the end paths run
 * _cleanup and remove the page from the navigator, directly or after the end reason has shown.
 */
#include "calls/call_screen.h"

#include "calls/texts.h"
#include "core/app_settings.h"
#include "core/call_ids.h"
#include "core/clock.h"
#include "core/tivu_service.h"
#include "platform/media.h"
#include "platform/webrtc.h"
#include "ui/app_frame.h"
#include "ui/avatar.h"
#include "ui/icons.h"
#include "ui/navigator.h"
#include "ui/palette.h"
#include "ui/plain_label.h"
#include "ui/snack_host.h"
#include "ui/theme.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QVBoxLayout>

namespace tivu
{

namespace
{

const QColor kBackdrop{0x22, 0x38, 0x4A};
const QColor kName = palette::onSurface;
const QColor kGrey = theme::kMutedText;
const QColor kGreen{0x43, 0xA0, 0x47};
const QColor kGlass{255, 255, 255, 46};
constexpr int kRingPulseMs = 1200;
// Upper bound, in UTF-16 units, for the sdpMid of an incoming candidate.
constexpr qsizetype kMaxMidChars = 64;

// Set through setPulseIntervalMs and setDurationIntervalMs, and read only when the ring or
// duration timer is started, so a change does not alter a timer that is already running.
int g_pulseIntervalMs = kRingPulseMs;
int g_durationIntervalMs = 1000;

// A page-sized layer that paints the call's background and lets its owner
// place the children by hand.
class Backdrop : public QWidget
{
public:
    using QWidget::QWidget;
    // Lets the owner place its hand-laid children each time the backdrop changes size; the prompt
    // leaves it empty and uses a layout instead.
    std::function<void()> onResize;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), kBackdrop);
    }
    void resizeEvent(QResizeEvent *) override
    {
        if (onResize)
            onResize();
    }
};

// A filled circle with a white icon, tappable over its whole area.
class CtrlButton : public QAbstractButton
{
public:
    CtrlButton(const QString &iconName, const QColor &fill, int radius, QWidget *parent)
        : QAbstractButton(parent), _fill(fill), _radius(radius)
    {
        setIconName(iconName);
        // The button is a circle twice the radius across, and paintEvent draws the icon radius
        // pixels square in its centre: radius 32 gives a 64x64 button with a 32x32 icon.
        setFixedSize(2 * radius, 2 * radius);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
    }
    void setIconName(const QString &name)
    {
        // The icon name and fill are also kept as dynamic properties, so the widget's current
        // state can be read by name.
        setProperty("iconName", name);
        setIcon(tivu::icon(name, Qt::white));
        update();
    }
    void setFill(const QColor &fill)
    {
        _fill = fill;
        setProperty("fill", fill);
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // A 2-pixel white ring marks keyboard focus, and the fill darkens while the button is
        // pressed.
        p.setPen(hasFocus() ? QPen(Qt::white, 2) : Qt::NoPen);
        p.setBrush(isDown() ? _fill.darker(120) : _fill);
        // The one-pixel inset keeps the focus pen inside the widget's rectangle.
        p.drawEllipse(QRectF(rect()).adjusted(1, 1, -1, -1));
        const int px = _radius;
        const QRect r((width() - px) / 2, (height() - px) / 2, px, px);
        icon().paint(&p, r);
    }

private:
    QColor _fill;
    int _radius;
};

// Builds a centred label with the given pixel size, weight and colour.
PlainLabel *label(const QString &text, double px, int weight, const QColor &colour, QWidget *parent)
{
    auto *l = new PlainLabel(text, parent);
    l->setPixelSize(px, weight);
    l->setColor(colour);
    l->setAlignment(Qt::AlignCenter);
    return l;
}

// Returns none for a missing key, a non-string value or text over the limit.
std::optional<QString> boundedText(const nlohmann::json &o, const char *key, qsizetype maxChars)
{
    const auto it = o.find(key);
    // A cheap bound on the raw bytes comes first. Each UTF-16 unit comes from at most 3 UTF-8
    // bytes, so more than 4*maxChars bytes would fail the unit check anyway. With maxChars 16,
    // anything over 64 bytes is rejected unconverted.
    if (it == o.end() || !it->is_string() || it->get_ref<const std::string &>().size() > size_t(maxChars) * 4)
        return std::nullopt;
    QString s = QString::fromStdString(it->get<std::string>());
    // The limit itself applies to UTF-16 units after conversion.
    if (s.size() > maxChars)
        return std::nullopt;
    return s;
}

// {"type", "sdp"} of an offer or answer; none when malformed or absurdly large.
std::optional<std::pair<QString, QString>> description(const nlohmann::json *d)
{
    // A null pointer stands for a missing field, so callers can pass the result of a find.
    if (!d || !d->is_object())
        return std::nullopt;
    auto type = boundedText(*d, "type", 16);
    auto sdp = boundedText(*d, "sdp", CallScreen::kMaxSdpChars);
    if (!type || !sdp)
        return std::nullopt;
    return std::make_pair(*type, *sdp);
}

} // namespace

nlohmann::json _iceConfig(const TivuService &service)
{
    // A non-empty list from the server is passed through unchanged; otherwise the built-in
    // defaults are used, each reduced to its first URL.
    if (service.iceServers.is_array() && !service.iceServers.empty())
        return {{"iceServers", service.iceServers}};
    nlohmann::json list = nlohmann::json::array();
    for (const RtcIceServer &s : rtcDefaultIceServers())
        list.push_back({{"urls", s.urls.value(0).toStdString()}});
    return {{"iceServers", list}};
}

QList<RtcIceServer> iceServersFor(const TivuService &service)
{
    // Both branches build the same {"iceServers": [...]} shape, so one parser reads either.
    return rtcIceServersFromJson(_iceConfig(service)["iceServers"]);
}

CallScreen *openCallScreen(QWidget *from, const CallArgs &args, TivuService *service)
{
    AppFrame *frame = from ? AppFrame::of(from) : nullptr;
    // Without a frame that has a navigator, no page is made and null is returned.
    if (!frame || !frame->navigator())
        return nullptr;
    auto *page = new CallScreen(args, service);
    frame->navigator()->push(page);
    // Runs after the push; bringCallAbove returns early if it finds no frame for the page.
    bringCallAbove(page);
    return page;
}

// --- ringing ---

CallRinger::CallRinger(QObject *parent) : QObject(parent), _ringTimer(new QTimer(this))
{
    connect(_ringTimer, &QTimer::timeout, this, &CallRinger::_pulse);
}

CallRinger::~CallRinger() = default;

void CallRinger::setPulseIntervalMs(int ms)
{
    g_pulseIntervalMs = ms;
}

bool CallRinger::isRinging() const
{
    return _ringTimer->isActive();
}

void CallRinger::_startRinging(QWidget *window)
{
    _window = window;
    // One pulse right away, then one per interval, with the ringtone started after.
    _pulse();
    _ringTimer->start(g_pulseIntervalMs);
    _playRingtone();
}

void CallRinger::_pulse()
{
    // The desktop's strong pulse: the window asks for attention.
    ++_pulses;
    if (_window)
        QApplication::alert(_window->window(), 0);
}

QString CallRinger::bundledRingtone()
{
    // The player opens files, not resources: the tone is copied once into a
    // private folder of this run (never a fixed name in the shared temp folder).
    static QTemporaryDir folder;
    // Both are static, so the copy is written once per run and is written again only if the file
    // has vanished.
    static QString path;
    if (!path.isEmpty() && QFileInfo(path).isFile())
        return path;
    QFile in(QStringLiteral(":/assets/sounds/ringtone.wav"));
    if (!folder.isValid() || !in.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = in.readAll();
    const QString target = folder.filePath(QStringLiteral("ringtone.wav"));
    QFile out(target);
    // A failed or short write returns empty, and the caller then plays nothing.
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size())
        return {};
    out.close();
    path = target;
    return path;
}

void CallRinger::_playRingtone()
{
    // A new player is made each time ringing starts; if none can be made, the page rings without
    // sound.
    _player = AudioPlayer::create(this);
    if (!_player)
        return;
    _triedBundled = false;
    // The fallback happens at most once per ringing. _triedBundled is reset just above and set
    // before the bundled tone plays, so a failing bundled tone is not retried. A failure after
    // ringing has stopped is ignored.
    connect(_player.get(), &AudioPlayer::failed, this, [this] {
        // The chosen tone failed: the bundled one; if that fails too the page
        // rings without sound.
        if (_triedBundled || !_ringTimer->isActive())
            return;
        _triedBundled = true;
        const QString tone = bundledRingtone();
        if (!tone.isEmpty())
            _player->playFile(tone, true);
    });
    // A chosen tone that is missing on disk skips straight to the bundled one, marked as tried so
    // that its own failure ends the fallback.
    const QString chosen = settings().getStr(QStringLiteral("ntf.ringtonePath"));
    if (!chosen.isEmpty() && QFileInfo(chosen).isFile()) {
        _player->playFile(chosen, true);
        return;
    }
    _triedBundled = true;
    const QString tone = bundledRingtone();
    if (!tone.isEmpty())
        _player->playFile(tone, true);
}

void CallRinger::_stopRinging()
{
    // isRinging reads this timer, so stopping it is what makes the page stop counting as ringing.
    _ringTimer->stop();
    if (_player)
        _player->stop();
}

// --- the page ---

void CallScreen::setDurationIntervalMs(int ms)
{
    g_durationIntervalMs = ms;
}

CallScreen::CallScreen(CallArgs args, TivuService *service, QWidget *parent)
    : Page(parent), _args(std::move(args)), _service(service ? *service : tivu()),
      _status(calltexts::callConnecting()), _ringer(new CallRinger(this))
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
    // The prompt exists only for incoming calls; otherwise _prompt stays null, which isPromptShown
    // and _refreshView check.
    if (!_args.outgoing) {
        _prompt = _incomingCallPrompt();
        _pages->addWidget(_prompt);
    }

    const CallTimeouts &limits = callTimeouts();
    // Makes a single-shot timer bound to a member slot; only the ring limit uses it.
    const auto single = [this](int ms, void (CallScreen::*slot)()) {
        auto *t = new QTimer(this);
        t->setSingleShot(true);
        t->setInterval(ms);
        connect(t, &QTimer::timeout, this, slot);
        return t;
    };
    // The no-answer limit runs only for the caller, from construction until an answer is applied,
    // and it sends callEnd when it fires.
    _noAnswerTimer = new QTimer(this);
    _noAnswerTimer->setSingleShot(true);
    _noAnswerTimer->setInterval(limits.noAnswerMs);
    connect(_noAnswerTimer, &QTimer::timeout, this, [this] { _endWith(calltexts::callNoAnswer(), true); });
    // The connect limit runs from accept, or from the applied answer, until the first "connected"
    // state.
    _connectTimer = new QTimer(this);
    _connectTimer->setSingleShot(true);
    _connectTimer->setInterval(limits.connectMs);
    connect(_connectTimer, &QTimer::timeout, this,
            [this] { _endWith(calltexts::callConnectFailed(), true); });
    _disconnectTimer = new QTimer(this);
    _disconnectTimer->setSingleShot(true);
    _disconnectTimer->setInterval(limits.disconnectedMs);
    connect(_disconnectTimer, &QTimer::timeout, this, [this] { _endWith(_lostReason(), true); });
    _mediaTimer = new QTimer(this);
    // Unlike the limits, this timer repeats: it polls the frame counters from the first connection
    // until _cleanup.
    _mediaTimer->setInterval(limits.mediaPollMs);
    connect(_mediaTimer, &QTimer::timeout, this, &CallScreen::_watchMedia);
    // The ring limit runs only for an incoming call and is stopped by accept or cleanup.
    _ringLimit = single(limits.ringMs, &CallScreen::_ringedOut);

    // 1. The flag, 2. the events, 3. the flow or the ringing.
    _live.emplace(false);
    _eventSub = connect(&_service, &TivuService::callEvent, this, &CallScreen::_onCallEvent);
    if (_args.outgoing) {
        // The caller counts as accepted from the start, so it never sees the prompt and back hangs
        // up.
        _accepted = true;
        _noAnswerTimer->start();
        _startCallFlow();
    } else {
        _ringer->_startRinging(this);
        _ringLimit->start();
    }
    _refreshView();
}

CallScreen::~CallScreen()
{
    _cleanup();
}

bool CallScreen::isRinging() const
{
    return _ringer->isRinging();
}

bool CallScreen::isPromptShown() const
{
    return _prompt && _pages->currentWidget() == _prompt;
}

QString CallScreen::statusLine() const
{
    // While connected, the status line is the elapsed time: 75 seconds shows as 01:15.
    return _status == calltexts::callConnected() ? _durationLabel(_seconds) : _status;
}

QString CallScreen::_durationLabel(int seconds)
{
    // Minutes are not folded into hours: 3725 seconds shows as 62:05.
    return QStringLiteral("%1:%2")
        .arg(seconds / 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

void CallScreen::_setStatus(const QString &status)
{
    _status = status;
    _refreshView();
}

void CallScreen::_accept()
{
    // Ignored once accepted or ended, so a double tap starts only one call flow.
    if (_accepted || _ended)
        return;
    _ringer->_stopRinging();
    _ringLimit->stop();
    _accepted = true;
    _connectTimer->start();
    _refreshView();
    _startCallFlow();
}

void CallScreen::_decline()
{
    if (_ended)
        return;
    _ringer->_stopRinging();
    // The reject is sent before cleanup, and the page closes at once with no end reason shown.
    _service.callReject(_args.chatId, _args.callId);
    _ended = true;
    _cleanup();
    _close();
}

void CallScreen::_startCallFlow()
{
    // From the moment media is asked for, _refreshView shows the video layers on a video call.
    _renderersReady = true;
    _localStream = RtcFactory::instance().openMedia(true, _args.video);
    // A null stream ends the call as a set-up failure with no detail for the log.
    if (!_localStream) {
        _setupFailed({});
        return;
    }
    RtcMediaSource *media = _localStream.get();
    // Each handler checks that the sender is still the current stream, so signals from a stream
    // released by _cleanup do nothing.
    connect(media, &RtcMediaSource::ready, this, [this, media] {
        if (media == _localStream.get())
            _onMediaReady();
    });
    connect(media, &RtcMediaSource::failed, this, [this, media](const QString &text) {
        if (!_ended && media == _localStream.get())
            _onMediaFailed(text);
    });
    connect(media, &RtcMediaSource::notice, this, [this, media](const QString &text) {
        if (!_ended && media == _localStream.get())
            _onMediaNotice(text);
    });
    _refreshView();
}

void CallScreen::_onMediaReady()
{
    // Runs once: a second ready signal, or one after the end, finds _pc set or _ended and returns.
    if (_ended || _pc)
        return;
    _mediaReady = true;
    if (_args.video && !_localStream->hasVideo())
        _noCamera();
    if (_args.video)
        _localRenderer->setFrames(_localStream->preview());
    // Mute and camera choices made before the media was ready are applied here.
    _localStream->setAudioEnabled(!_muted);
    if (_args.video)
        _localStream->setVideoEnabled(!_camOff);
    _pc = RtcFactory::instance().createPeerConnection(iceServersFor(_service), _localStream.get());
    if (!_pc) {
        _setupFailed({});
        return;
    }
    RtcPeerConnection *pc = _pc.get();
    _remoteRenderer->setFrames(pc->remoteVideo());
    connect(pc, &RtcPeerConnection::localDescription, this, &CallScreen::_onLocalDescription);
    connect(pc, &RtcPeerConnection::remoteDescriptionSet, this, &CallScreen::_onRemoteDescriptionSet);
    connect(pc, &RtcPeerConnection::localCandidate, this, &CallScreen::_onLocalCandidate);
    connect(pc, &RtcPeerConnection::connectionStateChanged, this, &CallScreen::_onConnectionState);
    connect(pc, &RtcPeerConnection::remoteTrack, this, [this](const QString &) { _refreshView(); });
    connect(pc, &RtcPeerConnection::failed, this, [this](const QString &error) {
        if (_ended)
            return;
        // A lost sound output is a device, not the connection: the same path as the microphone's.
        if (callFailureText(error, {}) != QString()) {
            _onMediaFailed(error);
        } else if (_everConnected) {
            qWarning("call: the connection broke off: %s", qPrintable(error));
            _endWith(calltexts::callDropped(), true);
        } else {
            _setupFailed(error);
        }
    });
    // The caller makes an offer. The callee applies the offer from its arguments, and its answer
    // follows from _onRemoteDescriptionSet.
    if (_args.outgoing) {
        pc->createOffer();
        return;
    }
    const auto offer = description(_args.sdp ? &*_args.sdp : nullptr);
    // A missing or malformed offer fails set-up; _peerKnows is true for the callee, so the caller
    // gets callEnd.
    if (!offer) {
        _setupFailed({});
        return;
    }
    pc->setRemoteDescription(offer->first, offer->second);
}

void CallScreen::_onLocalDescription(const QString &type, const QString &sdp)
{
    // A call hung up while the description was being made sends nothing.
    if (_ended || !_pc)
        return;
    const nlohmann::json d = {{"type", type.toStdString()}, {"sdp", sdp.toStdString()}};
    if (_args.outgoing) {
        _service.callOffer(_args.chatId, _args.callId, d, _args.video);
        // From here on, _onLocalCandidate sends candidates directly, and _peerKnows turns true for
        // the caller.
        _descriptionSent = true;
        _setStatus(calltexts::callRinging());
    } else {
        _service.callAnswer(_args.chatId, _args.callId, d);
        _descriptionSent = true;
        _setStatus(calltexts::callConnecting());
    }
    // Candidates found before the description went out follow it now.
    const QList<Candidate> held = std::move(_heldLocalCandidates);
    // The member is cleared after the move, so it is left empty whatever state the move left it
    // in.
    _heldLocalCandidates.clear();
    for (const Candidate &c : held)
        _onLocalCandidate(c.sdpMid, c.sdpMLineIndex, c.candidate);
}

void CallScreen::_onRemoteDescriptionSet(bool ok, const QString &error)
{
    if (_ended || !_pc)
        return;
    if (!ok) {
        _setupFailed(error);
        return;
    }
    // Remote candidates that arrived early are applied only now. The callee then answers, and the
    // answer goes out through _onLocalDescription.
    _flushPendingCandidates();
    if (!_args.outgoing)
        _pc->createAnswer();
}

void CallScreen::_onLocalCandidate(const QString &sdpMid, int sdpMLineIndex, const QString &candidate)
{
    if (_ended)
        return;
    if (!_descriptionSent) {
        // Held until the offer or answer is sent, so the peer never gets a candidate ahead of the
        // description.
        _heldLocalCandidates.append({sdpMid, sdpMLineIndex, candidate});
        return;
    }
    _service.callIceCandidate(_args.chatId, _args.callId,
                              {{"candidate", candidate.toStdString()},
                               {"sdpMid", sdpMid.toStdString()},
                               {"sdpMLineIndex", sdpMLineIndex}});
}

void CallScreen::_onConnectionState(const QString &state)
{
    if (_ended)
        return;
    if (state == QLatin1String("connected")) {
        // Reaching "connected" again after a "disconnected" state cancels the pending end, and the
        // duration carries on from where it was.
        _connectTimer->stop();
        _disconnectTimer->stop();
        if (!_everConnected) {
            _everConnected = true;
            // The watch on what arrives starts with the connection.
            _lastFrames = _pc ? _pc->decodedAudioFrames() + _pc->decodedVideoFrames() : 0;
            _lastMediaAtMs = clock().elapsedMs();
            _mediaTimer->start();
        }
        // Returns early if the timer is already running, so repeated "connected" states do not
        // restart the clock.
        _startDurationTimer();
        _setStatus(calltexts::callConnected());
    } else if (state == QLatin1String("disconnected")) {
        // A short loss may heal by itself; one that lasts ends the call.
        if (!_disconnectTimer->isActive())
            _disconnectTimer->start();
    } else if (state == QLatin1String("failed")) {
        // The peer's own connection reports the loss: nothing is sent.
        _endWith(_lostReason(), false);
    }
}

void CallScreen::_flushPendingCandidates()
{
    // From here on, incoming candidates go straight to the connection instead of the queue.
    _remoteSet = true;
    const QList<Candidate> queued = std::move(_pendingCandidates);
    _pendingCandidates.clear();
    for (const Candidate &c : queued)
        _pc->addIceCandidate(c.sdpMid, c.sdpMLineIndex, c.candidate);
}

void CallScreen::_onCallEvent(const nlohmann::json &event)
{
    if (_ended || !event.is_object())
        return;
    // Events whose call id differs from this call's are ignored.
    if (callIdOf(event) != _args.callId)
        return;
    const auto t = event.find("t");
    if (t == event.end() || !t->is_string())
        return;
    const std::string &type = t->get_ref<const std::string &>();
    if (type == "callAnswer") {
        // Only the caller's connection waits for an answer, and only once.
        if (!_args.outgoing || !_pc || !_descriptionSent || _answerApplied)
            return;
        const auto sdp = event.find("sdp");
        const auto answer = description(sdp == event.end() ? nullptr : &*sdp);
        if (!answer)
            return;
        // The flag is set before the answer is applied, so a repeated answer event is ignored.
        // No-answer stops and the connect limit starts.
        _answerApplied = true;
        _noAnswerTimer->stop();
        _connectTimer->start();
        _pc->setRemoteDescription(answer->first, answer->second);
    } else if (type == "callIceCandidate") {
        const auto c = event.find("candidate");
        if (c == event.end() || !c->is_object())
            return;
        const auto text = boundedText(*c, "candidate", kMaxCandidateChars);
        if (!text)
            return;
        // An sdpMLineIndex of -1 and an empty mid stand for fields the event did not carry; a null
        // field counts as absent.
        Candidate cand{{}, -1, *text};
        if (const auto mid = c->find("sdpMid"); mid != c->end() && !mid->is_null()) {
            const auto m = boundedText(*c, "sdpMid", kMaxMidChars);
            if (!m)
                return;
            cand.sdpMid = *m;
        }
        if (const auto line = c->find("sdpMLineIndex"); line != c->end() && !line->is_null()) {
            if (!line->is_number_integer())
                return;
            const qint64 v = line->get<qint64>();
            // A line index outside 0..64 drops the whole candidate.
            if (v < 0 || v > 64)
                return;
            cand.sdpMLineIndex = int(v);
        }
        // Candidates that come before the connection or the remote description are queued up to
        // kMaxPendingCandidates, and any beyond that are dropped.
        if (!_pc || !_remoteSet) {
            if (_pendingCandidates.size() < kMaxPendingCandidates)
                _pendingCandidates.append(cand);
            return;
        }
        _pc->addIceCandidate(cand.sdpMid, cand.sdpMLineIndex, cand.candidate);
    } else if (type == "callReject" && _args.outgoing) {
        _endWith(calltexts::callRejected(), false);
    } else if (type == "callEnd" || type == "callReject") {
        _hangUp(false);
    } else if (type == "callBusy") {
        _endWith(calltexts::callBusy(), false);
    }
}

void CallScreen::_setupFailed(const QString &detail)
{
    // The stack's own words are for the log; the user reads the page's text.
    if (!detail.isEmpty())
        qWarning("call: set-up failed: %s", qPrintable(detail));
    // callEnd is sent only if the peer already knows of the call.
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
    // After a connection, the device text becomes the end reason, with "dropped" as its fallback;
    // before one, the reason is a set-up failure.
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
    // When the camera goes away during media, the camera button turns off.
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
    _ended = true;
    _cleanup();
    _close();
}

void CallScreen::_watchMedia()
{
    if (_ended || !_pc)
        return;
    const quint64 frames = _pc->decodedAudioFrames() + _pc->decodedVideoFrames();
    const qint64 now = clock().elapsedMs();
    // Any change in the total of decoded audio and video frames resets the silence clock.
    if (frames != _lastFrames) {
        _lastFrames = frames;
        _lastMediaAtMs = now;
        return;
    }
    // The other side vanished without a word (its program killed, its network
    // gone) while the connection still reads "connected".
    if (now - _lastMediaAtMs >= callTimeouts().noMediaMs)
        _endWith(calltexts::callDropped(), true);
}

void CallScreen::_endWith(const QString &reason, bool notifyPeer)
{
    // Runs once: later ends are ignored, so the first reason stays on the page.
    if (_ended)
        return;
    _ended = true;
    if (notifyPeer)
        _service.callEnd(_args.chatId, _args.callId);
    _cleanup();
    _status = reason;
    _endShown = true;
    _refreshView();
    const int ms = callTimeouts().endShownMs;
    // A zero or negative show time, or a page not on screen, closes at once; otherwise the reason
    // stays up for endShownMs, and the timer is bound to this page.
    if (ms <= 0 || !isShown()) {
        _close();
        return;
    }
    QTimer::singleShot(ms, this, [this] { _close(); });
}

void CallScreen::_hangUp(bool notifyPeer)
{
    if (_ended) {
        // Hang-up while the reason is shown: the page goes now.
        if (_endShown)
            _close();
        return;
    }
    _ended = true;
    if (notifyPeer)
        _service.callEnd(_args.chatId, _args.callId);
    _cleanup();
    _close();
}

void CallScreen::_close()
{
    // Does nothing when the page is in no navigator.
    if (Navigator *nav = navigator())
        nav->remove(this);
}

void CallScreen::_cleanup()
{
    // Each step allows for work already done: timers stop again, the stream and connection are
    // null once released. The destructor can therefore call this again after an end path has run
    // it.
    _ringer->_stopRinging();
    if (_durationTimer)
        _durationTimer->stop();
    for (QTimer *t : {_noAnswerTimer, _connectTimer, _disconnectTimer, _mediaTimer, _ringLimit})
        if (t)
            t->stop();
    disconnect(_eventSub);
    // The renderers let go of their frames before the stream and connection are closed.
    if (_localRenderer)
        _localRenderer->setFrames(nullptr);
    if (_remoteRenderer)
        _remoteRenderer->setFrames(nullptr);
    // The objects may be the senders of the signal being handled: they go later.
    if (_localStream) {
        _localStream->stop();
        _localStream.release()->deleteLater();
    }
    if (_pc) {
        _pc->close();
        _pc.release()->deleteLater();
    }
    // Drops this page from the inCall count.
    _live.reset();
}

void CallScreen::_startDurationTimer()
{
    if (_durationTimer && _durationTimer->isActive())
        return;
    if (!_durationTimer) {
        _durationTimer = new QTimer(this);
        connect(_durationTimer, &QTimer::timeout, this, &CallScreen::_durationTick);
    }
    // The interval is read from g_durationIntervalMs at each start.
    _durationTimer->start(g_durationIntervalMs);
}

void CallScreen::_durationTick()
{
    ++_seconds;
    _refreshView();
}

void CallScreen::_toggleMute()
{
    _muted = !_muted;
    if (_localStream)
        _localStream->setAudioEnabled(!_muted);
    _refreshView();
}

void CallScreen::_toggleCam()
{
    // Once media is ready without video, the toggle can only force the camera off.
    if (_mediaReady && _localStream && !_localStream->hasVideo()) {
        // No camera: the button stays off.
        _noCamera();
        return;
    }
    _camOff = !_camOff;
    // Before media is ready, only the flag changes, and _onMediaReady applies it.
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
        Page::keyPressEvent(e);
        return;
    }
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
    Page::resizeEvent(e);
    _layoutLayers();
}

// --- views ---

QAbstractButton *CallScreen::_ctrlBtn(const QString &iconName, const QColor &colour,
                                      std::function<void()> action, int radius)
{
    // The button is made without a parent, and adding it to a layout gives it one.
    auto *b = new CtrlButton(iconName, colour, radius, nullptr);
    // Called again because the constructor only stores the colour, and setFill also sets the
    // "fill" property.
    b->setFill(colour);
    connect(b, &QAbstractButton::clicked, this, [action = std::move(action)] { action(); });
    return b;
}

QWidget *CallScreen::_incomingCallPrompt()
{
    auto *w = new Backdrop;
    w->setObjectName(QStringLiteral("incomingCallPrompt"));
    auto *col = new QVBoxLayout(w);
    col->setContentsMargins(0, 60, 0, 60);
    col->setSpacing(0);
    auto *avatar = new Avatar(_args.fromName, palette::primary, w);
    avatar->setRadius(55);
    col->addWidget(avatar, 0, Qt::AlignHCenter);
    col->addSpacing(20);
    auto *name = label(_args.fromName, 26, QFont::Bold, kName, w);
    name->setObjectName(QStringLiteral("promptName"));
    col->addWidget(name);
    col->addSpacing(8);
    auto *kind = label(_args.video ? calltexts::callIncomingVideo() : calltexts::callIncomingVoice(), 15,
                       QFont::Normal, kGrey, w);
    kind->setObjectName(QStringLiteral("promptKind"));
    col->addWidget(kind);
    col->addStretch(1);
    auto *row = new QHBoxLayout;
    row->setSpacing(0);
    // A stretch goes before each column and one after both (see below), so the two buttons split
    // the row evenly.
    const auto choice = [&](const QString &iconName, const QColor &colour, const QString &caption,
                            std::function<void()> action, const QString &objectName) {
        auto *c = new QVBoxLayout;
        c->setSpacing(8);
        QAbstractButton *b = _ctrlBtn(iconName, colour, std::move(action), 32);
        b->setObjectName(objectName);
        b->setToolTip(caption);
        c->addWidget(b, 0, Qt::AlignHCenter);
        c->addWidget(label(caption, 12, QFont::Normal, kGrey, w));
        row->addStretch(1);
        row->addLayout(c);
    };
    choice(
        QStringLiteral("call_end"), palette::danger, calltexts::callDecline(), [this] { _decline(); },
        QStringLiteral("declineButton"));
    choice(
        QStringLiteral("call"), kGreen, calltexts::callAccept(), [this] { _accept(); },
        QStringLiteral("acceptButton"));
    row->addStretch(1);
    col->addLayout(row);
    return w;
}

QWidget *CallScreen::_callView()
{
    auto *w = new Backdrop;
    w->setObjectName(QStringLiteral("callView"));
    // Only the call view is laid out by hand, and each resize reruns _layoutLayers.
    w->onResize = [this] { _layoutLayers(); };

    // Created first so it sits beneath the centre, preview, top line and controls, since later
    // siblings paint over earlier ones.
    _remoteRenderer = new RtcVideoView(w);
    _remoteRenderer->setObjectName(QStringLiteral("remoteVideo"));
    _remoteRenderer->setCover(true);
    _remoteRenderer->setMirrored(false);

    _centre = new QWidget(w);
    auto *col = new QVBoxLayout(_centre);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    auto *avatar = new Avatar(_args.fromName, palette::primary, _centre);
    avatar->setRadius(50);
    col->addWidget(avatar, 0, Qt::AlignHCenter);
    col->addSpacing(18);
    auto *name = label(_args.fromName, 24, QFont::Bold, kName, _centre);
    name->setObjectName(QStringLiteral("callName"));
    col->addWidget(name);
    col->addSpacing(6);
    _centreStatus = label({}, 14, QFont::Normal, kGrey, _centre);
    _centreStatus->setObjectName(QStringLiteral("callStatus"));
    col->addWidget(_centreStatus);

    _localRenderer = new RtcVideoView(w);
    _localRenderer->setObjectName(QStringLiteral("localVideo"));
    _localRenderer->setCover(false);
    _localRenderer->setMirrored(true);
    _localRenderer->setFixedSize(110, 150);
    QPainterPath rounded;
    rounded.addRoundedRect(QRectF(0, 0, 110, 150), 12, 12);
    // The mask clips the preview to a rounded rectangle that matches its fixed 110x150 size.
    _localRenderer->setMask(QRegion(rounded.toFillPolygon().toPolygon()));

    _topLine = new PlainLabel(w);
    _topLine->setObjectName(QStringLiteral("callTopLine"));
    _topLine->setPixelSize(14, QFont::DemiBold);
    _topLine->setColor(Qt::white);
    _topLine->setElide(Qt::ElideRight);

    _controls = new QWidget(w);
    // Message bars (the camera's notice) show above the buttons, never over them.
    _controls->setProperty(kKeepClearOfBars, true);
    auto *row = new QHBoxLayout(_controls);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(20);
    _muteBtn = _ctrlBtn(QStringLiteral("mic"), kGlass, [this] { _toggleMute(); });
    _muteBtn->setObjectName(QStringLiteral("muteButton"));
    row->addWidget(_muteBtn);
    if (_args.video) {
        _camBtn = _ctrlBtn(QStringLiteral("videocam"), kGlass, [this] { _toggleCam(); });
        _camBtn->setObjectName(QStringLiteral("cameraButton"));
        row->addWidget(_camBtn);
    } else {
        _speakerBtn = _ctrlBtn(QStringLiteral("volume_up"), kGlass, [this] { _toggleSpeaker(); });
        _speakerBtn->setObjectName(QStringLiteral("speakerButton"));
        row->addWidget(_speakerBtn);
    }
    QAbstractButton *end = _ctrlBtn(QStringLiteral("call_end"), palette::danger, [this] { _hangUp(true); });
    end->setObjectName(QStringLiteral("hangUpButton"));
    row->addWidget(end);
    return w;
}

void CallScreen::_layoutLayers()
{
    if (!_view)
        return;
    const QSize s = _view->size();
    _remoteRenderer->setGeometry(0, 0, s.width(), s.height());
    const QSize c = _centre->sizeHint();
    // Centred and raised 40 px: in a 400x800 view, a 200x150 centre lands at (100, 285).
    _centre->setGeometry((s.width() - c.width()) / 2, (s.height() - c.height()) / 2 - 40, c.width(),
                         c.height());
    _localRenderer->move(s.width() - 16 - 110, 16);
    // The top line runs from x 16 to 16 px left of the preview, a width of width minus 158 and
    // never below 0: a 400-wide view gives 242, ending 16 px before the preview at x 274.
    const int topWidth = std::max(0, s.width() - 16 - 110 - 16 - 16);
    _topLine->setGeometry(16, 16, topWidth, _topLine->sizeHint().height());
    const QSize r = _controls->sizeHint();
    // Centred horizontally, with its bottom 40 px above the view's bottom.
    _controls->setGeometry((s.width() - r.width()) / 2, s.height() - 40 - r.height(), r.width(), r.height());
}

void CallScreen::_refreshView()
{
    if (!_pages)
        return;
    // The prompt shows only while an incoming call is unanswered.
    const bool prompt = _prompt && !_accepted;
    _pages->setCurrentWidget(prompt ? _prompt : _view);
    // The reason of an end shows on the avatar, not on a picture that has stopped.
    const bool picture = _args.video && _renderersReady && !_endShown;
    _remoteRenderer->setVisible(picture);
    _centre->setVisible(!picture);
    _localRenderer->setVisible(picture);
    // On every video call the top line shows the name and status, including while the end reason
    // is shown on the avatar.
    _topLine->setVisible(_args.video);
    const QString line = statusLine();
    _centreStatus->setText(line);
    _topLine->setText(_args.fromName + calltexts::callNameSeparator() + line);
    // The cast holds because every control button comes from _ctrlBtn, which makes a CtrlButton.
    auto *mute = static_cast<CtrlButton *>(_muteBtn);
    mute->setIconName(_muted ? QStringLiteral("mic_off") : QStringLiteral("mic"));
    mute->setFill(_muted ? palette::danger : kGlass);
    if (_camBtn) {
        auto *cam = static_cast<CtrlButton *>(_camBtn);
        cam->setIconName(_camOff ? QStringLiteral("videocam_off") : QStringLiteral("videocam"));
        cam->setFill(_camOff ? palette::danger : kGlass);
    }
    // The speaker button changes only its icon, not its fill.
    if (_speakerBtn)
        static_cast<CtrlButton *>(_speakerBtn)
            ->setIconName(_speakerOn ? QStringLiteral("volume_up") : QStringLiteral("hearing"));
    _layoutLayers();
    // Emitted after every refresh, so listeners see each status, button or timer change.
    Q_EMIT stateChanged();
}

} // namespace tivu

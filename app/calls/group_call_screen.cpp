/*
 * Runs a group call as a mesh. One page first shows a join or decline prompt for an incoming call,
 * then a grid of square tiles for this side and each peer, with one peer connection per peer, all
 * sharing the single local media source. The constructor either rings or starts. _onMediaReady
 * then sends the start or join, and _onEvent takes the call id from the first unclaimed
 * groupCallState and creates, signals and removes peers for events carrying that id. A poll timer
 * drops peers that never connect, stay disconnected or stop decoding frames. _hangUp and _endWith
 * set _ended so later events and timers are ignored, while _decline and the back key on the prompt
 * only finish the page and leave cleanup to the destructor.
 */
#include "calls/group_call_screen.h"

#include <QHBoxLayout>
#include <QHash>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

#include "calls/call_screen.h"
#include "calls/texts.h"
#include "core/call_ids.h"
#include "core/clock.h"
#include "core/tivu_service.h"
#include "platform/media_failure.h"
#include "platform/webrtc.h"
#include "ui/app_frame.h"
#include "ui/avatar.h"
#include "ui/icons.h"
#include "ui/navigator.h"
#include "ui/palette.h"
#include "ui/snack_host.h"
#include "ui/theme.h"

namespace tivu
{

namespace
{
const QColor kViewBackground{0x22, 0x38, 0x4A};
const QColor kGrey = theme::kMutedText;
const QColor kRed{0xE5, 0x39, 0x35};
const QColor kGreen{0x43, 0xA0, 0x47};
const QColor kTranslucentWhite{255, 255, 255, 51};
constexpr int kCtrlRadius = 26;
constexpr int kPromptRadius = 32;

// Returns the string at key, or an empty string when event is not an object, lacks the key or
// holds a non-string there, so callers can compare the result without checking types.
QString textOf(const nlohmann::json &event, const char *key)
{
    if (!event.is_object())
        return {};
    const auto it = event.find(key);
    if (it == event.end() || !it->is_string())
        return {};
    return QString::fromStdString(it->get<std::string>());
}

// An entry whose name is missing, not a string or empty shows the group call's unknown-name text
// instead.
QString nameOf(const nlohmann::json &entry)
{
    const QString name = textOf(entry, "name");
    return name.isEmpty() ? calltexts::groupCallUnknownName() : name;
}

// The colour goes into a style sheet through QColor::name(), which is #rrggbb, so any alpha in
// color is dropped.
QLabel *label(const QString &text, double px, const QColor &color, std::optional<QFont::Weight> weight = {})
{
    // Group and member names come from outside: never read as markup.
    auto *l = new QLabel(text);
    l->setTextFormat(Qt::PlainText);
    theme::setFontPx(l, px, weight);
    l->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(color.name()));
    return l;
}

// Starts whose page went before the server named the call: the next
// "groupCallState" that no page holds answers the oldest of them, and is left
// at once, so the server keeps no participant that has gone. The server answers
// starts in order, so a later start's state is never taken.
class LateLeaves : public QObject
{
public:
    // Keeps one instance per service in a static hash. The instance is parented to the service, so
    // the QPointer empties if the service is destroyed, and the next lookup makes a new one.
    static LateLeaves &of(TivuService &svc)
    {
        static QHash<TivuService *, QPointer<LateLeaves>> all;
        QPointer<LateLeaves> &l = all[&svc];
        if (!l)
            l = new LateLeaves(svc);
        return *l;
    }
    // Counts one more start awaiting its state and restarts the 10 s expiry. For example, two
    // pages gone within 10 s leave _waiting at 2, and if no state comes in time both are forgotten
    // together.
    void add()
    {
        ++_waiting;
        // A start the server never answered (the connection dropped it) must
        // not take a later call's state.
        _expiry.start();
    }
    // Whether event is the answer to a start that has gone (and left it).
    bool claims(const nlohmann::json &event)
    {
        // An event without a call id is never claimed. An id claimed before stays claimed, so
        // repeated states for a call already left never reach a page. A new id is taken only while
        // starts are waiting.
        const auto id = callIdOf(event);
        if (!id)
            return false;
        if (_claimed.contains(*id))
            return true;
        if (_waiting <= 0)
            return false;
        --_waiting;
        _claimed.append(*id);
        // Only the last 16 claimed ids are remembered, and the oldest drop off the front.
        while (_claimed.size() > 16)
            _claimed.removeFirst();
        // Leaves the call straight away, so the server drops this side from a call that no page
        // shows.
        _svc.groupCallLeave(*id);
        return true;
    }

private:
    explicit LateLeaves(TivuService &svc) : QObject(&svc), _svc(svc)
    {
        _expiry.setSingleShot(true);
        _expiry.setInterval(10000);
        // On expiry, all waiting starts are forgotten at once, whatever their count.
        connect(&_expiry, &QTimer::timeout, this, [this] { _waiting = 0; });
        // Also watches the service directly, so a state is claimed even when no group call page is
        // open. When a page then asks about the same event, it finds the id already claimed and
        // gets the same answer.
        connect(&svc, &TivuService::callEvent, this, [this](const nlohmann::json &event) {
            if (_waiting > 0 && textOf(event, "t") == u"groupCallState")
                claims(event);
        });
    }
    TivuService &_svc;
    int _waiting = 0;
    QStringList _claimed;
    QTimer _expiry;
};

} // namespace

// Lays the tiles out in square cells: as wide as the columns allow, smaller
// when the rows would not fit the height.
class GroupCallGrid : public QWidget
{
public:
    using QWidget::QWidget;
    // Reparents every tile to the grid, shows it and places it. The screen passes its own tile
    // first, so that tile always takes the top-left cell.
    void setTiles(QList<GroupCallTile *> tiles)
    {
        _tiles = std::move(tiles);
        for (GroupCallTile *t : std::as_const(_tiles)) {
            t->setParent(this);
            t->setVisible(true);
        }
        relayout();
    }
    // Columns come from groupcall::gridColumns for the tile count, the same rule
    // GroupCallScreen::gridColumns applies to one plus the peers.
    int columns() const { return groupcall::gridColumns(int(_tiles.size())); }

protected:
    void resizeEvent(QResizeEvent *) override { relayout(); }

private:
    void relayout()
    {
        const int n = int(_tiles.size());
        // With no tiles, nothing is placed.
        if (n == 0)
            return;
        constexpr int margin = 6, gap = 6;
        const int cols = columns();
        // Ceiling division: for example, 5 tiles in 3 columns need 2 rows.
        const int rows = (n + cols - 1) / cols;
        const int byWidth = (width() - 2 * margin - gap * (cols - 1)) / cols;
        const int byHeight = (height() - 2 * margin - gap * (rows - 1)) / rows;
        // The cell is the smaller of the two fits and at least 1 px. For example, at 400×300 with
        // 2 columns and 2 rows, byWidth = (400-12-6)/2 = 191 and byHeight = (300-12-6)/2 = 141, so
        // cells are 141 px.
        const int cell = std::max(1, std::min(byWidth, byHeight));
        // Centres the block across the width, while rows start at the top margin. With 141 px
        // cells in 400 px, left = (400 - 288)/2 = 56.
        const int left = (width() - (cols * cell + gap * (cols - 1))) / 2;
        for (int i = 0; i < n; ++i)
            _tiles[i]->setGeometry(left + (i % cols) * (cell + gap), margin + (i / cols) * (cell + gap), cell,
                                   cell);
    }

    QList<GroupCallTile *> _tiles;
};

// --- tile ---

GroupCallTile::GroupCallTile(QWidget *parent) : QWidget(parent)
{
    // Not opaque, so the parent shows through the rounded corners.
    setAttribute(Qt::WA_OpaquePaintEvent, false);
}

// The frames source is reconnected only when it changes, so repeated redraws keep a single
// connection. New frames repaint the tile only while video is shown.
void GroupCallTile::setContent(const QString &name, RtcVideoFrames *frames, bool showVideo, bool mirror)
{
    _name = name;
    _showVideo = showVideo;
    _mirror = mirror;
    if (_frames != frames) {
        disconnect(_frameConn);
        _frames = frames;
        if (frames)
            _frameConn = connect(frames, &RtcVideoFrames::frameChanged, this, [this] {
                if (_showVideo)
                    update();
            });
    }
    update();
}

void GroupCallTile::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF r = rect();
    QPainterPath clip;
    clip.addRoundedRect(r, 12, 12);
    p.setClipPath(clip);
    p.fillPath(clip, QColor(0, 0, 0, 66));
    // A frame is fetched only when video is on and a source exists. With video on but no frame
    // yet, the tile shows just the dark rounded fill, with no avatar.
    const QImage frame = (_showVideo && _frames) ? _frames->frame() : QImage();
    if (_showVideo) {
        if (!frame.isNull()) {
            // Scaled to cover: the shorter side fills the tile, the rest is cut.
            const double scale = std::max(r.width() / frame.width(), r.height() / frame.height());
            // For example, a 640×480 frame in a 200×200 tile gives scale = max(0.3125, 0.4167) =
            // 0.4167, so it is drawn 267×200 and centred, with about 33 px cut from each side.
            const QSizeF size(frame.width() * scale, frame.height() * scale);
            QRectF target(QPointF(0, 0), size);
            target.moveCenter(r.center());
            p.save();
            // The flip is about the tile's width. Because target is centred, the image stays in
            // place and is only reflected left to right.
            if (_mirror) {
                p.translate(r.width(), 0);
                p.scale(-1, 1);
            }
            p.drawImage(target, frame);
            p.restore();
        }
    } else {
        // Without video, a 60 px avatar circle with the name's initial sits in the middle of the
        // tile.
        const QRectF circle(r.center() - QPointF(30, 30), QSizeF(60, 60));
        Avatar::paint(p, circle, Avatar::initialOf(_name), palette::primary);
    }
    // The name at the bottom left on a dark box.
    const QFont f = theme::font(11);
    const QFontMetrics fm(f);
    // The name is elided to the tile width less 24 px, and the width is never below zero.
    const QString shown = fm.elidedText(_name, Qt::ElideRight, std::max(0, int(r.width()) - 24));
    // The box sits 6 px from the left and bottom edges, 12 px wider and 4 px taller than the shown
    // text.
    const QRectF box(6, r.height() - 6 - fm.height() - 4, fm.horizontalAdvance(shown) + 12, fm.height() + 4);
    QPainterPath boxPath;
    boxPath.addRoundedRect(box, 6, 6);
    p.fillPath(boxPath, QColor(0, 0, 0, 138));
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(box, Qt::AlignCenter, shown);
}

// --- control button ---

GroupCallButton::GroupCallButton(const QString &iconName, const QColor &color, int radius, QWidget *parent)
    : QAbstractButton(parent), _icon(iconName), _color(color), _radius(radius)
{
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    // The size is fixed once here from sizeHint; setLook later changes only the icon and colour.
    setFixedSize(sizeHint());
}

void GroupCallButton::setLook(const QString &iconName, const QColor &color)
{
    _icon = iconName;
    _color = color;
    update();
}

void GroupCallButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    // While pressed, the fill is drawn darker by QColor::darker(120).
    p.setBrush(isDown() ? _color.darker(120) : _color);
    p.drawEllipse(rect());
    if (hasFocus()) {
        p.setPen(QPen(palette::onSurface, 2));
        p.setBrush(Qt::NoBrush);
        // The ring is inset 1 px so the 2 px pen is not clipped at the widget's edge.
        p.drawEllipse(QRectF(rect()).adjusted(1, 1, -1, -1));
    }
    // The icon's edge is 0.9 of the radius and centred: radius 26 gives a 23 px icon, and radius
    // 32 gives 28 px.
    const int px = int(_radius * 0.9);
    const QPixmap pm = iconPixmap(_icon, Qt::white, px);
    p.drawPixmap(QRect((width() - px) / 2, (height() - px) / 2, px, px), pm);
}

// --- page ---

GroupCallScreen::GroupCallScreen(const GroupCallArgs &args, TivuService *service, QWidget *parent)
    : Page(parent), _svc(service ? *service : tivu()), _args(args),
      _live(std::make_unique<LiveCallPage>(true)), _status(calltexts::groupCallConnecting()),
      _ringer(new CallRinger(this))
{
    setAppBarVisible(false);
    // A call id known up front is used at once. Otherwise the id comes from the first unclaimed
    // groupCallState in _onEvent.
    if (!_args.callId.isEmpty())
        _callId = _args.callId;

    _views = new QStackedWidget;
    auto *bodyLayout = new QVBoxLayout(body());
    bodyLayout->setContentsMargins(0, 0, 0, 0);
    bodyLayout->addWidget(_views);
    // The body paints itself in the call colour, which shows behind both views.
    body()->setAutoFillBackground(true);
    QPalette pal = body()->palette();
    pal.setColor(QPalette::Window, kViewBackground);
    body()->setPalette(pal);
    // Both views are built up front, and _redraw only switches between them.
    _incomingPrompt();
    _buildCallView();

    _watchTimer = new QTimer(this);
    _watchTimer->setInterval(callTimeouts().mediaPollMs);
    // The peer watch polls every mediaPollMs, but it is started only in _onMediaReady.
    connect(_watchTimer, &QTimer::timeout, this, &GroupCallScreen::_watchPeers);
    _ringLimit = new QTimer(this);
    _ringLimit->setSingleShot(true);
    _ringLimit->setInterval(callTimeouts().ringMs);
    // An incoming call left unanswered for ringMs declines itself.
    connect(_ringLimit, &QTimer::timeout, this, &GroupCallScreen::_ringedOut);

    // The connection is kept so _cleanup can cut it, after which no further events reach the page.
    _eventSub = connect(&_svc, &TivuService::callEvent, this, &GroupCallScreen::_onEvent);
    // An outgoing call counts as accepted at once and never shows the prompt. An incoming one
    // rings until it is joined, declined or timed out.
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
    if (!_ended) {
        // Closed from outside while in the call (the stack was replaced): the
        // others must not keep offering to a participant that has gone.
        if (_accepted)
            _leave();
        _cleanup();
    }
    for (auto &[uid, peer] : _peers)
        _closePeer(*peer);
    // _start released the stream from its unique_ptr, so this page owns it and deletes it here,
    // after _cleanup has stopped it.
    delete _localStream;
}

bool GroupCallScreen::promptShown() const
{
    // Reads the shown view directly, which is the prompt only until the call is accepted.
    return _views->currentWidget() == _prompt;
}

void GroupCallScreen::_incomingPrompt()
{
    _prompt = new QWidget;
    auto *col = new QVBoxLayout(_prompt);
    col->setContentsMargins(16, 60, 16, 60);
    col->setSpacing(0);
    auto *avatar = new Avatar(_args.groupName, palette::groupAvatar);
    avatar->setRadius(55);
    col->addWidget(avatar, 0, Qt::AlignHCenter);
    col->addSpacing(20);
    auto *name = label(_args.groupName, 26, palette::onSurface, QFont::Bold);
    name->setAlignment(Qt::AlignCenter);
    // A long group name wraps onto more lines instead of running past the page.
    name->setWordWrap(true);
    col->addWidget(name);
    col->addSpacing(8);
    auto *kind =
        label(_args.video ? calltexts::groupCallRingVideo() : calltexts::groupCallRingVoice(), 15, kGrey);
    kind->setAlignment(Qt::AlignCenter);
    col->addWidget(kind);
    col->addStretch(1);
    auto *row = new QHBoxLayout;
    // Each answer button sits over its caption in a column of its own.
    const auto column = [](GroupCallButton *button, const QString &caption) {
        auto *w = new QWidget;
        auto *l = new QVBoxLayout(w);
        l->setContentsMargins(0, 0, 0, 0);
        l->setSpacing(8);
        l->addWidget(button, 0, Qt::AlignHCenter);
        auto *c = label(caption, 12, kGrey);
        c->setAlignment(Qt::AlignCenter);
        l->addWidget(c);
        return w;
    };
    _declineBtn = _ctrlBtn(QStringLiteral("call_end"), kRed, kPromptRadius);
    _declineBtn->setToolTip(calltexts::groupCallDecline());
    _acceptBtn = _ctrlBtn(QStringLiteral("call"), kGreen, kPromptRadius);
    _acceptBtn->setToolTip(calltexts::groupCallJoin());
    connect(_declineBtn, &QAbstractButton::clicked, this, &GroupCallScreen::_decline);
    connect(_acceptBtn, &QAbstractButton::clicked, this, &GroupCallScreen::_accept);
    // Stretches of 1, 2 and 1 make the gap between the two answers twice each outer gap.
    row->addStretch(1);
    row->addWidget(column(_declineBtn, calltexts::groupCallDecline()));
    row->addStretch(2);
    row->addWidget(column(_acceptBtn, calltexts::groupCallJoin()));
    row->addStretch(1);
    col->addLayout(row);
    _views->addWidget(_prompt);
}

void GroupCallScreen::_buildCallView()
{
    _callView = new QWidget;
    auto *col = new QVBoxLayout(_callView);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);

    auto *header = new QHBoxLayout;
    header->setContentsMargins(12, 12, 12, 12);
    header->setSpacing(0);
    header->addWidget(
        iconLabel(_args.video ? QStringLiteral("videocam") : QStringLiteral("call"), 22, palette::primary));
    header->addSpacing(8);
    _title = label(headerTitle(), 16, palette::onSurface, QFont::Bold);
    // An ignored horizontal policy with zero minimum width lets a long title shrink instead of
    // widening the header, so the count keeps its room.
    _title->setMinimumWidth(0);
    _title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    header->addWidget(_title, 1);
    _count = label({}, 12, kGrey);
    header->addWidget(_count);
    col->addLayout(header);

    _grid = new GroupCallGrid;
    _grid->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    col->addWidget(_grid, 1);
    // The own tile is made once and lives as long as the page, while peer tiles come and go with
    // their peers.
    _ownTile = new GroupCallTile(_grid);

    // Message bars (the camera's notice) show above the buttons, never over them.
    auto *controlBar = new QWidget;
    controlBar->setProperty(kKeepClearOfBars, true);
    auto *controls = new QHBoxLayout(controlBar);
    controls->setContentsMargins(0, 18, 0, 18);
    controls->setSpacing(16);
    controls->addStretch(1);
    _muteBtn = _ctrlBtn(QStringLiteral("mic"), kTranslucentWhite, kCtrlRadius);
    connect(_muteBtn, &QAbstractButton::clicked, this, &GroupCallScreen::_toggleMute);
    controls->addWidget(_muteBtn);
    // A video call gets a camera button and a voice call a speaker button. The other pointer stays
    // null, which _updateControls checks.
    if (_args.video) {
        _camBtn = _ctrlBtn(QStringLiteral("videocam"), kTranslucentWhite, kCtrlRadius);
        connect(_camBtn, &QAbstractButton::clicked, this, &GroupCallScreen::_toggleCam);
        controls->addWidget(_camBtn);
    } else {
        _speakerBtn = _ctrlBtn(QStringLiteral("volume_up"), kTranslucentWhite, kCtrlRadius);
        connect(_speakerBtn, &QAbstractButton::clicked, this, &GroupCallScreen::_toggleSpeaker);
        controls->addWidget(_speakerBtn);
    }
    _hangBtn = _ctrlBtn(QStringLiteral("call_end"), kRed, kCtrlRadius);
    // Hanging up from the button tells the server with a leave.
    connect(_hangBtn, &QAbstractButton::clicked, this, [this] { _hangUp(true); });
    controls->addWidget(_hangBtn);
    controls->addStretch(1);
    col->addWidget(controlBar);
    _views->addWidget(_callView);
}

QString GroupCallScreen::headerTitle() const
{
    return _args.groupName + calltexts::groupCallTitleTail();
}

QString GroupCallScreen::headerCount() const
{
    // Counts this side plus every peer: 3 peers give 4.
    return groupcall::headerCount(1 + int(_peers.size()), _status);
}

int GroupCallScreen::gridColumns() const
{
    return groupcall::gridColumns(1 + int(_peers.size()));
}

QList<GroupCallTile *> GroupCallScreen::tiles() const
{
    // Own tile first, then the peers in the order they were added to _peers.
    QList<GroupCallTile *> out{_ownTile};
    for (const auto &[uid, peer] : _peers)
        out.append(peer->tile);
    return out;
}

void GroupCallScreen::_redraw()
{
    if (_ended)
        return;
    // Shows the call view as soon as the call is accepted, even before media is ready. Everything
    // else is rebuilt from the fields on each call, so callers change state and then redraw.
    _views->setCurrentWidget(_accepted ? _callView : _prompt);
    _count->setText(headerCount());
    _selfTile();
    for (const auto &[uid, peer] : _peers)
        _peerTile(*peer);
    // The grid is handed the full list every time, so a removed peer's tile drops out simply
    // because tiles() no longer lists it.
    _grid->setTiles(tiles());
    _updateControls();
}

void GroupCallScreen::_tile(GroupCallTile *tile, const QString &name, RtcVideoFrames *renderer,
                            bool showVideo, bool mirror)
{
    tile->setContent(name, renderer, showVideo, mirror);
}

void GroupCallScreen::_selfTile()
{
    // Own video shows only in a video call with the camera on once _start has run, and it is
    // mirrored.
    _tile(_ownTile, calltexts::groupCallSelf(), _localStream ? _localStream->preview() : nullptr,
          _args.video && !_camOff && _localReady, true);
}

void GroupCallScreen::_peerTile(_Peer &peer)
{
    // A peer's video shows once its first remote video track has arrived.
    _tile(peer.tile, peer.name, peer.pc ? peer.pc->remoteVideo() : nullptr, peer.hasVideo, false);
}

GroupCallButton *GroupCallScreen::_ctrlBtn(const QString &iconName, const QColor &color, int radius)
{
    return new GroupCallButton(iconName, color, radius);
}

void GroupCallScreen::_updateControls()
{
    // Off states turn red. The speaker button stays translucent either way, and only its icon
    // changes.
    _muteBtn->setLook(_muted ? QStringLiteral("mic_off") : QStringLiteral("mic"),
                      _muted ? kRed : kTranslucentWhite);
    if (_camBtn)
        _camBtn->setLook(_camOff ? QStringLiteral("videocam_off") : QStringLiteral("videocam"),
                         _camOff ? kRed : kTranslucentWhite);
    if (_speakerBtn)
        _speakerBtn->setLook(_speakerOn ? QStringLiteral("volume_up") : QStringLiteral("hearing"),
                             kTranslucentWhite);
}

void GroupCallScreen::_setStatus(const QString &status)
{
    _status = status;
    // After the end, the count label is left showing the reason _endWith put there.
    if (!_ended)
        _count->setText(headerCount());
}

// --- ringing ---

bool GroupCallScreen::isRinging() const
{
    return _ringer->isRinging();
}

int GroupCallScreen::ringPulses() const
{
    return _ringer->pulses();
}

// --- accepting, declining, starting ---

void GroupCallScreen::_accept()
{
    // Ignored once accepted or ended, so a double click starts media only once.
    if (_accepted || _ended)
        return;
    _ringer->_stopRinging();
    _ringLimit->stop();
    _svc.pendingGroupCall.reset();
    _accepted = true;
    _start();
    _redraw();
}

void GroupCallScreen::_decline()
{
    // Declining sends nothing to the server and does not set _ended. The destructor then runs
    // _cleanup, and because the call was never accepted it sends no leave.
    if (_accepted || _ended)
        return;
    _ringer->_stopRinging();
    _svc.pendingGroupCall.reset();
    finish();
}

void GroupCallScreen::_start()
{
    // Set before the devices open, so the own tile can show the preview as soon as it has frames.
    _localReady = true;
    _localStream = RtcFactory::instance().openMedia(true, _args.video).release();
    if (!_localStream) {
        // A source that could not be made ends the call like a failure with no device text.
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
    // Before ready, the end shows the generic failure text, since any device text has already gone
    // to the snack.
    if (!_mediaReady) {
        // Nothing went out yet: no participant was ever told of this side.
        _endWith(calltexts::groupCallMediaFailed(), false);
        return;
    }
    // After ready, the device text, if there is one, becomes the end reason, and a leave is sent.
    _endWith(text.isEmpty() ? calltexts::groupCallMediaFailed() : text, true);
}

void GroupCallScreen::_onMediaNotice(const QString &text)
{
    if (_ended)
        return;
    if (!text.isEmpty() && isShown())
        showSnack(this, text);
    // A notice in a video call after ready, with the stream no longer carrying video, switches the
    // page to voice through _noCamera.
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
    // Runs only once, so a second ready signal is ignored.
    if (_ended || _mediaReady)
        return;
    _mediaReady = true;
    if (_args.video && !_localStream->hasVideo())
        _camOff = true;
    // Choices made while the devices were opening hold from the first sample.
    _localStream->setAudioEnabled(!_muted);
    _localStream->setVideoEnabled(!_camOff);
    // An outgoing call asks the server to start, and the call id arrives later in a
    // groupCallState. An incoming call with a known id joins it at once.
    if (_args.outgoing) {
        _svc.groupCallStart(_args.groupId, _args.video);
        // Dropped without a connection: then no state will ever answer it.
        _joinSent = _svc.connected;
    } else if (_callId) {
        _svc.groupCallJoin(*_callId);
        _joinSent = true;
    }
    // The peer watch starts only now, because peers can only be created once media is ready.
    _watchTimer->start();
    _setStatus(calltexts::groupCallConnecting());
    _redraw();
}

// --- events ---

void GroupCallScreen::_onEvent(const nlohmann::json &event)
{
    if (_ended || !event.is_object())
        return;
    const QString t = textOf(event, "t");
    // With no id yet, the first groupCallState not claimed for a gone page names this call. The
    // event then falls through and is handled below as this call's state.
    if (t == u"groupCallState" && !_callId) {
        // The answer to an earlier start whose page has gone is not this call's.
        if (LateLeaves::of(_svc).claims(event))
            return;
        _callId = callIdOf(event);
        if (_callId)
            _redraw();
    }
    // Events for another call, or any event before an id is known, are dropped.
    if (!_callId || callIdOf(event) != _callId)
        return;
    if (t == u"groupCallState") {
        const auto list = event.find("participants");
        if (list != event.end() && list->is_array()) {
            // This side offers to every participant already in the call. A peer that joins later
            // offers to this side, which is why groupCallPeerJoined passes false.
            for (const auto &entry : *list)
                if (const auto uid = groupcall::participantId(entry, "uid"))
                    _createPeer(*uid, nameOf(entry), true);
        }
        // A missing, non-array or empty participant list means this side is alone, so the status
        // becomes waiting.
        const bool empty = list == event.end() || !list->is_array() || list->empty();
        _setStatus(empty ? calltexts::groupCallWaiting() : calltexts::groupCallConnecting());
    } else if (t == u"groupCallPeerJoined") {
        if (const auto uid = groupcall::participantId(event, "uid"))
            _createPeer(*uid, nameOf(event), false);
    } else if (t == u"groupCallPeerLeft") {
        if (const auto uid = groupcall::participantId(event, "uid"))
            _removePeer(*uid);
    } else if (t == u"groupCallSignal") {
        const auto from = groupcall::participantId(event, "from");
        const auto data = event.find("data");
        // A signal without data passes a null json, which _onSignal turns away for lacking a
        // candidate or an sdp.
        if (from)
            _onSignal(*from, textOf(event, "kind"), data == event.end() ? nlohmann::json() : *data);
    } else if (t == u"groupCallEnded") {
        // An end announced by the server sends no leave back.
        _hangUp(false);
    }
}

GroupCallScreen::_Peer *GroupCallScreen::_peer(const QString &uid) const
{
    // A linear search, with the number of entries capped at groupcall::kMaxPeers.
    for (const auto &[id, peer] : _peers)
        if (id == uid)
            return peer.get();
    return nullptr;
}

GroupCallScreen::_Peer *GroupCallScreen::_createPeer(const QString &uid, const QString &name, bool offer)
{
    // An existing peer is returned as it is, so a duplicate join or offer never makes a second
    // connection.
    if (_Peer *existing = _peer(uid))
        return existing;
    // No peer is made before media is ready, after the end, or at the cap, and the caller gets
    // null.
    if (!_mediaReady || _ended || int(_peers.size()) >= groupcall::kMaxPeers)
        return nullptr;
    // Record and connection come into being together, so every later signal
    // finds a whole peer.
    auto record = std::make_unique<_Peer>();
    _Peer *peer = record.get();
    peer->name = name;
    // The creation time starts the connect deadline that _watchPeers checks.
    peer->createdAtMs = clock().elapsedMs();
    peer->tile = new GroupCallTile(_grid);
    peer->pc =
        RtcFactory::instance().createPeerConnection(groupcall::iceConfig(_svc.iceServers), _localStream);
    // The record goes into _peers before the null check, so _removePeer can close its tile when no
    // connection could be made.
    _peers.emplace_back(uid, std::move(record));
    RtcPeerConnection *pc = peer->pc.get();
    if (!pc) {
        _removePeer(uid);
        return nullptr;
    }
    // These lambdas capture the raw peer pointer. _closePeer disconnects them from this page
    // before the record is freed.
    connect(pc, &RtcPeerConnection::remoteTrack, this, [this, peer](const QString &kind) {
        if (kind == u"video" && !peer->hasVideo) {
            peer->hasVideo = true;
            _redraw();
        }
    });
    connect(pc, &RtcPeerConnection::localCandidate, this,
            [this, uid](const QString &mid, int line, const QString &candidate) {
                // ICE candidates go out only once the call id is known.
                if (_ended || !_callId)
                    return;
                _svc.groupCallSignal(*_callId, uid, QStringLiteral("ice"),
                                     groupcall::candidateJson({candidate, mid, line}));
            });
    connect(pc, &RtcPeerConnection::connectionStateChanged, this, [this, uid](const QString &state) {
        if (_ended)
            return;
        _Peer *p = _peer(uid);
        if (!p)
            return;
        if (state == u"connected") {
            // The first connect takes a frame-count baseline so the no-media check starts fresh.
            // Any connect clears the disconnect time.
            if (!p->connected && p->pc) {
                p->connected = true;
                p->lastFrames = p->pc->decodedAudioFrames() + p->pc->decodedVideoFrames();
                p->lastMediaAtMs = clock().elapsedMs();
            }
            p->disconnectedAtMs = -1;
            _setStatus(calltexts::groupCallConnected());
        } else if (state == u"disconnected") {
            // May heal by itself; the watch removes it when it does not.
            if (p->disconnectedAtMs < 0)
                p->disconnectedAtMs = clock().elapsedMs();
        } else if (state == u"failed") {
            _removePeer(uid);
        }
    });
    connect(pc, &RtcPeerConnection::failed, this,
            [this, uid](const QString &text) { _onPeerFailed(uid, text); });
    connect(pc, &RtcPeerConnection::localDescription, this,
            [this, uid](const QString &type, const QString &sdp) {
                if (_ended || !_callId)
                    return;
                // The description is sent with its type as the signal kind and data holding type
                // and sdp, the shape _onSignal reads.
                nlohmann::json data = nlohmann::json::object();
                data["type"] = type.toStdString();
                data["sdp"] = sdp.toStdString();
                _svc.groupCallSignal(*_callId, uid, type, data);
            });
    connect(pc, &RtcPeerConnection::remoteDescriptionSet, this, [this, peer](bool ok, const QString &) {
        // Takes the kind set in _onSignal and clears it, whether or not applying succeeded.
        const QString kind = std::exchange(peer->applying, QString());
        if (_ended || !ok)
            return;
        // Queued candidates go in once the remote side is set, and an applied offer is answered.
        _flush(*peer);
        if (kind == u"offer")
            peer->pc->createAnswer();
    });
    _redraw();
    // Candidates that came before this peer existed move into its queue, up to the per-peer cap.
    for (const groupcall::IceCandidate &c : _earlyCandidates.take(uid))
        if (peer->pending.size() < groupcall::kMaxCandidatesPerPeer)
            peer->pending.append(c);
    // The offer comes last, after every handler is connected, so none of its descriptions or
    // candidates is missed.
    if (offer)
        pc->createOffer();
    return peer;
}

void GroupCallScreen::_onSignal(const QString &from, const QString &kind, const nlohmann::json &data)
{
    // A candidate from an unknown sender is held in _earlyCandidates. For a peer with its remote
    // description set it is applied at once. Otherwise it is queued up to the cap, and the rest
    // are dropped.
    if (kind == u"ice") {
        const auto candidate = groupcall::candidateFrom(data);
        if (!candidate)
            return;
        _Peer *peer = _peer(from);
        if (!peer)
            _earlyCandidates.add(from, *candidate);
        else if (peer->remoteSet)
            peer->pc->addIceCandidate(candidate->sdpMid, candidate->sdpMLineIndex, candidate->candidate);
        else if (peer->pending.size() < groupcall::kMaxCandidatesPerPeer)
            peer->pending.append(*candidate);
        return;
    }
    if (kind != u"offer" && kind != u"answer")
        return;
    const QString type = textOf(data, "type");
    const QString sdp = textOf(data, "sdp");
    if (sdp.isEmpty() || type.isEmpty())
        return;
    // Only an offer opens a connection; an answer belongs to one this side made.
    _Peer *peer =
        kind == u"offer" ? _createPeer(from, calltexts::groupCallUnknownName(), false) : _peer(from);
    if (!peer || !peer->pc)
        return;
    peer->applying = kind;
    peer->pc->setRemoteDescription(type, sdp);
}

void GroupCallScreen::_flush(_Peer &peer)
{
    peer.remoteSet = true;
    // remoteSet is set before the queue is drained, so candidates arriving from now on skip the
    // queue.
    const QList<groupcall::IceCandidate> pending = std::exchange(peer.pending, {});
    for (const groupcall::IceCandidate &c : pending)
        peer.pc->addIceCandidate(c.sdpMid, c.sdpMLineIndex, c.candidate);
}

void GroupCallScreen::_closePeer(_Peer &peer)
{
    if (peer.pc) {
        // Cuts this page's handlers before closing, so close raises no callbacks into the page.
        peer.pc->disconnect(this);
        peer.pc->close();
        // Possibly inside one of its own signals: deleted once that has returned.
        peer.pc.release()->deleteLater();
    }
    if (peer.tile) {
        // Hidden at once so it disappears before its deferred deletion.
        peer.tile->hide();
        peer.tile->deleteLater();
        peer.tile = nullptr;
    }
}

void GroupCallScreen::_removePeer(const QString &uid)
{
    for (auto it = _peers.begin(); it != _peers.end(); ++it) {
        if (it->first != uid)
            continue;
        // The record is taken out and erased before closing, so a callback raised during close
        // cannot find it by uid.
        std::unique_ptr<_Peer> peer = std::move(it->second);
        _peers.erase(it);
        _closePeer(*peer);
        _redraw();
        return;
    }
}

void GroupCallScreen::_onPeerFailed(const QString &uid, const QString &text)
{
    // Ignored after the end or for a peer already removed.
    if (_ended || !_peer(uid))
        return;
    // Its pipeline broke (its sound output gone, a bus error): the peer goes,
    // and with the last one the call ends, saying why.
    const QString shown = text.isEmpty() ? mediaFailureText(MediaFailure::Connection) : text;
    qWarning("group call: the connection to a participant failed: %s", qPrintable(shown));
    _removePeer(uid);
    // When the last peer fails, the call ends with a leave. Otherwise the call goes on and only
    // the snack tells of the loss.
    if (_peers.empty()) {
        if (isShown())
            showErrorSnack(this, shown);
        _endWith(shown, true);
    } else if (isShown()) {
        showErrorSnack(this, shown);
    }
}

void GroupCallScreen::_watchPeers()
{
    if (_ended)
        return;
    const CallTimeouts &limits = callTimeouts();
    const qint64 now = clock().elapsedMs();
    // Ids are collected first and removed after the loop, because _removePeer erases from _peers.
    QStringList gone;
    for (const auto &[uid, peer] : _peers) {
        if (!peer->pc)
            continue;
        // A peer that never connected is dropped connectMs after its creation.
        if (!peer->connected) {
            if (now - peer->createdAtMs >= limits.connectMs)
                gone << uid;
            continue;
        }
        // A peer disconnected for disconnectedMs is dropped, while a reconnect in time clears the
        // mark.
        if (peer->disconnectedAtMs >= 0 && now - peer->disconnectedAtMs >= limits.disconnectedMs) {
            gone << uid;
            continue;
        }
        // Any change in decoded audio plus video frames counts as media and resets the no-media
        // clock.
        const quint64 frames = peer->pc->decodedAudioFrames() + peer->pc->decodedVideoFrames();
        if (frames != peer->lastFrames) {
            peer->lastFrames = frames;
            peer->lastMediaAtMs = now;
        } else if (now - peer->lastMediaAtMs >= limits.noMediaMs) {
            // Vanished without a word (its program killed): its tile goes.
            gone << uid;
        }
    }
    for (const QString &uid : std::as_const(gone))
        _removePeer(uid);
}

void GroupCallScreen::_ringedOut()
{
    // A ring whose call never ends by word stops by itself.
    if (_ended || _accepted)
        return;
    // Timing out on the prompt is a decline, with no server message.
    _decline();
}

// --- ending ---

void GroupCallScreen::_leave()
{
    // With an id, a leave goes out if a join was sent or the call was accepted. Without an id but
    // with a start sent, LateLeaves leaves once the answering state arrives.
    if (_callId) {
        if (_joinSent || _accepted)
            _svc.groupCallLeave(*_callId);
    } else if (_joinSent) {
        LateLeaves::of(_svc).add();
    }
    _joinSent = false;
}

void GroupCallScreen::_hangUp(bool notify)
{
    // Already ended: if the end reason is on show, a second hang-up closes the page at once.
    if (_ended) {
        if (_endShown)
            finish();
        return;
    }
    _ended = true;
    if (notify)
        _leave();
    _cleanup();
    finish();
}

// Redraws before setting _ended, because _redraw does nothing once ended. The reason then stays on
// screen for endShownMs, or the page closes at once if that is zero or the page is hidden.
void GroupCallScreen::_endWith(const QString &reason, bool notify)
{
    if (_ended)
        return;
    if (notify)
        _leave();
    _status = reason;
    _cleanup();
    _endShown = true;
    _redraw();
    _ended = true;
    const int ms = callTimeouts().endShownMs;
    if (ms <= 0 || !isShown()) {
        finish();
        return;
    }
    // The timer's context is this page, so it is dropped if the page goes first.
    QTimer::singleShot(ms, this, [this] { finish(); });
}

void GroupCallScreen::_cleanup()
{
    // Stops the ring, both timers and event delivery, closes every peer and stops the local
    // stream. The stream object itself remains until the destructor.
    _ringer->_stopRinging();
    _watchTimer->stop();
    _ringLimit->stop();
    disconnect(_eventSub);
    _svc.pendingGroupCall.reset();
    for (auto &[uid, peer] : _peers)
        _closePeer(*peer);
    _peers.clear();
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
    // Before media is ready only the flag flips, and _onMediaReady applies it.
    if (_localStream && _mediaReady)
        _localStream->setAudioEnabled(!_muted);
    _updateControls();
}

void GroupCallScreen::_toggleCam()
{
    // Once ready without a camera, the button just goes to camera off.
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
    // The speaker choice goes to the stream at once, ready or not.
    if (_localStream)
        _localStream->setSpeakerphone(_speakerOn);
    _updateControls();
}

void GroupCallScreen::keyPressEvent(QKeyEvent *e)
{
    if (!isBackKey(e)) {
        Page::keyPressEvent(e);
        return;
    }
    e->accept();
    // Back hangs up an accepted call with a leave. On the prompt it only closes the page, which
    // the destructor treats as a decline.
    if (_accepted)
        _hangUp(true);
    else
        finish();
}

// --- inspection ---

QStringList GroupCallScreen::peerIds() const
{
    QStringList out;
    // Ids in the order of _peers.
    for (const auto &[uid, peer] : _peers)
        out.append(uid);
    return out;
}

QString GroupCallScreen::peerName(const QString &uid) const
{
    const _Peer *p = _peer(uid);
    return p ? p->name : QString();
}

bool GroupCallScreen::peerHasVideo(const QString &uid) const
{
    const _Peer *p = _peer(uid);
    return p && p->hasVideo;
}

bool GroupCallScreen::peerRemoteSet(const QString &uid) const
{
    const _Peer *p = _peer(uid);
    return p && p->remoteSet;
}

int GroupCallScreen::peerPending(const QString &uid) const
{
    const _Peer *p = _peer(uid);
    return p ? int(p->pending.size()) : 0;
}

RtcPeerConnection *GroupCallScreen::peerConnection(const QString &uid) const
{
    const _Peer *p = _peer(uid);
    return p ? p->pc.get() : nullptr;
}

void registerGroupCallScreen()
{
    // The opener does nothing when the widget has no frame or the frame has no navigator.
    // Otherwise it pushes a new page on the default service and passes it to bringCallAbove.
    groupCallOpener() = [](QWidget *from, const GroupCallArgs &args) {
        AppFrame *frame = from ? AppFrame::of(from) : nullptr;
        if (Navigator *nav = frame ? frame->navigator() : nullptr) {
            auto *page = new GroupCallScreen(args);
            nav->push(page);
            bringCallAbove(page);
        }
    };
}

} // namespace tivu

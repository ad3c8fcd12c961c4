/*
 * Shows contacts' shared locations as markers on a tile map and lets the user share their own
 * position on a timer. The map, the top-aligned empty card and the bottom-aligned share card are
 * stacked in one grid cell. Every position request goes through _getPos, which makes the source
 * once, queues callers in _waiting and answers them all from one reading or error. Each switch
 * change bumps _shareGen so that late answers for an older state are dropped. _rebuildMarkers
 * redraws from _sharing, _myPos and tivu().locations and keeps _markerContacts and _markerNames in
 * step with marker order.
 */
#include "calls/map/harita_screen.h"

#include <QCheckBox>
#include <QGeoPositionInfoSource>
#include <QGridLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <cmath>

#include "calls/call/call_style.h"
#include "calls/calls_texts.h"
#include "calls/map/map_texts.h"
#include "calls/map/tile_map_view.h"
#include "calls/map/tile_math.h"
#include "calls/map/tile_source.h"
#include "core/service/tivu_service.h"
#include "messaging/home/home_targets.h"
#include "ui/frame/snack_host.h"
#include "ui/scaffolds/empty_state.h"
#include "ui/style/icons.h"
#include "ui/style/palette.h"
#include "ui/style/scale.h"
#include "ui/style/theme.h"
#include "ui/widgets/plain_label.h"
#include "ui/widgets/soft_card.h"

namespace tivu
{

namespace
{

// A function-local static, so a factory set through setPositionSourceFactory outlives any one
// screen; it only matters to screens that have not yet made their source.
HaritaScreen::PositionSourceFactory &factory()
{
    static HaritaScreen::PositionSourceFactory f = [](QObject *parent) {
        return QGeoPositionInfoSource::createDefaultSource(parent);
    };
    return f;
}

// Yields a value only when the key exists, holds a JSON number and is finite: a string "41.0", NaN
// or infinity all give nullopt.
std::optional<double> number(const nlohmann::json &j, const char *key)
{
    const auto it = j.find(key);
    if (it == j.end() || !it->is_number())
        return std::nullopt;
    const double v = it->get<double>();
    return std::isfinite(v) ? std::optional<double>(v) : std::nullopt;
}

} // namespace

void HaritaScreen::setPositionSourceFactory(PositionSourceFactory f)
{
    // An empty function restores the default, so factory() never holds an empty callable.
    factory() = f ? std::move(f)
                  : [](QObject *parent) { return QGeoPositionInfoSource::createDefaultSource(parent); };
}

HaritaScreen::HaritaScreen(QWidget *parent, int shareIntervalMs)
    : Page(callstexts::haritaTitle(), parent), _tiles(new TileSource(this))
{
    addAction(icon(QStringLiteral("my_location")), maptexts::haritaMyLocation(), [this] { _goToMe(); });
    addAction(icon(QStringLiteral("refresh")), maptexts::haritaRefresh(), [] { tivu().loadLocations(); });

    // All three layers share cell (0,0), so the cards float over the map rather than taking space
    // from it.
    auto *grid = new QGridLayout(body());
    grid->setContentsMargins(0, 0, 0, 0);
    _map = new TileMapView(_tiles);
    grid->addWidget(_map, 0, 0);

    _emptyWrap = new QWidget;
    auto *ew = new QVBoxLayout(_emptyWrap);
    ew->setContentsMargins(kit::space::m, kit::space::m, kit::space::m, kit::space::m);
    _emptyCard = softCard();
    auto *el = new QVBoxLayout(_emptyCard);
    el->setContentsMargins(kit::space::m, kit::space::m, kit::space::m, kit::space::m);
    _emptyText = styledLabel(maptexts::haritaEmpty(), callstyle::kHint);
    _emptyText->setWordWrap(true);
    el->addWidget(_emptyText);
    ew->addWidget(_emptyCard);
    grid->addWidget(_emptyWrap, 0, 0, Qt::AlignTop);

    auto *shareWrap = new QWidget;
    auto *sw = new QVBoxLayout(shareWrap);
    sw->setContentsMargins(kit::space::m, kit::space::m, kit::space::m, kit::space::l);
    SoftCard *shareCard = softCard();
    auto *sl = new QVBoxLayout(shareCard);
    sl->setContentsMargins(kit::space::ml, kit::space::s, kit::space::ml, kit::space::s);
    _switch = new QCheckBox(maptexts::haritaShare());
    theme::setFontPx(_switch, theme::kBodyPx, QFont::DemiBold);
    sl->addWidget(_switch);
    _switchHint = styledLabel(maptexts::haritaSharingOff(), callstyle::kNote);
    sl->addWidget(_switchHint);
    sw->addWidget(shareCard);
    grid->addWidget(shareWrap, 0, 0, Qt::AlignBottom);
    // Uses clicked rather than toggled, because clicked fires only on user interaction, so the
    // setChecked calls in the share callbacks do not re-enter _toggleShare.
    connect(_switch, &QCheckBox::clicked, this, [this](bool on) { _toggleShare(on); });

    _shareTimer.setInterval(shareIntervalMs);
    connect(&_shareTimer, &QTimer::timeout, this, [this] { _tick(); });
    connect(_map, &TileMapView::markerTapped, this, [this](int i) { _tapped(i); });
    connect(&tivu(), &TivuService::changed, this, [this] { _onTivu(); });
    followConnection([] { tivu().loadLocations(); }, [this] { _rebuildMarkers(); });
    _rebuildMarkers();
    _init();
}

HaritaScreen::~HaritaScreen()
{
    // Leaving ends the re-sending; no answer that is still on its way sends anything.
    ++_shareGen;
    _shareTimer.stop();
    _waiting.clear();
}

bool HaritaScreen::emptyCardShown() const
{
    // Visibility relative to this screen, so the answer is right even while the screen itself is
    // hidden.
    return _emptyWrap->isVisibleTo(this);
}

void HaritaScreen::_init()
{
    tivu().loadLocations();
    QPointer<HaritaScreen> self(this);
    _getPos([self](std::optional<QGeoCoordinate> pos) {
        if (!self)
            return;
        if (pos) {
            self->_myPos = pos;
            self->_map->moveTo(pos->latitude(), pos->longitude(), 13);
        }
        // Cleared whether or not a position came, so the empty card can appear only after the
        // first answer.
        self->_loading = false;
        self->_rebuildMarkers();
    });
}

void HaritaScreen::_getPos(std::function<void(std::optional<QGeoCoordinate>)> done)
{
    // The source is made at most once per screen; if the factory returns null, later calls take
    // the unusable path instead of asking again.
    if (!_sourceMade) {
        _sourceMade = true;
        _source = factory()(this);
        if (_source) {
            connect(_source, &QGeoPositionInfoSource::positionUpdated, this,
                    [this](const QGeoPositionInfo &info) {
                        std::optional<QGeoCoordinate> pos;
                        if (info.isValid() && info.coordinate().isValid())
                            pos = info.coordinate();
                        // Moved out before calling, so a callback that calls _getPos again starts
                        // a fresh list and request instead of changing the vector being iterated;
                        // clear() puts the moved-from vector into a known empty state.
                        auto waiting = std::move(_waiting);
                        _waiting.clear();
                        for (auto &w : waiting)
                            w(pos);
                    });
            connect(_source, &QGeoPositionInfoSource::errorOccurred, this,
                    [this](QGeoPositionInfoSource::Error) {
                        auto waiting = std::move(_waiting);
                        _waiting.clear();
                        for (auto &w : waiting)
                            w(std::nullopt);
                    });
        }
    }
    // Location is off, or the platform already said there is no method or no
    // permission: answer at once (queued, like a refused request) rather than
    // after the request's time-out.
    const bool unusable =
        !_source || _source->supportedPositioningMethods() == QGeoPositionInfoSource::NoPositioningMethods ||
        _source->error() == QGeoPositionInfoSource::AccessError ||
        _source->error() == QGeoPositionInfoSource::ClosedError;
    if (unusable) {
        // Queued with this screen as context, so done runs after the caller returns and is dropped
        // if the screen is destroyed first.
        QTimer::singleShot(0, this, [done = std::move(done)] { done(std::nullopt); });
        return;
    }
    // Only the first waiter starts a request; e.g. a tick and a "my location" tap within the
    // time-out share one reading.
    const bool asking = !_waiting.empty();
    _waiting.push_back(std::move(done));
    if (!asking)
        _source->requestUpdate(kPositionTimeoutMs);
}

void HaritaScreen::_toggleShare(bool on)
{
    // Bumped for both on and off, so turning off cancels an on-request that has not yet been
    // answered.
    const quint64 gen = ++_shareGen;
    if (!on) {
        _shareTimer.stop();
        _tickPending = false;
        tivu().clearLocation();
        _sharing = false;
        // _toggleShare is public and may run without a click, so the switch is set explicitly.
        _switch->setChecked(false);
        _rebuildMarkers();
        return;
    }
    QPointer<HaritaScreen> self(this);
    _getPos([self, gen](std::optional<QGeoCoordinate> pos) {
        // E.g. on (gen 1), then off (gen 2) before the fix arrives: the gen 1 answer is ignored
        // and sharing stays off.
        if (!self || gen != self->_shareGen)
            return;
        if (!pos) {
            showSnack(self, maptexts::haritaNeedLocation(), 4000);
            self->_sharing = false;
            self->_switch->setChecked(false);
            self->_rebuildMarkers();
            return;
        }
        self->_myPos = pos;
        tivu().setLocation(pos->latitude(), pos->longitude());
        self->_map->moveTo(pos->latitude(), pos->longitude(), 14);
        // The timer starts and _sharing turns true only after a first good fix.
        self->_shareTimer.start();
        self->_sharing = true;
        self->_switch->setChecked(true);
        self->_rebuildMarkers();
    });
}

void HaritaScreen::_tick()
{
    // One reading at a time; a slow one is not stacked up.
    if (_tickPending || !_sharing)
        return;
    _tickPending = true;
    // Not bumped here: a tick belongs to the current share state and is dropped if the switch
    // changes before its answer.
    const quint64 gen = _shareGen;
    QPointer<HaritaScreen> self(this);
    _getPos([self, gen](std::optional<QGeoCoordinate> pos) {
        if (!self)
            return;
        // Cleared before the staleness check, so even a dropped answer lets the next tick ask
        // again.
        self->_tickPending = false;
        if (!pos || gen != self->_shareGen || !self->_sharing)
            return;
        self->_myPos = pos;
        tivu().setLocation(pos->latitude(), pos->longitude());
        self->_rebuildMarkers();
    });
}

void HaritaScreen::_goToMe()
{
    QPointer<HaritaScreen> self(this);
    _getPos([self](std::optional<QGeoCoordinate> pos) {
        // Only recentres the map; the own marker moves at the next rebuild, and nothing is sent.
        if (!self || !pos)
            return;
        self->_myPos = pos;
        self->_map->moveTo(pos->latitude(), pos->longitude(), 14);
    });
}

void HaritaScreen::_onTivu()
{
    _rebuildMarkers();
}

void HaritaScreen::_rebuildMarkers()
{
    std::vector<MapMarker> markers;
    _markerContacts.clear();
    _markerNames.clear();
    // The own marker goes first with no contact and an empty name, so marker i always matches
    // _markerContacts[i] and _markerNames[i].
    if (_sharing && _myPos) {
        markers.push_back({_myPos->latitude(), _myPos->longitude(), callstexts::self(), palette::secondary,
                           QStringLiteral("my_location"), false});
        _markerContacts.push_back(std::nullopt);
        _markerNames.push_back({});
    }
    for (const nlohmann::json &e : tivu().locations) {
        if (!e.is_object())
            continue;
        const std::optional<double> lat = number(e, "lat");
        const std::optional<double> lng = number(e, "lng");
        // Skipped entries push nothing, keeping the three vectors aligned.
        if (!lat || !lng || !tiles::isValidPoint(*lat, *lng))
            continue;
        std::optional<QString> name;
        if (const auto n = e.find("name"); n != e.end() && n->is_string())
            name = QString::fromStdString(n->get<std::string>());
        std::optional<qint64> id;
        // Only an integer contactId counts; without one the marker is drawn but not tappable.
        if (const auto c = e.find("contactId"); c != e.end() && c->is_number_integer())
            id = c->get<qint64>();
        const QString label = name.value_or(callstexts::unknownName());
        markers.push_back(
            {*lat, *lng, label, palette::primary, QStringLiteral("person_pin_circle"), id.has_value()});
        _markerContacts.push_back(id);
        // label already equals name or the fallback, so this stores the shown label.
        _markerNames.push_back(name.value_or(label));
    }
    _map->setMarkers(std::move(markers));
    _emptyText->setText(emptyOrOffline(maptexts::haritaEmpty()));
    // Judged on the raw list, not the drawn markers: if every entry is invalid, the card stays
    // hidden over an empty map.
    _emptyWrap->setVisible(tivu().locations.empty() && !_loading);
    _switchHint->setText(_sharing ? maptexts::haritaSharingOn() : maptexts::haritaSharingOff());
    _switch->setStyleSheet(_sharing ? QStringLiteral("color: %1;").arg(palette::primary.name()) : QString());
}

void HaritaScreen::_tapped(int index)
{
    // Rejects out-of-range indexes and markers without a contact id, including the own marker.
    if (index < 0 || std::size_t(index) >= _markerContacts.size() || !_markerContacts[std::size_t(index)])
        return;
    const Chat chat(QStringLiteral("direct"), *_markerContacts[std::size_t(index)],
                    _markerNames[std::size_t(index)]);
    openConversation(this, chat);
}

} // namespace tivu

#pragma once
// The map of contacts' shared locations, and sharing one's own position.
#include <QGeoCoordinate>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <optional>
#include <vector>

#include "records/records.h"
#include "ui/frame/page.h"
#include "ui/widgets/soft_card.h"

class QCheckBox;
class QGeoPositionInfoSource;
class QLabel;

namespace tivu
{

class PlainLabel;
class SoftCard;
class TileMapView;
class TileSource;

class HaritaScreen : public Page
{
    Q_OBJECT
public:
    static constexpr int kShareIntervalMs = 30'000;
    static constexpr int kPositionTimeoutMs = 15'000;
    // Makes the device's position source (none when location is off); tests
    // give a fixed one.
    using PositionSourceFactory = std::function<QGeoPositionInfoSource *(QObject *parent)>;
    static void setPositionSourceFactory(PositionSourceFactory factory);

    explicit HaritaScreen(QWidget *parent = nullptr, int shareIntervalMs = kShareIntervalMs);
    ~HaritaScreen() override;

    TileMapView *map() const { return _map; }
    QCheckBox *shareSwitch() const { return _switch; }
    bool isSharing() const { return _sharing; }
    bool isLoading() const { return _loading; }
    bool emptyCardShown() const;
    std::optional<QGeoCoordinate> myPos() const { return _myPos; }
    // Contact ids of the markers, in order (none for the own and untappable ones).
    std::vector<std::optional<qint64>> markerContacts() const { return _markerContacts; }

    void _toggleShare(bool on);
    void _goToMe();

private:
    void _init();
    void _getPos(std::function<void(std::optional<QGeoCoordinate>)> done);
    void _onTivu();
    void _rebuildMarkers();
    void _tick();
    void _tapped(int index);

    TileSource *_tiles;
    TileMapView *_map;
    bool _sharing = false;
    std::optional<QGeoCoordinate> _myPos;
    QTimer _shareTimer;
    bool _loading = true;
    // Bumped on every switch change: an answer for an older state is dropped.
    quint64 _shareGen = 0;
    bool _tickPending = false;

    QGeoPositionInfoSource *_source = nullptr;
    bool _sourceMade = false;
    std::vector<std::function<void(std::optional<QGeoCoordinate>)>> _waiting;

    SoftCard *_emptyCard;
    PlainLabel *_emptyText;
    QWidget *_emptyWrap;
    QCheckBox *_switch;
    QLabel *_switchHint;
    std::vector<std::optional<qint64>> _markerContacts;
    std::vector<QString> _markerNames;
};

} // namespace tivu

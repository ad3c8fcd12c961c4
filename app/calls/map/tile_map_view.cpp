/*
 * A slippy-map widget that draws raster tiles from a TileSource and puts labelled markers over
 * them. The view is just a centre latitude, longitude and fractional zoom. Panning, zooming and
 * moveTo change these and ask for a repaint. Each paint rounds the zoom to a whole tile level,
 * scales the tiles to the fractional zoom and asks the source for every visible tile. Tiles fade
 * in when first painted. Markers are then drawn from cached sprites, followed by the attribution,
 * and a new frame is scheduled while a fade or unbuilt sprites remain. Mouse handling tells a drag
 * from a tap, and only a tap on a tappable marker emits markerTapped.
 */
#include "calls/map/tile_map_view.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QWheelEvent>

#include <cmath>

#include "calls/call/call_style.h"
#include "calls/map/map_texts.h"
#include "calls/map/tile_math.h"
#include "calls/map/tile_source.h"
#include "ui/style/icons.h"
#include "ui/style/theme.h"

namespace tivu
{

TileMapView::TileMapView(TileSource *source, QWidget *parent) : QWidget(parent), _source(source)
{
    // paintEvent fills the whole rect with the map ground colour before anything else, so Qt does
    // not need to clear the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(false);
    setCursor(Qt::OpenHandCursor);
    setMinimumSize(100, 100);
    _clock.start();
    // Both signals only trigger a repaint. The repaint calls tile() again, which finds newly
    // loaded tiles in memory or restarts a failed tile whose retry time has passed.
    connect(_source, &TileSource::tileReady, this, qOverload<>(&QWidget::update));
    connect(_source, &TileSource::retryDue, this, qOverload<>(&QWidget::update));
}

void TileMapView::moveTo(double lat, double lon, double zoom)
{
    // Bad input leaves the view unchanged. A valid zoom is clamped, so moveTo(41, 29, 25) ends at
    // zoom 19.
    if (!tiles::isValidPoint(lat, lon) || !std::isfinite(zoom))
        return;
    _lat = lat;
    _lon = lon;
    _zoom = std::clamp(zoom, double(tiles::kMinZoom), double(tiles::kMaxZoom));
    update();
}

QPointF TileMapView::_centerWorld(double zoom) const
{
    return tiles::project(_lat, _lon, zoom);
}

void TileMapView::panBy(const QPointF &delta)
{
    const double s = tiles::worldSize(_zoom);
    QPointF c = _centerWorld(_zoom) - delta;
    // Only the vertical world coordinate is clamped, to [0, world size], so dragging past a pole
    // stops at the projection's edge while horizontal dragging can go round the world.
    c.setY(std::clamp(c.y(), 0.0, s));
    double lat = 0, lon = 0;
    tiles::unproject(c, _zoom, &lat, &lon);
    // Going round the world keeps the longitude in range.
    lon = std::remainder(lon, 360.0);
    _lat = lat;
    _lon = lon;
    update();
}

void TileMapView::zoomAround(const QPointF &at, double steps)
{
    // At a zoom limit the clamped value equals the current zoom, and the early return skips a
    // pointless repaint.
    const double z = std::clamp(_zoom + steps, double(tiles::kMinZoom), double(tiles::kMaxZoom));
    if (z == _zoom)
        return;
    // The point under the pointer stays under it.
    const QPointF half(width() / 2.0, height() / 2.0);
    const QPointF worldAt = _centerWorld(_zoom) + (at - half);
    const double f = std::exp2(z - _zoom);
    // Worked example: centre world x 1000, pointer 100 px right of centre, one step. Then worldAt
    // is 1100, f is 2, and the new centre is 2200 − 100 = 2100, so the same map point stays 100 px
    // right of centre.
    const QPointF newCenter = worldAt * f - (at - half);
    double lat = 0, lon = 0;
    tiles::unproject(newCenter, z, &lat, &lon);
    _zoom = z;
    // The shifted centre can land beyond the projection's latitude range, so it is clamped like a
    // projected point would be.
    _lat = std::clamp(lat, -tiles::kMaxLatitude, tiles::kMaxLatitude);
    _lon = std::remainder(lon, 360.0);
    update();
}

namespace
{

// The key is icon, ARGB colour and label joined by newlines, with no position in it. Markers that
// look the same at different places share one key and so one sprite.
QString spriteKey(const MapMarker &m)
{
    return m.icon + QLatin1Char('\n') + m.color.name(QColor::HexArgb) + QLatin1Char('\n') + m.label;
}

} // namespace

void TileMapView::setMarkers(std::vector<MapMarker> markers)
{
    // The page sets the markers again on every change of the service; drawing
    // a thousand labels anew each time would cost a frame, so sprites of
    // markers that look the same are kept.
    _markers = std::move(markers);
    _spriteKeys.clear();
    _spriteKeys.reserve(_markers.size());
    // Every slot starts null. Slots whose look was already cached get the cached pixmap; the
    // others are drawn lazily by _spriteFor during paint.
    _sprites.assign(_markers.size(), QPixmap());
    QHash<QString, QPixmap> kept;
    for (std::size_t i = 0; i < _markers.size(); ++i) {
        QString key = spriteKey(_markers[i]);
        const auto it = _spriteCache.constFind(key);
        if (it != _spriteCache.cend()) {
            _sprites[i] = *it;
            kept.insert(key, *it);
        }
        _spriteKeys.push_back(std::move(key));
    }
    // Only looks still in use survive, so the cache never grows beyond the current marker set.
    _spriteCache = std::move(kept);
    update();
}

QPointF TileMapView::markerPos(int index) const
{
    // at() throws std::out_of_range for a bad index. The result is the marker's world pixel, minus
    // the centre's world pixel, plus half the widget size.
    const MapMarker &m = _markers.at(std::size_t(index));
    const QPointF half(width() / 2.0, height() / 2.0);
    return tiles::project(m.lat, m.lon, _zoom) - _centerWorld(_zoom) + half;
}

const QPixmap &TileMapView::_iconFor(const MapMarker &m)
{
    // This key uses QColor::name() without alpha, so two colours differing only in alpha share one
    // 32 px icon. Icons are kept for the widget's lifetime.
    const QString key = m.icon + m.color.name();
    auto it = _icons.find(key);
    if (it == _icons.end())
        it = _icons.insert(key, iconPixmap(m.icon, m.color, 32));
    return *it;
}

void TileMapView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), callstyle::kMapGround);
    // The frame counter is bumped before any tile() call, so tiles requested in this paint carry
    // the new frame. Queued fetches this paint does not ask for can then be dropped.
    _source->beginFrame();

    const int zi = std::clamp(int(std::lround(_zoom)), tiles::kMinZoom, tiles::kMaxZoom);
    // At zoom 5.5, lround gives 6 and scale is 2^-0.5 ≈ 0.707, so each 256 px tile is drawn about
    // 181 px wide.
    const double scale = std::exp2(_zoom - zi);
    const double ts = tiles::kTileSize * scale;
    const QPointF half(width() / 2.0, height() / 2.0);
    const QPointF cw = _centerWorld(zi) * scale; // centre in screen-scaled world pixels
    const QPointF origin = half - cw;            // screen position of world (0, 0)
    const int n = 1 << zi;
    // Columns are not clamped, so the world repeats left and right. Rows are clamped to 0..n−1
    // because there is nothing above or below the projection.
    const int x0 = int(std::floor(-origin.x() / ts));
    const int x1 = int(std::floor((width() - origin.x()) / ts));
    const int y0 = std::max(0, int(std::floor(-origin.y() / ts)));
    const int y1 = std::min(n - 1, int(std::floor((height() - origin.y()) / ts)));
    const qint64 now = _clock.elapsed();
    bool fading = false;
    if (scale != 1.0)
        p.setRenderHint(QPainter::SmoothPixmapTransform);
    for (int ty = y0; ty <= y1; ++ty) {
        for (int tx = x0; tx <= x1; ++tx) {
            // Wraps any column into 0..n−1, including negatives: with n = 4, column −1 becomes
            // ((−1 % 4) + 4) % 4 = 3.
            const int wx = ((tx % n) + n) % n;
            const TileKey key{zi, wx, ty};
            const QImage *img = _source->tile(key);
            if (!img)
                continue;
            const QRectF target(origin.x() + tx * ts, origin.y() + ty * ts, ts, ts);
            auto arrived = _arrived.find(key.id());
            if (arrived == _arrived.end())
                arrived = _arrived.insert(key.id(), now);
            // Opacity ramps linearly over kFadeMs. A tile first painted 40 ms ago gets opacity 0.4
            // and a veil with alpha 0.6.
            const double opacity = std::min(1.0, double(now - *arrived) / kFadeMs);
            p.drawImage(target, *img);
            if (opacity < 1.0) {
                // The fade-in as a veil of the background over the tile: a scaled
                // image drawn with opacity takes the painter's slowest path.
                fading = true;
                QColor veil = callstyle::kMapGround;
                veil.setAlphaF(float(1.0 - opacity));
                p.fillRect(target, veil);
            }
        }
    }
    // Clearing bounds the map's memory. A tile painted again after the clear is stamped anew and
    // fades in once more.
    if (_arrived.size() > 4096)
        _arrived.clear();

    // Markers, centred on their points.
    const QRectF visible =
        QRectF(rect()).adjusted(-kMarkerWidth, -kMarkerHeight, kMarkerWidth, kMarkerHeight);
    // The visible rect was grown by one marker size on each side, so a marker whose point is just
    // off screen but whose sprite still overlaps it is drawn.
    const QPointF centreWorld = _centerWorld(_zoom);
    // Sprites are sized in device pixels, so a change of screen scale drops every sprite and
    // rebuilds them at the new ratio.
    if (devicePixelRatioF() != _spriteDpr) {
        _spriteDpr = devicePixelRatioF();
        _spriteCache.clear();
        _sprites.assign(_markers.size(), QPixmap());
    }
    QElapsedTimer spriteTime;
    bool spritesLeft = false;
    for (std::size_t i = 0; i < _markers.size(); ++i) {
        const MapMarker &m = _markers[i];
        const QPointF at = tiles::project(m.lat, m.lon, _zoom) - centreWorld + half;
        if (!visible.contains(at))
            continue;
        // Only sprites not yet built count against the budget. The timer starts at the first one,
        // and once kSpriteBudgetMs has passed the rest are skipped until a later frame. Markers
        // with ready sprites are always drawn.
        if (_sprites[i].isNull()) {
            // Many new markers at once: keep this frame short.
            if (!spriteTime.isValid())
                spriteTime.start();
            else if (spriteTime.elapsed() >= kSpriteBudgetMs) {
                spritesLeft = true;
                continue;
            }
        }
        const QPixmap &sprite = _spriteFor(i);
        // The top-left corner is rounded to a whole pixel so the pre-rendered sprite is copied
        // without resampling blur.
        p.drawPixmap(
            QPointF(std::round(at.x() - kMarkerWidth / 2.0), std::round(at.y() - kMarkerHeight / 2.0)),
            sprite);
    }
    p.setRenderHint(QPainter::Antialiasing);

    // The tile provider's attribution.
    const QString attribution = maptexts::haritaAttribution();
    const QFont small = theme::font(10);
    p.setFont(small);
    const QFontMetrics sm(small);
    // The box is the text's width plus 12 px and its height plus 4 px, anchored to the
    // bottom-right corner.
    const QRectF tag(width() - sm.horizontalAdvance(attribution) - 12, height() - sm.height() - 4,
                     sm.horizontalAdvance(attribution) + 12, sm.height() + 4);
    p.setPen(Qt::NoPen);
    p.setBrush(callstyle::kAttributionBox);
    p.drawRect(tag);
    p.setPen(callstyle::kAttributionText);
    p.drawText(tag, Qt::AlignCenter, attribution);

    // A 16 ms single shot keeps frames coming while a tile is fading or sprites were deferred.
    // With neither, painting stops until something else calls update().
    if (fading || spritesLeft)
        QTimer::singleShot(16, this, qOverload<>(&QWidget::update));
}

const QPixmap &TileMapView::_spriteFor(std::size_t index)
{
    // The per-index slot is checked first. On a miss, the shared cache by look is checked, and a
    // sprite is made only when neither has it. QPixmap is implicitly shared, so the slot and the
    // cache point at the same pixels.
    QPixmap &sprite = _sprites[index];
    if (!sprite.isNull())
        return sprite;
    // Markers that look alike share one sprite.
    const QString &key = _spriteKeys[index];
    auto it = _spriteCache.find(key);
    if (it == _spriteCache.end())
        it = _spriteCache.insert(key, _makeSprite(_markers[index]));
    sprite = *it;
    return sprite;
}

QPixmap TileMapView::_makeSprite(const MapMarker &m)
{
    // Counts real renders only, for spritesMade(). Reuse from either cache does not count.
    ++_spritesMade;
    const qreal dpr = devicePixelRatioF();
    // Backing size is the logical size times the device pixel ratio: at ratio 2 the 96×62 sprite
    // holds 192×124 pixels.
    QPixmap sprite(QSize(kMarkerWidth, kMarkerHeight) * dpr);
    sprite.setDevicePixelRatio(dpr);
    sprite.fill(Qt::transparent);
    QPainter p(&sprite);
    p.setRenderHint(QPainter::Antialiasing);
    const QFont labelFont = theme::font(11);
    p.setFont(labelFont);
    const QFontMetrics fm(labelFont);
    // The label is elided to leave 6 px padding on each side. The rounded box is the text width
    // plus 12 px, centred horizontally at the top.
    const QString text = fm.elidedText(m.label, Qt::ElideRight, kMarkerWidth - 12);
    const double tw = fm.horizontalAdvance(text) + 12;
    const QRectF label(kMarkerWidth / 2.0 - tw / 2, 0, tw, fm.height() + 2);
    p.setPen(Qt::NoPen);
    p.setBrush(callstyle::kNameBox);
    p.drawRoundedRect(label, 6, 6);
    p.setPen(callstyle::kOnDark);
    p.drawText(label, Qt::AlignCenter, text);
    const QPixmap &glyph = _iconFor(m);
    // The 32 px icon sits directly under the label box, centred, so its bottom edge sets how much
    // of the sprite height is used.
    p.drawPixmap(QRectF(kMarkerWidth / 2.0 - 16, label.bottom(), 32, 32), glyph, QRectF(glyph.rect()));
    p.end();
    return sprite;
}

int TileMapView::_markerAt(const QPointF &pt) const
{
    // The marker drawn last lies on top.
    for (int i = int(_markers.size()) - 1; i >= 0; --i) {
        const QPointF at = markerPos(i);
        const QRectF box(at.x() - kMarkerWidth / 2.0, at.y() - kMarkerHeight / 2.0, kMarkerWidth,
                         kMarkerHeight);
        if (box.contains(pt))
            return i;
    }
    return -1;
}

void TileMapView::mousePressEvent(QMouseEvent *e)
{
    if (e->button() != Qt::LeftButton)
        return;
    _pressed = true;
    _dragging = false;
    _pressAt = e->position().toPoint();
    _lastDrag = e->position();
}

void TileMapView::mouseMoveEvent(QMouseEvent *e)
{
    if (!_pressed)
        return;
    // Movement under 4 px (Manhattan) from the press point is ignored, so a shaky click still
    // counts as a tap.
    if (!_dragging && (e->position().toPoint() - _pressAt).manhattanLength() < 4)
        return;
    if (!_dragging)
        setCursor(Qt::ClosedHandCursor);
    _dragging = true;
    // The delta is measured from the previous move, not from the press. panBy subtracts it from
    // the centre, so the map follows the pointer.
    panBy(e->position() - _lastDrag);
    _lastDrag = e->position();
}

void TileMapView::mouseReleaseEvent(QMouseEvent *e)
{
    if (e->button() != Qt::LeftButton || !_pressed)
        return;
    _pressed = false;
    // A release that ended a drag never reports a marker tap.
    if (_dragging) {
        _dragging = false;
        setCursor(Qt::OpenHandCursor);
        return;
    }
    const int i = _markerAt(e->position());
    // Only tappable markers emit, and the index refers to the current markers() vector.
    if (i >= 0 && _markers[std::size_t(i)].tappable)
        Q_EMIT markerTapped(i);
}

void TileMapView::mouseDoubleClickEvent(QMouseEvent *e)
{
    // Double-clicking a marker does nothing, so tapping markers never zooms the map. On empty map
    // it zooms in one step around the pointer.
    if (e->button() == Qt::LeftButton && _markerAt(e->position()) < 0)
        zoomAround(e->position(), 1);
}

void TileMapView::wheelEvent(QWheelEvent *e)
{
    // A standard wheel notch of 120 units is one zoom step. Smaller touchpad deltas give
    // fractional zoom.
    const double steps = e->angleDelta().y() / 120.0;
    if (steps != 0)
        zoomAround(e->position(), steps);
    e->accept();
}

} // namespace tivu

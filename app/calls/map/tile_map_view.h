#pragma once
// A street map of raster tiles with markers: drag to pan, wheel or double
// click to zoom around the pointer, a tap on a tappable marker reports it.
#include <QColor>
#include <QElapsedTimer>
#include <QHash>
#include <QPixmap>
#include <QPoint>
#include <QString>
#include <QWidget>

#include <vector>

namespace tivu
{

class TileSource;

struct MapMarker {
    double lat = 0;
    double lon = 0;
    QString label;
    QColor color;
    QString icon; // icon-font name
    bool tappable = false;
};

class TileMapView : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kMarkerWidth = 96;
    static constexpr int kMarkerHeight = 62;
    static constexpr int kFadeMs = 100;
    // Drawing new marker sprites stops for the frame after this long; the
    // rest follow in the next frames.
    static constexpr int kSpriteBudgetMs = 4;

    explicit TileMapView(TileSource *source, QWidget *parent = nullptr);

    void moveTo(double lat, double lon, double zoom);
    double centerLat() const { return _lat; }
    double centerLon() const { return _lon; }
    double zoom() const { return _zoom; }
    // Pans by a distance in pixels (what a drag does).
    void panBy(const QPointF &delta);
    // Zooms by steps around a point of the widget (what the wheel does).
    void zoomAround(const QPointF &at, double steps);

    void setMarkers(std::vector<MapMarker> markers);
    const std::vector<MapMarker> &markers() const { return _markers; }
    // Where a marker's point is drawn, in widget pixels.
    QPointF markerPos(int index) const;
    // How many marker sprites have been drawn so far (tests).
    int spritesMade() const { return _spritesMade; }

Q_SIGNALS:
    void markerTapped(int index);

protected:
    void paintEvent(QPaintEvent *) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
    void mouseDoubleClickEvent(QMouseEvent *e) override;
    void wheelEvent(QWheelEvent *e) override;

private:
    QPointF _centerWorld(double zoom) const;
    const QPixmap &_iconFor(const MapMarker &m);
    // The marker drawn once (label and icon), reused on every frame and kept
    // across setMarkers() while the marker looks the same.
    const QPixmap &_spriteFor(std::size_t index);
    QPixmap _makeSprite(const MapMarker &m);
    int _markerAt(const QPointF &p) const;

    TileSource *_source;
    double _lat = 39.0;
    double _lon = 35.0;
    double _zoom = 5.5;
    std::vector<MapMarker> _markers;
    std::vector<QString> _spriteKeys;
    std::vector<QPixmap> _sprites;
    QHash<QString, QPixmap> _spriteCache; // by look: label, icon, colour
    qreal _spriteDpr = 0;
    int _spritesMade = 0;
    QHash<QString, QPixmap> _icons;
    QHash<quint64, qint64> _arrived; // tile id -> first paint time, for the fade-in
    QElapsedTimer _clock;
    QPoint _pressAt;
    QPointF _lastDrag;
    bool _pressed = false;
    bool _dragging = false;
};

} // namespace tivu

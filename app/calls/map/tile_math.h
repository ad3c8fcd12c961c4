#pragma once
// Spherical Mercator as the standard raster tiles use it: 256-pixel tiles,
// world pixel coordinates at a (possibly fractional) zoom.
#include <QPointF>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace tivu::tiles
{

inline constexpr int kTileSize = 256;
inline constexpr int kMinZoom = 0;
inline constexpr int kMaxZoom = 19;
inline constexpr double kMaxLatitude = 85.05112878;

inline double worldSize(double zoom)
{
    return kTileSize * std::exp2(zoom);
}

inline bool isValidPoint(double lat, double lon)
{
    return std::isfinite(lat) && std::isfinite(lon) && lat >= -90 && lat <= 90 && lon >= -180 && lon <= 180;
}

// World pixel of a point; latitudes beyond the projection's edge are clamped.
inline QPointF project(double lat, double lon, double zoom)
{
    const double s = worldSize(zoom);
    const double phi = std::clamp(lat, -kMaxLatitude, kMaxLatitude) * std::numbers::pi / 180.0;
    const double x = (lon + 180.0) / 360.0 * s;
    const double y = (1.0 - std::asinh(std::tan(phi)) / std::numbers::pi) / 2.0 * s;
    return {x, y};
}

// The point at a world pixel.
inline void unproject(const QPointF &p, double zoom, double *lat, double *lon)
{
    const double s = worldSize(zoom);
    *lon = p.x() / s * 360.0 - 180.0;
    const double n = std::numbers::pi * (1.0 - 2.0 * p.y() / s);
    *lat = std::atan(std::sinh(n)) * 180.0 / std::numbers::pi;
}

} // namespace tivu::tiles

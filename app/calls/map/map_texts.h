/*
 * Each function returns one fixed user-facing string built with QStringLiteral. Keeping them
 * inline in a header lets any file include them, and the map widget and its page read their texts
 * from here.
 */
#pragma once
// Texts of the map, in one place.
#include <QString>

namespace tivu::maptexts
{

// --- map ---
inline QString haritaMyLocation()
{
    return QStringLiteral("Konumuma git");
}
inline QString haritaRefresh()
{
    return QStringLiteral("Yenile");
}
inline QString haritaEmpty()
{
    return QStringLiteral("Haritada henüz kişi yok. Kişilerin konum paylaşınca burada görünür.");
}
inline QString haritaShare()
{
    return QStringLiteral("Konumumu paylaş");
}
inline QString haritaSharingOn()
{
    return QStringLiteral("Kişilerin seni haritada görebilir");
}
inline QString haritaSharingOff()
{
    return QStringLiteral("Kapalı — kimse konumunu görmez");
}
inline QString haritaNeedLocation()
{
    return QStringLiteral("Konum izni/servisi gerekli");
}
inline QString haritaAttribution()
{
    // TileMapView::paintEvent draws this text on every frame, in a filled box in the widget's
    // bottom-right corner.
    return QStringLiteral("© OpenStreetMap contributors");
}

} // namespace tivu::maptexts

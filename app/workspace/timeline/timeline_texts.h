#pragma once
// Texts of the timeline, in one place.
#include <QString>

namespace tivu::timelinetexts
{

// --- used by several workspace pages ---
inline QString timelineTitle()
{
    return QStringLiteral("Zaman Akışı");
}
inline QString noEvents()
{
    return QStringLiteral("Henüz olay yok");
}

// --- timeline page ---
inline QString noEventsHint()
{
    return QStringLiteral("Görev/etkinlik/not oluşturunca burada görünür");
}

} // namespace tivu::timelinetexts

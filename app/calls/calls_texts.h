#pragma once
// Texts the calls, walkie-talkie and map families share, in one place.
#include <QString>

namespace tivu::callstexts
{

// --- map ---
inline QString haritaTitle()
{
    return QStringLiteral("Harita");
}

// --- people on a call, a walkie-talkie channel and the map ---
inline QString self()
{
    return QStringLiteral("Sen");
}
inline QString unknownName()
{
    return QStringLiteral("?");
}

} // namespace tivu::callstexts

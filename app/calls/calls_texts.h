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

} // namespace tivu::callstexts

#pragma once
// Texts of the knowledge graph, in one place.
#include <QString>

namespace tivu::graphtexts
{

// --- used by several workspace pages ---
inline QString noteNotFound()
{
    return QStringLiteral("Not bulunamadı — Notlar ekranından bulmayı dene");
}

// --- graph page ---
inline QString open()
{
    return QStringLiteral("Aç");
}
inline QString noLinks()
{
    return QStringLiteral("Bağlantı yok");
}
inline QString stepsBackSuffix()
{
    return QStringLiteral(" adım geride");
}
inline QString nodeCannotOpen()
{
    return QStringLiteral("Bu düğüm doğrudan açılamıyor");
}

} // namespace tivu::graphtexts

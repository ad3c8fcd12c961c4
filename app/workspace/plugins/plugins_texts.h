#pragma once
// Texts of the plug-in apps page, in one place.
#include <QString>

namespace tivu::pluginstexts
{

// --- used by several workspace pages ---
inline QString appsTitle()
{
    return QStringLiteral("Uygulamalar");
}

// --- apps page ---
inline QString loadingApps()
{
    return QStringLiteral("Uygulama listesi yükleniyor…");
}
inline QString openFailedSuffix()
{
    return QStringLiteral(" açılamadı, tekrar dener misin?");
}

} // namespace tivu::pluginstexts

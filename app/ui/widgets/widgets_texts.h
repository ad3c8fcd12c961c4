#pragma once
// Texts of the kit's widgets, in one place.
#include <QString>

namespace tivu::widgetstexts
{

// --- text field ---
inline QString showPassword()
{
    return QStringLiteral("Göster");
}
inline QString hidePassword()
{
    return QStringLiteral("Gizle");
}

// --- pin pad ---
inline QString pinBackspace()
{
    return QStringLiteral("Sil");
}

// --- received files ---
inline QString programWarningPrefix()
{
    return QStringLiteral("Bu dosya bir program olabilir (.");
}
inline QString programWarningSuffix()
{
    return QStringLiteral("). Açmak onu bilgisayarında çalıştırır; yalnızca güvendiğin kişilerden gelen "
                          "dosyaları aç.");
}
inline QString showInFolder()
{
    return QStringLiteral("Klasörde göster");
}

} // namespace tivu::widgetstexts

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
// A received file that may run as a program: the warning names its extension.
inline QString programWarning(const QString &extension)
{
    return QStringLiteral("Bu dosya bir program olabilir (.") + extension +
           QStringLiteral("). Açmak onu bilgisayarında çalıştırır; yalnızca güvendiğin kişilerden gelen "
                          "dosyaları aç.");
}
inline QString showInFolder()
{
    return QStringLiteral("Klasörde göster");
}

} // namespace tivu::widgetstexts

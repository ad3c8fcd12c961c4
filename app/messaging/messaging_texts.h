#pragma once
// Texts the messaging families share, in one place.
#include <QString>

namespace tivu::messagingtexts
{

// --- home screen ---
inline QString closeButton()
{
    return QStringLiteral("Kapat");
}

inline QString tabTelsiz()
{
    return QStringLiteral("Telsiz");
}
inline QString tabCalls()
{
    return QStringLiteral("Aramalar");
}

// --- chat lists ---
inline QString assistantTitle()
{
    return QStringLiteral("QIRO Asistan");
}
inline QString directSubtitle()
{
    return QStringLiteral("uçtan uca şifreli");
}
inline QString directSubtitleNotSealed()
{
    return QStringLiteral("uçtan uca şifreli değil");
}

inline QString deleteButton()
{
    return QStringLiteral("Sil");
}

// --- conversation screen ---
inline QString fileTooBig()
{
    return QStringLiteral("Dosya çok büyük (en fazla 200 MB)");
}
inline QString pictureFailed()
{
    return QStringLiteral("Görsel yüklenemedi");
}

} // namespace tivu::messagingtexts

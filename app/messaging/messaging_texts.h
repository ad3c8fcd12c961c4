#pragma once
// Texts the messaging families share, in one place.
#include <QString>

namespace tivu::messagingtexts
{

// --- chat lists ---
inline QString directSubtitle()
{
    return QStringLiteral("uçtan uca şifreli");
}
inline QString directSubtitleNotSealed()
{
    return QStringLiteral("uçtan uca şifreli değil");
}

// --- conversation screen ---
inline QString pictureFailed()
{
    return QStringLiteral("Görsel yüklenemedi");
}

// --- workspace pages the conversation opens ---
inline QString knowledgeGraph()
{
    return QStringLiteral("Bilgi Grafiği");
}
inline QString linkedNotes()
{
    return QStringLiteral("İlgili notlar");
}

} // namespace tivu::messagingtexts

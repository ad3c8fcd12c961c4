/*
 * Keeps every text of the search, starred and blocked pages as one inline function each, returning
 * a fixed string.
 */
#pragma once
// Texts of the search and starred pages, in one place.
#include <QString>

namespace tivu::searchtexts
{

// --- universal search ---
inline QString searchTitle()
{
    return QStringLiteral("Evrensel Arama");
}
inline QString searchHint()
{
    return QStringLiteral("Sohbet, not, görev, takvim, kişi ara…");
}
inline QString searchTooShort()
{
    // The 2 here matches the two-character minimum the search page checks before it sends a query.
    return QStringLiteral("Aramak için en az 2 karakter yaz");
}
inline QString noResults()
{
    return QStringLiteral("Sonuç bulunamadı");
}
inline QString sectionContacts()
{
    return QStringLiteral("Kişiler");
}
inline QString sectionChats()
{
    return QStringLiteral("Sohbetler (Grup/Kanal)");
}
inline QString sectionMessages()
{
    return QStringLiteral("Mesajlar");
}
inline QString sectionTasks()
{
    return QStringLiteral("Görevler");
}
inline QString sectionEvents()
{
    return QStringLiteral("Takvim");
}
inline QString sectionNotes()
{
    return QStringLiteral("Notlar");
}

// --- starred ---
inline QString starredTitle()
{
    return QStringLiteral("Yıldızlı mesajlar");
}
inline QString noStarred()
{
    return QStringLiteral("Yıldızlı mesaj yok");
}
inline QString noStarredHint()
{
    return QStringLiteral("Bir mesaja uzun bas → Yıldızla");
}
inline QString encryptedMessage()
{
    return QStringLiteral("🔒 şifreli mesaj");
}

// --- blocked ---
inline QString unblock()
{
    // Its width in the button font sets the width of the Blocked row's button in the delegate.
    return QStringLiteral("Engeli kaldır");
}

// --- the home screen's search action ---
inline QString searchAction()
{
    return QStringLiteral("Ara");
}

} // namespace tivu::searchtexts

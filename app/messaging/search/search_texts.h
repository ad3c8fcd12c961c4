#pragma once
// Texts of the search, starred, blocked and safety-code pages.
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
inline QString blockedTitle()
{
    return QStringLiteral("Engellenenler");
}
inline QString noBlocked()
{
    return QStringLiteral("Engellenen kişi yok");
}
inline QString unblock()
{
    return QStringLiteral("Engeli kaldır");
}

// --- safety code ---
inline QString safetyTitle()
{
    return QStringLiteral("Güvenlik doğrulama");
}
inline QString verifiedBadge()
{
    return QStringLiteral("Doğrulandı");
}
inline QString safetyExplain()
{
    return QStringLiteral(
        "Bu kodu karşı tarafla yüz yüze ya da başka bir kanaldan karşılaştır. Kodlar farklıysa ikinizden "
        "birine başka bir anahtar gösteriliyor demektir. Kodlar aynı olsa da bu bir kanıt değildir: kodu "
        "sunucu hesaplar ve sunucunun kendisi araya girse de ikinize aynı kodu gösterebilir.");
}
inline QString verifyButton()
{
    return QStringLiteral("Kodları karşılaştırdım, doğrula");
}
inline QString alreadyVerified()
{
    return QStringLiteral("Zaten doğrulandı");
}
inline QString markedVerified()
{
    return QStringLiteral("Bağlantı doğrulandı olarak işaretlendi");
}
inline QString safetyNote()
{
    return QStringLiteral(
        "Not: Kişiler ve açık anahtarları sunucu üzerinden gelir. Var olan bir sohbeti koruyan, anahtar "
        "değişikliği uyarısıdır: Tivu her kişi için ilk gördüğü anahtarı bu cihazda saklar; anahtar "
        "değişirse bunu sohbette gösterir, doğruladığın bir kişiye yeni anahtarla yazmadan önce de sana "
        "sorar.");
}

// --- entries elsewhere ---
inline QString blockedRow()
{
    return QStringLiteral("Engellenenler");
}
inline QString blockedPeopleRow()
{
    return QStringLiteral("Engellenen kişiler");
}
inline QString blockedRowSubtitle()
{
    return QStringLiteral("Engellediğin kişiler");
}

// --- the home screen's search action ---
inline QString searchAction()
{
    return QStringLiteral("Ara");
}

} // namespace tivu::searchtexts

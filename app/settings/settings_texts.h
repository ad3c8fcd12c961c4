#pragma once
// Texts of the settings pages that speak of what protects the user's chats;
// each says only what the client does.
#include <QString>

namespace tivu::settingstexts
{

// A row for a feature that is not built.
inline QString soon()
{
    return QStringLiteral("Yakında");
}

// --- settings home ---
inline QString profileSubtitle()
{
    return QStringLiteral("Adını kişilerin ve sunucu görür");
}
inline QString securityBanner()
{
    return QStringLiteral("Anahtarı bilinen sohbetler uçtan uca şifreli\n"
                          "Bir kişinin anahtarı değişirse bunu sohbette görürsün");
}

// --- account pages ---
// The devices page lists this device only: the client cannot count the others.
inline QString sessionsSubtitle()
{
    return QStringLiteral("Yalnızca bu cihaz gösterilir");
}

// --- security page ---
inline QString securityNote()
{
    return QStringLiteral(
        "Şifreli birebir sohbetlerin içeriğini sunucu göremez; bir kişinin anahtarı değişirse bunu sohbette "
        "görürsün. Bir grupta kimlerin bulunduğunu ise sunucu belirler: sunucunun gruba eklediği biri de "
        "grup anahtarını alır ve mesajları okuyabilir. Mesajlar sunucuda saklanır; şifrelenemeyen bir "
        "sohbetin başlığında “uçtan uca şifreli değil” yazar.");
}

// --- help ---
inline QString faqWhoReads()
{
    return QStringLiteral("Tivu verilerimi görebiliyor mu?");
}
inline QString faqWhoReadsAnswer()
{
    return QStringLiteral(
        "Anahtarı bilinen kişilerle birebir sohbetler ve bunların dosyaları uçtan uca şifrelidir; sunucu "
        "içeriklerini okuyamaz, bir kişinin anahtarı değişirse bunu sohbette görürsün. Anahtarı olan "
        "gruplar da şifrelidir, ama bir grupta kimlerin bulunduğunu sunucu belirler: sunucunun gruba "
        "eklediği biri de grup anahtarını alır ve mesajları okuyabilir. Şifrelenemeyen bir sohbetin "
        "başlığında “uçtan uca şifreli değil” yazar. Mesajlar sunucuda saklanır.");
}
inline QString faqFiles()
{
    return QStringLiteral("Dosyalar nerede saklanır?");
}
inline QString faqFilesAnswer()
{
    return QStringLiteral(
        "Dosyalar sunucuda saklanır. Şifreli bir sohbette dosyanın içeriği cihazında şifrelenir ve "
        "sunucuya yalnızca şifreli hâli gider; dosyanın adı ise şifrelenmez, sunucu onu görür. Şifreli "
        "olmayan sohbetlerin dosyaları ve telsiz kayıtları şifresiz saklanır.");
}

} // namespace tivu::settingstexts

#pragma once
// Texts of the service that end up on screen, in one place.
#include <QString>

namespace tivu::servicetexts
{

// A message that could not be opened.
inline QString lockFailed()
{
    return QStringLiteral("🔒 (çözülemedi)");
}
// A group message whose key has not arrived yet.
inline QString lockAwaitingKey()
{
    return QStringLiteral("🔒 (şifre anahtarı bekleniyor)");
}
// The contact's verified mark could not be stored on this device.
inline QString verifiedNotSaved()
{
    return QStringLiteral("Doğrulama bu cihaza kaydedilemedi; uygulama kapanınca unutulur");
}
// An offline text that only lives in memory: the stored outbox could not be written.
inline QString outboxNotSaved()
{
    return QStringLiteral("Mesaj diske kaydedilemedi; uygulama kapanırsa gönderilmeyebilir");
}
// Texts wait, sealed later, because the device key could not be read.
inline QString keyUnreadableWaiting()
{
    return QStringLiteral("Şifreleme anahtarı okunamadı — mesajların anahtar okununca gönderilecek");
}
// A file waits in memory for the device key: protected storage holds the key
// that would seal it on disk too, so it cannot outlive the program.
inline QString keyUnreadableFileWaiting()
{
    return QStringLiteral("Şifreleme anahtarı okunamadı — dosyan anahtar okununca gönderilecek; uygulama "
                          "kapanırsa gönderilmez");
}
// The stored pins could be read but not understood: kept aside, every contact counted as changed.
inline QString keyPinsUnparsable()
{
    return QStringLiteral("Kayıtlı güvenlik anahtarları okunamadı; her kişinin anahtarı değişmiş sayıldı. "
                          "Güvenlik kodlarını yeniden karşılaştır.");
}
// A file for a sealed chat that could not be sealed: nothing was sent.
inline QString sealFailed()
{
    return QStringLiteral("Dosya şifrelenemedi; gönderilmedi");
}
// Lines in a group: a member's key changed; a new group key came sealed by a key pinned for nobody.
inline QString memberKeyChanged(const QString &name)
{
    return QStringLiteral("🔑 %1 için güvenlik anahtarı değişti.").arg(name);
}
inline QString groupKeyFromNewKey()
{
    return QStringLiteral("🔑 Grup anahtarı yeni bir anahtardan geldi.");
}

} // namespace tivu::servicetexts

/*
 * Keeps the assistant screen's user-facing Turkish texts as inline functions that return
 * QStringLiteral values, so the header can be included from any page or card source without a
 * separate definition file. No function holds state or calls another; the chat page, composer and
 * cards each call the one they show. Only the refused-upload text takes an argument, which fills
 * its placeholder.
 */
#pragma once
// The assistant screen's texts, in one place.
#include <QString>

namespace tivu::qirotexts
{

inline QString title()
{
    return QStringLiteral("QIRO Asistan");
}
inline QString listening()
{
    return QStringLiteral("Dinleniyor…");
}
inline QString thinking()
{
    return QStringLiteral("QIRO düşünüyor…");
}
inline QString streaming()
{
    return QStringLiteral("Yazıyor…");
}
inline QString idleLine()
{
    return QStringLiteral("yapay zekâ · her şeyi sor");
}
inline QString clearChat()
{
    return QStringLiteral("Sohbeti temizle");
}
inline QString clearText()
{
    return QStringLiteral("Bu sohbetin tüm mesajları cihazdan silinir.");
}
inline QString clear()
{
    return QStringLiteral("Temizle");
}
inline QString welcome()
{
    return QStringLiteral("Bir yer sor, rota iste, hava durumunu öğren.\nQIRO senin için hallesin.");
}
inline QString voice()
{
    return QStringLiteral("Sesli mesaj");
}
inline QString voiceTranscribed()
{
    return QStringLiteral("Sesli mesaj · yazıya çevrildi");
}
inline QString reply()
{
    return QStringLiteral("Yanıtla");
}
inline QString resend()
{
    return QStringLiteral("Yeniden gönder");
}
inline QString recordingBanner()
{
    return QStringLiteral("Kaydediliyor… bırakınca gönderilir");
}
inline QString attach()
{
    return QStringLiteral("Belge ekle (PDF/Excel)");
}
inline QString hint()
{
    return QStringLiteral("QIRO'ya yaz…");
}
inline QString recordingStarted()
{
    return QStringLiteral("🎤 Kaydediliyor… bitince mikrofona tekrar dokun");
}
inline QString tooShort()
{
    return QStringLiteral("Kayıt çok kısa");
}
// Why a recording or document did not go up.
inline QString uploadFailed()
{
    // Unlike the other upload texts this one ends at the colon and a space, so whatever reason is
    // shown after it has to come from the caller.
    return QStringLiteral("Yüklenemedi: ");
}
inline QString uploadStalled()
{
    // The forty seconds is only words here; nothing in this header ties it to a timer, so it has
    // to be kept in step with whatever timeout shows this text.
    return QStringLiteral("Yüklenemedi: 40 saniye boyunca hiç ilerleme olmadı");
}
inline QString uploadUnreadable()
{
    return QStringLiteral("Yüklenemedi: dosya okunamadı");
}
inline QString uploadBadReply()
{
    return QStringLiteral("Yüklenemedi: sunucunun yanıtı anlaşılamadı");
}
inline QString uploadRefused(int status)
{
    // The status fills %1 through arg, so a status of 413 reads as "HTTP 413" inside the sentence.
    return QStringLiteral("Yüklenemedi: sunucu kabul etmedi (HTTP %1)").arg(status);
}

// Cards.
inline QString noTitle()
{
    return QStringLiteral("(başlık yok)");
}
inline QString place()
{
    return QStringLiteral("Konum");
}
inline QString showOnMap()
{
    return QStringLiteral("Haritada göster");
}
inline QString go()
{
    return QStringLiteral("Git");
}
inline QString weather()
{
    return QStringLiteral("Hava");
}
inline QString emptyLabel()
{
    // The label an action button falls back to when its action arrives with an empty label.
    return QStringLiteral("•");
}

inline QString attachmentLabel()
{
    return QStringLiteral("📎 ek");
}

} // namespace tivu::qirotexts

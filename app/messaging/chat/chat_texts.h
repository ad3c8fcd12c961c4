/*
 * Returns every user-visible string of the conversation screen, its composer, the media gallery,
 * the key-change prompt and the disappearing-time choices, each from a small inline function that
 * builds a fresh QString from a literal. Most take no arguments. The few that do splice their
 * argument in by plain concatenation, except keyChangedAsk, which fills a %1 placeholder with
 * QString::arg. Which text a caller shows, for example which header subtitle fits a chat kind and
 * its sealing, is decided by the caller, not here.
 */
#pragma once
// Texts of the conversation screen, in one place.
#include <QString>

namespace tivu::chattexts
{

// --- conversation screen ---
inline QString chatSubtitleAi()
{
    // The header subtitles come in five variants: assistant, group, direct, and the two that say
    // the chat is not end-to-end sealed.
    return QStringLiteral("yapay zekâ asistanı");
}
inline QString chatSubtitleGroup()
{
    return QStringLiteral("grup · bilgi için dokun");
}
inline QString chatSubtitleDirect()
{
    return QStringLiteral("uçtan uca şifreli · bilgi için dokun");
}
inline QString chatSubtitleNotSealed()
{
    return QStringLiteral("uçtan uca şifreli değil · bilgi için dokun");
}
inline QString chatSubtitleGroupNotSealed()
{
    return QStringLiteral("grup · uçtan uca şifreli değil · bilgi için dokun");
}
// The mark of an item that came in plain to a sealed chat, and its tooltip.
inline QString unsealedMark()
{
    return QStringLiteral("şifresiz");
}
inline QString unsealedTip()
{
    // The tooltip that goes with unsealedMark on an item that arrived unencrypted in a sealed
    // chat.
    return QStringLiteral("Bu mesaj şifresiz geldi; göndereni doğrulanamaz.");
}
// Drawn, muted, in place of a quote in a sealed chat that names no message opened here.
inline QString quoteUnverified()
{
    return QStringLiteral("alıntı doğrulanamadı");
}
inline QString inChatSearchHint()
{
    return QStringLiteral("Bu sohbette ara");
}
inline QString noMessagesYet()
{
    // Two texts for a list with nothing to show: no messages at all, or no message matching the
    // search.
    return QStringLiteral("Henüz mesaj yok. İlk mesajı sen yaz 👋");
}
inline QString noMessageMatch()
{
    return QStringLiteral("Eşleşen mesaj yok");
}
inline QString fileFallbackName()
{
    return QStringLiteral("dosya");
}
inline QString uploadingSuffix()
{
    // Starts with a space and a middle dot, so it can be appended straight after a file name.
    return QStringLiteral(" · yükleniyor…");
}
inline QString showTranslation()
{
    return QStringLiteral("Çeviriyi gör");
}
inline QString showOriginal()
{
    return QStringLiteral("Orijinali gör");
}
inline QString translating()
{
    return QStringLiteral("çevriliyor…");
}
inline QString voiceUndecryptable()
{
    return QStringLiteral("Ses çözülemedi");
}
inline QString fileUnopenable()
{
    return QStringLiteral("Dosya açılamadı");
}
inline QString fileUndecryptable()
{
    return QStringLiteral("Dosya çözülemedi (anahtar eksik olabilir)");
}
// Composer.
inline QString attachFile()
{
    return QStringLiteral("Dosya ekle");
}
inline QString messageHint()
{
    return QStringLiteral("Mesaj yaz…");
}
inline QString recordingBar()
{
    // Shown in the composer's recording bar while _recording is set; a second click on the mic
    // stops and sends.
    return QStringLiteral("Kaydediliyor… kaydı bitirmek için tekrar tıkla");
}
inline QString replying()
{
    return QStringLiteral("Yanıtlanıyor");
}
inline QString replyAttachment()
{
    // The reply bar shows this in place of the quoted message's text when that text is empty.
    return QStringLiteral("📎 dosya");
}
inline QString micDenied()
{
    // Shown by the composer's _startRec when the recorder reports no microphone permission.
    return QStringLiteral("Mikrofon izni yok");
}
inline QString voiceRefused()
{
    // The composer picks this one when the upload got a non-200 HTTP status.
    return QStringLiteral("Sesli mesaj gönderilemedi");
}
inline QString voiceFailed()
{
    // The composer picks this one when the status is 0, meaning no HTTP answer came back.
    return QStringLiteral("Sesli mesaj gönderilemedi — bağlantıyı kontrol et");
}
inline QString sendFailedPrefix()
{
    // Ends with a colon and a space; the composer's failureText appends either httpFailure(status)
    // or the raw error text after it.
    return QStringLiteral("Gönderilemedi: ");
}
inline QString menuForward()
{
    return QStringLiteral("İlet");
}
inline QString menuUnstar()
{
    // Paired with menuStar as the two labels of one star toggle.
    return QStringLiteral("Yıldızı kaldır");
}
inline QString menuStar()
{
    return QStringLiteral("Yıldızla");
}
inline QString menuDeleteMine()
{
    return QStringLiteral("Bende sil");
}
inline QString menuDeleteAll()
{
    return QStringLiteral("Herkeste sil");
}
inline QString deleteAllText()
{
    // The confirmation asked before "delete for everyone", unlike menuDeleteMine.
    return QStringLiteral("Bu mesaj karşı tarafta da silinecek. Emin misin?");
}
inline QString forwardTitle()
{
    return QStringLiteral("İlet");
}
inline QString noForwardTargets()
{
    return QStringLiteral("İletilecek sohbet yok");
}
inline QString tipSearch()
{
    return QStringLiteral("Sohbette ara");
}
inline QString tipMedia()
{
    return QStringLiteral("Medya");
}
inline QString tipVideoCall()
{
    return QStringLiteral("Görüntülü arama");
}
inline QString tipVoiceCall()
{
    return QStringLiteral("Sesli arama");
}
inline QString qiroSummarizeEntry()
{
    return QStringLiteral("QIRO ile özetle");
}
inline QString qiroMeetingEntry()
{
    return QStringLiteral("Toplantı notu çıkar");
}
inline QString qiroSummarizing()
{
    // The progress texts that go with the two assistant menu entries just above.
    return QStringLiteral("QIRO sohbeti özetliyor…");
}
inline QString qiroMeeting()
{
    return QStringLiteral("QIRO toplantı notu çıkarıyor…");
}
inline QString disappearTitle()
{
    return QStringLiteral("Kaybolan mesajlar");
}
inline QString disappearText()
{
    return QStringLiteral("Yeni mesajlar seçilen süre sonra iki tarafta da otomatik silinir.");
}
inline QString disappearOff()
{
    return QStringLiteral("Kaybolan mesajlar kapatıldı");
}
inline QString alreadyInCall()
{
    return QStringLiteral("Zaten bir aramadasın");
}
inline QString callUnsupported()
{
    return QStringLiteral("Arama bu sohbet türünde desteklenmiyor");
}
// Media gallery.
inline QString noMedia()
{
    return QStringLiteral("Bu sohbette henüz medya yok");
}
inline QString pictureFallbackTitle()
{
    return QStringLiteral("görsel");
}
// "HTTP 413": the failure text of a refused upload.
inline QString httpFailure(int status)
{
    // Status 413 gives "HTTP 413"; failureText never calls this with status 0.
    return QStringLiteral("HTTP ") + QString::number(status);
}
inline QString forwarded(const QString &name)
{
    // The name is wrapped in typographic quotes; an empty name leaves the two quotes side by side.
    return QStringLiteral("“") + name + QStringLiteral("” sohbetine iletildi");
}
inline QString disappearSet(const QString &label)
{
    // The label is placed between two fixed phrases with one space on each side, and nothing else
    // is added.
    return QStringLiteral("Mesajlar ") + label + QStringLiteral(" sonra silinecek");
}
inline QString galleryTitle(const QString &chatName)
{
    return QStringLiteral("Medya · ") + chatName;
}

// --- broadcast messages and stories ---
// Asked before the first text, file or call to a verified contact whose key changed.
inline QString keyChangedTitle()
{
    return QStringLiteral("Güvenlik anahtarı değişti");
}
inline QString keyChangedAsk(const QString &name)
{
    // arg replaces only the %1 marker; the name itself is inserted as it stands.
    return QStringLiteral(
               "%1 için güvenlik anahtarı, doğruladığından beri değişti. Yine de devam edilsin mi?")
        .arg(name);
}
inline QString keyChangedGoOn()
{
    return QStringLiteral("Devam et");
}

// --- disappearing-time choices ---
inline QString disappearChoiceOff()
{
    // The labels of the disappearing-messages choices, from off up to one week.
    return QStringLiteral("Kapalı");
}
inline QString disappearChoice5Min()
{
    return QStringLiteral("5 dakika");
}
inline QString disappearChoice1Hour()
{
    return QStringLiteral("1 saat");
}
inline QString disappearChoice1Day()
{
    return QStringLiteral("1 gün");
}
inline QString disappearChoice1Week()
{
    return QStringLiteral("1 hafta");
}

} // namespace tivu::chattexts

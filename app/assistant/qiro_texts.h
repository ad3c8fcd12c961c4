#pragma once
// The assistant screen's texts, in one place.
#include <QString>

namespace tivu::qiro_texts
{

inline const QString title = QStringLiteral("QIRO Asistan");
inline const QString listening = QStringLiteral("Dinleniyor…");
inline const QString thinking = QStringLiteral("QIRO düşünüyor…");
inline const QString streaming = QStringLiteral("Yazıyor…");
inline const QString idleLine = QStringLiteral("yapay zekâ · her şeyi sor");
inline const QString clearChat = QStringLiteral("Sohbeti temizle");
inline const QString clearText = QStringLiteral("Bu sohbetin tüm mesajları cihazdan silinir.");
inline const QString cancel = QStringLiteral("Vazgeç");
inline const QString clear = QStringLiteral("Temizle");
inline const QString welcome =
    QStringLiteral("Bir yer sor, rota iste, hava durumunu öğren.\nQIRO senin için hallesin.");
inline const QString today = QStringLiteral("Bugün");
inline const QString yesterday = QStringLiteral("Dün");
inline const QString voice = QStringLiteral("Sesli mesaj");
inline const QString voiceTranscribed = QStringLiteral("Sesli mesaj · yazıya çevrildi");
inline const QString reply = QStringLiteral("Yanıtla");
inline const QString copy = QStringLiteral("Kopyala");
inline const QString resend = QStringLiteral("Yeniden gönder");
inline const QString remove = QStringLiteral("Sil");
inline const QString recordingBanner = QStringLiteral("Kaydediliyor… bırakınca gönderilir");
inline const QString attach = QStringLiteral("Belge ekle (PDF/Excel)");
inline const QString hint = QStringLiteral("QIRO'ya yaz…");
inline const QString recordingStarted = QStringLiteral("🎤 Kaydediliyor… bitince mikrofona tekrar dokun");
inline const QString tooShort = QStringLiteral("Kayıt çok kısa");
inline const QString fileTooBig = QStringLiteral("Dosya çok büyük (en fazla 200 MB)");
// Why a recording or document did not go up.
inline const QString uploadFailed = QStringLiteral("Yüklenemedi: ");
inline const QString uploadStalled = QStringLiteral("Yüklenemedi: 40 saniye boyunca hiç ilerleme olmadı");
inline const QString uploadUnreadable = QStringLiteral("Yüklenemedi: dosya okunamadı");
inline const QString uploadBadReply = QStringLiteral("Yüklenemedi: sunucunun yanıtı anlaşılamadı");
inline QString uploadRefused(int status)
{
    return QStringLiteral("Yüklenemedi: sunucu kabul etmedi (HTTP %1)").arg(status);
}

// Cards.
inline const QString noTitle = QStringLiteral("(başlık yok)");
inline const QString place = QStringLiteral("Konum");
inline const QString showOnMap = QStringLiteral("Haritada göster");
inline const QString go = QStringLiteral("Git");
inline const QString weather = QStringLiteral("Hava");
inline const QString emptyLabel = QStringLiteral("•");

inline const QString months[12] = {QStringLiteral("Oca"), QStringLiteral("Şub"), QStringLiteral("Mar"),
                                   QStringLiteral("Nis"), QStringLiteral("May"), QStringLiteral("Haz"),
                                   QStringLiteral("Tem"), QStringLiteral("Ağu"), QStringLiteral("Eyl"),
                                   QStringLiteral("Eki"), QStringLiteral("Kas"), QStringLiteral("Ara")};

} // namespace tivu::qiro_texts

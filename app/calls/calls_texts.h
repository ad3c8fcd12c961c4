#pragma once
// Texts of the calls, walkie-talkie and map screens, in one place.
#include <QString>

namespace tivu::calltexts
{

// --- walkie-talkie ---
inline QString telsizNeedsGroupIcon()
{
    return QStringLiteral("📻");
}
inline QString telsizNeedsGroup()
{
    return QStringLiteral("Telsiz için bir grup ya da kanal gerekli");
}
inline QString telsizNeedsGroupHint()
{
    return QStringLiteral("Gruplar sekmesinden grup oluştur, sonra buradan bas-konuş.");
}
inline QString telsizPermsTitle()
{
    return QStringLiteral("Konuşma izinleri");
}
inline QString telsizCanSpeak()
{
    return QStringLiteral("Konuşabilirsin");
}
inline QString telsizCannotSpeak()
{
    return QStringLiteral("Konuşma izniniz yok");
}
inline QString telsizLimited()
{
    return QStringLiteral("sınırlı");
}
inline QString telsizRecording()
{
    return QStringLiteral("KONUŞ… bırakınca gider");
}
inline QString telsizPushToTalk()
{
    return QStringLiteral("BAS-KONUŞ");
}
inline QString telsizLocked()
{
    return QStringLiteral("KİLİTLİ");
}
inline QString telsizHoldHint()
{
    return QStringLiteral("Butonu basılı tut · konuş · bırak");
}
inline QString telsizLockedHint()
{
    return QStringLiteral("Yetki grubu kuran kişide");
}
inline QString telsizVoices()
{
    return QStringLiteral("🔊 Sesler");
}
inline QString telsizText()
{
    return QStringLiteral("📝 Metin");
}
inline QString telsizDelete()
{
    return QStringLiteral("Sil");
}
inline QString telsizNoClips()
{
    return QStringLiteral("Henüz telsiz mesajı yok");
}
inline QString telsizMe()
{
    return QStringLiteral("Sen");
}
inline QString telsizClipSubtitle()
{
    return QStringLiteral("sesli mesaj");
}
inline QString telsizNoTranscript()
{
    return QStringLiteral("Henüz metne dökülmüş konuşma yok.");
}
inline QString telsizNoTranscriptHint()
{
    return QStringLiteral("Konuş, birkaç saniye içinde burada belirir.");
}
inline QString telsizNoRight()
{
    return QStringLiteral("Bu telsizden konuşma izniniz yok");
}
inline QString telsizNeedMic()
{
    return QStringLiteral("Mikrofon izni gerekli");
}
inline QString telsizUploadForbidden()
{
    return QStringLiteral("Telsizden konuşma izniniz yok");
}
inline QString telsizUploadFailed()
{
    return QStringLiteral("Telsiz gönderilemedi");
}
inline QString telsizUploadNoReply()
{
    return QStringLiteral("Telsiz gönderilemedi — bağlantıyı kontrol et");
}
inline QString telsizClearTitle()
{
    return QStringLiteral("Kayıtları sil");
}
inline QString telsizClearQuestionTail()
{
    return QStringLiteral(" telsiz konuşma metninin tamamı silinsin mi?");
}
inline QString telsizPermsQuestion()
{
    return QStringLiteral("Kimler telsizden konuşabilir?");
}
inline QString telsizEveryone()
{
    return QStringLiteral("Herkes konuşabilir");
}
inline QString telsizEveryoneHint()
{
    return QStringLiteral("Kapatırsan yalnızca seçtiklerin konuşur");
}
inline QString telsizFounderTail()
{
    return QStringLiteral(" (kurucu)");
}
inline QString telsizAlways()
{
    return QStringLiteral("her zaman");
}
inline QString telsizNoMembers()
{
    return QStringLiteral("Henüz başka üye yok");
}
inline QString telsizSave()
{
    return QStringLiteral("Kaydet");
}
// --- calls ---
inline QString callVoice()
{
    return QStringLiteral("Sesli arama");
}
inline QString callVideo()
{
    return QStringLiteral("Görüntülü");
}
inline QString callGroup()
{
    return QStringLiteral("Grup araması");
}
inline QString callNoHistory()
{
    return QStringLiteral("Arama geçmişi yok");
}
inline QString callNoHistoryHint()
{
    return QStringLiteral("Bir sohbet açıp arama simgesine dokun.");
}
inline QString callAddContactFirst()
{
    return QStringLiteral("Önce bir kişi ekle");
}
inline QString callCreateGroupFirst()
{
    return QStringLiteral("Önce bir grup oluştur");
}
inline QString callPickGroupTitle()
{
    return QStringLiteral("Grup araması başlat");
}
inline QString callAlreadyInCall()
{
    return QStringLiteral("Zaten bir aramadasın");
}
inline QString callUnknownName()
{
    return QStringLiteral("?");
}
inline QString callGroupFallbackName()
{
    return QStringLiteral("Grup");
}
inline QString callConnecting()
{
    return QStringLiteral("Bağlanıyor…");
}
inline QString callRinging()
{
    return QStringLiteral("Çalıyor…");
}
inline QString callConnected()
{
    return QStringLiteral("Bağlandı");
}
inline QString callBusy()
{
    return QStringLiteral("Meşgul");
}
inline QString callSetupFailed()
{
    return QStringLiteral("Hata: mikrofon/kamera izni gerekli olabilir");
}
inline QString callRejected()
{
    return QStringLiteral("Reddedildi");
}
inline QString callNoAnswer()
{
    return QStringLiteral("Cevap yok");
}
inline QString callConnectFailed()
{
    return QStringLiteral("Bağlantı kurulamadı");
}
inline QString callDropped()
{
    return QStringLiteral("Bağlantı koptu");
}
inline QString callIncomingVideo()
{
    return QStringLiteral("Görüntülü arama…");
}
inline QString callIncomingVoice()
{
    return QStringLiteral("Sesli arama…");
}
inline QString callDecline()
{
    return QStringLiteral("Reddet");
}
inline QString callAccept()
{
    return QStringLiteral("Kabul et");
}
inline QString callNameSeparator()
{
    return QStringLiteral(" · ");
}
// --- map ---
inline QString haritaTitle()
{
    return QStringLiteral("Harita");
}
inline QString haritaMyLocation()
{
    return QStringLiteral("Konumuma git");
}
inline QString haritaRefresh()
{
    return QStringLiteral("Yenile");
}
inline QString haritaMe()
{
    return QStringLiteral("Sen");
}
inline QString haritaUnknownName()
{
    return QStringLiteral("?");
}
inline QString haritaEmpty()
{
    return QStringLiteral("Haritada henüz kişi yok. Kişilerin konum paylaşınca burada görünür.");
}
inline QString haritaShare()
{
    return QStringLiteral("Konumumu paylaş");
}
inline QString haritaSharingOn()
{
    return QStringLiteral("Kişilerin seni haritada görebilir");
}
inline QString haritaSharingOff()
{
    return QStringLiteral("Kapalı — kimse konumunu görmez");
}
inline QString haritaNeedLocation()
{
    return QStringLiteral("Konum izni/servisi gerekli");
}
inline QString haritaAttribution()
{
    return QStringLiteral("© OpenStreetMap contributors");
}

// --- group call ---
inline QString groupCallConnecting()
{
    return QStringLiteral("Bağlanıyor…");
}
inline QString groupCallWaiting()
{
    return QStringLiteral("Bekleniyor…");
}
inline QString groupCallConnected()
{
    return QStringLiteral("Bağlandı");
}
inline QString groupCallMediaFailed()
{
    return QStringLiteral("Mikrofon/kamera izni gerekli olabilir");
}
inline QString groupCallTitleTail()
{
    return QStringLiteral(" · grup araması");
}
inline QString groupCallCountTail()
{
    return QStringLiteral(" kişi · ");
}
inline QString groupCallSelf()
{
    return QStringLiteral("Sen");
}
inline QString groupCallUnknownName()
{
    return QStringLiteral("?");
}
inline QString groupCallRingVideo()
{
    return QStringLiteral("Grup görüntülü araması…");
}
inline QString groupCallRingVoice()
{
    return QStringLiteral("Grup sesli araması…");
}
inline QString groupCallDecline()
{
    return QStringLiteral("Reddet");
}
inline QString groupCallJoin()
{
    return QStringLiteral("Katıl");
}

} // namespace tivu::calltexts

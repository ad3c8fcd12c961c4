/*
 * Turkish user-facing texts of the walkie-talkie page, each returned by its own inline function so
 * callers share one wording. They cover the empty state when no group exists, the
 * speaking-permission labels, the talk button captions and hints, the clip and transcript list
 * headings with their empty states, upload errors, and the clear and permission dialogs.
 */
#pragma once
// Texts of the walkie-talkie, in one place.
#include <QString>

namespace tivu::walkietalkietexts
{

// --- walkie-talkie ---
inline QString telsizNeedsGroupIcon()
{
    // Shown as the large icon of the no-group state.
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
    // Caption of the button while recording; the button's Look::Recording state is the matching
    // visual.
    return QStringLiteral("KONUŞ… bırakınca gider");
}
inline QString telsizPushToTalk()
{
    return QStringLiteral("BAS-KONUŞ");
}
inline QString telsizLocked()
{
    // Caption for the Locked look, when the user may not speak.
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
    // The two list headings begin with an emoji, so no separate icon is drawn for them.
    return QStringLiteral("🔊 Sesler");
}
inline QString telsizText()
{
    return QStringLiteral("📝 Metin");
}
inline QString telsizNoClips()
{
    return QStringLiteral("Henüz telsiz mesajı yok");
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
// Differs from telsizUploadFailed by asking the user to check the connection, for a request that
// got no reply.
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
    // Begins with a space because it is appended directly after another text to form the full
    // question.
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
    // Also begins with a space: it is appended after a member's name.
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

} // namespace tivu::walkietalkietexts

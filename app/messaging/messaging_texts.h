#pragma once
// Texts of the messaging screens, in one place.
#include "core/core_texts.h"

#include <QString>

namespace tivu::texts
{

// --- home screen ---
inline QString connecting()
{
    return QStringLiteral("Sunucuya bağlanılıyor…");
}
inline QString myAddress()
{
    return QStringLiteral("Adresim");
}
inline QString searchAction()
{
    return QStringLiteral("Ara");
}
inline QString menuButton()
{
    return QStringLiteral("Menü");
}
inline QString fetching()
{
    return QStringLiteral("(alınıyor…)");
}
// A request that ended without its answer: refused, or unanswered in time.
inline QString notFetched()
{
    return QStringLiteral("(alınamadı)");
}
inline QString closeButton()
{
    return QStringLiteral("Kapat");
}
inline QString clearFilter()
{
    return QStringLiteral("Temizle");
}
inline QString noNameKnown()
{
    return QStringLiteral("gizli sohbet");
}

// Tab labels.
inline QString tabChats()
{
    return QStringLiteral("Sohbetler");
}
inline QString tabGroups()
{
    return QStringLiteral("Gruplar");
}
inline QString tabStatus()
{
    return QStringLiteral("Durum");
}
inline QString tabTelsiz()
{
    return QStringLiteral("Telsiz");
}
inline QString tabCalls()
{
    return QStringLiteral("Aramalar");
}

// Drawer entries.
inline QString drawerNewGroup()
{
    return QStringLiteral("Yeni grup");
}
inline QString drawerNewCommunity()
{
    return QStringLiteral("Topluluk oluştur");
}
inline QString drawerNewChannel()
{
    return QStringLiteral("Kanal oluştur");
}
inline QString drawerSignOut()
{
    return QStringLiteral("Çıkış yap");
}

// --- chat lists ---
inline QString hintChats()
{
    return QStringLiteral("Sohbetlerde ara");
}
inline QString hintGroups()
{
    return QStringLiteral("Grup / topluluk ara");
}
inline QString hintChannels()
{
    return QStringLiteral("Kanal ara");
}
inline QString assistantTitle()
{
    return QStringLiteral("QIRO Asistan");
}
inline QString assistantSubtitle()
{
    return QStringLiteral("Yapay zekâ · her şeyi sor");
}
inline QString noContacts()
{
    return QStringLiteral("Henüz kişi yok. Sağ alttaki + ile kişi ekle.");
}
inline QString noChatMatch()
{
    return QStringLiteral("Eşleşen sohbet yok.");
}
inline QString noGroupsTitle()
{
    return QStringLiteral("Henüz grup yok");
}
inline QString noGroupsSubtitle()
{
    return QStringLiteral("Sağ alttaki + ile grup, ya da menüden topluluk oluştur.");
}
inline QString sectionCommunities()
{
    return QStringLiteral("Topluluklar");
}
inline QString sectionGroups()
{
    return QStringLiteral("Gruplar");
}
inline QString noGroupMatch()
{
    return QStringLiteral("Eşleşen grup yok.");
}
inline QString sectionStatus()
{
    return QStringLiteral("Durum");
}
inline QString myStatus()
{
    return QStringLiteral("Durumum");
}
inline QString myStatusCount(int n)
{
    return QString::number(n) + QStringLiteral(" durum · dokun, görüntüle");
}
inline QString myStatusAdd()
{
    return QStringLiteral("Dokun, durum ekle");
}
inline QString recentUpdates()
{
    return QStringLiteral("Son güncellemeler");
}
inline QString statusCount(int n)
{
    return QString::number(n) + QStringLiteral(" durum");
}
inline QString sectionChannels()
{
    return QStringLiteral("Kanallar");
}
inline QString noChannels()
{
    return QStringLiteral("Kanalını oluştur, takipçi topla. Kişi ya da şirket için yayın kanalı.");
}
inline QString noChannelMatch()
{
    return QStringLiteral("Eşleşen kanal yok.");
}
inline QString channelSubtitle()
{
    return QStringLiteral("yayın kanalı");
}
inline QString groupSubtitle()
{
    return QStringLiteral("grup");
}
inline QString directSubtitle()
{
    return QStringLiteral("uçtan uca şifreli");
}
inline QString directSubtitleNotSealed()
{
    return QStringLiteral("uçtan uca şifreli değil");
}
inline QString groupCount(int n)
{
    return QString::number(n) + QStringLiteral(" grup");
}

// Row menu.
inline QString menuOpen()
{
    return QStringLiteral("Aç");
}
inline QString menuFollowLink()
{
    return QStringLiteral("Takip linki");
}
inline QString menuInviteLink()
{
    return QStringLiteral("Davet linki");
}
inline QString menuBlock()
{
    return QStringLiteral("Engelle");
}
inline QString menuDeleteChannel()
{
    return QStringLiteral("Kanalı sil");
}
inline QString menuLeaveGroup()
{
    return QStringLiteral("Gruptan ayrıl / sil");
}
inline QString menuDeleteContact()
{
    return QStringLiteral("Kişiyi sil");
}
inline QString linkDialogTitle()
{
    return QStringLiteral("Takip / davet linki");
}

// Delete confirmations; names are quoted with “ ”.
inline QString quoted(const QString &name)
{
    return QStringLiteral("“") + name + QStringLiteral("”");
}
inline QString deleteButton()
{
    return QStringLiteral("Sil");
}
inline QString confirmDeleteGroupTitle(const QString &n)
{
    return quoted(n) + QStringLiteral(" silinsin mi?");
}
inline QString confirmDeleteGroupText()
{
    return QStringLiteral("Bu grup/kanal listenden kaldırılır ve geçmişi silinir.");
}
inline QString confirmDeleteContactTitle(const QString &n)
{
    return quoted(n) + QStringLiteral(" kişisi silinsin mi?");
}
inline QString confirmDeleteContactText()
{
    return QStringLiteral("Bu kişi ve sohbet geçmişi silinir. Karşı taraf haberdar olmaz.");
}
inline QString deleted(const QString &n)
{
    return quoted(n) + QStringLiteral(" silindi");
}

// Communities.
inline QString addGroupToCommunity()
{
    return QStringLiteral("Bu topluluğa grup ekle");
}
inline QString deleteCommunity()
{
    return QStringLiteral("Topluluğu sil");
}
inline QString noGroupToAdd()
{
    return QStringLiteral("Eklenecek grup yok, önce grup oluştur");
}
inline QString confirmDeleteCommunityTitle(const QString &n)
{
    return quoted(n) + QStringLiteral(" topluluğu silinsin mi?");
}
inline QString confirmDeleteCommunityText()
{
    return QStringLiteral("Topluluk kaldırılır. İçindeki gruplar silinmez, bağımsız kalır.");
}

// --- creation dialogs ---
inline QString createButton()
{
    return QStringLiteral("Oluştur");
}
inline QString newGroupTitle()
{
    return QStringLiteral("Yeni grup");
}
inline QString newGroupHint()
{
    return QStringLiteral("Grup adı");
}
inline QString groupCreated(const QString &n)
{
    return quoted(n) + QStringLiteral(" oluşturuldu. Üye davet etmek için gruba dokun → Kişi davet et.");
}
inline QString newChannelTitle()
{
    return QStringLiteral("Yeni kanal");
}
inline QString newChannelHint()
{
    return QStringLiteral("Kanal adı (ör. Şirket Duyuruları)");
}
inline QString channelCreated(const QString &n)
{
    return quoted(n) + QStringLiteral(" kanalı oluşturuldu. Takip linkini paylaşmak için kanala dokun.");
}
inline QString newCommunityTitle()
{
    return QStringLiteral("Yeni topluluk");
}
inline QString newCommunityHint()
{
    return QStringLiteral("Topluluk adı");
}
inline QString orgOptional()
{
    return QStringLiteral("Organizasyon (opsiyonel)");
}
inline QString orgPersonal()
{
    return QStringLiteral("Kişisel");
}

// --- conversation screen ---
inline QString chatSubtitleAi()
{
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
    return QStringLiteral("Henüz mesaj yok. İlk mesajı sen yaz 👋");
}
inline QString noMessageMatch()
{
    return QStringLiteral("Eşleşen mesaj yok");
}
inline QString today()
{
    return QStringLiteral("Bugün");
}
inline QString yesterday()
{
    return QStringLiteral("Dün");
}
inline QString fileFallbackName()
{
    return QStringLiteral("dosya");
}
inline QString uploadingSuffix()
{
    return QStringLiteral(" · yükleniyor…");
}
inline QString voiceNote()
{
    return QStringLiteral("Sesli mesaj");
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
    return QStringLiteral("Kaydediliyor… kaydı bitirmek için tekrar tıkla");
}
inline QString replying()
{
    return QStringLiteral("Yanıtlanıyor");
}
inline QString replyAttachment()
{
    return QStringLiteral("📎 dosya");
}
inline QString micDenied()
{
    return QStringLiteral("Mikrofon izni yok");
}
inline QString recordingStarted()
{
    return QStringLiteral("🎤 Kaydediliyor… bitince mikrofona tekrar dokun");
}
inline QString recordingTooShort()
{
    return QStringLiteral("Kayıt çok kısa");
}
inline QString voiceRefused()
{
    return QStringLiteral("Sesli mesaj gönderilemedi");
}
inline QString voiceFailed()
{
    return QStringLiteral("Sesli mesaj gönderilemedi — bağlantıyı kontrol et");
}
inline QString sendFailedPrefix()
{
    return QStringLiteral("Gönderilemedi: ");
}
inline QString fileTooBig()
{
    return QStringLiteral("Dosya çok büyük (en fazla 200 MB)");
}
// Message menu and forwarding.
inline QString menuReply()
{
    return QStringLiteral("Yanıtla");
}
inline QString menuForward()
{
    return QStringLiteral("İlet");
}
inline QString menuCopy()
{
    return QStringLiteral("Kopyala");
}
inline QString menuUnstar()
{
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
// Header buttons.
inline QString tipAssistant()
{
    return QStringLiteral("QIRO Asistan");
}
inline QString tipLinkedNotes()
{
    return QStringLiteral("İlgili notlar");
}
inline QString tipGraph()
{
    return QStringLiteral("Bilgi Grafiği");
}
inline QString tipSearch()
{
    return QStringLiteral("Sohbette ara");
}
inline QString tipMedia()
{
    return QStringLiteral("Medya");
}
inline QString tipSafety()
{
    return QStringLiteral("Güvenlik doğrulama");
}
inline QString tipDisappear()
{
    return QStringLiteral("Kaybolan mesajlar");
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
inline QString pictureFailed()
{
    return QStringLiteral("Görsel yüklenemedi");
}
// "HTTP 413": the failure text of a refused upload.
inline QString httpFailure(int status)
{
    return QStringLiteral("HTTP ") + QString::number(status);
}
inline QString forwarded(const QString &name)
{
    return QStringLiteral("“") + name + QStringLiteral("” sohbetine iletildi");
}
inline QString disappearSet(const QString &label)
{
    return QStringLiteral("Mesajlar ") + label + QStringLiteral(" sonra silinecek");
}
inline QString galleryTitle(const QString &chatName)
{
    return QStringLiteral("Medya · ") + chatName;
}

// --- broadcast messages and stories ---
inline QString broadcastTitle()
{
    return QStringLiteral("Toplu mesaj");
}
inline QString broadcastIntro()
{
    return QStringLiteral("Seçtiğin kişilere aynı mesaj ayrı ayrı gider; alıcılar birbirini görmez.");
}
inline QString broadcastNoContacts()
{
    return QStringLiteral("Önce kişi ekle");
}
inline QString broadcastHint(int n)
{
    return QStringLiteral("Mesaj (") + QString::number(n) + QStringLiteral(" kişi)");
}
inline QString broadcastWriteText()
{
    return QStringLiteral("Mesaj yaz");
}
inline QString broadcastPickOne()
{
    return QStringLiteral("En az bir kişi seç");
}
inline QString broadcastSent(int n)
{
    return QString::number(n) + QStringLiteral(" kişiye gönderildi");
}
inline QString storyText()
{
    return QStringLiteral("Metin durumu");
}
inline QString storyPhoto()
{
    return QStringLiteral("Fotoğraf durumu");
}
inline QString storyHint()
{
    return QStringLiteral("Ne düşünüyorsun?");
}
inline QString storyShare()
{
    return QStringLiteral("Paylaş");
}
inline QString storySharing()
{
    return QStringLiteral("Durum paylaşılıyor…");
}
inline QString storyShareFailed(const QString &error)
{
    return QStringLiteral("Paylaşılamadı: ") + error;
}
inline QString storyHttpStatus(int status)
{
    return QStringLiteral("HTTP ") + QString::number(status);
}
inline QString storyMinutesAgo(qint64 m)
{
    return QString::number(m) + QStringLiteral(" dk önce");
}
inline QString storyHoursAgo(qint64 h)
{
    return QString::number(h) + QStringLiteral(" sa önce");
}
inline QString storyViewers()
{
    return QStringLiteral("Görüntüleyenler");
}
inline QString storyViewerCount(int n)
{
    return QString::number(n) + QStringLiteral(" kişi görüntüledi");
}
inline QString storyNoViewers()
{
    return QStringLiteral("Henüz kimse görüntülemedi");
}
inline QString storyDeleteTitle()
{
    return QStringLiteral("Durumu sil");
}
inline QString storyDeleteText()
{
    return QStringLiteral("Bu durum kalıcı olarak silinir.");
}
inline QString storyClose()
{
    return QStringLiteral("Kapat");
}

// Asked before the first text, file or call to a verified contact whose key changed.
inline QString keyChangedTitle()
{
    return QStringLiteral("Güvenlik anahtarı değişti");
}
inline QString keyChangedAsk(const QString &name)
{
    return QStringLiteral(
               "%1 için güvenlik anahtarı, doğruladığından beri değişti. Yine de devam edilsin mi?")
        .arg(name);
}
inline QString keyChangedGoOn()
{
    return QStringLiteral("Devam et");
}

} // namespace tivu::texts

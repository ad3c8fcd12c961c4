/*
 * Holds every user-facing Turkish string of the contacts, invitation and info pages as inline
 * functions returning QString, so the pages and the invite builders read the same wording. Most
 * functions return a fixed literal. A few splice a caller's value into a fixed frame.
 * cameraFailureReason and roleLabel map a code to a phrase, with a catch-all for anything they
 * don't recognise. The invite pieces are not whole messages: invite_links.cpp joins them with
 * newlines and links, so their leading spaces and trailing colons matter.
 */
#pragma once
// Texts of the contacts, invitation and info pages, in one place.
#include <QString>

namespace tivu::contacttexts
{

// --- drawer and floating button ---
inline QString drawerContacts()
{
    // Shared by the chats tab's floating button and the drawer's contacts entry, both registered
    // in contacts_registration.cpp.
    return QStringLiteral("Kişiler");
}
inline QString drawerAddByQr()
{
    return QStringLiteral("Adres/QR ile ekle");
}

// --- contacts page ---
inline QString contactsTitle()
{
    return QStringLiteral("Kişileri bul");
}
inline QString noAddressBook()
{
    // ContactsScreen::_scan shows this on every pass, since the desktop build has no address book
    // to match.
    return QStringLiteral("Rehber eşleştirmesi masaüstünde yok. Kişi eklemek için Tivu No kullan.");
}
inline QString retry()
{
    return QStringLiteral("Tekrar dene");
}
inline QString refresh()
{
    return QStringLiteral("Yenile");
}
inline QString shareInviteAnyway()
{
    // Label of the contacts page's text button that opens the share sheet with inviteText().
    return QStringLiteral("Yine de davet linki paylaş");
}
inline QString inviteFriend()
{
    // Serves both the drawer's invite entry and the label of the contacts page's floating button.
    return QStringLiteral("Arkadaş davet et");
}

// --- the short invitation text ---
inline QString inviteLead()
{
    // When the Tivu number is known, inviteText joins this lead, a newline, inviteConnect(), the
    // web link, a newline and inviteTapHint().
    return QStringLiteral("Seni Tivu'ya davet ediyorum — gizli, uçtan uca şifreli sohbet.");
}
inline QString inviteConnect()
{
    return QStringLiteral("Bağlan: ");
}
inline QString inviteTapHint()
{
    return QStringLiteral("(Dokun: uygulama açılır ve beni otomatik ekler.)");
}
inline QString inviteDownload()
{
    // The leading space matters. Without a known number, inviteText appends this straight after
    // inviteLead() on the same line, followed by the download link.
    return QStringLiteral(" İndir: ");
}

// --- add-contact page ---
inline QString addContactTitle()
{
    return QStringLiteral("Kişi Ekle");
}
inline QString forOthers()
{
    return QStringLiteral("SENİ EKLEMELERİ İÇİN");
}
inline QString tivuNo()
{
    return QStringLiteral("Tivu no: ");
}
inline QString copyTivuNo()
{
    return QStringLiteral("Tivu no kopyala");
}
inline QString tivuNoCopied()
{
    return QStringLiteral("Tivu no kopyalandı");
}
inline QString identifierKinds()
{
    return QStringLiteral("TIVU NO · E-POSTA · TELEFON · TIVU ADI");
}
inline QString identifierHelp()
{
    return QStringLiteral("Bunlardan herhangi biriyle kişi ekleyebilirsin");
}
inline QString identifierHint()
{
    return QStringLiteral("Tivu no · e-posta · telefon · Tivu adı");
}
inline QString addButton()
{
    return QStringLiteral("Ekle");
}
inline QString scanQr()
{
    return QStringLiteral("QR kod tara (kamera)");
}
inline QString myQr()
{
    return QStringLiteral("SENİN QR KODUN");
}
inline QString myQrHelp()
{
    return QStringLiteral("Karşı taraf bunu taratıp seni eklesin");
}
inline QString copyAddress()
{
    return QStringLiteral("Adresi kopyala");
}
inline QString addressCopied()
{
    return QStringLiteral("Adres kopyalandı");
}
// '"' + query + '" ekleniyor…'
inline QString adding(const QString &query)
{
    // Example: query alice gives "alice" ekleniyor…. The query is inserted exactly as given.
    return QLatin1Char('"') + query + QStringLiteral("\" ekleniyor…");
}

// --- QR scanner ---
inline QString scanTitle()
{
    return QStringLiteral("QR tara");
}
inline QString cameraFailed()
{
    return QStringLiteral("Kamera açılamadı.");
}
// Why the scanner stopped, by its error code; never the code itself.
inline QString cameraFailureReason(const QString &code)
{
    // Codes are matched exactly and case-sensitively. Any code not listed falls through to the
    // generic last message.
    if (code == QLatin1String("no-camera"))
        return QStringLiteral("Bağlı bir kamera bulunamadı.");
    if (code == QLatin1String("no-decoder"))
        return QStringLiteral("QR kod okuyucu bu sistemde kullanılamıyor.");
    if (code == QLatin1String("camera-error"))
        return QStringLiteral("Kamera bir hata verdi.");
    if (code == QLatin1String("unavailable"))
        return QStringLiteral("Bu sistemde QR tarama desteklenmiyor.");
    return QStringLiteral("Beklenmeyen bir hata oluştu.");
}

// --- invitation page ---
inline QString inviteTitle()
{
    return QStringLiteral("Arkadaş davet et");
}
inline QString shareYourInvite()
{
    return QStringLiteral("Davetini paylaş");
}
inline QString numberBadge(const QString &tivuId)
{
    // Example: tivuId 12345 gives No: 12345.
    return QStringLiteral("No: ") + tivuId;
}
inline QString inviteMsgLead()
{
    // The share-sheet counterpart of inviteLead(), used by inviteMessage. It differs only by the
    // leading emoji.
    return QStringLiteral("🔒 Seni Tivu'ya davet ediyorum — gizli, uçtan uca şifreli sohbet.");
}
inline QString inviteMsgLink()
{
    return QStringLiteral("👉 ");
}
inline QString inviteMsgHint()
{
    return QStringLiteral(
        "(Bağlantıya dokun: uygulama açılır ve beni otomatik ekler. Kurulu değilse önce indirir.)");
}
inline QString inviteMsgDownload()
{
    // Unlike inviteDownload(), this has no leading space, because inviteMessage puts a newline
    // before it.
    return QStringLiteral("📲 İndir: ");
}
inline QString whereFrom()
{
    return QStringLiteral("NEREDEN DAVET EDECEKSİN");
}
inline QString mailSubject()
{
    // share_urls::email percent-encodes this as the mailto subject.
    return QStringLiteral("Tivu davetiyesi");
}
inline QString instagramHint()
{
    return QStringLiteral("Metin kopyalandı — Instagram'da DM'e yapıştır");
}
inline QString copyInvite()
{
    return QStringLiteral("Davet metnini kopyala");
}
inline QString inviteCopied()
{
    return QStringLiteral("Davet metni kopyalandı");
}
inline QString myQrOrAdd()
{
    return QStringLiteral("QR kodum / kişi ekle");
}
inline QString faceToFace()
{
    return QStringLiteral("Yüz yüzeyken en hızlısı: QR kodunu karşındakine taratmak");
}
inline QString openFailed()
{
    return QStringLiteral("Uygulama açılamadı — davet metni kopyalandı");
}

// --- share sheet ---
inline QString shareTitle()
{
    return QStringLiteral("Paylaş");
}
inline QString copied()
{
    return QStringLiteral("Kopyalandı");
}

// --- contact info ---
inline QString contactInfoTitle()
{
    return QStringLiteral("Kişi bilgisi");
}
inline QString callVoice()
{
    return QStringLiteral("Ara");
}
inline QString callVideo()
{
    return QStringLiteral("Görüntülü");
}
inline QString message()
{
    return QStringLiteral("Mesaj");
}
inline QString safetyHelp()
{
    return QStringLiteral("Güvenlik numarasını karşılaştır");
}
inline QString disappearOff()
{
    return QStringLiteral("Kapatıldı");
}
inline QString disappearSet(const QString &label)
{
    // Appends the phrase after the caller's label with one space. For example, label 1 gün gives 1
    // gün sonra silinecek.
    return label + QStringLiteral(" sonra silinecek");
}
inline QString deleteContact()
{
    return QStringLiteral("Kişiyi sil");
}
inline QString deleteContactTitle(const QString &name)
{
    // Wraps the name in typographic quotes. The quotes and the question appear whatever the name
    // holds.
    return QStringLiteral("“") + name + QStringLiteral("” silinsin mi?");
}
inline QString deleteContactText()
{
    return QStringLiteral("Kişi ve sohbet geçmişi silinir. Karşı taraf haberdar olmaz.");
}

// --- group and channel info ---
inline QString groupInfoTitle(bool channel)
{
    // channel picks the channel or the group wording. The same flag drives kindWord, linkRow and
    // the other paired texts below.
    return channel ? QStringLiteral("Kanal bilgisi") : QStringLiteral("Grup bilgisi");
}
inline QString kindWord(bool channel)
{
    return channel ? QStringLiteral("yayın kanalı") : QStringLiteral("grup");
}
// Example: n 3 with channel false gives 3 üye · grup, and with channel true gives 3 üye · yayın
// kanalı. GroupInfoScreen shows kindWord alone while the list is empty.
inline QString memberCount(qsizetype n, bool channel)
{
    return QString::number(n) + QStringLiteral(" üye · ") + kindWord(channel);
}
inline QString linkRow(bool channel)
{
    return channel ? QStringLiteral("Takip linkini paylaş") : QStringLiteral("Kişi davet et (link)");
}
inline QString linkRowHelp(bool channel)
{
    return channel ? QStringLiteral("Takipçi topla") : QStringLiteral("Bu linkle gruba katılabilirler");
}
inline QString telsiz()
{
    return QStringLiteral("Telsiz");
}
inline QString telsizHelp()
{
    return QStringLiteral("Bas-konuş için Telsiz sekmesini kullan");
}
inline QString telsizHint()
{
    return QStringLiteral("Alttaki 📻 Telsiz sekmesinden bu grubu seç");
}
inline QString members()
{
    return QStringLiteral("ÜYELER");
}
inline QString reloadMembers()
{
    return QStringLiteral("Üyeleri yenile");
}
inline QString membersLoading()
{
    return QStringLiteral("Üyeler yükleniyor… (yalnızca sen varsan davet linkiyle kişi ekle)");
}
inline QString you()
{
    return QStringLiteral(" (sen)");
}
inline QString roleLabel(const QString &role)
{
    // Roles are compared exactly. Any other role string reads as üye.
    if (role == QLatin1String("owner"))
        return QStringLiteral("kurucu");
    if (role == QLatin1String("admin"))
        return QStringLiteral("yönetici");
    if (role == QLatin1String("observer"))
        return QStringLiteral("izleyici");
    return QStringLiteral("üye");
}
inline QString removeMember()
{
    return QStringLiteral("Gruptan çıkar");
}
inline QString removeMemberTitle(const QString &name)
{
    return QStringLiteral("“") + name + QStringLiteral("” gruptan çıkarılsın mı?");
}
inline QString removeButton()
{
    return QStringLiteral("Çıkar");
}
inline QString leaveRow(bool channel)
{
    return channel ? QStringLiteral("Kanalı sil") : QStringLiteral("Gruptan ayrıl / sil");
}
inline QString leaveTitle(bool channel)
{
    return channel ? QStringLiteral("Kanalı sil?") : QStringLiteral("Gruptan ayrıl / sil?");
}
inline QString leaveText()
{
    return QStringLiteral("Bu listeden kaldırılır ve geçmişi silinir.");
}
inline QString linkDialogTitle(bool channel)
{
    return channel ? QStringLiteral("Takip linki") : QStringLiteral("Davet linki");
}
inline QString linkCopied()
{
    return QStringLiteral("Link kopyalandı");
}

// --- blocked list and safety code ---
inline QString blockedTitle()
{
    return QStringLiteral("Engellenenler");
}
inline QString noBlocked()
{
    return QStringLiteral("Engellenen kişi yok");
}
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
    // Tells the user that matching codes are no proof on their own, since the server computes the
    // code.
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

} // namespace tivu::contacttexts

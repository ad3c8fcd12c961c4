/*
 * Holds the user-visible Turkish texts of the home screen, its chat lists, row menus and creation
 * dialogs, as inline functions that each build a QString from a literal. Texts that name a chat,
 * group, channel or community pass the name through quoted(), which wraps it in curly quotes.
 * Counted texts put the number first, followed by a fixed word.
 */
#pragma once
// Texts of the home screen and its chat lists, in one place.
#include <QString>

namespace tivu::hometexts
{

// Delete confirmations; names are quoted with “ ”.
inline QString quoted(const QString &name)
{
    // Adds no escaping or trimming. An empty name gives just the pair of quote marks, and quote
    // marks inside the name stay as they are.
    return QStringLiteral("“") + name + QStringLiteral("”");
}

// --- home screen ---
inline QString connecting()
{
    return QStringLiteral("Sunucuya bağlanılıyor…");
}
inline QString myAddress()
{
    return QStringLiteral("Adresim");
}
inline QString menuButton()
{
    return QStringLiteral("Menü");
}
// Shown in place of a value whose request has not finished; notFetched below replaces it when the
// request ends without an answer.
inline QString fetching()
{
    return QStringLiteral("(alınıyor…)");
}
// A request that ended without its answer: refused, or unanswered in time.
inline QString notFetched()
{
    return QStringLiteral("(alınamadı)");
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
// The number is printed as given, with no plural handling: n = 1 gives "1 durum · dokun,
// görüntüle", and n = 0 gives "0 durum · dokun, görüntüle".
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
// For n = 3 this gives "3 durum". A negative n would print with its minus sign.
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
// For n = 2 this gives "2 grup"; the counted word is the same for any n.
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
inline QString linkDialogTitle()
{
    return QStringLiteral("Takip / davet linki");
}
// For a group named Ekip this gives “Ekip” silinsin mi?, the name quoted and the question after
// it.
inline QString confirmDeleteGroupTitle(const QString &n)
{
    return quoted(n) + QStringLiteral(" silinsin mi?");
}
inline QString confirmDeleteGroupText()
{
    return QStringLiteral("Bu grup/kanal listenden kaldırılır ve geçmişi silinir.");
}
// Same shape as the group title, with the word kişisi between the quoted name and the question.
inline QString confirmDeleteContactTitle(const QString &n)
{
    return quoted(n) + QStringLiteral(" kişisi silinsin mi?");
}
inline QString confirmDeleteContactText()
{
    return QStringLiteral("Bu kişi ve sohbet geçmişi silinir. Karşı taraf haberdar olmaz.");
}
// Follows the same pattern, for example “Ekip” silindi.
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
// For a community named Ekip this gives “Ekip” topluluğu silinsin mi?
inline QString confirmDeleteCommunityTitle(const QString &n)
{
    return quoted(n) + QStringLiteral(" topluluğu silinsin mi?");
}
inline QString confirmDeleteCommunityText()
{
    return QStringLiteral("Topluluk kaldırılır. İçindeki gruplar silinmez, bağımsız kalır.");
}

// --- creation dialogs ---
inline QString newGroupTitle()
{
    return QStringLiteral("Yeni grup");
}
inline QString newGroupHint()
{
    return QStringLiteral("Grup adı");
}
// The quoted name comes before the guidance sentence. An empty name still yields the quote pair
// followed by the rest of the text.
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
// For a channel named Duyurular this gives “Duyurular” kanalı oluşturuldu. followed by the sharing
// hint.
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
// Labels of the tabs that home_tabs adds only while their routes are set.
inline QString tabTelsiz()
{
    return QStringLiteral("Telsiz");
}
inline QString tabCalls()
{
    return QStringLiteral("Aramalar");
}

} // namespace tivu::hometexts

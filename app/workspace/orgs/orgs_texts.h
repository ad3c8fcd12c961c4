/*
 * Collects the Turkish user-facing strings for the organisation list and detail pages as inline
 * functions, grouped by the page that uses them.
 */
#pragma once
// Texts of the organisation pages, in one place.
#include <QString>

namespace tivu::orgstexts
{

// --- used by several workspace pages ---
inline QString orgsTitle()
{
    return QStringLiteral("Organizasyonlar");
}

// --- organisation page ---
inline QString inviteLink()
{
    return QStringLiteral("Davet linki");
}
inline QString leave()
{
    return QStringLiteral("Organizasyondan ayrıl");
}
inline QString inviteLinkCopied()
{
    return QStringLiteral("Davet linki kopyalandı");
}
inline QString loading()
{
    return QStringLiteral("yükleniyor…");
}
inline QString members()
{
    return QStringLiteral("Üyeler");
}
inline QString membersCount(qsizetype count)
{
    // Appends the count in parentheses, so a count of 3 gives "Üyeler (3)".
    return QStringLiteral("Üyeler (") + QString::number(count) + QLatin1Char(')');
}
inline QString owner()
{
    return QStringLiteral("Sahip");
}
inline QString member()
{
    return QStringLiteral("Üye");
}
inline QString removeMember()
{
    return QStringLiteral("Çıkar");
}
inline QString removeMemberQuestion(const QString &name)
{
    // Wraps the member name in typographic quotes ahead of the question.
    return QStringLiteral("“") + name + QStringLiteral("” organizasyondan çıkarılsın mı?");
}
inline QString removeMemberText()
{
    return QStringLiteral("Organizasyondaki üyeliği sona erer.");
}
inline QString leaveQuestion()
{
    return QStringLiteral("Organizasyondan ayrıl?");
}
inline QString leaveText(const QString &name)
{
    // Quotes the organisation name at the start of the text shown in the leave confirmation.
    return QStringLiteral("“") + name +
           QStringLiteral("” listenden kaldırılır; yeniden katılmak için davet gerekir.");
}
inline QString leaveAction()
{
    return QStringLiteral("Ayrıl");
}

// --- organisations page ---
inline QString joinByInvite()
{
    return QStringLiteral("Davetle katıl");
}
inline QString noOrgs()
{
    return QStringLiteral("Henüz organizasyonun yok");
}
inline QString noOrgsHint()
{
    return QStringLiteral("Yeni oluştur ya da bir davetle katıl");
}
inline QString addOrg()
{
    return QStringLiteral("Organizasyon");
}
inline QString newOrg()
{
    return QStringLiteral("Yeni organizasyon");
}
inline QString orgNameHint()
{
    return QStringLiteral("Şirket/organizasyon adı");
}
inline QString inviteHint()
{
    return QStringLiteral("Davet linki veya kodu yapıştır");
}
inline QString join()
{
    return QStringLiteral("Katıl");
}

} // namespace tivu::orgstexts

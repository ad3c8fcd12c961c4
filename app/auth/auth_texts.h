#pragma once
// Texts of the account client and the session that the sign-in pages, the lock and the layers
// above share.
#include <QString>

namespace tivu::authtexts
{

// Account client.
inline QString unreachable()
{
    return QStringLiteral("Sunucuya ulaşılamadı: ");
}

// The stored token could not be removed: the session goes on.
inline QString signOutFailed()
{
    return QStringLiteral("Oturum kapatılamadı, tekrar dene");
}
// A second start on a profile whose program does not answer.
inline QString alreadyRunning()
{
    return QStringLiteral("Tivu zaten çalışıyor. Açık olan pencereye geç ya da onu kapatıp yeniden dene.");
}

inline QString signOut()
{
    return QStringLiteral("Çıkış yap");
}
inline QString unreadableReply()
{
    return QStringLiteral("sunucunun yanıtı anlaşılamadı (HTTP %1)");
}

} // namespace tivu::authtexts

#pragma once
// Texts of core that reach the screen and that several families or layers share.
#include <QString>

namespace tivu::coretexts
{

// Chat preview of a text that came in plain to a sealed chat: this, then the text.
inline QString unsealedPrefix()
{
    return QStringLiteral("⚠ ");
}

// The local line in a conversation, and the contact page's warning, after a contact's key changed.
inline QString keyChanged(const QString &name)
{
    return QStringLiteral("🔑 %1 için güvenlik anahtarı değişti. Yeni bir cihaz olabilir; emin olmak için "
                          "güvenlik kodunu yeniden karşılaştır.")
        .arg(name);
}

// Instead of a confirmation, when the command was dropped for want of a connection.
inline QString offlineRetry()
{
    return QStringLiteral("Bağlantı yok — yeniden bağlanılıyor, birazdan tekrar dene");
}

// Why a request got no reply (shown after a prefix such as "Sunucuya ulaşılamadı: ").
inline QString netHostNotFound()
{
    return QStringLiteral("sunucu adresi bulunamadı");
}
inline QString netRefused()
{
    return QStringLiteral("sunucu bağlantıyı reddetti");
}
inline QString netTimedOut()
{
    return QStringLiteral("bağlantı zaman aşımına uğradı");
}
inline QString netTls()
{
    return QStringLiteral("güvenli bağlantı kurulamadı");
}
inline QString netNoNetwork()
{
    return QStringLiteral("ağ bağlantısı yok");
}
inline QString netNoReply()
{
    return QStringLiteral("yanıt gelmedi");
}

// --- the app's name and fallback names ---
inline QString appName()
{
    return QStringLiteral("Tivu");
}
inline QString groupFallbackName()
{
    return QStringLiteral("Grup");
}

// Day labels of message, assistant and timeline lists.
inline QString today()
{
    return QStringLiteral("Bugün");
}
inline QString yesterday()
{
    return QStringLiteral("Dün");
}

// An upload above the server's limit.
inline QString fileTooBig()
{
    return QStringLiteral("Dosya çok büyük (en fazla 200 MB)");
}
// A message with an attachment, in previews and results: this, then the file name.
inline QString attachmentPrefix()
{
    return QStringLiteral("📎 ");
}

// An invitation link opened: the inviter is being added.
inline QString addingInviter(const QString &tivuNo)
{
    return QStringLiteral("Davet edenin (Tivu No ") + tivuNo + QStringLiteral(") ekleniyor…");
}

// A day label's month: 1 is January.
inline QString shortMonth(int month)
{
    static const QString names[12] = {QStringLiteral("Oca"), QStringLiteral("Şub"), QStringLiteral("Mar"),
                                      QStringLiteral("Nis"), QStringLiteral("May"), QStringLiteral("Haz"),
                                      QStringLiteral("Tem"), QStringLiteral("Ağu"), QStringLiteral("Eyl"),
                                      QStringLiteral("Eki"), QStringLiteral("Kas"), QStringLiteral("Ara")};
    return month >= 1 && month <= 12 ? names[month - 1] : QString();
}

} // namespace tivu::coretexts

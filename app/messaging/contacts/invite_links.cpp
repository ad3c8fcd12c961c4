/*
 * Builds invitation texts, links and share-target URLs. Each builder uses the web invite link when
 * the user's Tivu number is present and non-empty, and the app download link otherwise. The
 * share_urls functions wrap a message the caller has already percent-encoded into each target's
 * URL.
 */
#include "messaging/contacts/invite_links.h"

#include "config.h"
#include "core/default_host.h"
#include "core/service/tivu_service.h"
#include "messaging/contacts/contact_texts.h"

namespace tivu
{

namespace
{

bool known(const std::optional<QString> &tivuId)
{
    return tivuId && !tivuId->isEmpty();
}

// Built from bytes that are already encoded, so nothing is encoded twice.
QUrl encodedUrl(const QByteArray &bytes)
{
    // In StrictMode, malformed input yields an invalid QUrl rather than a repaired one.
    return QUrl::fromEncoded(bytes, QUrl::StrictMode);
}

} // namespace

QString webInviteLink(const QString &tivuId)
{
    return QStringLiteral("https://") + defaultHost() + QStringLiteral("/i/") + tivuId;
}

QString downloadLink()
{
    return QStringLiteral("https://") + QString::fromUtf8(config::kUpdateHost) +
           QStringLiteral("/apk/tivu.apk");
}

QString inviteText(const std::optional<QString> &tivuId)
{
    using namespace contacttexts;
    if (known(tivuId))
        return inviteLead() + QLatin1Char('\n') + inviteConnect() + webInviteLink(*tivuId) +
               QLatin1Char('\n') + inviteTapHint();
    // Without a number, the lead and the download link share one line, which relies on
    // inviteDownload's leading space.
    return inviteLead() + inviteDownload() + downloadLink();
}

QString inviteText()
{
    return inviteText(tivu().tivuId);
}

QString inviteLink(const std::optional<QString> &tivuId)
{
    return known(tivuId) ? webInviteLink(*tivuId) : downloadLink();
}

QString inviteMessage(const std::optional<QString> &tivuId)
{
    using namespace contacttexts;
    if (known(tivuId))
        return inviteMsgLead() + QLatin1Char('\n') + inviteMsgLink() + webInviteLink(*tivuId) +
               QLatin1Char('\n') + inviteMsgHint();
    return inviteMsgLead() + QLatin1Char('\n') + inviteMsgDownload() + downloadLink();
}

// Also leaves ! * ' ( ) unescaped. A space becomes %20 and & becomes %26, so a b&c gives
// a%20b%26c.
QByteArray encodeUriComponent(const QString &text)
{
    // Qt keeps letters, digits and - . _ ~ by itself.
    return text.toUtf8().toPercentEncoding(QByteArrayLiteral("!*'()"));
}

namespace share_urls
{

QUrl whatsapp(const QByteArray &encodedMsg)
{
    return encodedUrl("https://wa.me/?text=" + encodedMsg);
}

QUrl telegram(const QString &link, const QByteArray &encodedMsg)
{
    // The link is encoded here, while the message arrives already encoded from the caller.
    return encodedUrl("https://t.me/share/url?url=" + encodeUriComponent(link) + "&text=" + encodedMsg);
}

QUrl sms(const QByteArray &encodedMsg)
{
    return encodedUrl("sms:?body=" + encodedMsg);
}

QUrl email(const QByteArray &encodedMsg)
{
    return encodedUrl("mailto:?subject=" + encodeUriComponent(contacttexts::mailSubject()) +
                      "&body=" + encodedMsg);
}

QUrl instagram()
{
    return encodedUrl("https://www.instagram.com");
}

} // namespace share_urls

} // namespace tivu

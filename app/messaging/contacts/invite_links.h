#pragma once
// The invitation texts and the share addresses built from them. The web invite
// link is the one the deep-link handler turns into an automatic "addContact" of
// the inviter; without a public number the texts carry the download link.
#include <QByteArray>
#include <QString>
#include <QUrl>

#include <optional>

namespace tivu
{

// "https://<default host>/i/<tivuId>".
QString webInviteLink(const QString &tivuId);
// "https://<update host>/apk/tivu.apk".
QString downloadLink();

// The short text of the contacts page: three lines with a public number, else
// one line ending in the download link.
QString inviteText(const std::optional<QString> &tivuId);
QString inviteText(); // for the signed-in user

// The invitation page's link and message.
QString inviteLink(const std::optional<QString> &tivuId);
QString inviteMessage(const std::optional<QString> &tivuId);

// Percent-encoded as a URI component: letters, digits and - _ . ! ~ * ' ( )
// kept, every other byte of the UTF-8 form escaped (a space %20, a line break %0A).
QByteArray encodeUriComponent(const QString &text);

// The share targets of the invitation page, from the encoded message.
namespace share_urls
{
QUrl whatsapp(const QByteArray &encodedMsg);
QUrl telegram(const QString &link, const QByteArray &encodedMsg);
QUrl sms(const QByteArray &encodedMsg);
QUrl email(const QByteArray &encodedMsg);
QUrl instagram();
} // namespace share_urls

} // namespace tivu

/*
 * Each fixed label of the stories and broadcast pages comes from its own inline function, so every
 * page shares one wording. The functions that take a number or an error text build the sentence by
 * plain concatenation with QString::number, with no argument placeholders and no plural forms.
 */
#pragma once
// Texts of the stories and broadcast pages, in one place.
#include <QString>

namespace tivu::storiestexts
{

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
// For n = 3 the text closes with "(3 kişi)". n is printed as given, with no check for zero or
// negative values.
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
// error is appended as it is, so an empty error leaves the text ending right after the colon and
// space.
inline QString storyShareFailed(const QString &error)
{
    return QStringLiteral("Paylaşılamadı: ") + error;
}
// Only the number is formatted; status is not checked against any range of HTTP codes.
inline QString storyHttpStatus(int status)
{
    return QStringLiteral("HTTP ") + QString::number(status);
}
// m and h come from _timeAgo, which never passes a negative value; here they are printed without
// rounding.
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
inline QString broadcastSend()
{
    return QStringLiteral("Gönder");
}

} // namespace tivu::storiestexts

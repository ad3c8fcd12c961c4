/*
 * Gives the fixed Turkish texts of the calls tab, the one-to-one call page and the group call
 * page, each built from a string literal on every call.
 */
#pragma once
// Texts of the calls tab and the one-to-one and group calls, in one place.
#include <QString>

namespace tivu::calltexts
{

// --- calls ---
inline QString callVoice()
{
    return QStringLiteral("Sesli arama");
}
inline QString callVideo()
{
    return QStringLiteral("Görüntülü");
}
inline QString callGroup()
{
    return QStringLiteral("Grup araması");
}
inline QString callNoHistory()
{
    return QStringLiteral("Arama geçmişi yok");
}
inline QString callNoHistoryHint()
{
    return QStringLiteral("Bir sohbet açıp arama simgesine dokun.");
}
inline QString callAddContactFirst()
{
    return QStringLiteral("Önce bir kişi ekle");
}
inline QString callCreateGroupFirst()
{
    return QStringLiteral("Önce bir grup oluştur");
}
inline QString callPickGroupTitle()
{
    return QStringLiteral("Grup araması başlat");
}
inline QString callConnecting()
{
    return QStringLiteral("Bağlanıyor…");
}
inline QString callRinging()
{
    return QStringLiteral("Çalıyor…");
}
inline QString callConnected()
{
    return QStringLiteral("Bağlandı");
}
inline QString callBusy()
{
    return QStringLiteral("Meşgul");
}
inline QString callSetupFailed()
{
    return QStringLiteral("Hata: mikrofon/kamera izni gerekli olabilir");
}
inline QString callRejected()
{
    return QStringLiteral("Reddedildi");
}
inline QString callNoAnswer()
{
    return QStringLiteral("Cevap yok");
}
inline QString callConnectFailed()
{
    return QStringLiteral("Bağlantı kurulamadı");
}
inline QString callDropped()
{
    return QStringLiteral("Bağlantı koptu");
}
inline QString callIncomingVideo()
{
    return QStringLiteral("Görüntülü arama…");
}
inline QString callIncomingVoice()
{
    return QStringLiteral("Sesli arama…");
}
inline QString callDecline()
{
    return QStringLiteral("Reddet");
}
inline QString callAccept()
{
    return QStringLiteral("Kabul et");
}
// The separator has a space on both sides, so callers can join two names by plain concatenation.
inline QString callNameSeparator()
{
    return QStringLiteral(" · ");
}

// --- group call ---
inline QString groupCallWaiting()
{
    return QStringLiteral("Bekleniyor…");
}
// Close to callSetupFailed's text but without the prefix that one puts before it; the two are
// separate functions and can change apart.
inline QString groupCallMediaFailed()
{
    return QStringLiteral("Mikrofon/kamera izni gerekli olabilir");
}
// Starts with the separator and its space, so it is appended straight after a group's name.
inline QString groupCallTitleTail()
{
    return QStringLiteral(" · grup araması");
}
// Both ends carry a space and the text ends in the separator, so it sits between a count and a
// following text without further padding.
inline QString groupCallCountTail()
{
    return QStringLiteral(" kişi · ");
}
inline QString groupCallRingVideo()
{
    return QStringLiteral("Grup görüntülü araması…");
}
inline QString groupCallRingVoice()
{
    return QStringLiteral("Grup sesli araması…");
}
inline QString groupCallJoin()
{
    return QStringLiteral("Katıl");
}

} // namespace tivu::calltexts

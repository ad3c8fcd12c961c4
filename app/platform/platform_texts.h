#pragma once
// Texts of the platform services that reach the user: one table for recorder,
// player, calls and walkie-talkie.
#include <QString>

namespace tivu::platformtexts
{

// --- media failures ---
inline QString microphoneFailed()
{
    return QStringLiteral("Mikrofon açılamadı — bir mikrofon bağlı mı?");
}
inline QString cameraFailed()
{
    return QStringLiteral("Kamera açılamadı — görüntün gitmiyor, arama sürüyor");
}
inline QString soundDeviceLost()
{
    return QStringLiteral("Ses aygıtı kayboldu — arama bitti");
}
inline QString connectionFailed()
{
    return QStringLiteral("Bağlantı kurulamadı");
}
inline QString playbackFailed()
{
    return QStringLiteral("Ses çalınamadı");
}
inline QString recordingFailed()
{
    return QStringLiteral("Kayıt kaydedilemedi");
}
inline QString recordingCut()
{
    return QStringLiteral("Mikrofon yanıt vermedi — kayıt erken kesildi");
}
inline QString mediaUnavailable()
{
    return QStringLiteral("Ses ve görüntü bu bilgisayarda kullanılamıyor");
}
inline QString peerLostSuffix()
{
    return QStringLiteral(" bağlantısı koptu");
}

} // namespace tivu::platformtexts

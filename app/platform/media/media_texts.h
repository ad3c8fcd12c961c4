#pragma once
// Texts of the media module that reach the user, in one place.
#include <QString>

namespace tivu::mediatexts
{

// --- QR scanner ---
inline QString qrNoDecoder()
{
    return QStringLiteral("QR kod çözücü bulunamadı (GStreamer \"%1\" öğesi).");
}
inline QString qrNoCamera()
{
    return QStringLiteral("Bu bilgisayarda kamera bulunamadı.");
}
inline QString qrCameraNotReady()
{
    return QStringLiteral("Kamera görüntüsü hazırlanamadı.");
}
inline QString qrCameraUnusable()
{
    return QStringLiteral("Kamera kullanılamıyor.");
}
inline QString qrCameraNoPicture()
{
    return QStringLiteral("Kamera görüntü vermiyor.");
}
inline QString qrCameraNotStarted()
{
    return QStringLiteral("Kamera başlatılamadı.");
}

} // namespace tivu::mediatexts

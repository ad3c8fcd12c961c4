#include "platform/media_failure.h"

#include <QDebug>

namespace tivu
{

QString mediaFailureText(MediaFailure failure)
{
    switch (failure) {
    case MediaFailure::Microphone:
        return QStringLiteral("Mikrofon açılamadı — bir mikrofon bağlı mı?");
    case MediaFailure::Camera:
        return QStringLiteral("Kamera açılamadı — görüntün gitmiyor, arama sürüyor");
    case MediaFailure::SoundDeviceLost:
        return QStringLiteral("Ses aygıtı kayboldu — arama bitti");
    case MediaFailure::Connection:
        return QStringLiteral("Bağlantı kurulamadı");
    case MediaFailure::Playback:
        return QStringLiteral("Ses çalınamadı");
    case MediaFailure::Recording:
        return QStringLiteral("Kayıt kaydedilemedi");
    case MediaFailure::RecordingCut:
        return QStringLiteral("Mikrofon yanıt vermedi — kayıt erken kesildi");
    case MediaFailure::Unavailable:
        return QStringLiteral("Ses ve görüntü bu bilgisayarda kullanılamıyor");
    }
    return QStringLiteral("Ses ve görüntü bu bilgisayarda kullanılamıyor");
}

QString peerLostText(const QString &name)
{
    return name + QStringLiteral(" bağlantısı koptu");
}

QString mediaFailure(MediaFailure failure, const QString &detail)
{
    const QString text = mediaFailureText(failure);
    if (!detail.isEmpty())
        qWarning().noquote() << "media:" << detail << "->" << text;
    return text;
}

QStringList mediaFailureTexts()
{
    QStringList out;
    for (MediaFailure f : {MediaFailure::Microphone, MediaFailure::Camera, MediaFailure::SoundDeviceLost,
                           MediaFailure::Connection, MediaFailure::Playback, MediaFailure::Recording,
                           MediaFailure::RecordingCut, MediaFailure::Unavailable})
        out.append(mediaFailureText(f));
    return out;
}

} // namespace tivu

#include "platform/media_failure.h"

#include "platform/platform_texts.h"

#include <QDebug>

namespace tivu
{

QString mediaFailureText(MediaFailure failure)
{
    switch (failure) {
    case MediaFailure::Microphone:
        return platformtexts::microphoneFailed();
    case MediaFailure::Camera:
        return platformtexts::cameraFailed();
    case MediaFailure::SoundDeviceLost:
        return platformtexts::soundDeviceLost();
    case MediaFailure::Connection:
        return platformtexts::connectionFailed();
    case MediaFailure::Playback:
        return platformtexts::playbackFailed();
    case MediaFailure::Recording:
        return platformtexts::recordingFailed();
    case MediaFailure::RecordingCut:
        return platformtexts::recordingCut();
    case MediaFailure::Unavailable:
        return platformtexts::mediaUnavailable();
    }
    return platformtexts::mediaUnavailable();
}

QString peerLostText(const QString &name)
{
    return name + platformtexts::peerLostSuffix();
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

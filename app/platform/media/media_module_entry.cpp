// The entry table of the media module: the desktop implementations behind the
// platform interfaces.
#include "platform/media_module.h"

#include "platform/media/desktop_audio_player.h"
#include "platform/media/desktop_audio_recorder.h"
#include "platform/media/gst_qr_scanner.h"
#include "platform/media/webrtc_gst.h"
#include "platform/secrets/key_protector.h"

namespace
{

tivu::AudioRecorder *createRecorder()
{
    return new tivu::DesktopAudioRecorder;
}

tivu::AudioPlayer *createPlayer(QObject *parent)
{
    return new tivu::DesktopAudioPlayer(parent);
}

tivu::RtcFactory *createRtcFactory()
{
    return new tivu::GstRtcFactory(tivu::GstRtcDevices{});
}

tivu::QrScanner *createQrScanner(QObject *parent)
{
    return new tivu::GstQrScanner(tivu::GstQrSource{}, parent);
}

#if defined(TIVU_HAVE_LIBSECRET)
tivu::KeyProtector *createSecretServiceProtector(const QString &storePath, int timeoutMs)
{
    return new tivu::SecretServiceKeyProtector(storePath, timeoutMs);
}
#endif

const tivu::MediaModuleApi kApi
{
    tivu::kMediaModuleAbi, &createRecorder, &createPlayer, &createRtcFactory,
#if defined(TIVU_HAVE_LIBSECRET)
        &createSecretServiceProtector,
#else
        nullptr,
#endif
        &createQrScanner,
};

} // namespace

extern "C" const tivu::MediaModuleApi *tivu_media_module_api(void)
{
    return &kApi;
}

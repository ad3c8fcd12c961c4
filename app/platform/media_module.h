#pragma once
// The desktop audio, calls and keyring services live in the module tivu_media
// beside the application, loaded the first time one of them is used: a start
// that needs none of them maps neither Qt Multimedia, GStreamer nor libsecret.
#include <QString>

class QObject;

namespace tivu
{

class AudioPlayer;
class AudioRecorder;
class KeyProtector;
class QrScanner;
class RtcFactory;

// What the module offers. Every object it makes is owned by the caller.
// The module carries its own copy of the interfaces' meta-objects, so an
// object it made is never qobject_cast (or findChild) to an interface type on
// this side: the pointer type returned here is the one to use. Connections by
// member-function pointer are safe; both copies come from the same moc output
// and agree on every signal index.
struct MediaModuleApi {
    int abi;
    AudioRecorder *(*createRecorder)();
    AudioPlayer *(*createPlayer)(QObject *parent);
    RtcFactory *(*createRtcFactory)();
    // Null where the module was built without libsecret.
    KeyProtector *(*createSecretServiceProtector)(const QString &storePath, int timeoutMs);
    // The first camera with the QR decoder.
    QrScanner *(*createQrScanner)(QObject *parent);
};

// Bumped whenever MediaModuleApi or an interface it hands out changes; a module
// of another build is not used.
inline constexpr int kMediaModuleAbi = 3;

// The module, loaded once on the first call; null when it is missing or does
// not fit (then mediaModuleError() says why).
const MediaModuleApi *mediaModule();
QString mediaModuleError();
// The file the module is loaded from: beside the library or program holding this code.
QString mediaModulePath();

} // namespace tivu

extern "C" {
// The module's one exported symbol.
#if defined(_WIN32)
const tivu::MediaModuleApi *tivu_media_module_api(void);
#else
__attribute__((visibility("default"))) const tivu::MediaModuleApi *tivu_media_module_api(void);
#endif
}

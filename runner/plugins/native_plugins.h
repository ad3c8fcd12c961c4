/*
 * Declares, with C linkage, the registration entry points of the plug-in libraries and the
 * registrar names they are registered under. The same header serves both sides. A build with
 * TIVU_PLUGIN_BUILD defined exports the functions, and any other build imports them from the
 * libraries.
 */
#ifndef TIVU_NATIVE_PLUGINS_H
#define TIVU_NATIVE_PLUGINS_H
/*
 * The native plug-in libraries the runner links. Each library exports one
 * registration function, which takes the engine's registrar for the plug-in's
 * registrar name below.
 */
#include "tivu_engine.h"

#if defined(TIVU_PLUGIN_BUILD)
#define TIVU_PLUGIN_EXPORT __declspec(dllexport)
#else
#define TIVU_PLUGIN_EXPORT __declspec(dllimport)
#endif

/* plugin_registration.cpp passes these names to TivuEngineGetPluginRegistrar, one for each
   registration function below. */
#define TIVU_APP_LINKS_PLUGIN "app_links"
#define TIVU_AUDIO_PLAYBACK_PLUGIN "audio_playback"
#define TIVU_WEBRTC_PLUGIN "webrtc"
#define TIVU_GEOLOCATION_PLUGIN "geolocation"
#define TIVU_PERMISSIONS_PLUGIN "permissions"
#define TIVU_AUDIO_RECORDING_PLUGIN "audio_recording"
#define TIVU_SHARE_PLUGIN "share"
#define TIVU_URL_LAUNCHER_PLUGIN "url_launcher"

#ifdef __cplusplus
extern "C" {
#endif

/* C linkage leaves these names undecorated, so the importing runner and the exporting library
   agree on them. */
TIVU_PLUGIN_EXPORT void AppLinksPluginRegisterWithRegistrar(TivuPluginRegistrar *registrar);
TIVU_PLUGIN_EXPORT void AudioPlaybackPluginRegisterWithRegistrar(TivuPluginRegistrar *registrar);
TIVU_PLUGIN_EXPORT void WebRtcPluginRegisterWithRegistrar(TivuPluginRegistrar *registrar);
TIVU_PLUGIN_EXPORT void GeolocationPluginRegisterWithRegistrar(TivuPluginRegistrar *registrar);
TIVU_PLUGIN_EXPORT void PermissionsPluginRegisterWithRegistrar(TivuPluginRegistrar *registrar);
TIVU_PLUGIN_EXPORT void AudioRecordingPluginRegisterWithRegistrar(TivuPluginRegistrar *registrar);
TIVU_PLUGIN_EXPORT void SharePluginRegisterWithRegistrar(TivuPluginRegistrar *registrar);
TIVU_PLUGIN_EXPORT void UrlLauncherPluginRegisterWithRegistrar(TivuPluginRegistrar *registrar);

#ifdef __cplusplus
}
#endif

#endif

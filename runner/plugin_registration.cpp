/*
 * Hands each native plug-in library the registrar the engine keeps under that plug-in's name.
 * There is one lookup and one call per plug-in, in the fixed order below. Nine plug-ins are
 * registered, including cloud services core.
 */
#include "plugin_registration.h"

#include "cloud_services_core.h"
#include "plugins/native_plugins.h"

namespace tivu
{

void RegisterAllPlugins(TivuEngine *engine)
{
    // Each registrar is fetched by name with TivuEngineGetPluginRegistrar and passed straight on
    // to the library's registration function.
    AppLinksPluginRegisterWithRegistrar(TivuEngineGetPluginRegistrar(engine, TIVU_APP_LINKS_PLUGIN));
    AudioPlaybackPluginRegisterWithRegistrar(
        TivuEngineGetPluginRegistrar(engine, TIVU_AUDIO_PLAYBACK_PLUGIN));
    CloudServicesCorePluginRegisterWithRegistrar(
        TivuEngineGetPluginRegistrar(engine, TIVU_CLOUD_SERVICES_CORE_PLUGIN));
    WebRtcPluginRegisterWithRegistrar(TivuEngineGetPluginRegistrar(engine, TIVU_WEBRTC_PLUGIN));
    GeolocationPluginRegisterWithRegistrar(TivuEngineGetPluginRegistrar(engine, TIVU_GEOLOCATION_PLUGIN));
    PermissionsPluginRegisterWithRegistrar(TivuEngineGetPluginRegistrar(engine, TIVU_PERMISSIONS_PLUGIN));
    AudioRecordingPluginRegisterWithRegistrar(
        TivuEngineGetPluginRegistrar(engine, TIVU_AUDIO_RECORDING_PLUGIN));
    SharePluginRegisterWithRegistrar(TivuEngineGetPluginRegistrar(engine, TIVU_SHARE_PLUGIN));
    UrlLauncherPluginRegisterWithRegistrar(TivuEngineGetPluginRegistrar(engine, TIVU_URL_LAUNCHER_PLUGIN));
}

} // namespace tivu

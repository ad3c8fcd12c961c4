#include "platform/media_module.h"

#include "platform/module_loader.h"

namespace tivu
{

namespace
{

const ModuleLoad &loadedMedia()
{
#if defined(TIVU_MEDIA_BUILTIN)
    static const ModuleLoad once{tivu_media_module_api(), {}, nullptr};
#else
    static const ModuleLoad once =
        loadModule(mediaModulePath(), "tivu_media_module_api", [](void (*entry)()) -> const void * {
            const MediaModuleApi *api = reinterpret_cast<const MediaModuleApi *(*)()>(entry)();
            return api && api->abi == kMediaModuleAbi ? api : nullptr;
        });
#endif
    return once;
}

} // namespace

const MediaModuleApi *mediaModule()
{
    return static_cast<const MediaModuleApi *>(loadedMedia().api);
}

QString mediaModuleError()
{
    return loadedMedia().error;
}

QString mediaModulePath()
{
#if defined(TIVU_MEDIA_BUILTIN)
    return QString();
#else
    return moduleBesideThisCode(QStringLiteral("libtivu_media.so"));
#endif
}

} // namespace tivu

/*
 * Hands out the network module's entry table, loaded at most once per process through a
 * function-local static that C++ initialises once even under concurrent callers, so netModule and
 * netModuleError report the same single result.
 */
#include "platform/net/net_module.h"

#include "platform/module_loader.h"

namespace tivu
{

namespace
{

const ModuleLoad &loadedNet()
{
#if defined(TIVU_NET_BUILTIN)
    static const ModuleLoad once{tivu_net_module_api(), {}, nullptr};
#else
    static const ModuleLoad once =
        loadModule(netModulePath(), "tivu_net_module_api", [](void (*entry)()) -> const void * {
            const NetModuleApi *api = reinterpret_cast<const NetModuleApi *(*)()>(entry)();
            // A null table, or one built for another ABI, is refused here, leaving the API null.
            return api && api->abi == kNetModuleAbi ? api : nullptr;
        });
#endif
    return once;
}

} // namespace

const NetModuleApi *netModule()
{
    return static_cast<const NetModuleApi *>(loadedNet().api);
}

QString netModuleError()
{
    return loadedNet().error;
}

QString netModulePath()
{
#if defined(TIVU_NET_BUILTIN)
    return QString();
#else
    return moduleBesideThisCode(QStringLiteral("libtivu_net.so"));
#endif
}

} // namespace tivu

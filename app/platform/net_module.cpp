#include "platform/net_module.h"

#include <QFile>
#include <QFileInfo>
#include <QLibrary>

#if !defined(TIVU_NET_BUILTIN) && !defined(_WIN32)
#include <dlfcn.h>
#include <link.h>
#endif

namespace tivu
{

namespace
{

struct Loaded {
    const NetModuleApi *api = nullptr;
    QString error;
    // Held for the run and never unloaded: the objects it made may live until the end.
    QLibrary *library = nullptr;
};

#if !defined(TIVU_NET_BUILTIN)
Loaded load()
{
    Loaded out;
    const QString path = netModulePath();
    if (path.isEmpty()) {
        out.error = QStringLiteral("the application folder is unknown");
        return out;
    }
    auto *library = new QLibrary(path);
    using Entry = const NetModuleApi *(*)();
    const auto entry = reinterpret_cast<Entry>(library->resolve("tivu_net_module_api"));
    if (!entry) {
        out.error = library->errorString();
        delete library;
        return out;
    }
    const NetModuleApi *api = entry();
    if (!api || api->abi != kNetModuleAbi) {
        out.error = path + QStringLiteral(" belongs to another build");
        delete library;
        return out;
    }
    out.api = api;
    out.library = library;
    return out;
}
#endif

const Loaded &loaded()
{
#if defined(TIVU_NET_BUILTIN)
    static const Loaded once{tivu_net_module_api(), {}, nullptr};
#else
    static const Loaded once = load();
#endif
    return once;
}

} // namespace

const NetModuleApi *netModule()
{
    return loaded().api;
}

QString netModuleError()
{
    return loaded().error;
}

QString netModulePath()
{
#if defined(TIVU_NET_BUILTIN) || defined(_WIN32)
    return QString();
#else
    Dl_info info{};
    link_map *map = nullptr;
    if (!dladdr1(reinterpret_cast<void *>(&netModulePath), &info, reinterpret_cast<void **>(&map),
                 RTLD_DL_LINKMAP) ||
        !map)
        return QString();
    // The main program has no name of its own in the map (a test program
    // linking this code); its file is read from the kernel rather than argv.
    const QString self = map->l_name && map->l_name[0]
                             ? QFile::decodeName(map->l_name)
                             : QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget();
    if (self.isEmpty())
        return QString();
    return QFileInfo(self).absolutePath() + QStringLiteral("/libtivu_net.so");
#endif
}

} // namespace tivu

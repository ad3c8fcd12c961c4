#include "platform/module_loader.h"

#include <QFile>
#include <QFileInfo>
#include <QLibrary>

#if !defined(_WIN32)
#include <dlfcn.h>
#include <link.h>
#endif

namespace tivu
{

ModuleLoad loadModule(const QString &path, const char *entryName, const void *(*open)(void (*entry)()))
{
    ModuleLoad out;
    if (path.isEmpty()) {
        out.error = QStringLiteral("the application folder is unknown");
        return out;
    }
    auto *library = new QLibrary(path);
    const QFunctionPointer entry = library->resolve(entryName);
    if (!entry) {
        out.error = library->errorString();
        delete library;
        return out;
    }
    const void *api = open(entry);
    if (!api) {
        out.error = path + QStringLiteral(" belongs to another build");
        delete library;
        return out;
    }
    out.api = api;
    out.library = library;
    return out;
}

QString moduleBesideThisCode(const QString &fileName)
{
#if defined(_WIN32)
    Q_UNUSED(fileName);
    return QString();
#else
    Dl_info info{};
    link_map *map = nullptr;
    if (!dladdr1(reinterpret_cast<void *>(&moduleBesideThisCode), &info, reinterpret_cast<void **>(&map),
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
    return QFileInfo(self).absolutePath() + QLatin1Char('/') + fileName;
#endif
}

} // namespace tivu

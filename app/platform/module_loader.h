#pragma once
// The modules beside the application (tivu_media, tivu_net): found beside the
// library or program that holds this code, loaded once and never unloaded.
#include <QString>

class QLibrary;

namespace tivu
{

struct ModuleLoad {
    // What the module's entry returned, when it fits this build.
    const void *api = nullptr;
    QString error;
    // Held for the run and never unloaded: the objects it made may live until the end.
    QLibrary *library = nullptr;
};

// Loads the module at path and resolves its entry; open calls the entry as the
// function it is and returns its answer, or null when that belongs to another
// build.
ModuleLoad loadModule(const QString &path, const char *entryName, const void *(*open)(void (*entry)()));

// fileName in the folder of the library or program holding this code; empty
// where that cannot be known (and on Windows, where the modules are built in).
QString moduleBesideThisCode(const QString &fileName);

} // namespace tivu

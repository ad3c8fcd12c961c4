#pragma once
// What a benchmark program sets up around what it measures: a throw-away home,
// so no real profile is read or written, and the offscreen platform unless one
// is named; once the application exists, the client's settings and secrets
// live in memory.
#include <QApplication>
#include <QTemporaryDir>

#include <memory>

#include "core/app_settings.h"
#include "platform/pref_store.h"
#include "platform/secrets/secret_store.h"
#include "ui/style/theme.h"

namespace tivu
{

class BenchHome
{
public:
    // Before the QApplication is made.
    BenchHome()
    {
        qputenv("HOME", _home.path().toUtf8());
        qputenv("XDG_DATA_HOME", (_home.path() + QStringLiteral("/data")).toUtf8());
        qputenv("XDG_CONFIG_HOME", (_home.path() + QStringLiteral("/config")).toUtf8());
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
    }

    // After it: the theme (unless the program paints nothing) and the stores.
    void ready(QApplication &app, bool theme = true)
    {
        if (theme)
            installTheme(app);
        settings().load(std::make_unique<MemoryPrefStore>());
        SecretStore::setInstance(std::make_unique<MemorySecretStore>());
    }

private:
    QTemporaryDir _home;
};

} // namespace tivu

// Leaves a signed-in session in the profile of its environment, through the
// client's own stores, for the signed-in start of bench_coldstart.sh.
#include "auth/auth.h"
#include "core/app_settings.h"

#include <QApplication>

#include <optional>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    app.setApplicationName(QStringLiteral("tivu"));
    tivu::settings().load();
    const bool ok = tivu::_saveSession(QStringLiteral("bench-token"), QStringLiteral("yedi@example.com"),
                                       std::nullopt, QStringLiteral("7"));
    return ok ? 0 : 1;
}

// Leaves the profile of an earlier run in the profile of its environment,
// through the client's own stores, for bench_coldstart.sh: the device key and
// a stored session, or with "signed-out" only the device key (a user who
// signed out).
#include "auth/auth.h"
#include "core/app_settings.h"
#include "e2e/e2e.h"

#include <QApplication>

#include <optional>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    app.setApplicationName(QStringLiteral("tivu"));
    tivu::settings().load();
    tivu::E2E::init();
    if (!tivu::E2E::myPublicKeyB64())
        return 1;
    if (argc > 1 && qstrcmp(argv[1], "signed-out") == 0)
        return 0;
    const bool ok = tivu::_saveSession(QStringLiteral("bench-token"), QStringLiteral("yedi@example.com"),
                                       std::nullopt, QStringLiteral("7"));
    return ok ? 0 : 1;
}

#include "platform/session_bus.h"

#include <QFileInfo>
#include <QtGlobal>

namespace tivu
{

namespace
{
// An address of no known transport: connecting fails without a launch.
constexpr char kNoBus[] = "disabled:";
} // namespace

bool sessionBusConfigured()
{
    const QByteArray address = qgetenv("DBUS_SESSION_BUS_ADDRESS");
    if (!address.isEmpty() && address != kNoBus)
        return true;
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    return !runtime.isEmpty() && QFileInfo::exists(runtime + QStringLiteral("/bus"));
}

void disableBusAutolaunch()
{
#if !defined(_WIN32) && !defined(__APPLE__)
    if (!sessionBusConfigured())
        qputenv("DBUS_SESSION_BUS_ADDRESS", kNoBus);
#endif
}

} // namespace tivu

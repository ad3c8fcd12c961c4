#include "core/default_host.h"

#include "config.h"

#ifdef TIVU_LOOPBACK_BUILD
#include <QtGlobal>
#endif

QString tivu::defaultHost()
{
#ifdef TIVU_LOOPBACK_BUILD
    // Only the loopback trial build: the demo run starts its server on a free
    // port and names it here. The product build has no such switch.
    bool ok = false;
    const uint port = qEnvironmentVariable("TIVU_LOOPBACK_PORT").toUInt(&ok);
    if (ok && port > 0 && port < 65536)
        return QStringLiteral("127.0.0.1:") + QString::number(port);
#endif
    return QStringLiteral(TIVU_DEFAULT_HOST_VALUE);
}

QString tivu::updateHost()
{
#ifdef TIVU_LOOPBACK_BUILD
    // The demo server serves the manifest and the installer too.
    bool ok = false;
    const uint port = qEnvironmentVariable("TIVU_LOOPBACK_PORT").toUInt(&ok);
    if (ok && port > 0 && port < 65536)
        return QStringLiteral("127.0.0.1:") + QString::number(port);
    return QStringLiteral(TIVU_DEFAULT_HOST_VALUE);
#else
    return QString::fromUtf8(config::kUpdateHost);
#endif
}

int tivu::updateStallMs()
{
    return config::kUpdateStallMs;
}

/*
 * Gives the app's built-in server host, update host and download silence limit from values a test
 * can overwrite and put back. Each value lives in its own function-local static, filled from the
 * config constants the first time it is reached. The set and reset functions write those same
 * statics, so any later read sees the change.
 */
#include "support/test_default_host.h"

#include "config.h"
#include "core/default_host.h"

namespace
{
// A function-local static is set up on its first call, so a setter run before any read still finds
// it filled from config.
QString &current()
{
    static QString host = QString::fromUtf8(tivu::config::kDefaultHost);
    return host;
}
QString &currentUpdateHost()
{
    static QString host = QString::fromUtf8(tivu::config::kUpdateHost);
    return host;
}
int &currentStall()
{
    static int ms = tivu::config::kUpdateStallMs;
    return ms;
}
} // namespace

QString tivu::defaultHost()
{
    return current();
}

void tivu::test::setDefaultHost(const QString &host)
{
    current() = host;
}

void tivu::test::resetDefaultHost()
{
    current() = QString::fromUtf8(tivu::config::kDefaultHost);
}

QString tivu::updateHost()
{
    return currentUpdateHost();
}

int tivu::updateStallMs()
{
    return currentStall();
}

void tivu::test::setUpdateHost(const QString &host)
{
    currentUpdateHost() = host;
}

void tivu::test::setUpdateStallMs(int ms)
{
    currentStall() = ms;
}

// Puts back both update values at once, the host and the stall limit.
void tivu::test::resetUpdateHost()
{
    currentUpdateHost() = QString::fromUtf8(tivu::config::kUpdateHost);
    currentStall() = tivu::config::kUpdateStallMs;
}

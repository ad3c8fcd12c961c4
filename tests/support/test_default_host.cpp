#include "support/test_default_host.h"

#include "config.h"
#include "core/default_host.h"

namespace
{
QString &current()
{
    static QString host = QString::fromUtf8(tivu::config::kDefaultHost);
    return host;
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

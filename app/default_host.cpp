#include "core/default_host.h"

QString tivu::defaultHost()
{
    return QStringLiteral(TIVU_DEFAULT_HOST_VALUE);
}

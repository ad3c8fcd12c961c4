#include "messaging/search/connection_watch.h"

#include "core/tivu_service.h"

namespace tivu
{

ConnectionWatch::ConnectionWatch(QObject *parent, std::function<void()> returned)
    : QObject(parent), _returned(std::move(returned)), _was(tivu().connected)
{
    // Every change of the connection state notes the profile list.
    connect(&tivu(), &TivuService::delta, this, [this](const ServiceDelta &what) {
        if (!what.touchesList(ServiceDelta::Profile))
            return;
        const bool now = tivu().connected;
        const bool back = now && !_was;
        _was = now;
        if (back && _returned)
            _returned();
    });
}

} // namespace tivu

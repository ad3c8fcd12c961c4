#include "core/tivu_service.h"

#include "core/clock.h"
#include "core/ws_channel.h"

namespace tivu
{

TivuService::TivuService(QObject *parent) : QObject(parent)
{
    lastRx = clock().nowUtc();
    _lastRxMs = clock().elapsedMs();
}

TivuService::~TivuService()
{
    // The channel and timers are children and go with the object; nothing of
    // theirs may reach the half-destroyed service.
    for (const QMetaObject::Connection &c : std::as_const(_subscription))
        QObject::disconnect(c);
    _subscription.clear();
}

void TivuService::notifyListeners()
{
    Q_EMIT changed();
}

TivuService &tivu()
{
    // Lives for the whole run; never released.
    static TivuService *instance = new TivuService();
    return *instance;
}

} // namespace tivu

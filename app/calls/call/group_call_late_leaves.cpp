/*
 * Counts group-call starts whose page went before the server gave a call id, one shared counter
 * per service. Each later groupCallState for an unknown call spends one count: its id is recorded
 * and left at once. A timer drops the count ten seconds after the newest start.
 */
#include "calls/call/group_call_late_leaves.h"

#include "calls/call/group_call_mesh.h"
#include "core/call_ids.h"
#include "core/service/tivu_service.h"

#include <QHash>
#include <QPointer>

namespace tivu::groupcall
{

LateLeaves &LateLeaves::of(TivuService &svc)
{
    static QHash<TivuService *, QPointer<LateLeaves>> all;
    QPointer<LateLeaves> &l = all[&svc];
    if (!l)
        l = new LateLeaves(svc);
    return *l;
}

void LateLeaves::add()
{
    ++_waiting;
    // A start the server never answered (the connection dropped it) must
    // not take a later call's state.
    _expiry.start();
}

bool LateLeaves::claims(const nlohmann::json &event)
{
    const auto id = callIdOf(event);
    if (!id)
        return false;
    // A page and the handler below may both pass one event; the second finds the id recorded and
    // spends nothing.
    if (_claimed.contains(*id))
        return true;
    if (_waiting <= 0)
        return false;
    --_waiting;
    _claimed.append(*id);
    while (_claimed.size() > 16)
        _claimed.removeFirst();
    _svc.groupCallLeave(*id);
    return true;
}

LateLeaves::LateLeaves(TivuService &svc) : QObject(&svc), _svc(svc)
{
    _expiry.setSingleShot(true);
    _expiry.setInterval(10000);
    connect(&_expiry, &QTimer::timeout, this, [this] { _waiting = 0; });
    connect(&svc, &TivuService::callEvent, this, [this](const nlohmann::json &event) {
        if (_waiting > 0 && textOf(event, "t") == u"groupCallState")
            claims(event);
    });
}

} // namespace tivu::groupcall

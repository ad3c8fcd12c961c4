#pragma once
// Calls, walkie-talkie and the map: missed calls, the call waiting to be
// answered, the walkie-talkie groups, the ICE servers and shared locations.
#include <QHash>
#include <QString>

#include <optional>
#include <vector>

#include "records/records.h"
#include "records/wire.h"

namespace tivu
{

struct CallState {
    int missedCalls = 0;
    // Group name -> walkie-talkie state; shared so "telsizLog" changes what holders see.
    QHash<QString, TelsizInfoPtr> telsiz;
    Json iceServers = Json::array();
    std::vector<Json> locations;
    // _callEventsController is TivuService's callEvent() signal.
    std::optional<Json> pendingCall;
    std::optional<Json> pendingGroupCall;
};

} // namespace tivu

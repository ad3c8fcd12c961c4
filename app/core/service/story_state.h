#pragma once
// Stories: the own and the contacts' statuses and who viewed one.
#include <QList>

#include <optional>
#include <vector>

#include "records/records.h"
#include "records/wire.h"

namespace tivu
{

struct StoryState {
    QList<StatusItem> myStatuses;
    QList<StatusItem> contactStatuses;
    std::vector<Json> statusViewers;
    std::optional<qint64> statusViewersId;
};

} // namespace tivu

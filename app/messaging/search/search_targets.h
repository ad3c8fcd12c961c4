#pragma once
// Workspace pages that search hits open. The workspace fills these hooks when
// it registers its screens; until then a hit of that kind opens nothing.
#include <QDateTime>

#include <functional>
#include <optional>

#include "records/records.h"

class QWidget;

namespace tivu
{

struct SearchTargets {
    // The whole task list (the task is not selected).
    std::function<void(QWidget *from)> tasks;
    // The calendar on a day.
    std::function<void(QWidget *from, const std::optional<QDateTime> &day)> calendar;
    // The note editor of a note.
    std::function<void(QWidget *from, const Note &note)> note;
};

SearchTargets &searchTargets();

} // namespace tivu

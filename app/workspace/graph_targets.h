#pragma once
// Pages the note editor and the knowledge graph open that other workspace
// screens provide (the task list, the calendar). Each screen fills its hook
// when it exists; until then the step that would open it does nothing.
#include <QDateTime>

#include <functional>
#include <optional>

class QWidget;

namespace tivu
{

struct WorkspaceTargets {
    // The task list (not focused on one task).
    std::function<void(QWidget *from)> tasks;
    // The calendar on a day; none: today.
    std::function<void(QWidget *from, const std::optional<QDateTime> &initialDate)> calendar;
};

WorkspaceTargets &workspaceTargets();

} // namespace tivu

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

// The note editor for the graph's note nodes: opens note noteId on its newest
// copy, or says it is known nowhere; whether it opened. The editor fills it
// itself when it is part of the program, so it is not in the table above,
// which the screens' registration fills and may replace.
std::function<bool(QWidget *from, qint64 noteId)> &graphNoteOpener();

} // namespace tivu

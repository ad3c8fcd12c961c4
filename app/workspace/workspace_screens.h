#pragma once
// Puts the workspace pages where the rest of the app reaches them.
#include "records/records.h"

#include <QDateTime>

#include <optional>

class QWidget;

namespace tivu
{

// Adds the "Notlar" drawer entry and the conversation header's graph page;
// call once at start, before the home screen.
void registerWorkspaceScreens();

// Pushes the notes board on the navigator holding from.
void openNotesBoard(QWidget *from);

// Push the calendar (on a given date, else today) and the task list.
void openCalendar(QWidget *from, const std::optional<QDateTime> &date = std::nullopt);
void openTasks(QWidget *from);

} // namespace tivu

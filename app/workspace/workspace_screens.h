#pragma once
// Openers of workspace pages that several routes lead to.
#include "records/records.h"

#include <QDateTime>

#include <optional>

class QWidget;

namespace tivu
{

// Pushes the notes board on the navigator holding from.
void openNotesBoard(QWidget *from);

// Push the calendar (on a given date, else today) and the task list.
void openCalendar(QWidget *from, const std::optional<QDateTime> &date = std::nullopt);
void openTasks(QWidget *from);

} // namespace tivu

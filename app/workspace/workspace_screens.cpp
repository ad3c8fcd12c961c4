/*
 * Pushes the notes board, the calendar or the task list onto the navigator that pageNavigatorOf
 * finds for the given widget; with no navigator found, nothing is created or pushed.
 */
#include "workspace/workspace_screens.h"

#include "ui/frame/navigator.h"
#include "workspace/calendar/takvim_screen.h"
#include "workspace/notes/notlar_screen.h"
#include "workspace/page_navigator.h"
#include "workspace/tasks/tasks_screen.h"

namespace tivu
{

void openNotesBoard(QWidget *from)
{
    if (Navigator *nav = pageNavigatorOf(from))
        nav->push(new NotlarScreen);
}

// The date is passed through to the calendar unchanged, nullopt included.
void openCalendar(QWidget *from, const std::optional<QDateTime> &date)
{
    if (Navigator *nav = pageNavigatorOf(from))
        nav->push(new TakvimScreen(date));
}

void openTasks(QWidget *from)
{
    if (Navigator *nav = pageNavigatorOf(from))
        nav->push(new TasksScreen);
}

} // namespace tivu

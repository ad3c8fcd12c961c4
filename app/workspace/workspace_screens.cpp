#include "workspace/workspace_screens.h"

#include "messaging/chat/chat_targets.h"
#include "messaging/home/drawer_entries.h"
#include "messaging/home/home_screen.h"
#include "messaging/search/search_targets.h"
#include "ui/frame/navigator.h"
#include "workspace/calendar/calendar_texts.h"
#include "workspace/calendar/takvim_screen.h"
#include "workspace/dashboard/drawer_pages.h"
#include "workspace/graph/graph_screen.h"
#include "workspace/graph/graph_targets.h"
#include "workspace/notes/note_editor.h"
#include "workspace/notes/notes_texts.h"
#include "workspace/notes/notlar_screen.h"
#include "workspace/page_navigator.h"
#include "workspace/tasks/tasks_screen.h"
#include "workspace/tasks/tasks_texts.h"

namespace tivu
{

void openNotesBoard(QWidget *from)
{
    if (Navigator *nav = pageNavigatorOf(from))
        nav->push(new NotlarScreen);
}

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

void registerWorkspaceScreens()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    registerDrawerPages();
    registerDrawerEntry({QStringLiteral("sticky_note_2"), notestexts::notesTitle(),
                         [](HomeScreen &h) { openNotesBoard(&h); }},
                        16);
    registerDrawerEntry(
        {QStringLiteral("checklist"), taskstexts::tasksTitle(), [](HomeScreen &h) { openTasks(&h); }}, 14);
    registerDrawerEntry(
        {QStringLiteral("event"), calendartexts::calendarTitle(), [](HomeScreen &h) { openCalendar(&h); }},
        15);
    // The note editor's link chip and the graph's task and event nodes.
    workspaceTargets().tasks = [](QWidget *from) { openTasks(from); };
    workspaceTargets().calendar = [](QWidget *from, const std::optional<QDateTime> &day) {
        openCalendar(from, day);
    };
    // The hits of the universal search.
    searchTargets().tasks = [](QWidget *from) { openTasks(from); };
    searchTargets().calendar = [](QWidget *from, const std::optional<QDateTime> &day) {
        openCalendar(from, day);
    };
    // A hit may be older than the service's copy: the editor starts from the newest.
    searchTargets().note = [](QWidget *from, const Note &note) { openNoteEditor(from, note.id, note); };
    // The conversation header's "Bilgi Grafiği".
    chatTargets().graph = [](QWidget *from, const QString &kind, qint64 refId, const QString &title) {
        if (Navigator *nav = pageNavigatorOf(from))
            nav->push(new GraphScreen(kind, Json(refId), title));
    };
}

} // namespace tivu

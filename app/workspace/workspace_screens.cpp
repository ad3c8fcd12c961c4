#include "workspace/workspace_screens.h"

#include "messaging/chat/chat_targets.h"
#include "messaging/drawer_entries.h"
#include "messaging/home_screen.h"
#include "ui/navigator.h"
#include "workspace/graph_screen.h"
#include "workspace/notes_board.h"

namespace tivu
{

void openNotesBoard(QWidget *from)
{
    for (QWidget *w = from; w; w = w->parentWidget())
        if (auto *p = qobject_cast<Page *>(w); p && p->navigator()) {
            p->navigator()->push(new NotlarScreen);
            return;
        }
}

void registerWorkspaceScreens()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    registerDrawerEntry({QStringLiteral("sticky_note_2"), QStringLiteral("Notlar"),
                         [](HomeScreen &h) { openNotesBoard(&h); }},
                        16);
    // The conversation header's "Bilgi Grafiği".
    chatTargets().graph = [](QWidget *from, const QString &kind, qint64 refId, const QString &title) {
        for (QWidget *w = from; w; w = w->parentWidget())
            if (auto *p = qobject_cast<Page *>(w); p && p->navigator()) {
                p->navigator()->push(new GraphScreen(kind, Json(refId), title));
                return;
            }
    };
}

} // namespace tivu

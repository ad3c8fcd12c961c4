/*
 * Adds the search and starred pages to the home header and drawer, and fills the conversation's
 * safety-code hook. Each entry pushes a new page on the navigator of the widget it was called
 * from, through pushFrom.
 */
#include "messaging/search/search_registration.h"

#include "messaging/chat/chat_targets.h"
#include "messaging/contacts/security_verify_screen.h"
#include "messaging/home/drawer_entries.h"
#include "messaging/home/home_access.h"
#include "messaging/home/home_actions.h"
#include "messaging/search/search_texts.h"
#include "messaging/search/starred_screen.h"
#include "messaging/search/universal_search_screen.h"
#include "ui/frame/navigator.h"
#include "ui/frame/page.h"

namespace tivu
{

namespace
{

// Pushes a page on the navigator holding from.
void pushFrom(QWidget *from, Page *page)
{
    // Walks up the parent chain to the first Page that has a navigator. If none is found, the page
    // is deleted, since nothing else would own it.
    for (QWidget *w = from; w; w = w->parentWidget())
        if (auto *p = qobject_cast<Page *>(w); p && p->navigator()) {
            p->navigator()->push(page);
            return;
        }
    delete page;
}

} // namespace

void registerSearchScreens()
{
    // A second call returns at once, so no entry is registered twice.
    static bool done = false;
    if (done)
        return;
    done = true;
    // First in the header, before "Adresim".
    registerHomeHeaderAction({QStringLiteral("search"), searchtexts::searchAction(),
                              [](HomeScreen &h) { pushFrom(homeWidget(h), new UniversalSearchScreen); }},
                             1);
    // Second and thirteenth in the drawer's menu order.
    registerDrawerEntry({QStringLiteral("search"), searchtexts::searchTitle(),
                         [](HomeScreen &h) { pushFrom(homeWidget(h), new UniversalSearchScreen); }},
                        2);
    registerDrawerEntry({QStringLiteral("star"), searchtexts::starredTitle(),
                         [](HomeScreen &h) { pushFrom(homeWidget(h), new StarredScreen); }},
                        13);
    // The conversation's safety-code action pushes a verification page for that chat.
    chatTargets().safety = [](QWidget *from, const Chat &chat) {
        pushFrom(from, new SecurityVerifyScreen(chat));
    };
}

} // namespace tivu

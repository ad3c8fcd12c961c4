/*
 * Builds the home screen's tab table, with chats, groups and status always first and in that
 * order. Telsiz and calls tabs are appended only when routes() supplies them. The contacts route
 * also decides whether the chats tab gets a floating button. Each tab carries its badge counter,
 * page maker and optional floating-button action as callables, which the home screen calls later.
 */
#include "messaging/home/home_tabs.h"

#include "core/service/tivu_service.h"
#include "messaging/chat_list/chats_page.h"
#include "messaging/chat_list/groups_page.h"
#include "messaging/chat_list/status_page.h"
#include "messaging/home/create_dialogs.h"
#include "messaging/home/home_access.h"
#include "messaging/home/home_texts.h"
#include "messaging/messaging_texts.h"
#include "ui/frame/routes.h"

namespace tivu
{

QList<HomeTabEntry> homeTabs()
{
    const Routes &r = routes();
    QList<HomeTabEntry> tabs{
        {HomeTab::Chats,
         hometexts::tabChats(),
         QStringLiteral("chat_bubble"),
         [] { return tivu().unreadDirect(); },
         [] { return new ChatsPage; },
         {},
         {},
         {}},
        {HomeTab::Groups, hometexts::tabGroups(), QStringLiteral("groups"),
         [] { return tivu().unreadGroups(); }, [] { return new GroupsPage; }, QStringLiteral("group_add"),
         hometexts::newGroupTitle(), [](HomeScreen &h) { _newGroup(homeWidget(h)); }},
        {HomeTab::Status,
         hometexts::tabStatus(),
         QStringLiteral("auto_awesome"),
         {},
         [] { return new StatusPage; },
         QStringLiteral("add"),
         hometexts::newChannelTitle(),
         [](HomeScreen &h) { _newChannel(homeWidget(h)); }},
    };
    // Index 0 is the chats entry built first above. While the contacts route is empty its fab
    // fields stay empty, so the chats page shows no floating button.
    if (r.contacts) {
        tabs[0].fabIcon = QStringLiteral("person_add");
        tabs[0].fabTip = r.contacts.label;
        tabs[0].fab = fromHome(r.contacts.open);
    }
    // Appended after status, so with both routes set telsiz is index 3 and calls index 4. With
    // only the calls route, calls takes index 3.
    if (r.telsizTab)
        tabs << HomeTabEntry{
            HomeTab::Telsiz, hometexts::tabTelsiz(), QStringLiteral("radio"), {}, r.telsizTab, {}, {}, {}};
    if (r.callsTab)
        tabs << HomeTabEntry{HomeTab::Calls,
                             hometexts::tabCalls(),
                             QStringLiteral("call"),
                             [] { return tivu().missedCalls; },
                             r.callsTab,
                             {},
                             {},
                             {},
                             true}; // its incoming-call watcher runs while the tab is hidden
    return tabs;
}

} // namespace tivu

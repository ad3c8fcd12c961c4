/*
 * Builds the home tab table from three fixed entries plus any entries added through
 * registerHomeTab, then orders all of them by HomeTab id. A registered tab therefore lands at its
 * id's place, not at the end.
 */
#include "messaging/home_tabs.h"

#include <algorithm>

#include "core/tivu_service.h"
#include "messaging/chats_page.h"
#include "messaging/create_dialogs.h"
#include "messaging/groups_page.h"
#include "messaging/home_screen.h"
#include "messaging/status_page.h"
#include "messaging/texts.h"

namespace tivu
{

static QList<HomeTabEntry> &registeredTabs()
{
    // A function-local static, so the list exists on first use whatever order registrations run
    // in.
    static QList<HomeTabEntry> tabs;
    return tabs;
}

void registerHomeTab(HomeTabEntry entry)
{
    registeredTabs() << std::move(entry);
}

QList<HomeTabEntry> homeTabs()
{
    QList<HomeTabEntry> tabs{
        {HomeTab::Chats,
         texts::tabChats(),
         QStringLiteral("chat_bubble"),
         [] { return tivu().unreadDirect(); },
         [] { return new ChatsPage; },
         {},
         {},
         {}},
        {HomeTab::Groups, texts::tabGroups(), QStringLiteral("groups"), [] { return tivu().unreadGroups(); },
         [] { return new GroupsPage; }, QStringLiteral("group_add"), texts::newGroupTitle(),
         [](HomeScreen &h) { _newGroup(&h); }},
        {HomeTab::Status,
         texts::tabStatus(),
         QStringLiteral("auto_awesome"),
         {},
         [] { return new StatusPage; },
         QStringLiteral("add"),
         texts::newChannelTitle(),
         [](HomeScreen &h) { _newChannel(&h); }},
    };
    tabs << registeredTabs();
    // stable_sort keeps equal ids in their existing order, so the fixed entries precede registered
    // ones with the same id. A registered Telsiz entry, for example, sorts after Status. A second
    // Chats entry would sit right after the fixed Chats.
    std::stable_sort(tabs.begin(), tabs.end(),
                     [](const HomeTabEntry &a, const HomeTabEntry &b) { return a.id < b.id; });
    return tabs;
}

} // namespace tivu

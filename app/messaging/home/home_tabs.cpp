#include "messaging/home/home_tabs.h"

#include <algorithm>

#include "core/service/tivu_service.h"
#include "messaging/home/chats_page.h"
#include "messaging/home/create_dialogs.h"
#include "messaging/home/groups_page.h"
#include "messaging/home/home_access.h"
#include "messaging/home/home_texts.h"
#include "messaging/home/status_page.h"

namespace tivu
{

static QList<HomeTabEntry> &registeredTabs()
{
    static QList<HomeTabEntry> tabs;
    return tabs;
}

void registerHomeTab(HomeTabEntry entry)
{
    registeredTabs() << std::move(entry);
}

struct RegisteredFab {
    HomeTab tab;
    QString icon;
    QString tip;
    std::function<void(HomeScreen &)> action;
};

static QList<RegisteredFab> &registeredFabs()
{
    static QList<RegisteredFab> fabs;
    return fabs;
}

void registerHomeFab(HomeTab tab, QString icon, QString tip, std::function<void(HomeScreen &)> action)
{
    registeredFabs() << RegisteredFab{tab, std::move(icon), std::move(tip), std::move(action)};
}

QList<HomeTabEntry> homeTabs()
{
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
    tabs << registeredTabs();
    for (const RegisteredFab &f : std::as_const(registeredFabs()))
        for (HomeTabEntry &t : tabs)
            if (t.id == f.tab) {
                t.fabIcon = f.icon;
                t.fabTip = f.tip;
                t.fab = f.action;
            }
    std::stable_sort(tabs.begin(), tabs.end(),
                     [](const HomeTabEntry &a, const HomeTabEntry &b) { return a.id < b.id; });
    return tabs;
}

} // namespace tivu

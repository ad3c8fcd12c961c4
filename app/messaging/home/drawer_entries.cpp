/*
 * Builds the home drawer's entries in menu order. A route's page is listed only when its route is
 * filled, and its action opens that page with the screen as context. The three create dialogs, the
 * tab switch and sign-out are fixed actions. The list always ends with a divider and the sign-out
 * entry.
 */
#include "messaging/home/drawer_entries.h"

#include "auth/auth_texts.h"
#include "messaging/home/create_dialogs.h"
#include "messaging/home/home_access.h"
#include "messaging/home/home_tabs.h"
#include "messaging/home/home_texts.h"
#include "ui/frame/routes.h"

namespace tivu
{

QList<HomeDrawerEntry> drawerEntries()
{
    const Routes &r = routes();
    QList<HomeDrawerEntry> out;
    // Skips a route that tests false, so an unfilled route leaves no gap in the menu. A filled one
    // becomes an entry whose action opens the route's page from the screen's widget.
    const auto page = [&out](const MenuRoute &route) {
        if (route)
            out << HomeDrawerEntry{route.icon, route.label, fromHome(route.open)};
    };
    page(r.dashboard);
    page(r.search);
    out << HomeDrawerEntry{QStringLiteral("group_add"), hometexts::drawerNewGroup(),
                           [](HomeScreen &h) { _newGroup(homeWidget(h)); }};
    out << HomeDrawerEntry{QStringLiteral("hub"), hometexts::drawerNewCommunity(),
                           [](HomeScreen &h) { _newCommunity(homeWidget(h)); }};
    out << HomeDrawerEntry{QStringLiteral("campaign"), hometexts::drawerNewChannel(),
                           [](HomeScreen &h) { _newChannel(homeWidget(h)); }};
    page(r.broadcast);
    page(r.contacts);
    page(r.invite);
    page(r.addByQr);
    page(r.desktopLink);
    // Switches to the walkie-talkie tab instead of pushing a page.
    if (r.telsizTab)
        out << HomeDrawerEntry{QStringLiteral("radio"), hometexts::tabTelsiz(),
                               [](HomeScreen &h) { homeShowTab(h, HomeTab::Telsiz); }};
    page(r.map);
    page(r.starred);
    page(r.tasks);
    page(r.calendar);
    page(r.notes);
    page(r.timeline);
    page(r.apps);
    page(r.organizations);
    page(r.agents);
    page(r.settings);
    // The sign-out entry is the only one built with closeFirst false, so the drawer is not closed
    // before it acts.
    return out << QList<HomeDrawerEntry>{
               HomeDrawerEntry::line(),
               // Signing out replaces the whole stack, drawer included.
               {QStringLiteral("logout"), authtexts::signOut(), [](HomeScreen &h) { homeSignOut(h); }, false},
           };
}

} // namespace tivu

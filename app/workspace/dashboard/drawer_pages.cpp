#include "workspace/dashboard/drawer_pages.h"

#include "messaging/home/drawer_entries.h"
#include "messaging/home/home_screen.h"
#include "ui/frame/navigator.h"
#include "workspace/agents/agents_screen.h"
#include "workspace/dashboard/dashboard_screen.h"
#include "workspace/orgs/organizations_screen.h"
#include "workspace/plugins/apps_screen.h"
#include "workspace/timeline/timeline_screen.h"

namespace tivu
{

namespace
{

template <typename Screen> void pushOver(HomeScreen &home)
{
    if (Navigator *nav = home.navigator())
        nav->push(new Screen);
}

} // namespace

void registerDrawerPages()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    registerDrawerEntry({QStringLiteral("dashboard"), QStringLiteral("Pano"), &pushOver<DashboardScreen>}, 1);
    registerDrawerEntry(
        {QStringLiteral("timeline"), QStringLiteral("Zaman Akışı"), &pushOver<TimelineScreen>}, 17);
    registerDrawerEntry({QStringLiteral("apps"), QStringLiteral("Uygulamalar"), &pushOver<AppsScreen>}, 18);
    registerDrawerEntry(
        {QStringLiteral("business"), QStringLiteral("Organizasyonlar"), &pushOver<OrganizationsScreen>}, 19);
    registerDrawerEntry(
        {QStringLiteral("smart_toy"), QStringLiteral("AI Ajanlarım"), &pushOver<AgentsScreen>}, 20);
}

} // namespace tivu

/*
 * Registers five drawer entries: the dashboard, the timeline, the plug-in apps, the organisations
 * and the AI agents. Each entry pairs a key and a title with a function that pushes a new screen
 * of its kind onto the home screen's navigator.
 */
#include "workspace/dashboard/drawer_pages.h"

#include "messaging/home/drawer_entries.h"
#include "messaging/home/home_screen.h"
#include "ui/frame/navigator.h"
#include "workspace/agents/agents_screen.h"
#include "workspace/agents/agents_texts.h"
#include "workspace/dashboard/dashboard_screen.h"
#include "workspace/dashboard/dashboard_texts.h"
#include "workspace/orgs/organizations_screen.h"
#include "workspace/orgs/orgs_texts.h"
#include "workspace/plugins/apps_screen.h"
#include "workspace/plugins/plugins_texts.h"
#include "workspace/timeline/timeline_screen.h"
#include "workspace/timeline/timeline_texts.h"

namespace tivu
{

namespace
{

// Opens a fresh Screen over the home screen; when the home screen has no navigator, the tap does
// nothing.
template <typename Screen> void pushOver(HomeScreen &home)
{
    if (Navigator *nav = home.navigator())
        nav->push(new Screen);
}

} // namespace

void registerDrawerPages()
{
    // The function-local flag turns every call after the first into a no-op, so the entries are
    // never registered twice.
    static bool done = false;
    if (done)
        return;
    // The flag is set before registering, so the entries are registered at most once.
    done = true;
    registerDrawerEntry(
        {QStringLiteral("dashboard"), dashboardtexts::dashboardTitle(), &pushOver<DashboardScreen>}, 1);
    registerDrawerEntry(
        {QStringLiteral("timeline"), timelinetexts::timelineTitle(), &pushOver<TimelineScreen>}, 17);
    registerDrawerEntry({QStringLiteral("apps"), pluginstexts::appsTitle(), &pushOver<AppsScreen>}, 18);
    registerDrawerEntry({QStringLiteral("business"), orgstexts::orgsTitle(), &pushOver<OrganizationsScreen>},
                        19);
    registerDrawerEntry({QStringLiteral("smart_toy"), agentstexts::agentsTitle(), &pushOver<AgentsScreen>},
                        20);
}

} // namespace tivu

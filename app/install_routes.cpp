/*
 * Fills the shared routes table with the page makers and openers of each family, so a page opens
 * another through a route instead of naming its screen. Each install function takes the table from
 * routes() and sets only its own entries; installRoutes runs all four, and since no two families
 * set the same entry their order does not change the result. Menu entries are triples of an icon
 * name, a title and an opener given the widget the request comes from; the rest are functions that
 * build, push or open pages.
 */
#include "install_routes.h"

#include "calls/call/call_screen.h"
#include "calls/call/calls_tab.h"
#include "calls/call/group_call_screen.h"
#include "calls/calls_texts.h"
#include "calls/map/harita_screen.h"
#include "calls/walkie_talkie/telsiz_tab_slot.h"
#include "messaging/contacts/add_contact_screen.h"
#include "messaging/contacts/contact_info_screen.h"
#include "messaging/contacts/contact_texts.h"
#include "messaging/contacts/contacts_screen.h"
#include "messaging/contacts/group_info_screen.h"
#include "messaging/contacts/invite_screen.h"
#include "messaging/contacts/security_verify_screen.h"
#include "messaging/home/home_screen.h"
#include "messaging/home/home_targets.h"
#include "messaging/search/search_texts.h"
#include "messaging/search/starred_screen.h"
#include "messaging/search/universal_search_screen.h"
#include "messaging/stories/broadcast_screen.h"
#include "messaging/stories/status_viewer_screen.h"
#include "messaging/stories/stories_texts.h"
#include "settings/account_screens.h"
#include "settings/settings_screens.h"
#include "settings/settings_texts.h"
#include "ui/frame/navigator.h"
#include "ui/frame/routes.h"
#include "workspace/agents/agents_screen.h"
#include "workspace/agents/agents_texts.h"
#include "workspace/calendar/calendar_texts.h"
#include "workspace/dashboard/dashboard_screen.h"
#include "workspace/dashboard/dashboard_texts.h"
#include "workspace/graph/graph_screen.h"
#include "workspace/notes/linked_notes.h"
#include "workspace/notes/note_editor.h"
#include "workspace/notes/notes_texts.h"
#include "workspace/orgs/organizations_screen.h"
#include "workspace/orgs/orgs_texts.h"
#include "workspace/page_navigator.h"
#include "workspace/plugins/apps_screen.h"
#include "workspace/plugins/plugins_texts.h"
#include "workspace/tasks/tasks_texts.h"
#include "workspace/timeline/timeline_screen.h"
#include "workspace/timeline/timeline_texts.h"
#include "workspace/workspace_screens.h"

namespace tivu
{

namespace
{

// Pushes the page that make makes on the navigator of the nearest page up
// from `from` that lies on one; nothing is made when there is none.
template <class Make> void pushFrom(QWidget *from, Make make)
{
    // When pageNavigatorOf finds no navigator above `from`, make is never called, so no page is
    // built that nothing would own.
    if (Navigator *nav = pageNavigatorOf(from))
        nav->push(make());
}

// The opener for screens built with no arguments: each instantiation is a plain function taking
// only the caller, so it fits a menu entry's opener directly.
template <class Screen> void push(QWidget *from)
{
    pushFrom(from, [] { return new Screen; });
}

} // namespace

void installMessagingRoutes()
{
    Routes &r = routes();
    // Unlike the other routes, home is a maker: it is given its parent and returns the page, built
    // with the home tabs and the drawer entries.
    r.home = [](QWidget *parent) -> Page * { return new HomeScreen(homeTabs(), drawerEntries(), parent); };
    r.contactInfo = [](QWidget *from, const Chat &chat) {
        // chat is captured by reference; pushFrom calls the maker before it returns, while chat is
        // still in scope.
        pushFrom(from, [&chat] { return new ContactInfoScreen(chat); });
    };
    r.groupInfo = [](QWidget *from, const Chat &chat, bool isChannel) {
        pushFrom(from, [&] { return new GroupInfoScreen(chat, isChannel); });
    };
    r.safetyCode = [](QWidget *from, const Chat &chat) {
        pushFrom(from, [&chat] { return new SecurityVerifyScreen(chat); });
    };
    r.storyViewer = openStatusViewer;
    r.ownStories = openOwnStories;
    // Drawer entries: the icon name, the title shown, then the opener, here push of the screen
    // type.
    r.search = {QStringLiteral("search"), searchtexts::searchTitle(), push<UniversalSearchScreen>};
    r.starred = {QStringLiteral("star"), searchtexts::starredTitle(), push<StarredScreen>};
    r.broadcast = {QStringLiteral("forward_to_inbox"), storiestexts::broadcastTitle(),
                   push<BroadcastComposeScreen>};
    r.contacts = {QStringLiteral("contacts"), contacttexts::drawerContacts(), push<ContactsScreen>};
    r.invite = {QStringLiteral("card_giftcard"), contacttexts::inviteFriend(), push<InviteScreen>};
    r.addByQr = {QStringLiteral("qr_code_scanner"), contacttexts::drawerAddByQr(), push<AddContactScreen>};
    r.assistant = openAssistant;
}

void installCallsRoutes()
{
    Routes &r = routes();
    r.telsizTab = [] { return new TelsizTabSlot; };
    r.callsTab = [] { return new CallsTab; };
    // A call started from a chat is always outgoing; the arguments are copied into CallArgs field
    // by field before openCallScreen is given the caller.
    r.call = [](QWidget *from, qint64 chatId, const QString &fromName, bool video, const QString &callId) {
        CallArgs args;
        args.outgoing = true;
        args.chatId = chatId;
        args.fromName = fromName;
        args.video = video;
        args.callId = callId;
        openCallScreen(from, args);
    };
    r.startGroupCall = startGroupCall;
    r.groupCallPage = openGroupCallScreen;
    r.map = {QStringLiteral("map"), callstexts::haritaTitle(), push<HaritaScreen>};
}

void installWorkspaceRoutes()
{
    Routes &r = routes();
    r.dashboard = {QStringLiteral("dashboard"), dashboardtexts::dashboardTitle(), push<DashboardScreen>};
    r.tasks = {QStringLiteral("checklist"), taskstexts::tasksTitle(), openTasks};
    // The lambda lets the menu opener take only the caller, calling openCalendar with just that,
    // while calendarDay below uses openCalendar directly.
    r.calendar = {QStringLiteral("event"), calendartexts::calendarTitle(),
                  [](QWidget *from) { openCalendar(from); }};
    r.notes = {QStringLiteral("sticky_note_2"), notestexts::notesTitle(), openNotesBoard};
    r.timeline = {QStringLiteral("timeline"), timelinetexts::timelineTitle(), push<TimelineScreen>};
    r.apps = {QStringLiteral("apps"), pluginstexts::appsTitle(), push<AppsScreen>};
    r.organizations = {QStringLiteral("business"), orgstexts::orgsTitle(), push<OrganizationsScreen>};
    r.agents = {QStringLiteral("smart_toy"), agentstexts::agentsTitle(), push<AgentsScreen>};
    r.calendarDay = openCalendar;
    r.note = openNoteEditor;
    r.linkedNotes = openLinkedNotes;
    r.graph = [](QWidget *from, const QString &kind, qint64 refId, const QString &title) {
        // The reference id is wrapped as Json for GraphScreen.
        pushFrom(from, [&] { return new GraphScreen(kind, Json(refId), title); });
    };
}

void installSettingsRoutes()
{
    Routes &r = routes();
    r.desktopLink = {QStringLiteral("computer"), settingstexts::desktopLink(),
                     [](QWidget *from) { pushFrom(from, makeDesktopLinkScreen); }};
    r.settings = {QStringLiteral("settings"), settingstexts::settingsTitle(), push<SettingsScreen>};
}

void installRoutes()
{
    installMessagingRoutes();
    installCallsRoutes();
    installWorkspaceRoutes();
    installSettingsRoutes();
}

} // namespace tivu

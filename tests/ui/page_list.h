#pragma once
// Every page the app's navigation offers, each built by one function: the
// hostile-text and the layout tests build them all. A new page joins with one
// line in pages(). A builder gets the frame's navigator and a text to put in
// the names it shows, and pushes a page or opens a sheet over the top page.
#include "messaging/chat_test_util.h"

#include "calls/call_pages.h"
#include "calls/calls_tab.h"
#include "calls/group_call_screen.h"
#include "calls/telsiz_tab.h"
#include "core/shown_file_name.h"
#include "messaging/chat/media_gallery_screen.h"
#include "messaging/contacts/add_contact_screen.h"
#include "messaging/contacts/contact_info_screen.h"
#include "messaging/contacts/contacts_screen.h"
#include "messaging/contacts/group_info_screen.h"
#include "messaging/contacts/invite_screen.h"
#include "messaging/groups_page.h"
#include "messaging/search/blocked_list_screen.h"
#include "messaging/search/security_verify_screen.h"
#include "messaging/search/starred_screen.h"
#include "messaging/search/universal_search_screen.h"
#include "messaging/status_page.h"
#include "messaging/stories/broadcast_screen.h"
#include "messaging/stories/status_viewer_screen.h"
#include "settings/account_screens.h"
#include "settings/settings_screens.h"
#include "workspace/agents/agents_screen.h"
#include "workspace/dashboard/dashboard_screen.h"
#include "workspace/graph_screen.h"
#include "workspace/linked_notes.h"
#include "workspace/note_editor.h"
#include "workspace/notes_board.h"
#include "workspace/orgs/org_detail_screen.h"
#include "workspace/orgs/organizations_screen.h"
#include "workspace/plugins/apps_screen.h"
#include "workspace/takvim_screen.h"
#include "workspace/tasks_screen.h"
#include "workspace/timeline/timeline_screen.h"

#include <functional>

namespace tivu::test
{

inline const Chat kDirect(QStringLiteral("direct"), kPeer, QStringLiteral("x"));
inline const Chat kGroup(QStringLiteral("group"), 5, QStringLiteral("x"));

inline Note hostileNote(const QString &h)
{
    Note n;
    n.id = 1;
    n.title = h;
    n.body = h;
    n.tags = {h};
    n.files = {NoteFile{1, h, QStringLiteral("/files/n1")},
               NoteFile{2, h + QStringLiteral(".png"), QString()}};
    return n;
}

// A tab of the home screen on a page of its own.
inline Page *inPage(QWidget *tab)
{
    auto *page = new Page(QStringLiteral("tab"));
    page->setBody(tab);
    return page;
}

// The page builders: each gets the frame's navigator and the hostile text, and
// pushes a page or opens a sheet over the top page.
using Build = std::function<void(Navigator *nav, const QString &h)>;
struct PageCase {
    const char *name;
    Build build;
};

inline const QList<PageCase> &pages()
{
    static const QList<PageCase> list = {
        {"home", [](Navigator *nav, const QString &) { nav->push(new HomeScreen); }},
        {"groups tab", [](Navigator *nav, const QString &) { nav->push(inPage(new GroupsPage)); }},
        {"status tab", [](Navigator *nav, const QString &) { nav->push(inPage(new StatusPage)); }},
        {"calls tab", [](Navigator *nav, const QString &) { nav->push(inPage(new CallsTab)); }},
        {"walkie-talkie tab", [](Navigator *nav, const QString &) { nav->push(inPage(new TelsizTab)); }},
        {"direct chat",
         [](Navigator *nav, const QString &h) {
             nav->push(new ChatScreen(Chat(kDirect.chatKind, kPeer, h)));
         }},
        {"group chat",
         [](Navigator *nav, const QString &h) { nav->push(new ChatScreen(Chat(kGroup.chatKind, 5, h))); }},
        {"media gallery",
         [](Navigator *nav, const QString &h) {
             nav->push(new MediaGalleryScreen(Chat(kDirect.chatKind, kPeer, h)));
         }},
        {"note editor",
         [](Navigator *nav, const QString &h) { nav->push(new NoteEditorScreen(hostileNote(h))); }},
        {"notes board", [](Navigator *nav, const QString &) { nav->push(new NotlarScreen); }},
        {"linked notes sheet",
         [](Navigator *nav, const QString &h) {
             openLinkedNotes(nav->top(), QStringLiteral("chat"), kPeer, h, QStringLiteral("direct"));
         }},
        {"graph", [](Navigator *nav,
                     const QString &h) { nav->push(new GraphScreen(QStringLiteral("note"), Json(1), h)); }},
        {"tasks", [](Navigator *nav, const QString &) { nav->push(new TasksScreen); }},
        {"calendar",
         [](Navigator *nav, const QString &) {
             nav->push(new TakvimScreen(QDateTime(QDate(2026, 3, 10), QTime(9, 0))));
         }},
        {"group call ring",
         [](Navigator *nav, const QString &h) {
             nav->push(new GroupCallScreen({false, 5, h, false, QStringLiteral("c1")}));
         }},
        {"settings", [](Navigator *nav, const QString &) { nav->push(new SettingsScreen); }},
        {"status viewer",
         [](Navigator *nav, const QString &) {
             nav->push(new StatusViewerScreen(svc().contactStatuses, false));
         }},
        {"broadcast", [](Navigator *nav, const QString &) { nav->push(new BroadcastComposeScreen); }},
        {"contacts", [](Navigator *nav, const QString &) { nav->push(new ContactsScreen); }},
        {"add contact", [](Navigator *nav, const QString &) { nav->push(new AddContactScreen); }},
        {"invite", [](Navigator *nav, const QString &) { nav->push(new InviteScreen); }},
        {"contact info",
         [](Navigator *nav, const QString &h) {
             nav->push(new ContactInfoScreen(Chat(kDirect.chatKind, kPeer, h)));
         }},
        {"group info",
         [](Navigator *nav, const QString &h) {
             nav->push(new GroupInfoScreen(Chat(kGroup.chatKind, 5, h), false));
         }},
        {"universal search",
         [](Navigator *nav, const QString &h) { nav->push(new UniversalSearchScreen(h)); }},
        {"starred", [](Navigator *nav, const QString &) { nav->push(new StarredScreen); }},
        {"blocked", [](Navigator *nav, const QString &) { nav->push(new BlockedListScreen); }},
        {"safety code",
         [](Navigator *nav, const QString &h) {
             nav->push(new SecurityVerifyScreen(Chat(kDirect.chatKind, kPeer, h)));
         }},
        {"dashboard", [](Navigator *nav, const QString &) { nav->push(new DashboardScreen); }},
        {"timeline", [](Navigator *nav, const QString &) { nav->push(new TimelineScreen); }},
        {"agents", [](Navigator *nav, const QString &) { nav->push(new AgentsScreen); }},
        {"organisations", [](Navigator *nav, const QString &) { nav->push(new OrganizationsScreen); }},
        {"organisation",
         [](Navigator *nav, const QString &) { nav->push(new OrgDetailScreen(svc().orgs.value(0))); }},
        {"plug-in apps", [](Navigator *nav, const QString &) { nav->push(new AppsScreen); }},
        {"account", [](Navigator *nav, const QString &) { nav->push(makeAccountScreen()); }},
        {"account centre", [](Navigator *nav, const QString &) { nav->push(makeAccountCenterScreen()); }},
        {"desktop link", [](Navigator *nav, const QString &) { nav->push(makeDesktopLinkScreen()); }},
        {"updates", [](Navigator *nav, const QString &) { nav->push(makeUpdatesScreen()); }},
    };
    return list;
}

} // namespace tivu::test

/*
 * Shares fixtures among the builders: two chats, a note whose every text is the given one, a tiny
 * PNG, a file message and a camera that always fails. It also keeps one list of named builders,
 * made on first use, with the settings pages added at the end. Builders seed or read the service
 * that svc() returns. Some set up a test double before they build.
 */
#pragma once
// Every page the app's navigation offers, each built by one function: the
// hostile-text and the layout tests build them all. A new page joins with one
// line in pages(). A builder gets the frame's navigator and a text to put in
// the names it shows, and pushes a page or opens a sheet over the top page.
#include "calls/call/call_fakes.h"
#include "messaging/chat_test_util.h"

#include "assistant/engine/qiro_globals.h"
#include "assistant/screen/qiro_chat_screen.h"
#include "auth/lock/lock_screen.h"
#include "auth/lock/lock_settings_screen.h"
#include "auth/sign_in/login_screen.h"
#include "auth/sign_in/two_fa_screen.h"
#include "calls/call/call_pages.h"
#include "calls/call/call_screen.h"
#include "calls/call/calls_tab.h"
#include "calls/call/group_call_screen.h"
#include "calls/map/harita_screen.h"
#include "calls/walkie_talkie/telsiz_tab.h"
#include "core/shown_file_name.h"
#include "messaging/chat/full_image.h"
#include "messaging/chat/media_gallery_screen.h"
#include "messaging/chat/message_actions.h"
#include "messaging/contacts/add_contact_screen.h"
#include "messaging/contacts/blocked_list_screen.h"
#include "messaging/contacts/contact_info_screen.h"
#include "messaging/contacts/contacts_screen.h"
#include "messaging/contacts/group_info_screen.h"
#include "messaging/contacts/invite_screen.h"
#include "messaging/contacts/qr_scan_screen.h"
#include "messaging/contacts/security_verify_screen.h"
#include "messaging/home/chat_menu.h"
#include "messaging/home/groups_page.h"
#include "messaging/home/home_pieces.h"
#include "messaging/home/status_page.h"
#include "messaging/search/starred_screen.h"
#include "messaging/search/universal_search_screen.h"
#include "messaging/stories/broadcast_screen.h"
#include "messaging/stories/status_viewer_screen.h"
#include "messaging/stories/viewers_sheet.h"
#include "platform/qr_scanner.h"
#include "settings/account_screens.h"
#include "settings/settings_screens.h"
#include "ui/widgets/toggle_switch.h"
#include "workspace/agents/agents_screen.h"
#include "workspace/calendar/takvim_screen.h"
#include "workspace/dashboard/dashboard_screen.h"
#include "workspace/graph/graph_screen.h"
#include "workspace/notes/linked_notes.h"
#include "workspace/notes/note_editor.h"
#include "workspace/notes/notlar_screen.h"
#include "workspace/orgs/org_detail_screen.h"
#include "workspace/orgs/organizations_screen.h"
#include "workspace/plugins/apps_screen.h"
#include "workspace/tasks/tasks_screen.h"
#include "workspace/timeline/timeline_screen.h"

#include <QBuffer>
#include <QImage>
#include <QTimer>

#include <functional>

namespace tivu::test
{

// Builders use only its chatKind: each makes a new Chat with kPeer and the hostile text in place
// of "x".
inline const Chat kDirect(QStringLiteral("direct"), kPeer, QStringLiteral("x"));
// Its id 5 is the one the group chat, group info and group call builders use.
inline const Chat kGroup(QStringLiteral("group"), 5, QStringLiteral("x"));

// Every text field holds h, both file names included. The second file's name ends in .png and has
// an empty URL, where the first has a URL.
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
    // The tab becomes the body of a page with the fixed title "tab", so the navigator can push it
    // like any page.
    auto *page = new Page(QStringLiteral("tab"));
    page->setBody(tab);
    return page;
}

// A camera that cannot be opened, its driver's details given: the scanner
// page shows them.
class BrokenCamera : public QrScanner
{
public:
    // The frames object is made with the camera as its parent, so it goes when the camera goes.
    BrokenCamera(const QString &details, QObject *parent)
        : QrScanner(parent), _details(details), _frames(new RtcVideoFrames(this))
    {
    }
    void start() override
    {
        // With a zero-delay single shot, failed is sent on the next turn of the event loop. A
        // listener connected just after start() returns still gets it, and the signal is dropped
        // if the camera is deleted first.
        QTimer::singleShot(0, this, [this] { Q_EMIT failed(cameraError(), _details); });
    }
    void stop() override {}
    // Hands back the same frames object on every call. Nothing here writes to it.
    RtcVideoFrames *frames() override { return _frames; }

private:
    QString _details;
    RtcVideoFrames *_frames;
};

// An 8 by 8 dark green image, encoded as PNG into memory.
inline QByteArray smallPng()
{
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// A message of the direct chat with a file named h.
inline MsgPtr fileMessage(const QString &h)
{
    // Only the file name carries the hostile text. The id, time and file URL are fixed.
    return std::make_shared<Msg>(QStringLiteral("rcv"), QString(), QStringLiteral("2026-03-10T09:00:00"),
                                 MsgOptions{.id = 1, .fileName = h, .fileUrl = QStringLiteral("/files/f2")});
}

// The settings pages reached from the settings home, each made by a function.
inline const QList<std::pair<const char *, Page *(*)()>> &settingsPages()
{
    // Made once, on first call. Each name below becomes a PageCase name in pages(), in this order.
    static const QList<std::pair<const char *, Page *(*)()>> list = {
        {"security", makeSecurityScreen},
        {"privacy", makePrivacyScreen},
        {"chats settings", makeChatsScreen},
        {"lists", makeListsScreen},
        {"broadcast lists", makeBroadcastScreen},
        {"appearance", makeAppearanceScreen},
        {"notifications", makeNotificationsScreen},
        {"translation", makeTranslationScreen},
        {"storage", makeStorageScreen},
        {"storage usage", makeStorageUsageScreen},
        {"accessibility", makeAccessibilityScreen},
        {"language", makeLanguageScreen},
        {"help", makeHelpScreen},
        {"faq", makeFaqScreen},
        {"terms", makeTermsScreen},
        {"about", makeAboutScreen},
        {"devices", makeDevicesScreen},
        {"subscription", makeSubscriptionScreen},
        {"account", makeAccountScreen},
        {"account centre", makeAccountCenterScreen},
        {"desktop link", makeDesktopLinkScreen},
        {"updates", makeUpdatesScreen},
    };
    return list;
}

// The page builders: each gets the frame's navigator and the hostile text, and
// pushes a page or opens a sheet over the top page.
using Build = std::function<void(Navigator *nav, const QString &h)>;
// A builder's name paired with the builder itself.
struct PageCase {
    const char *name;
    Build build;
};

inline const QList<PageCase> &pages()
{
    // The lambda runs once, on the first call, to fill the static list.
    static const QList<PageCase> list = [] {
        QList<PageCase> all = {
            {"home", [](Navigator *nav, const QString &) { nav->push(new HomeScreen); }},
            {"groups tab", [](Navigator *nav, const QString &) { nav->push(inPage(new GroupsPage)); }},
            {"status tab", [](Navigator *nav, const QString &) { nav->push(inPage(new StatusPage)); }},
            {"calls tab", [](Navigator *nav, const QString &) { nav->push(inPage(new CallsTab)); }},
            {"walkie-talkie tab", [](Navigator *nav, const QString &) { nav->push(inPage(new TelsizTab)); }},
            {"direct chat",
             [](Navigator *nav, const QString &h) {
                 // A new Chat each time, so the hostile name never changes kDirect.
                 nav->push(new ChatScreen(Chat(kDirect.chatKind, kPeer, h)));
             }},
            {"group chat", [](Navigator *nav,
                              const QString &h) { nav->push(new ChatScreen(Chat(kGroup.chatKind, 5, h))); }},
            {"media gallery",
             [](Navigator *nav, const QString &h) {
                 nav->push(new MediaGalleryScreen(Chat(kDirect.chatKind, kPeer, h)));
             }},
            {"note editor",
             [](Navigator *nav, const QString &h) {
                 // The note the service holds, when one is seeded.
                 nav->push(
                     new NoteEditorScreen(svc().notes.isEmpty() ? hostileNote(h) : svc().notes.first()));
             }},
            {"notes board", [](Navigator *nav, const QString &) { nav->push(new NotlarScreen); }},
            {"linked notes sheet",
             [](Navigator *nav, const QString &h) {
                 // Opens the sheet over the top page rather than pushing a page, with the hostile
                 // text as the fourth argument.
                 openLinkedNotes(nav->top(), QStringLiteral("chat"), kPeer, h, QStringLiteral("direct"));
             }},
            {"graph",
             [](Navigator *nav, const QString &h) {
                 // The hostile text goes in as the third argument. "note" and Json(1) stay fixed.
                 nav->push(new GraphScreen(QStringLiteral("note"), Json(1), h));
             }},
            {"tasks", [](Navigator *nav, const QString &) { nav->push(new TasksScreen); }},
            {"calendar",
             [](Navigator *nav, const QString &) {
                 // A fixed date and time, so the calendar opens on the same day in every run.
                 nav->push(new TakvimScreen(QDateTime(QDate(2026, 3, 10), QTime(9, 0))));
             }},
            {"group call ring",
             [](Navigator *nav, const QString &h) {
                 // 5 is kGroup's id. The hostile text is the third field.
                 nav->push(new GroupCallScreen({false, 5, h, false, QStringLiteral("c1")}));
             }},
            {"settings", [](Navigator *nav, const QString &) { nav->push(new SettingsScreen); }},
            {"status viewer",
             [](Navigator *nav, const QString &) {
                 // Shows whatever contactStatuses the service holds at that moment. This builder
                 // adds no hostile text.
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
                 // Same group id as kGroup, with the hostile text as its name.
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
            {"assistant chat",
             [](Navigator *nav, const QString &) { nav->push(new QiroChatScreen(qiroController())); }},
            {"call",
             [](Navigator *nav, const QString &h) {
                 // The scripted double is installed before openCallScreen runs, so it is in place
                 // when the screen is made.
                 ScriptedRtc::install();
                 // Opens the call from the top page. The hostile text is the third field of
                 // CallArgs.
                 openCallScreen(nav->top(),
                                CallArgs{true, kPeer, h, false, QStringLiteral("c1"), std::nullopt});
             }},
            {"map", [](Navigator *nav, const QString &) { nav->push(new HaritaScreen); }},
            {"full-screen picture",
             [](Navigator *nav, const QString &h) { nav->push(new FullImage(QUrl(), smallPng(), h)); }},
            {"sign-in", [](Navigator *nav, const QString &) { nav->push(new LoginScreen); }},
            {"lock", [](Navigator *nav, const QString &) { nav->push(inPage(new LockScreen([] {}))); }},
            {"two-step verification", [](Navigator *nav, const QString &) { nav->push(new TwoFaScreen); }},
            {"QR scanner",
             [](Navigator *nav, const QString &h) {
                 // The factory captures h by value, so the camera's error details carry the
                 // hostile text. QrScanScreen must make its scanner while the push runs, because
                 // the factory is cleared right after.
                 QrScanner::setFactory(
                     [h](QObject *parent) { return std::make_unique<BrokenCamera>(h, parent); });
                 nav->push(new QrScanScreen);
                 // An empty factory again, so the broken camera reaches only this screen.
                 QrScanner::setFactory({});
             }},
            {"app lock settings", [](Navigator *nav, const QString &) { nav->push(new LockSettingsScreen); }},
            {"link dialog", [](Navigator *nav, const QString &h) { _linkDialog(nav->top(), h, h); }},
            {"forward picker",
             [](Navigator *nav, const QString &h) { chat_actions::_forward(nav->top(), fileMessage(h)); }},
            {"story viewers",
             [](Navigator *nav, const QString &h) {
                 // The sheet is shown first, so the viewer list set below reaches it as a live
                 // change.
                 showViewersSheet(nav->top(), 1);
                 // As if the server answered for that story.
                 svc().statusViewers = {Json{{"name", h.toStdString()}, {"at", "2026-03-10T09:00:00"}}};
                 // Marks the status lists as changed before listeners are told. notifyListeners
                 // then delivers that change.
                 svc()._noteLists(ServiceDelta::Statuses);
                 svc().notifyListeners();
             }},
            {"tile menu",
             [](Navigator *nav, const QString &h) {
                 // A direct chat named with the hostile text, with the flag off.
                 _tileMenu(nav->top(), Chat(kDirect.chatKind, kPeer, h), false);
             }},
        };
        // Each maker is captured by value. These builders ignore h, so settings pages get no
        // hostile text from here.
        for (const auto &[name, make] : settingsPages())
            all.append({name, [make](Navigator *nav, const QString &) { nav->push(make()); }});
        // The settings pages come after every hand-written case.
        return all;
    }();
    return list;
}

} // namespace tivu::test

/*
 * Tests a TivuCommands subclass, Recorder, that replaces the outgoing channel and the listener
 * notification with recorders. With it, each command method can be checked for the exact JSON text
 * it sends and for whether local state changes and notifies before the send. Other tests check how
 * upload and file addresses are built from the host and token, with no frame sent. Plugin listing
 * and launching go over HTTP to a FakeServer through the shared HttpClient, so those tests wait on
 * the event loop. httpIdle lets them confirm that nothing happened only after the reply was
 * handled.
 */
#include "support/test_main.h"

#include <QPointer>
#include <QSignalSpy>

#include <functional>

#include "core/service/tivu_commands.h"
#include "platform/net/http_client.h"
#include "support/fake_server.h"

using namespace tivu;
using nlohmann::json;

namespace
{

// Records what the catalogue sends and when it notifies, in one sequence.
class Recorder : public TivuCommands
{
public:
    // One entry per sent command, holding the serialized text from dump(command) decoded as UTF-8,
    // so non-ASCII letters and emoji appear as themselves in the expected strings.
    QStringList frames;
    QStringList log; // "notify" and "send" in the order they happened
    // Counts notifyListeners calls on their own. The HTTP tests wait on this count because a
    // successful plugin reply shows up only as a notification.
    int notifies = 0;

    // Overriding the send hook keeps every command inside the test process, so frame tests need no
    // connection.
    void _send(const Cmd &command) override
    {
        frames << QString::fromUtf8(dump(command));
        log << QStringLiteral("send");
    }
    // Logs into the same list as _send, so a test can compare one list to see whether local
    // effects were announced before or after the command went out.
    void notifyListeners() override
    {
        ++notifies;
        log << QStringLiteral("notify");
    }
};

using Call = std::function<void(Recorder &)>;
using Check = std::function<bool(const Recorder &)>;

// The third argument is the chat name. telsizGet reads it, so the group chat's "Ekip" must match
// the group text the walkie-talkie rows expect.
const Chat kDirect(QStringLiteral("direct"), 12, QStringLiteral("Ayşe"));
const Chat kGroup(QStringLiteral("group"), 7, QStringLiteral("Ekip"));

// Builds a Community with only id and name set, enough for the deleteCommunity row to tell entries
// apart by name.
Community community(const QString &id, const QString &name)
{
    Community c;
    c.id = id;
    c.name = name;
    return c;
}

// Waits until the shared client has no request running, so "nothing happened"
// is checked after the reply was handled.
bool httpIdle(int timeoutMs = 5000)
{
    QElapsedTimer t;
    t.start();
    while (HttpClient::instance().pendingCount() > 0 && t.elapsed() < timeoutMs)
        QTest::qWait(10);
    return HttpClient::instance().pendingCount() == 0;
}

} // namespace

// Registering the std::function types lets QTest::addColumn and QFETCH carry lambdas as row data.
Q_DECLARE_METATYPE(Call)
Q_DECLARE_METATYPE(Check)

class CommandsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void frames_data();
    void frames();
    void localEffects_data();
    void localEffects();
    void uploadUrl_data();
    void uploadUrl();
    void fileFull_data();
    void fileFull();
    void addressesFollowHost();
    void pluginsList();
    void pluginsListFailuresKeepList_data();
    void pluginsListFailuresKeepList();
    void pluginLaunch_data();
    void pluginLaunch();
    void pluginLaunchEncodesKey();
    void pluginLaunchContext();
};

// Each row pairs one command call with the single frame it must produce. The comparison is on
// exact text, so member order, omitted members and number formatting are all part of the contract.
void CommandsTest::frames_data()
{
    QTest::addColumn<Call>("call");
    QTest::addColumn<QString>("expected");

    // Converts the expected literal from UTF-8 so rows can hold Turkish letters and emoji
    // directly.
    auto row = [](const char *name, Call call, const char *expected) {
        QTest::newRow(name) << call << QString::fromUtf8(expected);
    };

    // --- chats and messages ---
    row(
        "react", [](Recorder &r) { r.react(kDirect, 5, QStringLiteral("👍"), true); },
        R"({"t":"react","chatKind":"direct","chatId":12,"itemId":5,"emoji":"👍","on":true})");
    row(
        "react off", [](Recorder &r) { r.react(kGroup, 5, QStringLiteral("❤"), false); },
        R"({"t":"react","chatKind":"group","chatId":7,"itemId":5,"emoji":"❤","on":false})");
    // With no third argument the mode is "internal". Passing true, in the next row, switches it to
    // "broadcast".
    row(
        "deleteMsg default internal", [](Recorder &r) { r.deleteMsg(kGroup, 9); },
        R"({"t":"deleteMsg","chatKind":"group","chatId":7,"itemId":9,"mode":"internal"})");
    row(
        "deleteMsg everyone", [](Recorder &r) { r.deleteMsg(kDirect, 9, true); },
        R"({"t":"deleteMsg","chatKind":"direct","chatId":12,"itemId":9,"mode":"broadcast"})");
    row(
        "star", [](Recorder &r) { r.star(3, false); }, R"({"t":"star","itemId":3,"on":false})");
    row(
        "loadStarred", [](Recorder &r) { r.loadStarred(); }, R"({"t":"getStarred"})");
    row(
        "setDisappear", [](Recorder &r) { r.setDisappear(12, 3600); },
        R"({"t":"setDisappear","chatId":12,"seconds":3600})");
    // "silent" is added only when requested. The row above shows it absent by default, and seconds
    // 0 is still sent as a number.
    row(
        "setDisappear silent", [](Recorder &r) { r.setDisappear(12, 0, true); },
        R"({"t":"setDisappear","chatId":12,"seconds":0,"silent":true})");
    row(
        "blockContact", [](Recorder &r) { r.blockContact(12); }, R"({"t":"blockContact","chatId":12})");
    row(
        "unblockContact uid", [](Recorder &r) { r.unblockContact(QStringLiteral("17")); },
        R"({"t":"unblockContact","uid":"17"})");
    // With no uid the member is left out entirely rather than sent empty.
    row(
        "unblockContact without uid", [](Recorder &r) { r.unblockContact(); }, R"({"t":"unblockContact"})");
    row(
        "loadBlocked", [](Recorder &r) { r.loadBlocked(); }, R"({"t":"blockedList"})");
    row(
        "shareLink group", [](Recorder &r) { r.shareLink(QStringLiteral("groupLink"), 7); },
        R"({"t":"groupLink","chatId":7})");
    row(
        "shareLink channel", [](Recorder &r) { r.shareLink(QStringLiteral("channelLink"), 8); },
        R"({"t":"channelLink","chatId":8})");
    row(
        "addContact", [](Recorder &r) { r.addContact(QStringLiteral("ayşe@örnek.com")); },
        R"({"t":"addContact","query":"ayşe@örnek.com"})");
    // The embedded quotes must come out escaped as \" so the frame stays valid JSON.
    row(
        "setName", [](Recorder &r) { r.setName(QStringLiteral("Ömer \"Ö\"")); },
        R"({"t":"setName","name":"Ömer \"Ö\""})");
    row(
        "setNoAdd", [](Recorder &r) { r.setNoAdd(true); }, R"({"t":"setPrivacy","noAdd":true})");
    row(
        "universalSearch", [](Recorder &r) { r.universalSearch(QStringLiteral("çay")); },
        R"({"t":"universalSearch","query":"çay"})");
    row(
        "getCode", [](Recorder &r) { r.getCode(12); }, R"({"t":"getCode","chatId":12})");
    // The method name and the wire type differ here, "verifyCode", as they also do for
    // qiroMeetingNotes and loadMembers.
    row(
        "verifyContact", [](Recorder &r) { r.verifyContact(12); }, R"({"t":"verifyCode","chatId":12})");
    row(
        "qiroSummarize", [](Recorder &r) { r.qiroSummarize(QStringLiteral("group"), 7); },
        R"({"t":"qiroSummarize","chatKind":"group","chatId":7})");
    row(
        "qiroMeetingNotes", [](Recorder &r) { r.qiroMeetingNotes(QStringLiteral("direct"), 12); },
        R"({"t":"qiroMeeting","chatKind":"direct","chatId":12})");

    // --- groups, channels, communities ---
    row(
        "newGroup", [](Recorder &r) { r.newGroup(QStringLiteral("Aile")); },
        R"({"t":"newGroup","name":"Aile"})");
    row(
        "newChannel", [](Recorder &r) { r.newChannel(QStringLiteral("Duyuru")); },
        R"({"t":"newChannel","name":"Duyuru"})");
    row(
        "newCommunity personal", [](Recorder &r) { r.newCommunity(QStringLiteral("Okul")); },
        R"({"t":"newCommunity","name":"Okul"})");
    // orgId appears only when an organisation is passed. The personal row above has no orgId
    // member.
    row(
        "newCommunity with org", [](Recorder &r) { r.newCommunity(QStringLiteral("Okul"), 4); },
        R"({"t":"newCommunity","name":"Okul","orgId":4})");
    row(
        "deleteCommunity", [](Recorder &r) { r.deleteCommunity(QStringLiteral("c1")); },
        R"({"t":"deleteCommunity","communityId":"c1"})");
    row(
        "addToCommunity", [](Recorder &r) { r.addToCommunity(QStringLiteral("c1"), 7); },
        R"({"t":"addToCommunity","communityId":"c1","groupId":7})");
    row(
        "loadMembers", [](Recorder &r) { r.loadMembers(kGroup); }, R"({"t":"groupMembers","chatId":7})");
    row(
        "removeMember", [](Recorder &r) { r.removeMember(7, 21, QStringLiteral("Can")); },
        R"({"t":"removeMember","chatId":7,"memberId":21,"memberName":"Can"})");

    // --- stories ---
    row(
        "addTextStatus",
        [](Recorder &r) { r.addTextStatus(QStringLiteral("Merhaba"), QStringLiteral("#2FA39A")); },
        R"({"t":"statusAdd","text":"Merhaba","color":"#2FA39A"})");
    row(
        "deleteStatus", [](Recorder &r) { r.deleteStatus(5); }, R"({"t":"statusDelete","id":5})");
    row(
        "loadStatuses", [](Recorder &r) { r.loadStatuses(); }, R"({"t":"statusList"})");
    row(
        "viewStatus", [](Recorder &r) { r.viewStatus(5); }, R"({"t":"statusView","id":5})");
    row(
        "loadStatusViewers", [](Recorder &r) { r.loadStatusViewers(5); }, R"({"t":"statusViewers","id":5})");

    // --- calls: video before sdp and callId last in the offer ---
    const json sdp = {{"type", "offer"}, {"sdp", "v=0"}};
    const json ice = {{"candidate", "candidate:1"}, {"sdpMid", "0"}, {"sdpMLineIndex", 0}};
    // In the offer, "video" comes before "sdp" and "callId" is last, while the answer below puts
    // callId before sdp.
    row(
        "callOffer", [sdp](Recorder &r) { r.callOffer(12, QStringLiteral("c-1"), sdp, true); },
        R"({"t":"callOffer","chatId":12,"video":true,"sdp":{"sdp":"v=0","type":"offer"},"callId":"c-1"})");
    row(
        "callAnswer", [sdp](Recorder &r) { r.callAnswer(12, QStringLiteral("c-1"), sdp); },
        R"({"t":"callAnswer","chatId":12,"callId":"c-1","sdp":{"sdp":"v=0","type":"offer"}})");
    row(
        "callIceCandidate", [ice](Recorder &r) { r.callIceCandidate(12, QStringLiteral("c-1"), ice); },
        R"({"t":"callIceCandidate","chatId":12,"callId":"c-1","candidate":{"candidate":"candidate:1","sdpMLineIndex":0,"sdpMid":"0"}})");
    row(
        "callEnd", [](Recorder &r) { r.callEnd(12, QStringLiteral("c-1")); },
        R"({"t":"callEnd","chatId":12,"callId":"c-1"})");
    row(
        "callReject", [](Recorder &r) { r.callReject(12, QStringLiteral("c-1")); },
        R"({"t":"callReject","chatId":12,"callId":"c-1"})");
    row(
        "callBusy", [](Recorder &r) { r.callBusy(12, QStringLiteral("c-1")); },
        R"({"t":"callBusy","chatId":12,"callId":"c-1"})");
    row(
        "groupCallStart", [](Recorder &r) { r.groupCallStart(7, false); },
        R"({"t":"groupCallStart","groupId":7,"video":false})");
    row(
        "groupCallJoin", [](Recorder &r) { r.groupCallJoin(QStringLiteral("g-1")); },
        R"({"t":"groupCallJoin","callId":"g-1"})");
    row(
        "groupCallLeave", [](Recorder &r) { r.groupCallLeave(QStringLiteral("g-1")); },
        R"({"t":"groupCallLeave","callId":"g-1"})");
    row(
        "groupCallSignal",
        [ice](Recorder &r) {
            r.groupCallSignal(QStringLiteral("g-1"), QStringLiteral("42"), QStringLiteral("ice"), ice);
        },
        R"({"t":"groupCallSignal","callId":"g-1","to":"42","kind":"ice","data":{"candidate":"candidate:1","sdpMLineIndex":0,"sdpMid":"0"}})");

    // --- walkie-talkie and map ---
    row(
        "telsizGet uses the chat name", [](Recorder &r) { r.telsizGet(kGroup); },
        R"({"t":"telsizGet","group":"Ekip","chatId":7})");
    row(
        "telsizClear", [](Recorder &r) { r.telsizClear(QStringLiteral("Ekip")); },
        R"({"t":"telsizClear","group":"Ekip"})");
    row(
        "telsizSetPerms",
        [](Recorder &r) {
            r.telsizSetPerms(QStringLiteral("Ekip"), false, {QStringLiteral("Can")},
                             {QStringLiteral("Can"), QStringLiteral("Ece")});
        },
        R"({"t":"telsizPerms","group":"Ekip","everyone":false,"speakers":["Can"],"members":["Can","Ece"]})");
    row(
        "setLocation", [](Recorder &r) { r.setLocation(41.0082, 28.9784); },
        R"({"t":"setLocation","lat":41.0082,"lng":28.9784})");
    // Integer arguments are still written as 41.0 and -29.0, so the receiver always sees
    // floating-point coordinates.
    row(
        "setLocation whole degrees stay fractional", [](Recorder &r) { r.setLocation(41, -29); },
        R"({"t":"setLocation","lat":41.0,"lng":-29.0})");
    row(
        "clearLocation", [](Recorder &r) { r.clearLocation(); }, R"({"t":"clearLocation"})");
    row(
        "loadLocations", [](Recorder &r) { r.loadLocations(); }, R"({"t":"getLocations"})");

    // --- tasks ---
    row(
        "loadTasks", [](Recorder &r) { r.loadTasks(); }, R"({"t":"taskList"})");
    // Empty notes and no due date or assignee leave those members out, so the frame has only the
    // title.
    row(
        "addTask empty notes", [](Recorder &r) { r.addTask(QStringLiteral("Süt al")); },
        R"({"t":"taskAdd","title":"Süt al"})");
    row(
        "addTask full",
        [](Recorder &r) {
            // 1700000000000 is beyond the 32-bit range, so the due time must pass through as a
            // 64-bit number unchanged.
            r.addTask(QStringLiteral("Rapor"), QStringLiteral("Pazartesi"), 1700000000000, 12);
        },
        R"({"t":"taskAdd","title":"Rapor","notes":"Pazartesi","dueAt":1700000000000,"assigneeContactId":12})");
    row(
        "addTask assignee only",
        [](Recorder &r) { r.addTask(QStringLiteral("Rapor"), {}, std::nullopt, 12); },
        R"({"t":"taskAdd","title":"Rapor","assigneeContactId":12})");
    row(
        "updateTask id only", [](Recorder &r) { r.updateTask(5); }, R"({"t":"taskUpdate","id":5})");
    row(
        "updateTask all given",
        [](Recorder &r) {
            // An explicitly given empty notes string is sent as "", unlike addTask, which drops
            // empty notes.
            r.updateTask(5, {.title = QStringLiteral("Yeni"),
                             .notes = QString(),
                             .status = QStringLiteral("done"),
                             .dueAt = 1700000000000,
                             .assigneeContactId = 3});
        },
        R"({"t":"taskUpdate","id":5,"title":"Yeni","notes":"","status":"done","dueAt":1700000000000,"assigneeContactId":3})");
    // When clearDue is set it overrides a given dueAt, and the clear is sent as dueAt 0.
    row(
        "updateTask clearDue wins",
        [](Recorder &r) { r.updateTask(5, {.dueAt = 1700000000000, .clearDue = true}); },
        R"({"t":"taskUpdate","id":5,"dueAt":0})");
    row(
        "updateTask clearAssignee", [](Recorder &r) { r.updateTask(5, {.clearAssignee = true}); },
        R"({"t":"taskUpdate","id":5,"assigneeContactId":0})");
    row(
        "deleteTask", [](Recorder &r) { r.deleteTask(5); }, R"({"t":"taskDelete","id":5})");

    // --- calendar ---
    row(
        "loadEvents", [](Recorder &r) { r.loadEvents(); }, R"({"t":"eventList"})");
    // allDay and an empty participantContactIds list are always sent, while optional notes, place,
    // end and reminder are left out.
    row(
        "addEvent minimal",
        [](Recorder &r) { r.addEvent({.title = QStringLiteral("Toplantı"), .startAt = 1000}); },
        R"({"t":"eventAdd","title":"Toplantı","startAt":1000,"allDay":false,"participantContactIds":[]})");
    row(
        "addEvent full",
        [](Recorder &r) {
            r.addEvent({.title = QStringLiteral("Toplantı"),
                        .startAt = 1000,
                        .allDay = true,
                        .notes = QStringLiteral("Gündem"),
                        .yer = QStringLiteral("Ofis"),
                        .endAt = 2000,
                        .remindMin = 15,
                        .participantContactIds = {3, 4}});
        },
        R"({"t":"eventAdd","title":"Toplantı","startAt":1000,"allDay":true,"notes":"Gündem","yer":"Ofis","endAt":2000,"remindMin":15,"participantContactIds":[3,4]})");
    // updateEvent always sends notes and yer, even when empty, but leaves endAt and remindMin out
    // when they are not set.
    row(
        "updateEvent texts always, no end",
        [](Recorder &r) { r.updateEvent({.id = 8, .title = QStringLiteral("T"), .startAt = 1000}); },
        R"({"t":"eventUpdate","id":8,"title":"T","notes":"","yer":"","startAt":1000,"allDay":false,"participantContactIds":[]})");
    row(
        "updateEvent values",
        [](Recorder &r) {
            r.updateEvent({.id = 8,
                           .title = QStringLiteral("T"),
                           .notes = QStringLiteral("n"),
                           .yer = QStringLiteral("y"),
                           .startAt = 1000,
                           .endAt = 2000,
                           .allDay = true,
                           .remindMin = 30,
                           .participantContactIds = {5}});
        },
        R"({"t":"eventUpdate","id":8,"title":"T","notes":"n","yer":"y","startAt":1000,"endAt":2000,"allDay":true,"remindMin":30,"participantContactIds":[5]})");
    // clearEnd and clearRemind win over the given values, and each clear is sent as 0 in that
    // member's usual position.
    row(
        "updateEvent clears",
        [](Recorder &r) {
            r.updateEvent({.id = 8,
                           .title = QStringLiteral("T"),
                           .startAt = 1000,
                           .endAt = 2000,
                           .clearEnd = true,
                           .remindMin = 30,
                           .clearRemind = true});
        },
        R"({"t":"eventUpdate","id":8,"title":"T","notes":"","yer":"","startAt":1000,"endAt":0,"allDay":false,"remindMin":0,"participantContactIds":[]})");
    row(
        "deleteEvent", [](Recorder &r) { r.deleteEvent(8); }, R"({"t":"eventDelete","id":8})");

    // --- notes ---
    NoteLink taskLink;
    taskLink.kind = QStringLiteral("task");
    taskLink.refId = 5;
    taskLink.label = QStringLiteral("never sent");
    NoteLink chatLink;
    chatLink.kind = QStringLiteral("chat");
    chatLink.chatKind = QStringLiteral("direct");
    chatLink.refId = 12;
    row(
        "loadNotes", [](Recorder &r) { r.loadNotes(); }, R"({"t":"noteList"})");
    // An empty tag list is still sent as [], and no color or link member appears when none is
    // given.
    row(
        "addNote plain",
        [](Recorder &r) { r.addNote(QStringLiteral("Başlık"), QStringLiteral("Gövde"), {}); },
        R"({"t":"noteAdd","title":"Başlık","body":"Gövde","tags":[]})");
    row(
        "addNote colour and task link",
        [taskLink](Recorder &r) {
            r.addNote(QStringLiteral("B"), QString(), {QStringLiteral("iş")}, QStringLiteral("teal"),
                      taskLink);
        },
        R"({"t":"noteAdd","title":"B","body":"","color":"teal","tags":["iş"],"link":{"kind":"task","refId":5}})");
    // chatKind is written after refId, and only for the chat link. The task link above has none.
    row(
        "addNote chat link",
        [chatLink](Recorder &r) { r.addNote(QStringLiteral("B"), QString(), {}, std::nullopt, chatLink); },
        R"({"t":"noteAdd","title":"B","body":"","tags":[],"link":{"kind":"chat","refId":12,"chatKind":"direct"}})");
    row(
        "updateNote id only", [](Recorder &r) { r.updateNote(3); }, R"({"t":"noteUpdate","id":3})");
    row(
        "updateNote all given",
        [taskLink](Recorder &r) {
            // pinned false is sent because it was given, which shows that updateNote tells "given
            // false" apart from "not given".
            r.updateNote(3, {.title = QStringLiteral("T"),
                             .body = QStringLiteral("B"),
                             .color = QStringLiteral("red"),
                             .pinned = false,
                             .tags = QStringList{QStringLiteral("a")},
                             .link = taskLink});
        },
        R"({"t":"noteUpdate","id":3,"title":"T","body":"B","color":"red","pinned":false,"tags":["a"],"link":{"kind":"task","refId":5}})");
    // clearColor overrides the given colour and sends an empty string, while clearLink below sends
    // null instead.
    row(
        "updateNote clearColor sends empty colour",
        [](Recorder &r) { r.updateNote(3, {.color = QStringLiteral("red"), .clearColor = true}); },
        R"({"t":"noteUpdate","id":3,"color":""})");
    row(
        "updateNote clearLink sends null",
        [taskLink](Recorder &r) { r.updateNote(3, {.link = taskLink, .clearLink = true}); },
        R"({"t":"noteUpdate","id":3,"link":null})");
    row(
        "updateNote pinned", [](Recorder &r) { r.updateNote(3, {.pinned = true}); },
        R"({"t":"noteUpdate","id":3,"pinned":true})");
    // A given but empty tag list is sent as [], which differs from leaving tags out in the id-only
    // row.
    row(
        "updateNote empty tags", [](Recorder &r) { r.updateNote(3, {.tags = QStringList()}); },
        R"({"t":"noteUpdate","id":3,"tags":[]})");
    row(
        "deleteNote", [](Recorder &r) { r.deleteNote(3); }, R"({"t":"noteDelete","id":3})");
    row(
        "deleteNoteFile", [](Recorder &r) { r.deleteNoteFile(3, 8); },
        R"({"t":"noteDeleteFile","noteId":3,"fileId":8})");
    row(
        "loadNoteTagPool", [](Recorder &r) { r.loadNoteTagPool(); }, R"({"t":"noteTagList"})");
    row(
        "searchNotes", [](Recorder &r) { r.searchNotes(QStringLiteral("alışveriş")); },
        R"({"t":"noteSearch","query":"alışveriş"})");
    row(
        "loadLinkedNotes chat",
        [](Recorder &r) { r.loadLinkedNotes(QStringLiteral("direct"), QStringLiteral("chat"), 12); },
        R"({"t":"noteListForLink","kind":"chat","chatKind":"direct","refId":12})");
    // With no chat kind the chatKind member is dropped, so task links send only kind and refId.
    row(
        "loadLinkedNotes task",
        [](Recorder &r) { r.loadLinkedNotes(std::nullopt, QStringLiteral("task"), 5); },
        R"({"t":"noteListForLink","kind":"task","refId":5})");

    // --- timeline, graph, dashboard ---
    row(
        "loadTimeline", [](Recorder &r) { r.loadTimeline(); }, R"({"t":"timelineList"})");
    // refId keeps the argument's JSON type: a number for notes here and a string for the tag row
    // below.
    row(
        "loadGraph integer id", [](Recorder &r) { r.loadGraph(QStringLiteral("note"), 3); },
        R"({"t":"graphNeighbors","kind":"note","refId":3})");
    row(
        "loadGraph tag id", [](Recorder &r) { r.loadGraph(QStringLiteral("tag"), "iş"); },
        R"({"t":"graphNeighbors","kind":"tag","refId":"iş"})");
    row(
        "loadDashboardConfig", [](Recorder &r) { r.loadDashboardConfig(); }, R"({"t":"dashboardGet"})");
    row(
        "setDashboardConfig",
        [](Recorder &r) {
            // The items array is passed through as given, and its inner objects are nested inside
            // the frame.
            r.setDashboardConfig(json::array({{{"type", "tasks"}}, {{"type", "notes"}}}));
        },
        R"({"t":"dashboardSet","items":[{"type":"tasks"},{"type":"notes"}]})");

    // --- agents ---
    row(
        "loadAgents", [](Recorder &r) { r.loadAgents(); }, R"({"t":"agentList"})");
    // An empty persona is left out on create, but updateAgent below sends persona even when it is
    // empty.
    row(
        "createAgent empty persona",
        [](Recorder &r) { r.createAgent(QStringLiteral("Yazar"), QStringLiteral("✍️")); },
        R"({"t":"agentCreate","name":"Yazar","icon":"✍️"})");
    row(
        "createAgent persona",
        [](Recorder &r) {
            r.createAgent(QStringLiteral("Yazar"), QStringLiteral("🤖"), QStringLiteral("Kısa yaz"));
        },
        R"({"t":"agentCreate","name":"Yazar","icon":"🤖","persona":"Kısa yaz"})");
    row(
        "updateAgent sends every member",
        [](Recorder &r) { r.updateAgent(4, QStringLiteral("Yazar"), QStringLiteral("🤖"), QString()); },
        R"({"t":"agentUpdate","id":4,"name":"Yazar","icon":"🤖","persona":""})");
    row(
        "deleteAgent", [](Recorder &r) { r.deleteAgent(4); }, R"({"t":"agentDelete","id":4})");

    // --- organisations ---
    row(
        "loadOrgs", [](Recorder &r) { r.loadOrgs(); }, R"({"t":"orgList"})");
    row(
        "createOrg", [](Recorder &r) { r.createOrg(QStringLiteral("Şirket")); },
        R"({"t":"orgCreate","name":"Şirket"})");
    row(
        "joinOrg", [](Recorder &r) { r.joinOrg(QStringLiteral("tok-1")); },
        R"({"t":"orgJoin","token":"tok-1"})");
    row(
        "leaveOrg", [](Recorder &r) { r.leaveOrg(4); }, R"({"t":"orgLeave","orgId":4})");
    row(
        "removeOrgMember", [](Recorder &r) { r.removeOrgMember(4, QStringLiteral("42")); },
        R"({"t":"orgRemoveMember","orgId":4,"memberUid":"42"})");
    row(
        "loadOrgInviteLink", [](Recorder &r) { r.loadOrgInviteLink(4); },
        R"({"t":"orgInviteLink","orgId":4})");
    row(
        "loadOrgMembers", [](Recorder &r) { r.loadOrgMembers(4); }, R"({"t":"orgMembers","orgId":4})");
}

// Runs the row's call on a fresh Recorder and requires exactly one frame, equal to the expected
// text.
void CommandsTest::frames()
{
    QFETCH(Call, call);
    QFETCH(QString, expected);
    Recorder r;
    call(r);
    QCOMPARE(r.frames, QStringList{expected});
}

// Each row seeds stale state, runs one command, checks the state the command must leave, and
// compares the notify and send order.
void CommandsTest::localEffects_data()
{
    QTest::addColumn<Call>("prepare");
    QTest::addColumn<Call>("call");
    QTest::addColumn<Check>("check");
    QTest::addColumn<QStringList>("sequence");

    // Every command here that changes local state must notify before it sends, so listeners see
    // the cleared state before any reply can arrive.
    const QStringList notifyThenSend{QStringLiteral("notify"), QStringLiteral("send")};
    const Call nothing = [](Recorder &) {};

    // Seeds a verified code for chat 3. After getCode(12) the chat id must be 12 with both the
    // code and the verified flag reset.
    QTest::newRow("getCode forgets the old code") << Call([](Recorder &r) {
        r.secCodeChatId = 3;
        r.secCode = QStringLiteral("1234 5678");
        r.secVerified = true;
    }) << Call([](Recorder &r) { r.getCode(12); }) << Check([](const Recorder &r) {
        return r.secCodeChatId == 12 && !r.secCode && !r.secVerified;
    }) << notifyThenSend;
    // Two entries share id "c1", so the check requires that both go and only "c2" remains, not
    // just the first match.
    QTest::newRow("deleteCommunity removes every match") << Call([](Recorder &r) {
        r.communities = {community(QStringLiteral("c1"), QStringLiteral("A")),
                         community(QStringLiteral("c2"), QStringLiteral("B")),
                         community(QStringLiteral("c1"), QStringLiteral("C"))};
    }) << Call([](Recorder &r) {
        r.deleteCommunity(QStringLiteral("c1"));
    }) << Check([](const Recorder &r) {
        return r.communities.size() == 1 && r.communities.first().id == QLatin1String("c2");
    }) << notifyThenSend;
    QTest::newRow("loadMembers empties the list")
        << Call([](Recorder &r) {
               r.groupMembers = {json{{"id", 1}, {"name", "Can"}}};
           })
        << Call([](Recorder &r) { r.loadMembers(kGroup); })
        << Check([](const Recorder &r) { return r.groupMembers.empty(); }) << notifyThenSend;
    // The viewer list from status 1 must be emptied and the id switched to 5 in the same step.
    QTest::newRow("loadStatusViewers sets the id")
        << Call([](Recorder &r) {
               r.statusViewersId = 1;
               r.statusViewers = {json{{"name", "Can"}}};
           })
        << Call([](Recorder &r) { r.loadStatusViewers(5); })
        << Check([](const Recorder &r) { return r.statusViewersId == 5 && r.statusViewers.empty(); })
        << notifyThenSend;
    QTest::newRow("loadOrgMembers empties the list")
        << Call([](Recorder &r) {
               r.orgMembers = {json{{"name", "Can"}}};
           })
        << Call([](Recorder &r) { r.loadOrgMembers(4); })
        << Check([](const Recorder &r) { return r.orgMembers.empty(); }) << notifyThenSend;
    // clearLocation has no state to check here, so only the order matters, and the check always
    // passes.
    QTest::newRow("clearLocation notifies first")
        << nothing << Call([](Recorder &r) { r.clearLocation(); })
        << Check([](const Recorder &) { return true; }) << notifyThenSend;
    // loadGraph changes nothing locally and must send without notifying, so the log holds "send"
    // alone.
    QTest::newRow("plain command does not notify")
        << nothing << Call([](Recorder &r) { r.loadGraph(QStringLiteral("note"), 1); })
        << Check([](const Recorder &) { return true; }) << QStringList{QStringLiteral("send")};
}

// prepare runs before call so the check sees only what call changed. The log comparison covers all
// entries, including any made during prepare.
void CommandsTest::localEffects()
{
    QFETCH(Call, prepare);
    QFETCH(Call, call);
    QFETCH(Check, check);
    QFETCH(QStringList, sequence);
    Recorder r;
    prepare(r);
    call(r);
    QVERIFY(check(r));
    QCOMPARE(r.log, sequence);
}

// Each row fixes the full encoded address: scheme from the host, then kind, id, name, optional enc
// and nonce, and token last.
void CommandsTest::uploadUrl_data()
{
    QTest::addColumn<QString>("host");
    QTest::addColumn<std::optional<QString>>("token");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<qint64>("id");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("enc");
    QTest::addColumn<std::optional<QString>>("nonce");
    QTest::addColumn<QString>("expected");

    const QString dev = QStringLiteral("127.0.0.1:8080");
    const std::optional<QString> T = QStringLiteral("T");
    const std::optional<QString> none;

    // enc true adds enc=1 followed by the nonce. "+", "/" and "=" in the nonce are percent-encoded
    // so they come back unchanged.
    QTest::newRow("encrypted direct upload, members in order")
        << dev << T << "direct" << qint64(12) << "my file.jpg" << true << std::optional<QString>("ab+/c==")
        << "http://127.0.0.1:8080/"
           "upload?kind=direct&id=12&name=my%20file.jpg&enc=1&nonce=ab%2B%2Fc%3D%3D&token=T";
    QTest::newRow("plain host uses TLS")
        << "tivu.app" << T << "group" << qint64(7) << "a.png" << false << none
        << "https://tivu.app/upload?kind=group&id=7&name=a.png&token=T";
    // A missing token and an empty token both leave the token member out, as the next row shows.
    QTest::newRow("no token") << dev << none << "ai" << qint64(0) << "ses.m4a" << false << none
                              << "http://127.0.0.1:8080/upload?kind=ai&id=0&name=ses.m4a";
    QTest::newRow("empty token") << dev << std::optional<QString>(QString()) << "ai" << qint64(0) << "x"
                                 << false << none << "http://127.0.0.1:8080/upload?kind=ai&id=0&name=x";
    // Every query delimiter in the name is encoded, so the name stays one value and cannot start
    // another member.
    QTest::newRow("delimiters in the name cannot add members")
        << dev << T << "direct" << qint64(1) << "a&b+c#d=e?.png" << false << none
        << "http://127.0.0.1:8080/upload?kind=direct&id=1&name=a%26b%2Bc%23d%3De%3F.png&token=T";
    QTest::newRow("turkish letters as UTF-8")
        << dev << T << "direct" << qint64(1) << QStringLiteral("çiçek ğüşıöÇİ.jpg") << false << none
        << "http://127.0.0.1:8080/"
           "upload?kind=direct&id=1&name=%C3%A7i%C3%A7ek%20%C4%9F%C3%BC%C5%9F%C4%B1%C3%B6%C3%87%C4%B0.jpg&"
           "token=T";
    // These marks are kept unencoded, so the name is encoded like a URI component, not with every
    // non-alphanumeric byte escaped.
    QTest::newRow("URI-component marks stay")
        << dev << T << "direct" << qint64(1) << "x(1)!~*'-_.jpg" << false << none
        << "http://127.0.0.1:8080/upload?kind=direct&id=1&name=x(1)!~*'-_.jpg&token=T";
    QTest::newRow("token and nonce are encoded")
        << dev << std::optional<QString>("a+b&c=") << "direct" << qint64(1) << "x" << true
        << std::optional<QString>("n o")
        << "http://127.0.0.1:8080/upload?kind=direct&id=1&name=x&enc=1&nonce=n%20o&token=a%2Bb%26c%3D";
    // A negative id is written as plain decimal with its minus sign.
    QTest::newRow("negative id in decimal") << dev << none << "direct" << qint64(-3) << "x" << false << none
                                            << "http://127.0.0.1:8080/upload?kind=direct&id=-3&name=x";
}

// Builds the address from the row's host and token and checks it both ways. It must match the
// expected text, and decoding the query must return the original name and nonce.
void CommandsTest::uploadUrl()
{
    QFETCH(QString, host);
    QFETCH(std::optional<QString>, token);
    QFETCH(QString, kind);
    QFETCH(qint64, id);
    QFETCH(QString, name);
    QFETCH(bool, enc);
    QFETCH(std::optional<QString>, nonce);
    QFETCH(QString, expected);
    Recorder r;
    r.host = host;
    r.token = token;
    const QUrl url = r.uploadUrl(kind, id, name, {.enc = enc, .nonce = nonce});
    QCOMPARE(url.toString(QUrl::FullyEncoded), expected);
    // Building an address must not send any command.
    QVERIFY(r.frames.isEmpty());
    // The server reads back exactly what was given.
    const QUrlQuery q(url);
    QCOMPARE(q.queryItemValue(QStringLiteral("name"), QUrl::FullyDecoded), name);
    if (nonce)
        QCOMPARE(q.queryItemValue(QStringLiteral("nonce"), QUrl::FullyDecoded), *nonce);
}

// An empty expected value means the path is refused and fileFull returns an empty QUrl.
void CommandsTest::fileFull_data()
{
    QTest::addColumn<std::optional<QString>>("token");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("expected"); // empty: refused

    const std::optional<QString> T = QStringLiteral("T");
    QTest::newRow("plain path") << T << "/files/a.jpg"
                                << "http://127.0.0.1:8080/files/a.jpg?token=T";
    // When the path already has a query, the token is joined with & instead of starting a second
    // ?.
    QTest::newRow("path with query appends &token") << T << "/a?b=c"
                                                    << "http://127.0.0.1:8080/a?b=c&token=T";
    QTest::newRow("no token, no query") << std::optional<QString>() << "/files/a.jpg"
                                        << "http://127.0.0.1:8080/files/a.jpg";
    QTest::newRow("empty token") << std::optional<QString>(QString()) << "/a?b=c"
                                 << "http://127.0.0.1:8080/a?b=c";
    QTest::newRow("token is encoded") << std::optional<QString>("a+b&c") << "/f"
                                      << "http://127.0.0.1:8080/f?token=a%2Bb%26c";
    QTest::newRow("blank in path") << T << "/a b.jpg"
                                   << "http://127.0.0.1:8080/a%20b.jpg?token=T";
    // Existing percent-escapes in the path are kept as they are, not escaped a second time, while
    // a raw blank becomes %20.
    QTest::newRow("encoded path kept") << T << "/f%20x.jpg"
                                       << "http://127.0.0.1:8080/f%20x.jpg?token=T";
    QTest::newRow("at sign stays in the path") << T << "/@evil.example/x"
                                               << "http://127.0.0.1:8080/@evil.example/x?token=T";
    // Paths that do not start with exactly one slash are refused. "//" would name another host,
    // and "x" and "@..." are not absolute paths.
    QTest::newRow("network-path reference") << T << "//evil.example/x"
                                            << "";
    QTest::newRow("absolute address") << T << "http://evil/x"
                                      << "";
    QTest::newRow("relative path") << T << "x"
                                   << "";
    QTest::newRow("user-info trick") << T << "@evil.example/x"
                                     << "";
    // A backslash anywhere in the path leads to refusal, whether right after the slash or later
    // on.
    QTest::newRow("backslash") << T << "/\\evil"
                               << "";
    QTest::newRow("backslash later") << T << "/a\\b"
                                     << "";
    QTest::newRow("empty") << T << ""
                           << "";
}

// For accepted paths it also checks that the host, port and user info were not changed by anything
// in the path.
void CommandsTest::fileFull()
{
    QFETCH(std::optional<QString>, token);
    QFETCH(QString, path);
    QFETCH(QString, expected);
    Recorder r;
    r.host = QStringLiteral("127.0.0.1:8080");
    r.token = token;
    const QUrl url = r.fileFull(path);
    QCOMPARE(url.toString(QUrl::FullyEncoded), expected);
    if (!expected.isEmpty()) {
        QCOMPARE(url.host(), QStringLiteral("127.0.0.1"));
        QCOMPARE(url.port(), 8080);
        QVERIFY(url.userInfo().isEmpty());
    }
}

// The host is read on each call, so changing r.host between calls changes later addresses. A host
// text that cannot form an address yields an empty one.
void CommandsTest::addressesFollowHost()
{
    Recorder r;
    r.token = QStringLiteral("T");
    r.host = QStringLiteral("tivu.app");
    // This uses the default toString rather than FullyEncoded, which is enough because nothing in
    // this address needs encoding.
    QCOMPARE(r.fileFull(QStringLiteral("/a")).toString(), QStringLiteral("https://tivu.app/a?token=T"));
    // statusUploadUrl is an upload with kind "status" and id 0. noteUploadUrl below uses kind
    // "note" with the note id.
    QCOMPARE(r.statusUploadUrl(QStringLiteral("s.png")).toString(QUrl::FullyEncoded),
             QStringLiteral("https://tivu.app/upload?kind=status&id=0&name=s.png&token=T"));
    r.host = QStringLiteral("10.0.0.5:9000");
    QCOMPARE(r.noteUploadUrl(9, QStringLiteral("n.pdf")).toString(QUrl::FullyEncoded),
             QStringLiteral("https://10.0.0.5:9000/upload?kind=note&id=9&name=n.pdf&token=T"));
    // A host text that does not make an address gives no address at all.
    r.host = QStringLiteral("evil.example/x?");
    QVERIFY(r.fileFull(QStringLiteral("/a")).isEmpty());
    QVERIFY(r.uploadUrl(QStringLiteral("ai"), 0, QStringLiteral("x")).isEmpty());
}

// loadPlugins fetches over HTTP rather than the command channel. A good reply replaces the list
// and notifies once, and the token is percent-encoded in the query.
void CommandsTest::pluginsList()
{
    test::FakeServer server;
    QVERIFY(server.isListening());
    server.onHttp(QStringLiteral("/plugins/list"), [](const test::HttpRequest &) {
        return test::HttpResponse::json(
            {{"items",
              json::array({{{"key", "k1"}, {"name", "Hava"}, {"description", "Durum"}, {"icon", "☀"}},
                           {{"key", "k2"}, {"name", "Not"}, {"url", "ignored"}}})}});
    });
    Recorder r;
    r.host = server.host();
    r.token = QStringLiteral("a+b");
    r.loadPlugins();
    // The reply arrives asynchronously, so the test waits for the notification before reading the
    // list.
    QTRY_COMPARE_WITH_TIMEOUT(r.notifies, 1, 5000);
    QCOMPARE(r.plugins.size(), 2);
    QCOMPARE(r.plugins[0].key, QStringLiteral("k1"));
    QCOMPARE(r.plugins[0].icon, QStringLiteral("☀"));
    // The second item has no icon and no description. It gets "🧩" as its icon and an empty
    // description. Its extra url member is not checked.
    QCOMPARE(r.plugins[1].icon, QStringLiteral("🧩"));
    QCOMPARE(r.plugins[1].description, QString());
    const auto req = server.httpRequestsTo(QStringLiteral("/plugins/list"));
    QCOMPARE(req.size(), 1);
    QCOMPARE(req[0].method, QByteArray("GET"));
    QCOMPARE(req[0].query, QStringLiteral("token=a%2Bb"));
    // The plugin list request goes over HTTP only, so no frame is sent on the command channel.
    QVERIFY(r.frames.isEmpty());

    // A reply without "items" is an empty list.
    server.onHttp(QStringLiteral("/plugins/list"),
                  [](const test::HttpRequest &) { return test::HttpResponse::json(json::object()); });
    r.loadPlugins();
    // A reply with no items member still counts as success: the list is cleared and a second
    // notification follows.
    QTRY_COMPARE_WITH_TIMEOUT(r.notifies, 2, 5000);
    QVERIFY(r.plugins.isEmpty());
}

// Each row is a reply that loadPlugins must reject: an error status, a body that is not JSON, or
// items with the wrong shape.
void CommandsTest::pluginsListFailuresKeepList_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::newRow("500") << 500 << QByteArray(R"({"items":[]})");
    QTest::newRow("404") << 404 << QByteArray(R"({"items":[]})");
    QTest::newRow("not JSON") << 200 << QByteArray("<html>");
    QTest::newRow("JSON list") << 200 << QByteArray("[]");
    QTest::newRow("items not a list") << 200 << QByteArray(R"({"items":{"key":"x"}})");
    QTest::newRow("item not a map") << 200 << QByteArray(R"({"items":[1]})");
}

void CommandsTest::pluginsListFailuresKeepList()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    test::FakeServer server;
    // The handler captures the row's body and status by reference. That is valid because the
    // server lives only within this function.
    server.onHttp(QStringLiteral("/plugins/list"), [&](const test::HttpRequest &) {
        return test::HttpResponse::text(body, status, "application/json");
    });
    Recorder r;
    r.host = server.host();
    r.token = QStringLiteral("T");
    PluginApp old;
    old.key = QStringLiteral("old");
    // A non-empty starting list lets the test show that a failed reply leaves it untouched.
    r.plugins = {old};
    r.loadPlugins();
    // Waiting for the request and then for HttpClient to go idle ensures the reply was handled
    // before asserting that nothing changed.
    QVERIFY(server.waitForHttp(QStringLiteral("/plugins/list")));
    QVERIFY(httpIdle());
    QCOMPARE(r.notifies, 0);
    QCOMPARE(r.plugins.size(), 1);
    QCOMPARE(r.plugins[0].key, QStringLiteral("old"));
}

// The launch callback gets the url only when the status is 200, the body is an object and "url" is
// a string. Every other case gives nullopt.
void CommandsTest::pluginLaunch_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<std::optional<QString>>("expected");
    QTest::newRow("url") << 200 << QByteArray(R"({"url":"https://app.example/x?a=1"})")
                         << std::optional<QString>("https://app.example/x?a=1");
    QTest::newRow("no url") << 200 << QByteArray(R"({"ok":true})") << std::optional<QString>();
    QTest::newRow("null url") << 200 << QByteArray(R"({"url":null})") << std::optional<QString>();
    QTest::newRow("url not a text") << 200 << QByteArray(R"({"url":5})") << std::optional<QString>();
    QTest::newRow("not an object") << 200 << QByteArray(R"(["x"])") << std::optional<QString>();
    QTest::newRow("500") << 500 << QByteArray(R"({"url":"https://app.example/x"})")
                         << std::optional<QString>();
}

void CommandsTest::pluginLaunch()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(std::optional<QString>, expected);
    test::FakeServer server;
    server.onHttp(QStringLiteral("/plugins/launch"), [&](const test::HttpRequest &) {
        return test::HttpResponse::text(body, status, "application/json");
    });
    Recorder r;
    r.host = server.host();
    r.token = QStringLiteral("T");
    QObject page;
    int calls = 0;
    // Starting from a non-empty value means a nullopt expectation is met only if the callback
    // actually ran and assigned it.
    std::optional<QString> result = QStringLiteral("unset");
    r.pluginLaunchUrl(QStringLiteral("weather"), &page, [&](std::optional<QString> url) {
        ++calls;
        result = std::move(url);
    });
    // The callback must not run before pluginLaunchUrl returns, even if the reply were ready.
    QCOMPARE(calls, 0); // never answered synchronously
    QTRY_COMPARE_WITH_TIMEOUT(calls, 1, 5000);
    QCOMPARE(result, expected);
    // Launching only answers the callback. It changes no shared state and does not notify
    // listeners.
    QCOMPARE(r.notifies, 0);
}

// Both the key and the token contain query delimiters, so they must be encoded for the key to stay
// one value and not add a second token.
void CommandsTest::pluginLaunchEncodesKey()
{
    test::FakeServer server;
    server.onHttp(QStringLiteral("/plugins/launch"), [](const test::HttpRequest &) {
        return test::HttpResponse::json({{"url", "https://a.example"}});
    });
    Recorder r;
    r.host = server.host();
    r.token = QStringLiteral("t&k=1");
    const QString key = QStringLiteral("a&token=x b+ş#");
    bool done = false;
    // A nullptr context is accepted. The callback is still expected to run, as the wait at the end
    // of this test checks.
    r.pluginLaunchUrl(key, nullptr, [&](std::optional<QString>) { done = true; });
    const auto req = server.waitForHttp(QStringLiteral("/plugins/launch"));
    QVERIFY(req);
    // The key is sent before the token, and the "ş" is sent as its UTF-8 bytes percent-encoded.
    QCOMPARE(req->query, QStringLiteral("key=a%26token%3Dx%20b%2B%C5%9F%23&token=t%26k%3D1"));
    // Decoding on the server side gives back the exact key and token, which shows that neither
    // could add or override a member.
    QCOMPARE(req->queryValue(QStringLiteral("key")), key);
    QCOMPARE(req->queryValue(QStringLiteral("token")), QStringLiteral("t&k=1"));
    QTRY_VERIFY_WITH_TIMEOUT(done, 5000);
}

void CommandsTest::pluginLaunchContext()
{
    test::FakeServer server;
    server.onHttp(QStringLiteral("/plugins/launch"), [](const test::HttpRequest &) {
        test::HttpResponse resp = test::HttpResponse::json({{"url", "https://a.example"}});
        // The 200 ms delay keeps the reply in flight long enough for the page to be deleted before
        // it arrives.
        resp.delayMs = 200;
        return resp;
    });
    Recorder r;
    r.host = server.host();
    r.token = QStringLiteral("T");

    // A page that has gone is not called back.
    auto *page = new QObject;
    int pageCalls = 0;
    r.pluginLaunchUrl(QStringLiteral("k"), page, [&](std::optional<QString>) { ++pageCalls; });
    // Deletion happens only after the server has seen the request, so the request is known to be
    // in flight, not skipped.
    QVERIFY(server.waitForHttp(QStringLiteral("/plugins/launch")));
    delete page;

    // Without a context the answer still arrives (the caller may open it after leaving).
    std::optional<QString> unbound;
    // A second launch with no context shows that the reply is delivered without any object to tie
    // it to.
    r.pluginLaunchUrl(QStringLiteral("k"), nullptr,
                      [&](std::optional<QString> url) { unbound = std::move(url); });
    QTRY_COMPARE_WITH_TIMEOUT(unbound, std::optional<QString>(QStringLiteral("https://a.example")), 5000);
    // Waiting for idle ensures the first request's reply was also processed, so pageCalls 0 shows
    // the callback was dropped and not just still pending.
    QVERIFY(httpIdle());
    QCOMPARE(pageCalls, 0);
}

TIVU_TEST_MAIN(CommandsTest)
#include "tst_commands.moc"

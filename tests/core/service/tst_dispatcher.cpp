// The event dispatcher: what every event does to the service's state, what it
// sends back, and how frames that cannot be read are abandoned.
#include <QSignalSpy>
#include <QtTest>

#include <algorithm>
#include <memory>

#include "core/app_settings.h"
#include "core/app_snack.h"
#include "core/app_state.h"
#include "core/core_texts.h"
#include "core/service/service_texts.h"
#include "core/service/tivu_service.h"
#include "e2e/e2e.h"
#include "platform/pref_store.h"
#include "platform/secrets/secret_store.h"
#include "support/fake_server.h"
#include "support/test_main.h"

using namespace tivu;
using tivu::test::FakeServer;
using tivu::test::WsFrame;

namespace
{

Json msgJson(const Msg &m)
{
    Json j = {{"dir", toStd(m.dir)}, {"text", toStd(m.text)}};
    j["id"] = m.id ? Json(*m.id) : Json();
    if (m.delivered)
        j["delivered"] = true;
    if (m.starred)
        j["starred"] = true;
    if (m.pending)
        j["pending"] = true;
    if (m.uploading)
        j["uploading"] = true;
    if (m.fileName())
        j["file"] = toStd(*m.fileName());
    if (!m.reactions().empty())
        j["reactions"] = m.reactions();
    return j;
}

template <class T, class F> Json listOf(const QList<T> &list, F f)
{
    Json out = Json::array();
    for (const T &x : list)
        out.push_back(f(x));
    return out;
}

Json opt(const std::optional<QString> &v)
{
    return v ? Json(toStd(*v)) : Json();
}

// The service state that the event table looks at, as JSON.
Json snapshot(const TivuService &s)
{
    Json j;
    Json hist = Json::object();
    for (auto it = s.history.cbegin(); it != s.history.cend(); ++it)
        hist[toStd(it.key())] = listOf(it.value(), [](const MsgPtr &m) { return msgJson(*m); });
    j["history"] = hist;
    Json last = Json::object();
    for (auto it = s.lastText.cbegin(); it != s.lastText.cend(); ++it)
        last[toStd(it.key())] = toStd(it.value());
    j["lastText"] = last;
    Json unread = Json::object();
    for (auto it = s.unread.cbegin(); it != s.unread.cend(); ++it)
        unread[toStd(it.key())] = it.value();
    j["unread"] = unread;
    QList<qint64> early = s.earlyDelivered.values();
    std::sort(early.begin(), early.end());
    j["earlyDelivered"] = listOf(early, [](qint64 v) { return Json(v); });
    j["missedCalls"] = s.missedCalls;
    j["shareLinkValue"] = opt(s.shareLinkValue);
    j["secCodeChatId"] = s.secCodeChatId ? Json(*s.secCodeChatId) : Json();
    j["secCode"] = opt(s.secCode);
    j["secVerified"] = s.secVerified ? Json(*s.secVerified) : Json();
    j["secVerifiedEvent"] = s.secVerifiedEvent ? Json(*s.secVerifiedEvent) : Json();
    Json tz = Json::object();
    for (auto it = s.telsiz.cbegin(); it != s.telsiz.cend(); ++it)
        tz[toStd(it.key())] = {
            {"text", toStd(it.value()->text)},
            {"everyone", it.value()->everyone},
            {"speakers", listOf(it.value()->speakers, [](const QString &x) { return toStd(x); })}};
    j["telsiz"] = tz;
    j["myRole"] = opt(s.myRole);
    j["groupMembers"] = s.groupMembers;
    j["orgMembersOrgId"] = s.orgMembersOrgId ? Json(*s.orgMembersOrgId) : Json();
    j["orgMembers"] = s.orgMembers;
    j["locations"] = s.locations;
    j["blocked"] = s.blocked;
    j["statusViewers"] = s.statusViewers;
    j["starredList"] = listOf(s.starredList, [](const MsgPtr &m) { return toStd(m->text); });
    const auto ids = [](const auto &x) { return Json(x.id); };
    j["tasks"] = listOf(s.tasks, ids);
    j["events"] = listOf(s.events, ids);
    j["notes"] = listOf(s.notes, ids);
    j["noteSearchResults"] = listOf(s.noteSearchResults, ids);
    j["linkedNotes"] = listOf(s.linkedNotes, ids);
    j["myStatuses"] = listOf(s.myStatuses, ids);
    j["contactStatuses"] = listOf(s.contactStatuses, ids);
    j["orgs"] = listOf(s.orgs, ids);
    j["agents"] = listOf(s.agents, ids);
    j["timeline"] = listOf(s.timeline, [](const TimelineItem &t) { return toStd(t.title); });
    j["noteTagPool"] = listOf(s.noteTagPool, [](const QString &x) { return toStd(x); });
    j["orgInviteLink"] = opt(s.orgInviteLink);
    j["dashboardConfig"] = s.dashboardConfig ? *s.dashboardConfig : Json("none");
    j["dashboardLoaded"] = s.dashboardLoaded;
    j["graphResult"] = s.graphResult ? Json(toStd(s.graphResult->center.title)) : Json();
    j["searchResults"] = {s.searchResults.contacts.size(), s.searchResults.groups.size(),
                          s.searchResults.messages.size()};
    j["pendingCall"] = s.pendingCall ? (*s.pendingCall)["t"] : Json();
    j["pendingGroupCall"] = s.pendingGroupCall ? (*s.pendingGroupCall)["t"] : Json();
    j["contacts"] = listOf(s.contacts, [](const Chat &c) { return Json(c.chatId); });
    j["groups"] = listOf(s.groups, [](const Chat &c) { return Json(c.chatId); });
    j["channels"] = listOf(s.channels, [](const Chat &c) { return Json(c.chatId); });
    j["displayName"] = opt(s.displayName);
    j["noAdd"] = s.noAdd;
    j["iceServers"] = s.iceServers;
    return j;
}

Json item(qint64 id, const char *dir, const char *text)
{
    return {{"id", id}, {"dir", dir}, {"text", text}};
}
Json message(const char *kind, qint64 chatId, const Json &it)
{
    return {{"t", "message"}, {"chatKind", kind}, {"chatId", chatId}, {"item", it}};
}

} // namespace

class TestDispatcher : public QObject
{
    Q_OBJECT

    std::unique_ptr<FakeServer> server;
    std::unique_ptr<TivuService> svc;

    void feed(const Json &j) { svc->_onData(QString::fromStdString(j.dump())); }

    // Test steps that are not server frames: {"do": ...}.
    void step(const Json &j)
    {
        if (!j.contains("do")) {
            feed(j);
            return;
        }
        const std::string what = j["do"];
        const Chat chat(toQString(j.value("kind", std::string("direct"))), j.value("id", qint64(1)),
                        QString());
        if (what == "pending") { // a pending bubble, as sendText leaves it offline
            svc->connected = false;
            svc->sendText(chat, toQString(j["text"].get<std::string>()));
        } else if (what == "upload") {
            MsgOptions o;
            o.uploading = true;
            o.fileName = toQString(j["file"].get<std::string>());
            svc->addOptimistic(chat,
                               std::make_shared<Msg>(QStringLiteral("snd"), QString(), std::nullopt, o));
        } else if (what == "open") {
            openChatKey = toQString(j["key"].get<std::string>());
            appInForeground = j.value("fg", true);
        } else if (what == "viewers") {
            svc->statusViewersId = j["sid"].get<qint64>();
        } else if (what == "asked") { // a request whose reply names nothing went out
            svc->_replies.sent(j["t"].get<std::string>(), j.value("id", qint64(1)));
        }
    }

    // Starts a connection the dispatcher's commands can be seen on.
    void connectToServer()
    {
        svc->connect();
        QVERIFY(server->waitForFrameCount(3));
        server->clearFrames();
    }

    QStringList sentTexts(const QString &t) const
    {
        QStringList out;
        for (const WsFrame &f : server->framesOfType(t))
            out << f.text;
        return out;
    }

private Q_SLOTS:
    void init()
    {
        settings().load(std::make_unique<MemoryPrefStore>());
        SecretStore::setInstance(std::make_unique<MemorySecretStore>());
        E2E::reset();
        appInForeground = true;
        openChatKey.reset();
        server = std::make_unique<FakeServer>();
        svc = std::make_unique<TivuService>();
        svc->host = server->host();
    }

    void cleanup()
    {
        svc.reset();
        server.reset();
        setSnackSink({});
        openChatKey.reset();
        appInForeground = true;
    }

    // Frames that cannot be read: one notification when the frame itself is
    // unreadable, none when an event's member has the wrong type; the fields
    // already replaced stay replaced, the others are untouched.
    void unreadableFrames_data()
    {
        QTest::addColumn<QString>("frame");
        QTest::addColumn<int>("notifications");
        QTest::addColumn<nlohmann::json>("expect");
        const Json none = Json::object();
        QTest::newRow("not JSON") << "not json" << 1 << none;
        QTest::newRow("a list") << "[1]" << 1 << none;
        QTest::newRow("no t") << "{}" << 1 << none;
        QTest::newRow("t not a text") << "{\"t\":5}" << 1 << none;
        QTest::newRow("unknown t") << "{\"t\":\"nope\",\"items\":[]}" << 1 << none;
        QTest::newRow("message chatId a text")
            << "{\"t\":\"message\",\"chatKind\":\"direct\",\"chatId\":\"7\",\"item\":{\"dir\":\"rcv\","
               "\"text\":\"x\"}}"
            << 0 << Json{{"history", Json::object()}, {"lastText", Json::object()}};
        QTest::newRow("message item without dir")
            << "{\"t\":\"message\",\"chatKind\":\"direct\",\"chatId\":7,\"item\":{\"text\":\"x\"}}" << 0
            << Json{{"history", Json::object()}};
        QTest::newRow("state with groups not a list")
            << "{\"t\":\"state\",\"contacts\":[{\"contactId\":4,\"name\":\"Ayşe\"}],\"groups\":\"x\"}" << 0
            << Json{{"contacts", {4}}, {"groups", Json::array()}};
        QTest::newRow("state contact id a text") << "{\"t\":\"state\",\"contacts\":[{\"contactId\":\"4\"}]}"
                                                 << 0 << Json{{"contacts", Json::array()}};
        QTest::newRow("history items not a list")
            << "{\"t\":\"history\",\"chatKind\":\"direct\",\"chatId\":1,\"items\":{}}" << 0
            << Json{{"history", Json::object()}};
        QTest::newRow("delivered id a text")
            << "{\"t\":\"delivered\",\"chatKind\":\"direct\",\"chatId\":1,\"itemId\":\"9\"}" << 0
            << Json{{"earlyDelivered", Json::array()}};
        QTest::newRow("info text a number") << "{\"t\":\"info\",\"text\":5}" << 0 << none;
        QTest::newRow("noteTags element a number")
            << "{\"t\":\"noteTags\",\"items\":[\"a\",1]}" << 0 << Json{{"noteTagPool", Json::array()}};
        QTest::newRow("tasks with a bad element") << "{\"t\":\"tasks\",\"items\":[{\"id\":1},{\"id\":\"x\"}]}"
                                                  << 0 << Json{{"tasks", Json::array()}};
        QTest::newRow("groupNeedsKey id a text")
            << "{\"t\":\"groupNeedsKey\",\"groupId\":\"3\"}" << 0 << none;
    }
    void unreadableFrames()
    {
        QFETCH(QString, frame);
        QFETCH(int, notifications);
        QFETCH(nlohmann::json, expect);
        QSignalSpy spy(svc.get(), &TivuService::changed);
        svc->_onData(frame);
        QVERIFY(svc->connected);
        QCOMPARE(spy.count(), notifications);
        const Json snap = snapshot(*svc);
        for (auto it = expect.begin(); it != expect.end(); ++it)
            QCOMPARE(QString::fromStdString(snap[it.key()].dump()),
                     QString::fromStdString(it.value().dump()));
        // The next frame is handled normally.
        feed({{"t", "secVerified"}, {"verified", true}});
        QCOMPARE(svc->secVerifiedEvent, std::optional<bool>(true));
    }

    void oversizedFrameIsDropped()
    {
        QSignalSpy spy(svc.get(), &TivuService::changed);
        QString big = QStringLiteral("{\"t\":\"noteTags\",\"items\":[\"a\"],\"pad\":\"");
        big += QString(TivuService::kMaxFrameChars, QLatin1Char('x')) + QStringLiteral("\"}");
        svc->_onData(big);
        QCOMPARE(spy.count(), 1);
        QVERIFY(svc->noteTagPool.isEmpty());
    }

    // Each row: the steps fed in order, the state expected afterwards (only the
    // members named), and the notifications of the last step.
    void events_data()
    {
        QTest::addColumn<nlohmann::json>("steps");
        QTest::addColumn<nlohmann::json>("expect");
        const Json d1 = {{"chatKind", "direct"}, {"chatId", 1}};
        auto ev = [&](const char *t, Json extra) {
            Json e = d1;
            e["t"] = t;
            e.update(extra);
            return e;
        };
        // The steps as an initializer list: a braced list of one Json is a copy
        // of it for clang, not a one-element array.
        const auto row = [](const char *name, std::initializer_list<Json> steps, Json expect) {
            QTest::newRow(name) << Json(std::vector<Json>(steps)) << expect;
        };

        row("delivered before its message",
            {ev("delivered", {{"itemId", 9}}), message("direct", 1, item(9, "snd", "a"))},
            {{"history", {{"direct:1", {{{"dir", "snd"}, {"text", "a"}, {"id", 9}, {"delivered", true}}}}}},
             {"earlyDelivered", Json::array()}});
        row("delivered for a message that never comes waits",
            {message("direct", 1, item(1, "snd", "a")), ev("delivered", {{"itemId", 5}})},
            {{"earlyDelivered", {5}}});
        row("delivered marks the stored message",
            {message("direct", 1, item(3, "snd", "a")), ev("delivered", {{"itemId", 3}})},
            {{"history", {{"direct:1", {{{"dir", "snd"}, {"text", "a"}, {"id", 3}, {"delivered", true}}}}}}});
        row("delivered without id touches no bubble",
            {{{"do", "pending"}, {"text", "p"}}, ev("delivered", {{"itemId", nullptr}})},
            {{"history",
              {{"direct:1", {{{"dir", "snd"}, {"text", "p"}, {"id", nullptr}, {"pending", true}}}}}},
             {"earlyDelivered", Json::array()}});
        row("deleted keeps bubbles and other ids",
            {message("direct", 1, item(1, "rcv", "a")),
             message("direct", 1, item(2, "rcv", "b")),
             {{"do", "pending"}, {"text", "p"}},
             ev("deleted", {{"itemIds", {1, "x"}}})},
            {{"history",
              {{"direct:1",
                {{{"dir", "rcv"}, {"text", "b"}, {"id", 2}},
                 {{"dir", "snd"}, {"text", "p"}, {"id", nullptr}, {"pending", true}}}}}}});
        row("echo removes exactly one of two equal bubbles",
            {{{"do", "pending"}, {"text", "hi"}},
             {{"do", "pending"}, {"text", "hi"}},
             message("direct", 1, item(7, "snd", "hi"))},
            {{"history",
              {{"direct:1",
                {{{"dir", "snd"}, {"text", "hi"}, {"id", nullptr}, {"pending", true}},
                 {{"dir", "snd"}, {"text", "hi"}, {"id", 7}}}}}}});
        row("file echo removes its upload placeholder",
            {{{"do", "upload"}, {"file", "b.png"}},
             {{"do", "upload"}, {"file", "a.png"}},
             message("direct", 1,
                     {{"id", 4}, {"dir", "snd"}, {"file", {{"name", "a.png"}, {"url", "/f/1"}}}})},
            {{"history",
              {{"direct:1",
                {{{"dir", "snd"}, {"text", ""}, {"id", nullptr}, {"uploading", true}, {"file", "b.png"}},
                 {{"dir", "snd"}, {"text", ""}, {"id", 4}, {"file", "a.png"}}}}}},
             {"lastText", {{"direct:1", "📎 a.png"}}}});
        row("received counts as unread", {message("direct", 1, item(1, "rcv", "a"))},
            {{"unread", {{"direct:1", 1}}}, {"lastText", {{"direct:1", "a"}}}});
        row("open chat in the foreground is not unread",
            {{{"do", "open"}, {"key", "direct:1"}, {"fg", true}}, message("direct", 1, item(1, "rcv", "a"))},
            {{"unread", Json::object()}, {"lastText", {{"direct:1", "a"}}}});
        row("open chat in the background is unread",
            {{{"do", "open"}, {"key", "direct:1"}, {"fg", false}}, message("direct", 1, item(1, "rcv", "a"))},
            {{"unread", {{"direct:1", 1}}}});
        row("another chat open is unread",
            {{{"do", "open"}, {"key", "direct:2"}, {"fg", true}},
             message("direct", 1, item(1, "rcv", "a")),
             message("direct", 1, item(2, "rcv", "b"))},
            {{"unread", {{"direct:1", 2}}}});
        row("own message is never unread", {message("group", 3, item(1, "snd", "a"))},
            {{"unread", Json::object()}});
        row("history replaces the list and keeps queued bubbles",
            {{{"do", "upload"}, {"file", "x.png"}},
             {{"do", "pending"}, {"text", "q"}},
             ev("history", {{"items", {item(1, "rcv", "a"), item(2, "snd", "b")}}})},
            {{"history",
              {{"direct:1",
                {{{"dir", "rcv"}, {"text", "a"}, {"id", 1}},
                 {{"dir", "snd"}, {"text", "b"}, {"id", 2}},
                 {{"dir", "snd"}, {"text", "q"}, {"id", nullptr}, {"pending", true}}}}}}});

        const Json base = message("direct", 1,
                                  {{"id", 1},
                                   {"dir", "rcv"},
                                   {"text", "a"},
                                   {"reactions", {{{"emoji", "👍"}, {"count", 1}, {"mine", false}}}}});
        auto reactions = [](Json list) {
            Json m = {{"dir", "rcv"}, {"text", "a"}, {"id", 1}};
            if (!list.empty())
                m["reactions"] = list;
            return Json{{"history", {{"direct:1", {m}}}}};
        };
        row("reaction adds a new emoji",
            {base, ev("reaction", {{"itemId", 1}, {"emoji", "❤"}, {"add", true}})},
            reactions({{{"emoji", "👍"}, {"count", 1}, {"mine", false}},
                       {{"emoji", "❤"}, {"count", 1}, {"mine", true}}}));
        row("reaction adds to an existing emoji",
            {base, ev("reaction", {{"itemId", 1}, {"emoji", "👍"}, {"add", true}})},
            reactions({{{"emoji", "👍"}, {"count", 2}, {"mine", true}}}));
        row("reaction taking 1 to 0 removes it",
            {base, ev("reaction", {{"itemId", 1}, {"emoji", "👍"}, {"add", false}})},
            reactions(Json::array()));
        row("reaction taken back from an absent emoji changes nothing",
            {base, ev("reaction", {{"itemId", 1}, {"emoji", "😀"}, {"add", false}})},
            reactions({{{"emoji", "👍"}, {"count", 1}, {"mine", false}}}));
        row("reaction without history", {ev("reaction", {{"itemId", 1}, {"emoji", "😀"}, {"add", true}})},
            {{"history", Json::object()}});

        row("starred marks the id in every history",
            {message("direct", 1, item(5, "rcv", "a")),
             message("group", 2, item(5, "rcv", "b")),
             message("group", 2, item(6, "rcv", "c")),
             {{"t", "starred"}, {"itemId", 5}, {"on", true}}},
            {{"history",
              {{"direct:1", {{{"dir", "rcv"}, {"text", "a"}, {"id", 5}, {"starred", true}}}},
               {"group:2",
                {{{"dir", "rcv"}, {"text", "b"}, {"id", 5}, {"starred", true}},
                 {{"dir", "rcv"}, {"text", "c"}, {"id", 6}}}}}}});
        row("starred without id touches no bubble",
            {{{"do", "pending"}, {"text", "p"}}, {{"t", "starred"}, {"on", true}}},
            {{"history",
              {{"direct:1", {{{"dir", "snd"}, {"text", "p"}, {"id", nullptr}, {"pending", true}}}}}}});

        row("telsizLog replaces the text of a known group",
            {{{"t", "telsizData"},
              {"group", "Ekip"},
              {"text", "x"},
              {"everyone", false},
              {"speakers", {"Ali"}}},
             {{"t", "telsizLog"}, {"group", "Ekip"}, {"text", "yeni"}}},
            {{"telsiz", {{"Ekip", {{"text", "yeni"}, {"everyone", false}, {"speakers", {"Ali"}}}}}}});
        row("telsizLog for an unknown group is ignored",
            {{{"t", "telsizLog"}, {"group", "Yok"}, {"text", "x"}}}, {{"telsiz", Json::object()}});
        row("secCode without verified", {{{"t", "secCode"}, {"chatId", 4}, {"code", "12 34"}}},
            {{"secCodeChatId", 4}, {"secCode", "12 34"}, {"secVerified", false}});
        // "secVerified" names no chat: it leaves the flag the code came with alone.
        row("secVerified after another chat's secCode",
            {{{"t", "secCode"}, {"chatId", 4}, {"code", "1"}, {"verified", true}},
             {{"t", "secVerified"}, {"verified", false}}},
            {{"secCodeChatId", 4}, {"secVerified", true}, {"secVerifiedEvent", false}});
        row("links",
            {{{"do", "asked"}, {"t", "groupLink"}},
             {{"t", "groupLink"}, {"link", "g"}},
             {{"t", "orgInviteLink"}, {"link", "o"}}},
            {{"shareLinkValue", "g"}, {"orgInviteLink", nullptr}});
        // A reply that answers no request is shown nowhere.
        row("links nobody asked for",
            {{{"t", "groupLink"}, {"link", "g"}}, {{"t", "channelLink"}, {"link", "c"}}},
            {{"shareLinkValue", nullptr}});
        row("member lists are copied, names not kept",
            {{{"do", "asked"}, {"t", "groupMembers"}},
             {{"t", "groupMembers"}, {"name", "G"}, {"myRole", "admin"}, {"members", {{{"uid", 1}}}}},
             {{"t", "orgMembers"}, {"orgId", 8}, {"myRole", "x"}, {"members", {{{"uid", 2}}}}}},
            {{"myRole", "admin"},
             {"groupMembers", {{{"uid", 1}}}},
             {"orgMembersOrgId", 8},
             {"orgMembers", {{{"uid", 2}}}}});
        row("locations and blocked",
            {{{"t", "locations"}, {"items", {{{"lat", 1}}}}, {"me", {{"lat", 2}}}}, {{"t", "blocked"}}},
            {{"locations", {{{"lat", 1}}}}, {"blocked", Json::array()}});
        row("status viewers for the asked status",
            {{{"do", "viewers"}, {"sid", 3}}, {{"t", "statusViewers"}, {"id", 3}, {"items", {{{"n", 1}}}}}},
            {{"statusViewers", {{{"n", 1}}}}});
        row("status viewers for another status are dropped",
            {{{"do", "viewers"}, {"sid", 3}}, {{"t", "statusViewers"}, {"id", 4}, {"items", {{{"n", 1}}}}}},
            {{"statusViewers", Json::array()}});
        row("call offer and group ring count as missed",
            {{{"t", "callOffer"}, {"callId", "c1"}},
             {{"t", "groupCallRing"}, {"callId", "g1"}},
             {{"t", "callEnd"}, {"callId", "c1"}}},
            {{"missedCalls", 2}, {"pendingCall", "callOffer"}, {"pendingGroupCall", "groupCallRing"}});
        row("record lists",
            {{{"t", "tasks"}, {"items", {{{"id", 1}}, {{"id", 2}}}}},
             {{"t", "events"}, {"items", {{{"id", 3}, {"startAt", 0}}}}},
             {{"t", "notes"}, {"items", {{{"id", 4}}}}},
             {{"t", "statuses"}, {"mine", {{{"id", 5}}}}},
             {{"t", "orgs"}, {"items", {{{"id", 6}}}}},
             {{"t", "agents"}, {"items", {{{"id", 7}}}}},
             {{"t", "timeline"}, {"items", {{{"id", 1}, {"title", "T"}}}}},
             {{"t", "linkedNotes"}, {"items", {{{"id", 8}}}}},
             {{"t", "noteSearchResult"}, {"items", {{{"id", 9}}}}},
             {{"t", "noteTags"}, {"items", {"iş", "ev"}}},
             {{"t", "starredList"}, {"items", {{{"dir", "rcv"}, {"text", "c1p"}, {"enc", true}}}}}},
            {{"tasks", {1, 2}},
             {"events", {3}},
             {"notes", {4}},
             {"myStatuses", {5}},
             {"contactStatuses", Json::array()},
             {"orgs", {6}},
             {"agents", {7}},
             {"timeline", {"T"}},
             {"linkedNotes", {8}},
             {"noteSearchResults", {9}},
             {"noteTagPool", {"iş", "ev"}},
             {"starredList", {"c1p"}}});
        row("a bad list leaves the old one",
            {{{"t", "tasks"}, {"items", {{{"id", 1}}}}},
             {{"t", "tasks"}, {"items", {{{"id", 2}}, {{"title", "no id"}}}}}},
            {{"tasks", {1}}});
        row("dashboard config missing items", {{{"t", "dashboardConfig"}}},
            {{"dashboardConfig", "none"}, {"dashboardLoaded", true}});
        row("search and graph",
            {{{"t", "universalSearchResult"},
              {"results", {{"contacts", {{{"id", 1}}}}, {"messages", Json::array()}}}},
             {{"t", "graphResult"}, {"center", {{"kind", "note"}, {"id", 1}, {"title", "Merkez"}}}}},
            {{"searchResults", {1, 0, 0}}, {"graphResult", "Merkez"}});
    }
    void events()
    {
        QFETCH(nlohmann::json, steps);
        QFETCH(nlohmann::json, expect);
        QVERIFY(steps.is_array() && !steps.empty());
        QSignalSpy spy(svc.get(), &TivuService::changed);
        for (const Json &s : steps)
            step(s);
        QVERIFY(spy.count() >= 1);
        const Json snap = snapshot(*svc);
        for (auto it = expect.begin(); it != expect.end(); ++it)
            QCOMPARE(QString::fromStdString(snap[it.key()].dump()),
                     QString::fromStdString(it.value().dump()));
    }

    void everyEventNotifiesOnce()
    {
        QSignalSpy spy(svc.get(), &TivuService::changed);
        feed(message("direct", 1, item(1, "rcv", "a")));
        QCOMPARE(spy.count(), 1);
        openChatKey = QStringLiteral("direct:1");
        feed(message("direct", 1, item(2, "rcv", "b")));
        QCOMPARE(spy.count(), 2);
        feed({{"t", "reaction"}, {"chatKind", "direct"}, {"chatId", 9}, {"itemId", 1}});
        QCOMPARE(spy.count(), 3);
    }

    void infoAndErrorShowTheirText()
    {
        QStringList shown;
        setSnackSink([&](const QString &t, int) { shown << t; });
        feed({{"t", "info"}, {"text", "Kaydedildi"}});
        feed({{"t", "error"}, {"text", ""}});
        feed({{"t", "error"}});
        feed({{"t", "error"}, {"text", "Hata"}});
        QCOMPARE(shown, QStringList({QStringLiteral("Kaydedildi"), QStringLiteral("Hata")}));
    }

    // A listener sees only the call events that come after it subscribed, in order.
    void callEventsBroadcastWithoutReplay()
    {
        QList<Json> early;
        QObject::connect(svc.get(), &TivuService::callEvent, svc.get(), [&](const Json &e) { early << e; });
        feed({{"t", "callOffer"}, {"callId", "c1"}});
        feed({{"t", "callEnd"}, {"callId", "c1"}});
        feed({{"t", "message"}, {"chatKind", "direct"}, {"chatId", 1}, {"item", item(1, "rcv", "a")}});
        QList<Json> late;
        QObject::connect(svc.get(), &TivuService::callEvent, svc.get(), [&](const Json &e) { late << e; });
        QCOMPARE(early.size(), 2);
        QCOMPARE(early.at(0)["t"], Json("callOffer"));
        QCOMPARE(early.at(1)["t"], Json("callEnd"));
        QVERIFY(late.isEmpty());
        feed({{"t", "groupCallSignal"}, {"callId", "g"}});
        QCOMPARE(late.size(), 1);
        QCOMPARE(svc->missedCalls, 1);
    }

    // "setDisappear" for contacts that are new since the previous "state",
    // never on the first one of the run.
    void disappearingForNewContacts_data()
    {
        QTest::addColumn<bool>("disappearing");
        QTest::addColumn<int>("ttl"); // -1: not set
        QTest::addColumn<QStringList>("expected");
        const QString f =
            QStringLiteral("{\"t\":\"setDisappear\",\"chatId\":%1,\"seconds\":%2,\"silent\":true}");
        QTest::newRow("defaults") << true << -1 << QStringList{f.arg(3).arg(604800), f.arg(5).arg(604800)};
        QTest::newRow("ttl 1") << true << 1 << QStringList{f.arg(3).arg(86400), f.arg(5).arg(86400)};
        QTest::newRow("ttl 3") << true << 3 << QStringList{f.arg(3).arg(2592000), f.arg(5).arg(2592000)};
        QTest::newRow("ttl 0") << true << 0 << QStringList{};
        QTest::newRow("ttl out of range") << true << 9 << QStringList{};
        QTest::newRow("negative ttl") << true << -5 << QStringList{};
        QTest::newRow("switched off") << false << -1 << QStringList{};
    }
    void disappearingForNewContacts()
    {
        QFETCH(bool, disappearing);
        QFETCH(int, ttl);
        QFETCH(QStringList, expected);
        settings().setBool(QStringLiteral("prv.disappearing"), disappearing);
        if (ttl != -1)
            settings().setInt(QStringLiteral("prv.ttl"), ttl);
        connectToServer();
        const Json first = {{"t", "state"}, {"contacts", {{{"contactId", 1}}, {{"contactId", 2}}}}};
        feed(first);
        Json second = first;
        second["contacts"] = {{{"contactId", 3}}, {{"contactId", 1}}, {{"contactId", 5}}};
        feed(second);
        feed(second); // nothing new the third time
        svc->_send(command("marker"));
        QVERIFY(server->waitForFrame(QStringLiteral("marker")));
        QCOMPARE(sentTexts(QStringLiteral("setDisappear")), expected);
        QVERIFY(svc->hadState);
    }

    void stateFields()
    {
        feed({{"t", "state"},
              {"profile", {{"displayName", "Deniz"}}},
              {"contacts", {{{"contactId", 4}, {"pubkey", "PK4"}}, {{"contactId", 6}}}},
              {"noAdd", true},
              {"iceServers", {{{"urls", "stun:x"}}}},
              {"groups", {{{"groupId", 7}, {"name", "G"}}}},
              {"channels", {{{"groupId", 8}}}},
              {"communities", {{{"id", "k"}, {"groups", {{{"groupId", 7}}}}}}}});
        QCOMPARE(svc->displayName, std::optional<QString>(QStringLiteral("Deniz")));
        QCOMPARE(svc->pubkeys.value(4), std::optional<QString>(QStringLiteral("PK4")));
        QVERIFY(svc->pubkeys.contains(6) && !svc->pubkeys.value(6));
        QVERIFY(svc->noAdd);
        QCOMPARE(svc->iceServers.size(), size_t(1));
        QCOMPARE(svc->groups.size(), 1);
        QCOMPARE(svc->channels.at(0).name, QStringLiteral("?"));
        QCOMPARE(svc->communities.at(0).groups.at(0).chatId, 7);
        // A later state without a list keeps the ICE servers.
        feed({{"t", "state"}, {"iceServers", "bad"}});
        QCOMPARE(svc->iceServers.size(), size_t(1));
        QVERIFY(!svc->noAdd);
    }

    void ownPublicKeyIsSentWhenTheServerLacksIt_data()
    {
        QTest::addColumn<QString>("mine"); // "=": the device's own key, "-": missing
        QTest::addColumn<int>("sent");
        QTest::newRow("equal") << "=" << 0;
        QTest::newRow("missing") << "-" << 1;
        QTest::newRow("other") << "AAAA" << 1;
    }
    void ownPublicKeyIsSentWhenTheServerLacksIt()
    {
        QFETCH(QString, mine);
        QFETCH(int, sent);
        E2E::init();
        QVERIFY(E2E::ready());
        connectToServer();
        Json state = {{"t", "state"}};
        if (mine == QLatin1String("="))
            state["myPubkey"] = toStd(*E2E::myPublicKeyB64());
        else if (mine != QLatin1String("-"))
            state["myPubkey"] = toStd(mine);
        feed(state);
        feed({{"t", "ping"}});
        svc->_send(command("marker"));
        QVERIFY(server->waitForFrame(QStringLiteral("marker")));
        QCOMPARE(server->framesOfType(QStringLiteral("setPubkey")).size(), sent);
        if (sent)
            QCOMPARE(server->framesOfType(QStringLiteral("setPubkey")).at(0).json["pubkey"],
                     Json(toStd(*E2E::myPublicKeyB64())));
    }

    // Keys are asked for every group and then every channel without one,
    // after the outbox went out.
    void stateFlushesThenAsksForGroupKeys()
    {
        E2E::addGroupKey(12, E2E::newGroupKey(), 1);
        svc->sendText(Chat(QStringLiteral("ai"), 0, QString()), QStringLiteral("merhaba"));
        connectToServer();
        feed({{"t", "state"},
              {"groups", {{{"groupId", 10}}, {{"groupId", 11}}, {{"groupId", 12}}}},
              {"channels", {{{"groupId", 13}}, {{"groupId", 14}}}}});
        svc->_send(command("marker"));
        QVERIFY(server->waitForFrame(QStringLiteral("marker")));
        QStringList order;
        for (const WsFrame &f : server->frames())
            order << f.type() + (f.json.contains("chatId") ? QString::number(f.json["chatId"].get<qint64>())
                                                           : QString());
        QCOMPARE(order, QStringList({QStringLiteral("send0"), QStringLiteral("groupKeyGet10"),
                                     QStringLiteral("groupKeyGet11"), QStringLiteral("groupKeyGet13"),
                                     QStringLiteral("groupKeyGet14"), QStringLiteral("marker")}));
    }

    void groupKeyEvents()
    {
        E2E::addGroupKey(5, E2E::newGroupKey(), 1);
        connectToServer();
        feed({{"t", "groupKeyReady"}, {"groupId", "g-7"}}); // passed back as it came
        feed({{"t", "groupNeedsKey"}, {"groupId", 6}});     // no key held: nothing
        feed({{"t", "groupNeedsKey"}, {"groupId", 5}});
        svc->_send(command("marker"));
        QVERIFY(server->waitForFrame(QStringLiteral("marker")));
        QCOMPARE(sentTexts(QStringLiteral("groupKeyGet")),
                 QStringList({QStringLiteral("{\"t\":\"groupKeyGet\",\"chatId\":\"g-7\"}"),
                              QStringLiteral("{\"t\":\"groupKeyGet\",\"chatId\":5}")}));
    }

    // Received messages are opened before they are stored; an unreadable group
    // text with a held key asks for a newer key, one waiting for a first key does not.
    void messagesAreDecrypted()
    {
        E2E::init();
        MemorySecretStore peerStore;
        E2EEngine peer(&peerStore);
        peer.init();
        const QString myPub = *E2E::myPublicKeyB64();
        const QString peerPub = *peer.myPublicKeyB64();
        const QByteArray groupKey = E2E::newGroupKey();
        E2E::addGroupKey(3, groupKey, 1);
        peer.addGroupKey(3, groupKey, 1);
        MemorySecretStore otherStore;
        E2EEngine other(&otherStore);
        other.addGroupKey(3, other.newGroupKey(), 2);

        connectToServer();
        feed({{"t", "state"}, {"contacts", {{{"contactId", 1}, {"pubkey", toStd(peerPub)}}}}});
        const auto sealed = [](const E2ECipher &c, qint64 id, const char *dir) {
            return Json{{"id", id},
                        {"dir", dir},
                        {"text", toStd(c.cipher)},
                        {"nonce", toStd(c.nonce)},
                        {"enc", true}};
        };
        feed(message("direct", 1, sealed(*peer.encrypt(QStringLiteral("selam 👋"), myPub), 1, "rcv")));
        feed(message("direct", 1,
                     {{"id", 2}, {"dir", "rcv"}, {"text", "bozuk"}, {"nonce", "AAAA"}, {"enc", true}}));
        feed(message("direct", 1, {{"id", 3}, {"dir", "rcv"}, {"text", "düz"}, {"enc", "true"}}));
        feed(message("group", 3, sealed(*peer.encGroup(3, QStringLiteral("grup")), 4, "rcv")));
        feed(message("group", 3, sealed(*other.encGroup(3, QStringLiteral("yeni anahtar")), 5, "rcv")));
        feed(message("group", 9,
                     {{"id", 6}, {"dir", "rcv"}, {"text", "x"}, {"nonce", "AAAA"}, {"enc", true}}));
        feed(message("ai", 0, {{"id", 7}, {"dir", "rcv"}, {"text", "x"}, {"enc", true}}));

        const auto text = [&](const char *key, int i) {
            return svc->history.value(QString::fromLatin1(key)).at(i)->text;
        };
        QCOMPARE(text("direct:1", 0), QStringLiteral("selam 👋"));
        QCOMPARE(text("direct:1", 1), servicetexts::lockFailed());
        QCOMPARE(text("direct:1", 2), QStringLiteral("düz"));
        QCOMPARE(text("group:3", 0), QStringLiteral("grup"));
        QCOMPARE(text("group:3", 1), servicetexts::lockFailed());
        QCOMPARE(text("group:9", 0), servicetexts::lockAwaitingKey());
        QCOMPARE(text("ai:0", 0), QStringLiteral("x"));
        // A plain text in a chat with a key is previewed with the unsealed mark.
        QCOMPARE(svc->lastText.value(QStringLiteral("direct:1")),
                 coretexts::unsealedPrefix() + QStringLiteral("düz"));

        svc->_send(command("marker"));
        QVERIFY(server->waitForFrame(QStringLiteral("marker")));
        QCOMPARE(sentTexts(QStringLiteral("groupKeyGet")),
                 QStringList({QStringLiteral("{\"t\":\"groupKeyGet\",\"chatId\":3}")}));

        // A history of the same chat is opened item by item too.
        feed({{"t", "history"},
              {"chatKind", "direct"},
              {"chatId", 1},
              {"items", {sealed(*peer.encrypt(QStringLiteral("eski"), myPub), 10, "snd")}}});
        QCOMPARE(text("direct:1", 0), QStringLiteral("eski"));
    }
};

TIVU_TEST_MAIN(TestDispatcher)
#include "tst_dispatcher.moc"

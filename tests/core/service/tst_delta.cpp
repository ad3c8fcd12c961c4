// The service's change sets: each names exactly the chats and lists an event
// touched, all changes of one event-loop turn arrive merged in one set, and
// the unread totals follow every counter change.
#include <QSignalSpy>
#include <QtTest>

#include <memory>

#include "core/app_settings.h"
#include "core/app_state.h"
#include "core/service/tivu_service.h"
#include "e2e/e2e.h"
#include "platform/pref_store.h"
#include "platform/secrets/secret_store.h"
#include "support/test_main.h"

using namespace tivu;

namespace
{

Json deltaMessage(const char *kind, qint64 chatId, qint64 id, const char *dir = "rcv", const char *text = "x")
{
    return {{"t", "message"},
            {"chatKind", kind},
            {"chatId", chatId},
            {"item", {{"id", id}, {"dir", dir}, {"text", text}}}};
}

QStringList sorted(QStringList l)
{
    l.sort();
    return l;
}

} // namespace

class TestDelta : public QObject
{
    Q_OBJECT

    std::unique_ptr<TivuService> svc;

    void feed(const Json &j) { svc->_onData(QString::fromStdString(j.dump())); }

    // Feeds frames in one turn and returns the change sets that follow.
    QList<ServiceDelta> deltasOf(const Json &frames)
    {
        QSignalSpy spy(svc.get(), &TivuService::delta);
        for (const Json &f : frames)
            feed(f);
        // The set is posted to this thread's queue: one pass delivers it.
        QCoreApplication::processEvents();
        QList<ServiceDelta> out;
        for (const QList<QVariant> &args : std::as_const(spy))
            out << args.at(0).value<ServiceDelta>();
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
        svc = std::make_unique<TivuService>();
        // The first frame marks the connection up; that is a change of its own.
        const QList<ServiceDelta> first = deltasOf(Json::array({{{"t", "nope"}}}));
        QCOMPARE(first.size(), 1);
        QCOMPARE(first[0].lists, quint32(ServiceDelta::Profile));
        // A few stored messages for the events that change them.
        deltasOf(Json::array({deltaMessage("direct", 1, 10), deltaMessage("direct", 2, 10),
                              deltaMessage("group", 3, 30), deltaMessage("direct", 1, 11, "snd")}));
    }

    void cleanup()
    {
        svc.reset();
        openChatKey.reset();
    }

    void namesWhatChanged_data()
    {
        QTest::addColumn<Json>("frames");
        QTest::addColumn<QStringList>("chats");
        QTest::addColumn<quint32>("lists");
        QTest::addColumn<bool>("all");
        const auto one = [](Json f) { return Json::array({std::move(f)}); };
        using D = ServiceDelta;

        QTest::newRow("message") << one(deltaMessage("direct", 4, 1)) << QStringList{"direct:4"} << 0u
                                 << false;
        QTest::newRow("messages of two chats in one turn")
            << Json::array(
                   {deltaMessage("direct", 4, 1), deltaMessage("group", 3, 31), deltaMessage("direct", 4, 2)})
            << QStringList{"direct:4", "group:3"} << 0u << false;
        QTest::newRow("delivered")
            << one({{"t", "delivered"}, {"chatKind", "direct"}, {"chatId", 1}, {"itemId", 11}})
            << QStringList{"direct:1"} << 0u << false;
        QTest::newRow("delivered before its message")
            << one({{"t", "delivered"}, {"chatKind", "direct"}, {"chatId", 1}, {"itemId", 99}})
            << QStringList{} << 0u << false;
        QTest::newRow("reaction added") << one({{"t", "reaction"},
                                                {"chatKind", "group"},
                                                {"chatId", 3},
                                                {"itemId", 30},
                                                {"emoji", "👍"},
                                                {"add", true}})
                                        << QStringList{"group:3"} << 0u << false;
        QTest::newRow("reaction taken from an emoji it lacks") << one({{"t", "reaction"},
                                                                       {"chatKind", "group"},
                                                                       {"chatId", 3},
                                                                       {"itemId", 30},
                                                                       {"emoji", "👍"},
                                                                       {"add", false}})
                                                               << QStringList{} << 0u << false;
        QTest::newRow("starred in two chats") << one({{"t", "starred"}, {"itemId", 10}, {"on", true}})
                                              << QStringList{"direct:1", "direct:2"} << 0u << false;
        QTest::newRow("deleted")
            << one({{"t", "deleted"}, {"chatKind", "direct"}, {"chatId", 2}, {"itemIds", {10}}})
            << QStringList{"direct:2"} << 0u << false;
        QTest::newRow("deleted id not there")
            << one({{"t", "deleted"}, {"chatKind", "direct"}, {"chatId", 2}, {"itemIds", {77}}})
            << QStringList{} << 0u << false;
        QTest::newRow("history")
            << one({{"t", "history"}, {"chatKind", "group"}, {"chatId", 8}, {"items", Json::array()}})
            << QStringList{"group:8"} << 0u << false;
        QTest::newRow("tasks") << one({{"t", "tasks"}, {"items", Json::array()}}) << QStringList{}
                               << quint32(D::Workspace) << false;
        QTest::newRow("statuses") << one({{"t", "statuses"}}) << QStringList{} << quint32(D::Statuses)
                                  << false;
        QTest::newRow("telsizData") << one({{"t", "telsizData"}, {"group", "Aile"}}) << QStringList{}
                                    << quint32(D::Telsiz) << false;
        QTest::newRow("locations") << one({{"t", "locations"}}) << QStringList{} << quint32(D::Locations)
                                   << false;
        QTest::newRow("search") << one({{"t", "universalSearchResult"}}) << QStringList{}
                                << quint32(D::Search) << false;
        QTest::newRow("members") << one({{"t", "groupMembers"}}) << QStringList{} << quint32(D::Members)
                                 << false;
        QTest::newRow("blocked and starred lists")
            << Json::array({{{"t", "blocked"}}, {{"t", "starredList"}}}) << QStringList{}
            << quint32(D::Blocked | D::Starred) << false;
        QTest::newRow("call offer") << one({{"t", "callOffer"}, {"callId", "c1"}}) << QStringList{}
                                    << quint32(D::Calls) << false;
        QTest::newRow("call answer stores nothing")
            << one({{"t", "callAnswer"}, {"callId", "c1"}}) << QStringList{} << 0u << false;
        QTest::newRow("info") << one({{"t", "info"}, {"text", "merhaba"}}) << QStringList{} << 0u << false;
        QTest::newRow("state") << one({{"t", "state"}}) << QStringList{} << 0u << true;
        // The other list and field replies, each also when it keeps what it was
        // sent (no request asked for it, or nothing in it names what is held).
        const std::pair<const char *, quint32> replies[] = {
            {"events", D::Workspace},
            {"notes", D::Workspace},
            {"statusViewers", D::Statuses},
            {"noteSearchResult", D::Workspace},
            {"noteTags", D::Workspace},
            {"timeline", D::Workspace},
            {"orgs", D::Workspace},
            {"linkedNotes", D::Workspace},
            {"agents", D::Workspace},
            {"orgMembers", D::Workspace},
            {"graphResult", D::Workspace},
            {"dashboardConfig", D::Workspace},
            {"groupLink", D::Other},
            {"channelLink", D::Other},
            {"secCode", D::Other},
            {"secVerified", D::Other},
            {"telsizLog", D::Telsiz},
            {"orgInviteLink", D::Workspace},
            {"error", 0u},
        };
        for (const auto &[t, changed] : replies) {
            Json frame{{"t", t}};
            if (frame["t"] == "graphResult")
                frame["center"] = {{"kind", "note"}, {"id", 1}};
            QTest::newRow(t) << one(frame) << QStringList{} << changed << false;
        }
        QTest::newRow("a message and a list in one turn")
            << Json::array({deltaMessage("direct", 5, 1), {{"t", "notes"}}}) << QStringList{"direct:5"}
            << quint32(D::Workspace) << false;
    }
    void namesWhatChanged()
    {
        QFETCH(Json, frames);
        QFETCH(QStringList, chats);
        QFETCH(quint32, lists);
        QFETCH(bool, all);
        const QList<ServiceDelta> got = deltasOf(frames);
        if (chats.isEmpty() && lists == 0 && !all) {
            QCOMPARE(got.size(), 0);
            return;
        }
        QCOMPARE(got.size(), 1);
        QCOMPARE(sorted(got[0].chats.values()), sorted(chats));
        QCOMPARE(got[0].lists, lists);
        QCOMPARE(got[0].all, all);
    }

    // changed() still comes once per event; the set once per turn; the next
    // turn starts an empty set.
    void mergedOncePerTurn()
    {
        QSignalSpy changed(svc.get(), &TivuService::changed);
        QSignalSpy delta(svc.get(), &TivuService::delta);
        feed(deltaMessage("direct", 1, 20));
        feed(deltaMessage("direct", 2, 21));
        feed(deltaMessage("direct", 1, 22));
        QCOMPARE(changed.count(), 3);
        QCOMPARE(delta.count(), 0); // not before the turn is over
        QVERIFY(delta.wait(10000));
        QCOMPARE(delta.count(), 1);
        QCOMPARE(sorted(delta.at(0).at(0).value<ServiceDelta>().chats.values()),
                 QStringList({"direct:1", "direct:2"}));

        feed(deltaMessage("group", 3, 23));
        QVERIFY(delta.wait(10000));
        QCOMPARE(delta.at(1).at(0).value<ServiceDelta>().chats.values(), QStringList{"group:3"});
    }

    // Local changes name their chats and lists too.
    void localChanges()
    {
        QList<ServiceDelta> got;
        const auto run = [&](const std::function<void()> &f) {
            QSignalSpy spy(svc.get(), &TivuService::delta);
            f();
            QCoreApplication::processEvents();
            got.clear();
            for (const QList<QVariant> &args : std::as_const(spy))
                got << args.at(0).value<ServiceDelta>();
        };
        svc->contacts = {Chat(QStringLiteral("direct"), 1, QStringLiteral("Ali"))};

        run([&] { svc->markRead(QStringLiteral("direct:1")); });
        QCOMPARE(got.size(), 1);
        QCOMPARE(got[0].chats.values(), QStringList{"direct:1"});
        run([&] { svc->markRead(QStringLiteral("direct:1")); }); // already read
        QCOMPARE(got.size(), 0);

        run([&] { svc->deleteChat(svc->contacts.first()); });
        QCOMPARE(got.size(), 1);
        QCOMPARE(got[0].chats.values(), QStringList{"direct:1"});
        QCOMPARE(got[0].lists, quint32(ServiceDelta::Contacts));

        run([&] {
            svc->connected = false;
            svc->sendText(Chat(QStringLiteral("group"), 3, QString()), QStringLiteral("sonra"));
        });
        QCOMPARE(got.size(), 1);
        QCOMPARE(got[0].chats.values(), QStringList{"group:3"});

        run([&] { svc->endSession(); });
        QCOMPARE(got.size(), 1);
        QVERIFY(got[0].all);
    }

    // The totals are kept as the counters change, not summed on each read.
    void unreadTotalsFollowCounters()
    {
        // From init: two received in direct:1 and direct:2 each one, one in group:3.
        QCOMPARE(svc->unreadDirect(), 2);
        QCOMPARE(svc->unreadGroups(), 1);
        feed(deltaMessage("ai", 0, 1));
        feed(deltaMessage("direct", 1, 40));
        QCOMPARE(svc->unreadTotal(), 5);
        QCOMPARE(svc->unreadDirect(), 3);
        svc->markRead(QStringLiteral("direct:1"));
        QCOMPARE(svc->unreadDirect(), 1);
        QCOMPARE(svc->unreadTotal(), 3);
        svc->deleteChat(Chat(QStringLiteral("group"), 3, QString()));
        QCOMPARE(svc->unreadGroups(), 0);
        QCOMPARE(svc->unreadTotal(), 2);
        svc->endSession();
        QCOMPARE(svc->unreadTotal(), 0);
        QCOMPARE(svc->unreadDirect(), 0);
    }
};

TIVU_TEST_MAIN(TestDelta)
#include "tst_delta.moc"

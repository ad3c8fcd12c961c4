// Replies that name no request go to the request that asked: each reply of a
// kind answers the oldest open request of that kind, kinds do not mix, and a
// new connection forgets what the old one left open.
#include <QtTest>

#include "core/reply_matcher.h"
#include "core/tivu_service.h"
#include "support/fake_server.h"
#include "support/test_default_host.h"
#include "support/test_main.h"

using namespace tivu;
using namespace tivu::test;
using nlohmann::json;

static TivuService &svc()
{
    return tivu::tivu();
}

class TestReplyMatcher : public QObject
{
    Q_OBJECT

    FakeServer *server = nullptr;

    void connectService()
    {
        svc().host = server->host();
        svc().token = QStringLiteral("T1");
        svc().connect();
        QVERIFY(server->waitForClients(1));
        QVERIFY(server->waitForFrame(QStringLiteral("init")));
        server->clearFrames();
    }

private Q_SLOTS:
    void initTestCase()
    {
        server = new FakeServer(0, this);
        QVERIFY(server->isListening());
        setDefaultHost(server->host());
        svc().setReconnectDelayMs(50);
        // The server answers nothing by itself: each test sends the replies.
        server->onFrame(QStringLiteral("init"), [](const WsFrame &) { return std::vector<json>{}; });
    }
    void cleanup()
    {
        svc().endSession();
        QVERIFY(server->waitForNoClients());
    }

    void matchesInOrder_data()
    {
        QTest::addColumn<QStringList>("steps"); // "sent kind id", "answer kind", "clear"
        QTest::addColumn<QStringList>("answers");
        QTest::newRow("oldest first") << QStringList{"sent groupMembers 5", "sent groupMembers 9",
                                                     "answer groupMembers", "answer groupMembers"}
                                      << QStringList{"5", "9"};
        QTest::newRow("kinds apart") << QStringList{"sent groupLink 5", "sent channelLink 9",
                                                    "answer channelLink", "answer groupLink",
                                                    "answer groupLink"}
                                     << QStringList{"9", "5", "-"};
        QTest::newRow("nothing open") << QStringList{"answer groupMembers"} << QStringList{"-"};
        QTest::newRow("cleared") << QStringList{"sent orgInviteLink 3", "clear", "answer orgInviteLink"}
                                 << QStringList{"-"};
        QTest::newRow("same target twice") << QStringList{"sent groupMembers 5", "sent groupMembers 5",
                                                          "answer groupMembers", "answer groupMembers"}
                                           << QStringList{"5", "5"};
    }
    void matchesInOrder()
    {
        QFETCH(QStringList, steps);
        QFETCH(QStringList, answers);
        ReplyMatcher m;
        QStringList got;
        for (const QString &step : std::as_const(steps)) {
            const QStringList w = step.split(u' ');
            if (w[0] == u"sent")
                m.sent(w[1].toStdString(), w[2].toLongLong());
            else if (w[0] == u"clear")
                m.clear();
            else {
                const std::optional<qint64> a = m.answer(w[1].toStdString());
                got << (a ? QString::number(*a) : QStringLiteral("-"));
            }
        }
        QCOMPARE(got, answers);
    }

    void keepsAtMostTheCap()
    {
        ReplyMatcher m;
        for (qint64 i = 0; i < qint64(ReplyQueue<qint64>::kMaxOpen) + 3; ++i)
            m.sent("groupMembers", i);
        QCOMPARE(m.openCount("groupMembers"), ReplyQueue<qint64>::kMaxOpen);
        QCOMPARE(m.answer("groupMembers"), std::optional<qint64>(3));
        QVERIFY(!m.isOpen("groupMembers", 0));
        QVERIFY(m.isOpen("groupMembers", 4));
    }

    // Two groups' requests in flight, answered in order: each answer is known
    // for the group that asked for it.
    void serviceNamesTheGroupOfEachReply()
    {
        connectService();
        TivuService &s = svc();
        s.loadMembers(Chat(QStringLiteral("group"), 5, QStringLiteral("A")));
        s.loadMembers(Chat(QStringLiteral("group"), 9, QStringLiteral("B")));
        s.shareLink(QStringLiteral("groupLink"), 5);
        s.shareLink(QStringLiteral("groupLink"), 9);
        QVERIFY(server->waitForFrameCount(4));
        server->send({{"t", "groupMembers"}, {"myRole", "admin"}, {"members", {{{"id", 1}, {"name", "a"}}}}});
        QTRY_COMPARE(s.groupMembersChatId, std::optional<qint64>(5));
        QCOMPARE(s.myRole, std::optional<QString>(QStringLiteral("admin")));
        server->send({{"t", "groupLink"}, {"link", "L5"}});
        QTRY_COMPARE(s.shareLinkFor(5), std::optional<QString>(QStringLiteral("L5")));
        QCOMPARE(s.shareLinkFor(9), std::nullopt);
        server->send({{"t", "groupMembers"}, {"myRole", "member"}, {"members", json::array()}});
        QTRY_COMPARE(s.groupMembersChatId, std::optional<qint64>(9));
        server->send({{"t", "groupLink"}, {"link", "L9"}});
        QTRY_COMPARE(s.shareLinkFor(9), std::optional<QString>(QStringLiteral("L9")));
        QCOMPARE(s.shareLinkFor(5), std::nullopt);
        // A reply nobody asked for names no group.
        server->send({{"t", "groupLink"}, {"link", "L?"}});
        QTRY_COMPARE(s.shareLinkValue, std::optional<QString>(QStringLiteral("L?")));
        QCOMPARE(s.shareLinkChatId, std::nullopt);
        QCOMPARE(s.shareLinkFor(9), std::nullopt);
    }

    void reconnectForgetsOpenRequests()
    {
        connectService();
        TivuService &s = svc();
        s.loadMembers(Chat(QStringLiteral("group"), 5, QStringLiteral("A")));
        QVERIFY(server->waitForFrame(QStringLiteral("groupMembers")));
        QCOMPARE(s._replies.openCount("groupMembers"), size_t(1));
        const qsizetype before = server->connections().size();
        server->closeClients();
        // A new connection has been opened.
        QTRY_VERIFY_WITH_TIMEOUT(server->connections().size() > before && server->clientCount() == 1, 20000);
        QCOMPARE(s._replies.openCount("groupMembers"), size_t(0));
        server->send({{"t", "groupMembers"}, {"members", {{{"id", 1}, {"name", "a"}}}}});
        QTRY_COMPARE(s.groupMembers.size(), size_t(1));
        QCOMPARE(s.groupMembersChatId, std::nullopt);
    }

    void requestWithoutSocketIsNotOpen()
    {
        TivuService &s = svc();
        QVERIFY(!s._hasChannel());
        s.loadMembers(Chat(QStringLiteral("group"), 5, QStringLiteral("A")));
        s.shareLink(QStringLiteral("channelLink"), 5);
        QCOMPARE(s._replies.openCount("groupMembers"), size_t(0));
        QCOMPARE(s._replies.openCount("channelLink"), size_t(0));
    }
};

TIVU_TEST_MAIN(TestReplyMatcher)
#include "tst_reply_matcher.moc"

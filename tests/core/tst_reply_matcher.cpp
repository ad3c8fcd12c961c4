// Replies that name no request go to the request that asked: each reply of a
// kind answers the oldest open request of that kind, kinds do not mix, and a
// new connection forgets what the old one left open.
#include <QtTest>

#include "core/clock.h"
#include "core/reply_matcher.h"
#include "core/tivu_service.h"
#include "support/fake_server.h"
#include "support/test_default_host.h"
#include "support/test_main.h"

using namespace tivu;
using namespace tivu::test;
using nlohmann::json;

// Every test here works on the single global service, so state left by one test carries into the
// next unless cleanup undoes it.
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
        // The host and token go on the global service before connecting. Init frames get an empty
        // reply (see initTestCase), so no state arrives unasked, and clearing the frames
        // afterwards leaves only the test's own requests for waitForFrame and waitForFrameCount to
        // count.
        svc().host = server->host();
        svc().token = QStringLiteral("T1");
        svc().connect();
        QVERIFY(server->waitForClients(1));
        QVERIFY(server->waitForFrame(QStringLiteral("init")));
        server->clearFrames();
    }

    // Waits until the client has taken every frame sent before: the server
    // sends a marker list of n entries last, and frames arrive in order.
    void processedUpTo(int n)
    {
        json items = json::array();
        for (int i = 0; i < n; ++i)
            items.push_back({{"uid", i}});
        // Frames reach the client in order, so once blocked holds n entries every frame sent
        // before this marker has been handled. The wait passes at once if blocked already has n
        // entries, so n has to differ from its current size.
        server->send({{"t", "blocked"}, {"items", items}});
        QTRY_COMPARE(svc().blocked.size(), size_t(n));
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Port 0 picks any free port. The server is parented to the test object, so it lives for
        // the whole test case and is shared by every test.
        server = new FakeServer(0, this);
        QVERIFY(server->isListening());
        setDefaultHost(server->host());
        // A 50 ms reconnect delay keeps reconnectForgetsOpenRequests from waiting long for the
        // client's new connection.
        svc().setReconnectDelayMs(50);
        // The server answers nothing by itself: each test sends the replies.
        server->onFrame(QStringLiteral("init"), [](const WsFrame &) { return std::vector<json>{}; });
    }
    void cleanup()
    {
        // serviceDropsRefusedRequests lowers the expiry to 150, so it is put back here; waiting
        // for no clients ensures the next connectService's waitForClients(1) counts only its own
        // connection.
        svc().setReplyExpiryMs(ReplyQueue<qint64>::kDefaultExpiryMs);
        svc().endSession();
        QVERIFY(server->waitForNoClients());
    }

    // A step is "sent kind id", "answer kind" or "clear"; each answer adds the id it matched, or
    // "-" when nothing of that kind is open. In "kinds apart" the channelLink answer takes 9
    // although the groupLink for 5 was sent first, and the third groupLink answer finds nothing.
    // In "same target twice" both requests for 5 stay open and each is answered once.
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
        // Sending kMaxOpen + 3 requests with targets 0, 1, 2, … keeps only the newest kMaxOpen,
        // dropping 0, 1 and 2. The oldest left is 3, so it is answered first, 0 is no longer open,
        // and 4 still is.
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
        // Four frames, two groupMembers and two groupLink, must have left before any reply is
        // sent, or the replies could arrive with nothing open.
        QVERIFY(server->waitForFrameCount(4));
        // The reply names no group; the matcher gives it the oldest open groupMembers request, the
        // one for 5.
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
        // A reply nobody asked for is dropped: it names no group.
        server->send({{"t", "groupLink"}, {"link", "L?"}});
        server->send({{"t", "channelLink"}, {"link", "C?"}});
        // Both unasked replies find nothing open of their kind; the marker makes sure they were
        // handled before the link for 9 is checked again.
        processedUpTo(1);
        QCOMPARE(s.shareLinkFor(9), std::optional<QString>(QStringLiteral("L9")));
        s.shareLink(QStringLiteral("channelLink"), 9);
        QVERIFY(server->waitForFrame(QStringLiteral("channelLink")));
        server->send({{"t", "channelLink"}, {"link", "C9"}});
        // shareLinkFor(9) now gives the channel link, so it returns the latest link answered for
        // 9, whatever its kind.
        QTRY_COMPARE(s.shareLinkFor(9), std::optional<QString>(QStringLiteral("C9")));
        QCOMPARE(s.shareLinkChatId, std::optional<qint64>(9));
    }

    // A reply of the wrong type still answers its request, so the next reply
    // goes to the next request and not to the one the bad reply answered.
    void badReplyStillAnswers_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QByteArray>("bad");
        QTest::addColumn<QByteArray>("good");
        QTest::newRow("group link") << "groupLink" << QByteArray(R"({"t":"groupLink","link":7})")
                                    << QByteArray(R"({"t":"groupLink","link":"L9"})");
        QTest::newRow("channel link") << "channelLink" << QByteArray(R"({"t":"channelLink","link":["x"]})")
                                      << QByteArray(R"({"t":"channelLink","link":"L9"})");
        QTest::newRow("members") << "groupMembers" << QByteArray(R"({"t":"groupMembers","members":"x"})")
                                 << QByteArray(R"({"t":"groupMembers","members":[{"id":1,"name":"n"}]})");
        QTest::newRow("members role")
            << "groupMembers" << QByteArray(R"({"t":"groupMembers","myRole":3,"members":[]})")
            << QByteArray(R"({"t":"groupMembers","members":[{"id":1}]})");
        QTest::newRow("organisation link")
            << "orgInviteLink" << QByteArray(R"({"t":"orgInviteLink","link":{}})")
            << QByteArray(R"({"t":"orgInviteLink","link":"L9"})");
    }
    void badReplyStillAnswers()
    {
        QFETCH(QString, kind);
        QFETCH(QByteArray, bad);
        QFETCH(QByteArray, good);
        connectService();
        TivuService &s = svc();
        // Two requests of the same kind, for 5 and then 9, so the reply order decides which target
        // each reply is matched to.
        for (const qint64 id : {5, 9}) {
            if (kind == u"groupMembers")
                s.loadMembers(Chat(QStringLiteral("group"), id, QStringLiteral("G")));
            else if (kind == u"orgInviteLink")
                s.loadOrgInviteLink(id);
            else
                s.shareLink(kind, id);
        }
        QVERIFY(server->waitForFrameCount(2));
        // Each bad reply has a field of the wrong type (a number, list or object where text or a
        // list is expected). It still uses up the request for 5, which drops the open count to 1.
        server->send(json::parse(bad.toStdString()));
        QTRY_COMPARE(s._replies.openCount(kind.toStdString()), size_t(1));
        // The good reply therefore goes to 9; in the "members role" row it is accepted even though
        // its single member has no name.
        server->send(json::parse(good.toStdString()));
        QTRY_COMPARE(s._replies.openCount(kind.toStdString()), size_t(0));
        if (kind == u"groupMembers") {
            QTRY_COMPARE(s.groupMembers.size(), size_t(1));
            QCOMPARE(s.groupMembersChatId, std::optional<qint64>(9));
        } else if (kind == u"orgInviteLink") {
            QTRY_COMPARE(s.orgInviteLink, std::optional<QString>(QStringLiteral("L9")));
            QCOMPARE(s.orgInviteLinkOrgId, std::optional<qint64>(9));
        } else {
            QTRY_COMPARE(s.shareLinkFor(9), std::optional<QString>(QStringLiteral("L9")));
        }
    }

    // A refused request is never answered: it expires, so one refusal does not
    // shift every later reply by one.
    void openRequestsExpire_data()
    {
        QTest::addColumn<qint64>("waitMs");
        QTest::addColumn<QString>("answered");
        QTest::newRow("still open") << qint64(14999) << "5";
        QTest::newRow("expired") << qint64(15000) << "9";
    }
    void openRequestsExpire()
    {
        QFETCH(qint64, waitMs);
        QFETCH(QString, answered);
        // The matcher reads time from the manual clock, so advancing it by waitMs ages the first
        // request exactly.
        ManualClock manual;
        setClock(&manual);
        ReplyMatcher m;
        const quint64 first = m.sent("groupLink", 5);
        manual.advance(waitMs);
        const quint64 second = m.sent("groupLink", 9);
        // Serials returned by sent grow with each request, which lets the test tell which request
        // answerRequest matched.
        QVERIFY(second > first);
        const std::optional<ReplyMatcher::Answered> a = m.answerRequest("groupLink");
        // The real clock is restored before any check, so a failing check cannot leave the manual
        // clock in place for later tests.
        setClock(nullptr);
        QVERIFY(a);
        QCOMPARE(QString::number(a->target), answered);
        // With the default expiry, the request for 5 is still open at 14999 ms and is answered
        // with the first serial; at 15000 ms it has expired, so the answer goes to 9 with the
        // second serial.
        QCOMPARE(a->serial, answered == u"5" ? first : second);
    }

    // The service's limit is a setting: a refused request, then a link for
    // another group goes to that group; a reply with nothing open is dropped.
    void serviceDropsRefusedRequests()
    {
        connectService();
        TivuService &s = svc();
        s.setReplyExpiryMs(150);
        s.shareLink(QStringLiteral("groupLink"), 5);
        QVERIFY(server->waitForFrame(QStringLiteral("groupLink")));
        // An error reply answers no groupLink request, so the request for 5 stays open until the
        // 150 ms expiry removes it from openCount.
        server->send({{"t", "error"}, {"text", "Yetkin yok"}});
        QTRY_COMPARE_WITH_TIMEOUT(s._replies.openCount("groupLink"), size_t(0), 20000);
        server->clearFrames();
        // shareLink returns the request's serial (above 0), and shareLinkFor(9, asked) ties the
        // link to that exact request.
        const quint64 asked = s.shareLink(QStringLiteral("groupLink"), 9);
        QVERIFY(asked > 0);
        QVERIFY(server->waitForFrame(QStringLiteral("groupLink")));
        server->send({{"t", "groupLink"}, {"link", "L9"}});
        QTRY_COMPARE(s.shareLinkFor(9, asked), std::optional<QString>(QStringLiteral("L9")));
        QCOMPARE(s.shareLinkFor(5), std::nullopt);
        // Nothing open any more: a late answer for the refused one changes nothing.
        server->send({{"t", "groupLink"}, {"link", "L5"}});
        // With nothing open the late L5 is dropped; the marker ensures it was handled before
        // moving on.
        processedUpTo(2);
        // The default expiry is restored so the channelLink request cannot expire before its
        // reply.
        s.setReplyExpiryMs(ReplyQueue<qint64>::kDefaultExpiryMs);
        const quint64 later = s.shareLink(QStringLiteral("channelLink"), 4);
        server->send({{"t", "channelLink"}, {"link", "C4"}});
        QTRY_COMPARE(s.shareLinkFor(4, later), std::optional<QString>(QStringLiteral("C4")));
        // Once the later channel link for 4 is answered, the link for 9 is no longer returned
        // under its serial.
        QCOMPARE(s.shareLinkFor(9, asked), std::nullopt);
    }

    void reconnectForgetsOpenRequests()
    {
        connectService();
        TivuService &s = svc();
        s.loadMembers(Chat(QStringLiteral("group"), 5, QStringLiteral("A")));
        QVERIFY(server->waitForFrame(QStringLiteral("groupMembers")));
        QCOMPARE(s._replies.openCount("groupMembers"), size_t(1));
        const qsizetype before = server->connections().size();
        // Closing the server side of the socket makes the client reconnect after the 50 ms delay
        // set in initTestCase.
        server->closeClients();
        // A new connection has been opened.
        QTRY_VERIFY_WITH_TIMEOUT(server->connections().size() > before && server->clientCount() == 1, 20000);
        // The new connection starts with no open requests, so a reply meant for the old connection
        // cannot be matched to anything.
        QCOMPARE(s._replies.openCount("groupMembers"), size_t(0));
        // An answer to a request of the old connection is dropped.
        server->send({{"t", "groupMembers"}, {"members", {{{"id", 1}, {"name", "a"}}}}});
        processedUpTo(1);
        QCOMPARE(s.groupMembers.size(), size_t(0));
        s.loadMembers(Chat(QStringLiteral("group"), 9, QStringLiteral("B")));
        server->send({{"t", "groupMembers"}, {"members", {{{"id", 2}, {"name", "b"}}}}});
        QTRY_COMPARE(s.groupMembersChatId, std::optional<qint64>(9));
        QCOMPARE(s.groupMembers.size(), size_t(1));
        QCOMPARE(s.groupMembers.front().value("id", 0), 2);
    }

    void requestWithoutSocketIsNotOpen()
    {
        TivuService &s = svc();
        // No connectService here, and cleanup ended the earlier session, so the service has no
        // channel.
        QVERIFY(!s._hasChannel());
        s.loadMembers(Chat(QStringLiteral("group"), 5, QStringLiteral("A")));
        s.shareLink(QStringLiteral("channelLink"), 5);
        // Requests made without a socket are never sent, so they are not kept open; otherwise a
        // later reply could be matched to a request the server never saw.
        QCOMPARE(s._replies.openCount("groupMembers"), size_t(0));
        QCOMPARE(s._replies.openCount("channelLink"), size_t(0));
    }
};

TIVU_TEST_MAIN(TestReplyMatcher)
#include "tst_reply_matcher.moc"

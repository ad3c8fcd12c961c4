// Replies that name no request go to the request that asked: a reply naming
// its target answers that target's request, any other the oldest open request
// of its kind; kinds do not mix; an "error" refuses the oldest open request and
// never shifts the answers after it; a new connection forgets what the old one
// left open.
#include <QtTest>

#include "core/clock.h"
#include "core/service/reply_matcher.h"
#include "core/service/tivu_service.h"
#include "support/fake_server.h"
#include "support/test_default_host.h"
#include "support/test_main.h"

using namespace tivu;
using namespace tivu::test;
using nlohmann::json;

// Every test shares the one service instance returned here, so anything a test leaves set on it,
// such as pubkeys, the host or an open session, carries into the next test unless cleanup or the
// test itself resets it.
static TivuService &svc()
{
    return tivu::tivu();
}

// The table-driven matcher tests build their own ReplyMatcher and need no server. The service
// tests drive the shared service against one FakeServer and check which request each incoming
// frame was matched to.
class TestReplyMatcher : public QObject
{
    Q_OBJECT

    FakeServer *server = nullptr;

    // Points the service at the fake server and connects. It then waits for exactly one client and
    // its "init" frame, and clears the recorded frames. After that, waitForFrameCount counts only
    // the test's own requests: for example, two loadMembers calls and two shareLink calls give a
    // count of 4.
    void connectService()
    {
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
        // The marker's size is the signal. It only proves progress if n differs from the size
        // blocked already has, which is why refusalChain passes the growing group ids 5, 7, 9 and
        // 11 in turn.
        json items = json::array();
        for (int i = 0; i < n; ++i)
            items.push_back({{"uid", i}});
        server->send({{"t", "blocked"}, {"items", items}});
        QTRY_COMPARE(svc().blocked.size(), size_t(n));
    }

private Q_SLOTS:
    void initTestCase()
    {
        // One server lives for the whole run. Its host also becomes the default host, so a service
        // that falls back to it still reaches this server.
        server = new FakeServer(0, this);
        QVERIFY(server->isListening());
        setDefaultHost(server->host());
        // A short reconnect delay lets reconnectForgetsOpenRequests see the new connection well
        // inside its 20000 ms wait.
        svc().setReconnectDelayMs(50);
        // The server answers nothing by itself: each test sends the replies.
        server->onFrame(QStringLiteral("init"), [](const WsFrame &) { return std::vector<json>{}; });
    }
    // Runs after each test. It puts the expiry back to the matcher's limit, ends the session and
    // waits until the server has no client, so the next connectService's waitForClients(1) can
    // only be met by a fresh connection.
    void cleanup()
    {
        svc().setReplyExpiryMs(ReplyMatcher::kLimitMs);
        svc().endSession();
        QVERIFY(server->waitForNoClients());
    }

    // Each row's answers list has one entry for each "refuse" or "answer" step, in step order.
    // "sent" and "wrote" steps add nothing to it.
    void matchesInOrder_data()
    {
        // "sent kind id": a request written; "wrote": any other command written;
        // "answer kind [id]": a reply, naming its target or not; "refuse": an
        // "error"; "clear": a new connection. Each answer or refusal gives the
        // target it was matched to, "-" for none.
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QStringList>("answers");
        // Two open requests of one kind and two unnamed replies: the first reply goes to 5, the
        // older request, and the second to 9.
        QTest::newRow("oldest first") << QStringList{"sent groupMembers 5", "sent groupMembers 9",
                                                     "answer groupMembers", "answer groupMembers"}
                                      << QStringList{"5", "9"};
        // Per-kind queues: the channelLink reply skips the older groupLink request. The third
        // reply finds the groupLink queue empty and gives "-".
        QTest::newRow("kinds apart") << QStringList{"sent groupLink 5", "sent channelLink 9",
                                                    "answer channelLink", "answer groupLink",
                                                    "answer groupLink"}
                                     << QStringList{"9", "5", "-"};
        QTest::newRow("nothing open") << QStringList{"answer groupMembers"} << QStringList{"-"};
        // The request for 3 is dropped by clear, so the reply after it has nothing to answer.
        QTest::newRow("cleared") << QStringList{"sent orgInviteLink 3", "clear", "answer orgInviteLink"}
                                 << QStringList{"-"};
        // A duplicate target is kept as a second open request, not merged with the first, so both
        // replies name 5.
        QTest::newRow("same target twice") << QStringList{"sent groupMembers 5", "sent groupMembers 5",
                                                          "answer groupMembers", "answer groupMembers"}
                                           << QStringList{"5", "5"};
        // The reply naming 9 takes 9's request out of turn, and the unnamed reply after it still
        // goes to the oldest remaining request, 5.
        QTest::newRow("named target first")
            << QStringList{"sent groupLink 5", "sent groupLink 9", "answer groupLink 9", "answer groupLink"}
            << QStringList{"9", "5"};
        // A reply naming 7, which nobody asked for, matches nothing and leaves 5 open for the next
        // unnamed reply.
        QTest::newRow("named target not asked for")
            << QStringList{"sent orgInviteLink 5", "answer orgInviteLink 7", "answer orgInviteLink"}
            << QStringList{"-", "5"};
        // The refusal takes 3 because it is the oldest of all kinds, not of one. The groupLink
        // reply then goes to 5, and the groupMembers reply finds nothing open.
        QTest::newRow("error refuses the oldest of any kind")
            << QStringList{"sent groupMembers 3", "sent groupLink 5", "refuse", "answer groupLink",
                           "answer groupMembers"}
            << QStringList{"3", "5", "-"};
        // Trace: the refusal takes 12, the oldest. The following replies then go to 5, 2 and 7,
        // each to the request it would have answered anyway, so the answers after the refusal do
        // not shift.
        QTest::newRow("refusal chain")
            << QStringList{"sent groupLink 12", "sent groupLink 5", "sent verifyCode 2",
                           "sent groupLink 7",  "refuse",           "answer groupLink",
                           "answer verifyCode", "answer groupLink"}
            << QStringList{"12", "5", "2", "7"};
        // Each refusal takes the next oldest open request, first 12 and then 13, leaving 5 for the
        // link.
        QTest::newRow("two refusals") << QStringList{"sent channelLink 12",
                                                     "sent channelLink 13",
                                                     "sent channelLink 5",
                                                     "refuse",
                                                     "refuse",
                                                     "answer channelLink"}
                                      << QStringList{"12", "13", "5"};
        // The "wrote" command is not a request, so the refusal finds no open request and gives
        // "-".
        QTest::newRow("error with nothing open") << QStringList{"wrote", "refuse"} << QStringList{"-"};
        // The error may be the earlier command's: this request's own link may
        // still come, so the other link waiting can no longer be placed.
        QTest::newRow("error after an unanswered command") << QStringList{"wrote",
                                                                          "sent groupLink 5",
                                                                          "sent groupLink 7",
                                                                          "sent groupMembers 3",
                                                                          "refuse",
                                                                          "answer groupLink",
                                                                          "answer groupMembers",
                                                                          "sent groupLink 9",
                                                                          "answer groupLink"}
                                                           << QStringList{"5", "-", "3", "9"};
        // Here the matched groupMembers reply follows the "wrote" step, so that command counts as
        // settled. The refusal can then belong only to 5, and 7 keeps its place for the next link.
        // Compare the row above, where 7 is given up.
        QTest::newRow("error after an answered command") << QStringList{"wrote",
                                                                        "sent groupMembers 3",
                                                                        "answer groupMembers",
                                                                        "sent groupLink 5",
                                                                        "sent groupLink 7",
                                                                        "refuse",
                                                                        "answer groupLink"}
                                                         << QStringList{"3", "5", "7"};
    }
    // Replays one row's steps on a fresh matcher and collects what each answer or refusal
    // returned: the target's number, or "-" when nothing matched.
    void matchesInOrder()
    {
        QFETCH(QStringList, steps);
        QFETCH(QStringList, answers);
        ReplyMatcher m;
        QStringList got;
        for (const QString &step : std::as_const(steps)) {
            const QStringList w = step.split(u' ');
            if (w[0] == u"sent") {
                // Every request is also a written command, so wrote() is recorded before sent(),
                // as the service would see it.
                m.wrote();
                m.sent(w[1].toStdString(), w[2].toLongLong());
            } else if (w[0] == u"wrote") {
                m.wrote();
            } else if (w[0] == u"clear") {
                m.clear();
            } else if (w[0] == u"refuse") {
                const std::optional<ReplyMatcher::Refused> r = m.refuse();
                got << (r ? QString::number(r->target) : QStringLiteral("-"));
            } else {
                // A third word makes the reply name its target. Without one, the matcher picks the
                // oldest open request of that kind.
                const std::optional<qint64> named =
                    w.size() > 2 ? std::optional<qint64>(w[2].toLongLong()) : std::nullopt;
                const std::optional<qint64> a = m.answer(w[1].toStdString(), named);
                got << (a ? QString::number(*a) : QStringLiteral("-"));
            }
        }
        QCOMPARE(got, answers);
    }

    // Opening three more than kMaxOpen requests for targets 0 up to kMaxOpen + 2 drops the three
    // oldest, 0, 1 and 2. The count stops at kMaxOpen, and the oldest left, 3, takes the first
    // answer. After that, 0 is gone and 4 is still open.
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
        // All four requests must be written before any reply, so that each reply is matched while
        // both groups are open.
        QVERIFY(server->waitForFrameCount(4));
        // The reply names no chat, yet it is credited to 5, the older of the two open groupMembers
        // requests.
        server->send({{"t", "groupMembers"}, {"myRole", "admin"}, {"members", {{{"id", 1}, {"name", "a"}}}}});
        QTRY_COMPARE(s.groupMembersChatId, std::optional<qint64>(5));
        QCOMPARE(s.myRole, std::optional<QString>(QStringLiteral("admin")));
        server->send({{"t", "groupLink"}, {"link", "L5"}});
        QTRY_COMPARE(s.shareLinkFor(5), std::optional<QString>(QStringLiteral("L5")));
        // The first groupLink reply went to 5, so 9's request is still open and has no link.
        QCOMPARE(s.shareLinkFor(9), std::nullopt);
        server->send({{"t", "groupMembers"}, {"myRole", "member"}, {"members", json::array()}});
        QTRY_COMPARE(s.groupMembersChatId, std::optional<qint64>(9));
        server->send({{"t", "groupLink"}, {"link", "L9"}});
        QTRY_COMPARE(s.shareLinkFor(9), std::optional<QString>(QStringLiteral("L9")));
        QCOMPARE(s.shareLinkFor(5), std::nullopt);
        // A reply nobody asked for is dropped: it names no group.
        server->send({{"t", "groupLink"}, {"link", "L?"}});
        server->send({{"t", "channelLink"}, {"link", "C?"}});
        // A marker of size 1 arriving means both stray replies were handled before the check
        // below.
        processedUpTo(1);
        QCOMPARE(s.shareLinkFor(9), std::optional<QString>(QStringLiteral("L9")));
        s.shareLink(QStringLiteral("channelLink"), 9);
        QVERIFY(server->waitForFrame(QStringLiteral("channelLink")));
        server->send({{"t", "channelLink"}, {"link", "C9"}});
        // After C9 arrives, shareLinkFor(9) returns the channel link in place of L9, so it gives
        // the latest link stored for that chat, whatever its kind.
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
        // Opens a request for 5 and then 9 through the call that fits the kind, so 5 is the older
        // one.
        for (const qint64 id : {5, 9}) {
            if (kind == u"groupMembers")
                s.loadMembers(Chat(QStringLiteral("group"), id, QStringLiteral("G")));
            else if (kind == u"orgInviteLink")
                s.loadOrgInviteLink(id);
            else
                s.shareLink(kind, id);
        }
        QVERIFY(server->waitForFrameCount(2));
        server->send(json::parse(bad.toStdString()));
        // The malformed reply still used up 5's request, leaving only 9's open.
        QTRY_COMPARE(s._replies.openCount(kind.toStdString()), size_t(1));
        server->send(json::parse(good.toStdString()));
        // The well-formed reply must now go to 9. If the bad reply had not counted, it would have
        // gone to 5.
        QTRY_COMPARE(s._replies.openCount(kind.toStdString()), size_t(0));
        if (kind == u"groupMembers") {
            // One member comes from the good reply alone, because the bad one stored none, and the
            // members list is credited to chat 9.
            QTRY_COMPARE(s.groupMembers.size(), size_t(1));
            QCOMPARE(s.groupMembersChatId, std::optional<qint64>(9));
        } else if (kind == u"orgInviteLink") {
            QTRY_COMPARE(s.orgInviteLink, std::optional<QString>(QStringLiteral("L9")));
            QCOMPARE(s.orgInviteLinkOrgId, std::optional<qint64>(9));
        } else {
            QTRY_COMPARE(s.shareLinkFor(9), std::optional<QString>(QStringLiteral("L9")));
        }
    }

    // A request the server leaves unanswered is given up after what its page
    // waits, so a silent server does not shift later replies for long.
    void openRequestsExpire_data()
    {
        QTest::addColumn<qint64>("waitMs");
        QTest::addColumn<QString>("answered");
        // One millisecond short of the limit, 5 is still the oldest open request and is answered.
        // At exactly kLimitMs it has expired, so 9 is answered instead.
        QTest::newRow("still open") << ReplyMatcher::kLimitMs - 1 << "5";
        QTest::newRow("expired") << ReplyMatcher::kLimitMs << "9";
    }
    void openRequestsExpire()
    {
        QFETCH(qint64, waitMs);
        QFETCH(QString, answered);
        // The manual clock replaces the real one while requests are stamped, so the wait is exact
        // and not timing-dependent.
        ManualClock manual;
        setClock(&manual);
        ReplyMatcher m;
        const quint64 first = m.sent("groupLink", 5);
        manual.advance(waitMs);
        const quint64 second = m.sent("groupLink", 9);
        // Serials grow with each sent call. The check on a->serial then shows which of the two
        // requests answerRequest matched, not just the target.
        QVERIFY(second > first);
        const std::optional<ReplyMatcher::Answered> a = m.answerRequest("groupLink");
        // The manual clock is taken out before any check can return early, so a failure does not
        // leave it in place for later tests.
        setClock(nullptr);
        QVERIFY(a);
        QCOMPARE(QString::number(a->target), answered);
        QCOMPARE(a->serial, answered == u"5" ? first : second);
    }

    // The server answers like the demo's: a refusal for group 12, a link for any
    // other. After the refusal, every request gets its own link or nothing,
    // never another's: asked one after the other, and all in flight at once.
    void refusalChain_data()
    {
        QTest::addColumn<bool>("inFlight");
        QTest::addColumn<bool>("settledFirst"); // a reply answered before the refused request
        QTest::newRow("one after the other") << false << false;
        QTest::newRow("in flight, after an answered request") << true << true;
        QTest::newRow("in flight, right after connecting") << true << false;
    }
    void refusalChain()
    {
        QFETCH(bool, inFlight);
        QFETCH(bool, settledFirst);
        connectService();
        TivuService &s = svc();
        if (settledFirst) {
            s.loadMembers(Chat(QStringLiteral("group"), 12, QStringLiteral("A")));
            QVERIFY(server->waitForFrameCount(1));
            server->send({{"t", "groupMembers"}, {"members", json::array()}});
            QTRY_COMPARE(s.groupMembersChatId, std::optional<qint64>(12));
        }
        const QList<qint64> groups{5, 7, 9, 11};
        QHash<qint64, quint64> asked;
        // Sends the link for g, waits until it has been handled, and then reads the link for g
        // tied to the serial its shareLink returned. A link that belongs to another group must
        // never show up under g or any other group.
        const auto answer = [&](qint64 g) {
            server->send({{"t", "groupLink"}, {"link", "L" + std::to_string(g)}});
            processedUpTo(int(g));
            const std::optional<QString> shown = s.shareLinkFor(g, asked.value(g));
            QVERIFY2(!shown || *shown == u"L" + QString::number(g), qPrintable(shown.value_or(QString())));
            // Only when the refused request may have been an earlier command's
            // are the links in flight with it given up.
            if (!inFlight || settledFirst)
                QCOMPARE(shown, std::optional<QString>(u"L" + QString::number(g)));
            for (const qint64 other : groups)
                if (other != g)
                    QCOMPARE(s.shareLinkFor(other), std::nullopt);
        };
        // The request for 12 is the one the server refuses, so it must never receive a link.
        s.shareLink(QStringLiteral("groupLink"), 12);
        if (!inFlight) {
            server->send({{"t", "error"}, {"text", "Yalnızca yöneticiler alabilir"}});
            // Asked one at a time, the refusal is matched before any further request exists. The
            // wait confirms the queue has emptied.
            QTRY_COMPARE(s._replies.openCount("groupLink"), size_t(0));
        }
        for (const qint64 g : groups) {
            asked.insert(g, s.shareLink(QStringLiteral("groupLink"), g));
            if (!inFlight)
                answer(g);
        }
        if (inFlight) {
            // The four group requests and the one for 12, plus the members request when one was
            // settled first.
            QVERIFY(server->waitForFrameCount(int(groups.size()) + (settledFirst ? 2 : 1)));
            // Right after connecting, the written "init" frame, which the server never answers, is
            // still unsettled. The error may therefore be its, and the links in flight are given
            // up.
            server->send({{"t", "error"}, {"text", "Yalnızca yöneticiler alabilir"}});
            for (const qint64 g : groups)
                answer(g);
        }
        // Whatever the order, the refused group ends with no link.
        QCOMPARE(s.shareLinkFor(12), std::nullopt);
    }

    // Each kind after a refusal of its own kind: the next request's answer is
    // that request's, and a verified mark goes only to the contact whose request
    // the "secVerified" answered.
    void refusalCostsOnlyItsOwnRequest_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QByteArray>("reply");
        QTest::newRow("group link") << "groupLink" << QByteArray(R"({"t":"groupLink","link":"L5"})");
        QTest::newRow("channel link") << "channelLink" << QByteArray(R"({"t":"channelLink","link":"L5"})");
        QTest::newRow("members") << "groupMembers"
                                 << QByteArray(
                                        R"({"t":"groupMembers","myRole":"admin","members":[{"id":1}]})");
        QTest::newRow("organisation link")
            << "orgInviteLink" << QByteArray(R"({"t":"orgInviteLink","link":"L5"})");
        QTest::newRow("verify") << "verifyCode" << QByteArray(R"({"t":"secVerified","verified":true})");
    }
    void refusalCostsOnlyItsOwnRequest()
    {
        QFETCH(QString, kind);
        QFETCH(QByteArray, reply);
        connectService();
        TivuService &s = svc();
        // Known keys for both contacts let verifyContact run for each and let the verified mark be
        // checked against the exact key: K5 marked and K12 not.
        s.pubkeys = {{12, QStringLiteral("K12")}, {5, QStringLiteral("K5")}};
        const auto ask = [&](qint64 id) {
            if (kind == u"groupMembers")
                s.loadMembers(Chat(QStringLiteral("group"), id, QStringLiteral("G")));
            else if (kind == u"orgInviteLink")
                s.loadOrgInviteLink(id);
            else if (kind == u"verifyCode")
                s.verifyContact(id);
            else
                s.shareLink(kind, id);
        };
        ask(12);
        QVERIFY(server->waitForFrameCount(1));
        // This error refuses the request for 12, the only one open.
        server->send({{"t", "error"}, {"text", "Yetkin yok"}});
        QTRY_COMPARE(s._replies.openCount(kind.toStdString()), size_t(0));
        ask(5);
        QVERIFY(server->waitForFrameCount(2));
        server->send(json::parse(reply.toStdString()));
        QTRY_COMPARE(s._replies.openCount(kind.toStdString()), size_t(0));
        // Waits until the reply has been fully handled, beyond its removal from the queue, before
        // the results are read.
        processedUpTo(1);
        if (kind == u"groupMembers") {
            QCOMPARE(s.groupMembersChatId, std::optional<qint64>(5));
            QCOMPARE(s.myRole, std::optional<QString>(QStringLiteral("admin")));
        } else if (kind == u"orgInviteLink") {
            QCOMPARE(s.orgInviteLinkOrgId, std::optional<qint64>(5));
        } else if (kind == u"verifyCode") {
            QCOMPARE(s.secVerifiedChatId, std::optional<qint64>(5));
            QVERIFY(s.keyPins.isVerifiedKey(5, QStringLiteral("K5")));
            QVERIFY(!s.keyPins.isVerifiedKey(12, QStringLiteral("K12")));
        } else {
            QCOMPARE(s.shareLinkFor(5), std::optional<QString>(QStringLiteral("L5")));
            QCOMPARE(s.shareLinkFor(12), std::nullopt);
        }
        // The keys are removed because the service outlives this test.
        s.pubkeys.clear();
    }

    // An "error" for another command while a request is open costs that
    // request a retry, never a wrong answer: its own reply, arriving after, is
    // not handed to the next request.
    void errorForAnotherCommand_data()
    {
        QTest::addColumn<bool>("sibling"); // a second request of the kind in flight
        QTest::addColumn<bool>("named");   // the replies name their group
        QTest::newRow("one request") << false << false;
        QTest::newRow("two in flight") << true << false;
        QTest::newRow("two in flight, replies name their group") << true << true;
    }
    void errorForAnotherCommand()
    {
        QFETCH(bool, sibling);
        QFETCH(bool, named);
        connectService();
        TivuService &s = svc();
        // A written command with no reply of its own, placed ahead of the link requests. This is
        // why the frame count is one higher than the number of link requests.
        s.addContact(QStringLiteral("kimse@ornek.test"));
        const quint64 first = s.shareLink(QStringLiteral("groupLink"), 5);
        const quint64 second = sibling ? s.shareLink(QStringLiteral("groupLink"), 7) : 0;
        QVERIFY(server->waitForFrameCount(sibling ? 3 : 2));
        const auto link = [named](qint64 id) {
            json j = {{"t", "groupLink"}, {"link", "L" + std::to_string(id)}};
            if (named)
                j["chatId"] = id;
            return j;
        };
        // The matcher refuses 5, the oldest open request. Because the error may be addContact's,
        // 5's own link may still arrive, and it is not handed on to 7.
        server->send({{"t", "error"}, {"text", "Bu bilgilerle bir kullanıcı bulunamadı"}});
        server->send(link(5));
        if (sibling)
            server->send(link(7));
        processedUpTo(1);
        // Asked with 5's serial, the late link L5 is not shown.
        QCOMPARE(s.shareLinkFor(5, first), std::nullopt);
        if (sibling)
            QCOMPARE(s.shareLinkFor(7, second),
                     named ? std::optional<QString>(QStringLiteral("L7")) : std::nullopt);
        // Asked again, each gets its own.
        const quint64 again = s.shareLink(QStringLiteral("groupLink"), 9);
        server->send(link(9));
        QTRY_COMPARE(s.shareLinkFor(9, again), std::optional<QString>(QStringLiteral("L9")));
    }

    void reconnectForgetsOpenRequests()
    {
        connectService();
        TivuService &s = svc();
        s.loadMembers(Chat(QStringLiteral("group"), 5, QStringLiteral("A")));
        QVERIFY(server->waitForFrame(QStringLiteral("groupMembers")));
        QCOMPARE(s._replies.openCount("groupMembers"), size_t(1));
        // The count of connections ever seen, so a new one can be told apart from the old one.
        const qsizetype before = server->connections().size();
        server->closeClients();
        // A new connection has been opened.
        QTRY_VERIFY_WITH_TIMEOUT(server->connections().size() > before && server->clientCount() == 1, 20000);
        QCOMPARE(s._replies.openCount("groupMembers"), size_t(0));
        // An answer to a request of the old connection is dropped.
        server->send({{"t", "groupMembers"}, {"members", {{{"id", 1}, {"name", "a"}}}}});
        // Waits until the stale reply has been handled before checking that it stored no members.
        processedUpTo(1);
        QCOMPARE(s.groupMembers.size(), size_t(0));
        s.loadMembers(Chat(QStringLiteral("group"), 9, QStringLiteral("B")));
        server->send({{"t", "groupMembers"}, {"members", {{{"id", 2}, {"name", "b"}}}}});
        QTRY_COMPARE(s.groupMembersChatId, std::optional<qint64>(9));
        QCOMPARE(s.groupMembers.size(), size_t(1));
        // The stored member is the one from the new reply (id 2), not the one from the dropped
        // reply (id 1).
        QCOMPARE(s.groupMembers.front().value("id", 0), 2);
    }

    // Runs while no session is open, since cleanup ended the last one. Requests made without a
    // channel open nothing, so no later reply can be matched to them.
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

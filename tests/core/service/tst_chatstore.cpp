// The chat store and the offline outbox: the encryption choice of a sent
// text, pending bubbles, the sealed stored outbox across restarts, the flush
// after "state", counters and chat deletion.
#include <QSignalSpy>
#include <QtTest>

#include <memory>

#include "core/app_settings.h"
#include "core/app_state.h"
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

// Collects the member names in the order iteration yields them; sendChoice compares the list
// exactly, so the order of members in a command is part of what is tested.
QStringList memberNames(const Cmd &j)
{
    QStringList out;
    for (auto it = j.begin(); it != j.end(); ++it)
        out << QString::fromStdString(it.key());
    return out;
}

// Gives an empty QString for any non-string value, so a missing or numeric member compares as
// empty instead of throwing from get.
QString str(const Json &j)
{
    return j.is_string() ? toQString(j.get<std::string>()) : QString();
}
QString str(const Cmd &j)
{
    return j.is_string() ? toQString(j.get<std::string>()) : QString();
}

// Prefixes pending bubbles with "pending:", so one list comparison checks the order, the text and
// the pending state together; a key with no history gives an empty list.
QStringList bubbleTexts(const TivuService &s, const QString &key)
{
    QStringList out;
    for (const MsgPtr &m : s.history.value(key))
        out << (m->pending ? QStringLiteral("pending:") : QString()) + m->text;
    return out;
}

} // namespace

// Exercises TivuService against a FakeServer with stores held in memory; every slot starts from
// fresh preference and secret stores, a fresh own key and a fresh peer key, set up in init.
class TestChatStore : public QObject
{
    Q_OBJECT

    std::unique_ptr<FakeServer> server;
    std::unique_ptr<TivuService> svc;
    // Owned by the SecretStore instance after setInstance; kept only to damage or inspect entries
    // directly.
    MemorySecretStore *secrets = nullptr;
    // Owned by settings() after load.
    MemoryPrefStore *prefs = nullptr;
    // Held apart from peer because the engine keeps a pointer to this store, so the store must
    // outlive it.
    std::unique_ptr<MemorySecretStore> peerStore;
    std::unique_ptr<E2EEngine> peer;
    // Returned for every "init" frame; a test adds "contacts" before goOnline so the keys are
    // known when the first "state" is handled.
    Json stateReply = {{"t", "state"}};

    // Its key is "direct:1", the same key the hand-written stored outbox entries below use.
    const Chat direct1{QStringLiteral("direct"), 1, QStringLiteral("Ayşe")};
    const Chat group5{QStringLiteral("group"), 5, QStringLiteral("Ekip")};
    const Chat ai5{QStringLiteral("ai"), 5, QStringLiteral("Ajan")};

    // Replacing svc destroys the previous service, so a second call acts as a restart over the
    // same settings and secret stores.
    void newService()
    {
        svc = std::make_unique<TivuService>();
        svc->host = server->host();
        svc->token = QStringLiteral("jeton"); // signed in: restored texts are shown
        svc->setReconnectDelayMs(200);
    }

    // Connects and waits until the server's first frame made the service connected.
    void goOnline()
    {
        svc->connect();
        QTRY_VERIFY(svc->connected);
    }

    // Hands the frame straight to _onData without the socket, so its effects can be checked on the
    // next line without waiting.
    void feed(const Json &j) { svc->_onData(QString::fromStdString(j.dump())); }

    // What "set.outbox" holds, opened with the key in protected storage.
    Json storedOutbox()
    {
        // A value without the "sb1:" prefix is returned as a marked string, so any comparison with
        // a list fails and shows the plain content.
        const QString stored = settings().getStr(QStringLiteral("outbox"));
        if (!stored.startsWith(QLatin1String("sb1:")))
            return Json("unsealed: " + toStd(stored));
        // A second service over the same stores opens the box the way a restart would, without
        // touching svc's own outbox.
        TivuService reader;
        reader.loadOutbox();
        Json list = Json::array();
        for (const Cmd &e : reader.outbox)
            list.push_back(Json::parse(e.dump()));
        return list;
    }

    void sync()
    {
        // Frames reach the server in the order sent, so once the marker is seen, anything sent
        // before it has arrived too and absent frames are really absent.
        svc->_send(command("marker"));
        QVERIFY(server->waitForFrame(QStringLiteral("marker")));
    }

private Q_SLOTS:
    void init()
    {
        auto p = std::make_unique<MemoryPrefStore>();
        prefs = p.get();
        settings().load(std::move(p));
        auto s = std::make_unique<MemorySecretStore>();
        secrets = s.get();
        SecretStore::setInstance(std::move(s));
        E2E::reset();
        E2E::init();
        peerStore = std::make_unique<MemorySecretStore>();
        peer = std::make_unique<E2EEngine>(peerStore.get());
        peer->init();
        // These are globals; resetting them keeps a previous test's foreground or open chat from
        // changing how messages are counted or shown.
        appInForeground = true;
        openChatKey.reset();
        server = std::make_unique<FakeServer>();
        // Carries this device's own public key, as a real "state" would.
        stateReply = {{"t", "state"}, {"myPubkey", toStd(*E2E::myPublicKeyB64())}};
        server->onFrame(QStringLiteral("init"),
                        [this](const WsFrame &) { return std::vector<Json>{stateReply}; });
        // The server echoes every text back as the sender's message.
        server->onFrame(QStringLiteral("send"), [](const WsFrame &f) {
            // Static, so ids keep rising across every test in the run and an echo never repeats an
            // id seen earlier.
            static qint64 next = 100;
            Json item = {{"id", next++}, {"dir", "snd"}, {"text", f.json["text"]}};
            // The echo is encrypted only when the sent frame was, so the service must open its own
            // echo to match it to the pending bubble.
            if (f.json.contains("enc")) {
                item["enc"] = true;
                item["nonce"] = f.json["nonce"];
            }
            return std::vector<Json>{{{"t", "message"},
                                      {"chatKind", f.json["chatKind"]},
                                      {"chatId", f.json["chatId"]},
                                      {"item", item}}};
        });
        newService();
    }

    void cleanup()
    {
        // The service goes before the server it is connected to, and the peer engine before the
        // store it points into.
        svc.reset();
        server.reset();
        peer.reset();
        peerStore.reset();
    }

    // The form of the "send" command by chat kind and available keys.
    void sendChoice_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("peerKey");
        QTest::addColumn<bool>("groupKey");
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint64>("quoted"); // 0: none
        QTest::addColumn<QStringList>("members");
        // Member lists in the order expected on the wire; a sealed text adds "nonce" and then
        // "enc".
        const QStringList plain = {"t", "chatKind", "chatId", "text"};
        const QStringList sealed = {"t", "chatKind", "chatId", "text", "nonce", "enc"};
        QTest::newRow("direct with a peer key")
            << "direct" << true << false << "merhaba" << qint64(0) << sealed;
        QTest::newRow("direct without a peer key")
            << "direct" << false << false << "merhaba" << qint64(0) << plain;
        QTest::newRow("group with a key") << "group" << false << true << "merhaba" << qint64(0) << sealed;
        QTest::newRow("group without a key") << "group" << false << false << "merhaba" << qint64(0) << plain;
        // A peer key for contact 5 and a key for group 5 both exist here, yet a chat of kind "ai"
        // with the same id must still go plain.
        QTest::newRow("ai even when group 5 has a key")
            << "ai" << true << true << "merhaba" << qint64(0) << plain;
        QTest::newRow("quote goes last")
            << "direct" << true << false << "x" << qint64(42) << (sealed + QStringList{"quotedItemId"});
        QTest::newRow("spaces are kept") << "group" << false << false << "  hi " << qint64(0) << plain;
        // An empty member list means no "send" frame at all is expected.
        QTest::newRow("only spaces send nothing")
            << "direct" << true << false << " \t " << qint64(0) << QStringList{};
    }
    void sendChoice()
    {
        QFETCH(QString, kind);
        QFETCH(bool, peerKey);
        QFETCH(bool, groupKey);
        QFETCH(QString, text);
        QFETCH(qint64, quoted);
        QFETCH(QStringList, members);
        if (peerKey) {
            // Contact 5 gets the peer's key, so a direct chat with id 5 can be sealed.
            stateReply["contacts"] = {{{"contactId", 5}, {"pubkey", toStd(*peer->myPublicKeyB64())}}};
        }
        QByteArray key;
        if (groupKey) {
            key = E2E::newGroupKey();
            E2E::addGroupKey(5, key, 1);
        }
        goOnline();
        QTRY_VERIFY(svc->hadState);
        server->clearFrames();
        // A quoted id of 0 stands for no quote and becomes std::nullopt.
        svc->sendText(Chat(kind, 5, QString()), text, quoted ? std::optional<qint64>(quoted) : std::nullopt);
        sync();
        const QList<WsFrame> sent = server->framesOfType(QStringLiteral("send"));
        // Online sends go straight to the socket; nothing is left queued.
        QVERIFY(svc->outbox.isEmpty());
        if (members.isEmpty()) {
            QCOMPARE(sent.size(), 0);
            return;
        }
        QCOMPARE(sent.size(), 1);
        const Json &c = sent.at(0).json;
        // Parsed from the raw frame text so the member order as written on the wire is what gets
        // compared.
        QCOMPARE(memberNames(Cmd::parse(sent.at(0).text.toStdString())), members);
        QCOMPARE(c["chatKind"], Json(toStd(kind)));
        QCOMPARE(c["chatId"], Json(5));
        if (quoted)
            QCOMPARE(c["quotedItemId"], Json(quoted));
        const QString wire = str(c["text"]);
        if (!c.contains("enc")) {
            QCOMPARE(wire, text);
        } else if (kind == QLatin1String("direct")) {
            // The peer opens the text with this device's public key as the sender key.
            QCOMPARE(peer->decrypt(wire, str(c["nonce"]), *E2E::myPublicKeyB64()),
                     std::optional<QString>(text));
        } else {
            // A separate member engine holding the same key at version 1 must be able to open the
            // group text.
            MemorySecretStore s;
            E2EEngine member(&s);
            member.addGroupKey(5, key, 1);
            QCOMPARE(member.decGroup(5, wire, str(c["nonce"])), std::optional<QString>(text));
        }
        // Online: no local stage; the echo is what shows.
        QTRY_COMPARE(bubbleTexts(*svc, Chat(kind, 5, QString()).key()).size(), 1);
        QVERIFY(!svc->history.value(Chat(kind, 5, QString()).key()).at(0)->pending);
    }

    // A text queued by one account is never sent on another account's
    // connection; it goes out once its own account is back.
    void outboxWaitsForItsAccount()
    {
        // Queued while signed in as 111, before any connection, so the entry is stamped with that
        // account.
        svc->tivuId = QStringLiteral("111");
        svc->sendText(direct1, QStringLiteral("ayşe yazdı"));
        QCOMPARE(svc->outbox.size(), 1);

        svc->tivuId = QStringLiteral("222");
        // Bubbles of another account's queued texts are not shown.
        QVERIFY(svc->_pendingBubblesFor(direct1.key()).isEmpty());
        goOnline();
        QTRY_VERIFY(svc->hadState);
        svc->_send(command("marker"));
        QVERIFY(server->waitForFrame(QStringLiteral("marker")));
        QVERIFY(server->framesOfType(QStringLiteral("send")).isEmpty());
        QCOMPARE(svc->outbox.size(), 1);

        svc->tivuId = QStringLiteral("111");
        QCOMPARE(svc->_pendingBubblesFor(direct1.key()).size(), 1);
        // Called by hand because the "state" that normally starts the flush has already been
        // handled for account 222.
        svc->_flushOutbox();
        QTRY_COMPARE(server->framesOfType(QStringLiteral("send")).size(), 1);
        // Done once the echo is in.
        QTRY_VERIFY(svc->outbox.isEmpty());
    }

    // Offline texts: pending bubbles at once, kept sealed across a restart,
    // sent once in the order typed after the next "state", and each bubble
    // and outbox entry removed by its echo.
    void offlineTextsSurviveRestartAndFlushOnce()
    {
        // Each offline sendText emits changed exactly once, so three texts give three signals.
        QSignalSpy spy(svc.get(), &TivuService::changed);
        svc->sendText(direct1, QStringLiteral("birinci"));
        svc->sendText(group5, QStringLiteral("ikinci"));
        svc->sendText(direct1, QStringLiteral("üçüncü"));
        QCOMPARE(spy.count(), 3);
        QCOMPARE(bubbleTexts(*svc, direct1.key()),
                 QStringList({QStringLiteral("pending:birinci"), QStringLiteral("pending:üçüncü")}));
        QCOMPARE(svc->lastText.value(group5.key()), QStringLiteral("ikinci"));
        QCOMPARE(svc->outbox.size(), 3);
        const Cmd entry = svc->outbox.at(0);
        // An entry holds exactly these members, in this order.
        QCOMPARE(memberNames(entry), QStringList({"key", "text", "ts", "payload", "account"}));
        QVERIFY(QDateTime::fromString(str(entry["ts"]), Qt::ISODateWithMs).isValid());
        // The stamp has milliseconds and no trailing Z.
        QVERIFY(!str(entry["ts"]).endsWith(QLatin1Char('Z')));

        // Stored sealed: no text of the outbox is readable in the preference store.
        const QString stored = settings().getStr(QStringLiteral("outbox"));
        QVERIFY(stored.startsWith(QLatin1String("sb1:")));
        QVERIFY(!stored.contains(QLatin1String("birinci")));
        // The key that seals the stored outbox lives in protected storage, apart from the sealed
        // box in the preferences.
        QVERIFY(secrets->entries().contains(TivuService::outboxKeyName()));
        QCOMPARE(storedOutbox().size(), size_t(3));

        // Restart: a new service over the same stores, before any connection.
        newService();
        svc->loadOutbox();
        // No channel exists yet, so the bubbles and last texts below come from the stored outbox
        // alone.
        QVERIFY(!svc->_channel);
        QCOMPARE(bubbleTexts(*svc, direct1.key()),
                 QStringList({QStringLiteral("pending:birinci"), QStringLiteral("pending:üçüncü")}));
        QCOMPARE(svc->lastText.value(direct1.key()), QStringLiteral("üçüncü"));
        QCOMPARE(svc->lastText.value(group5.key()), QStringLiteral("ikinci"));

        // Connected, but the texts wait for "state".
        stateReply["contacts"] = {{{"contactId", 1}, {"pubkey", toStd(*peer->myPublicKeyB64())}}};
        goOnline();
        QTRY_VERIFY(svc->hadState);
        QTRY_COMPARE(server->framesOfType(QStringLiteral("send")).size(), 3);
        QStringList order;
        for (const WsFrame &f : server->framesOfType(QStringLiteral("send")))
            order << str(f.json["chatKind"]) + QString::number(f.json["chatId"].get<qint64>());
        // Sent in the order typed, across chats, not grouped by chat.
        QCOMPARE(order, QStringList({"direct1", "group5", "direct1"}));
        // Each echo replaced its bubble.
        QTRY_COMPARE(bubbleTexts(*svc, direct1.key()),
                     QStringList({QStringLiteral("birinci"), QStringLiteral("üçüncü")}));
        QCOMPARE(bubbleTexts(*svc, group5.key()), QStringList({QStringLiteral("ikinci")}));
        QTRY_VERIFY(svc->outbox.isEmpty());
        QCOMPARE(storedOutbox(), Json::array());

        // A later state sends nothing again.
        feed(stateReply);
        sync();
        QCOMPARE(server->framesOfType(QStringLiteral("send")).size(), 3);
    }

    // Queued plain for want of a key, sent encrypted once the key is known.
    void plainQueuedTextIsEncryptedAtFlush()
    {
        svc->sendText(direct1, QStringLiteral("gizli"));
        // No key is known for contact 1 yet, so the queued payload is the plain form.
        QVERIFY(!svc->outbox.at(0)["payload"].contains("enc"));
        stateReply["contacts"] = {{{"contactId", 1}, {"pubkey", toStd(*peer->myPublicKeyB64())}}};
        goOnline();
        // The payload is sealed at flush time with the key that came in the "state".
        const auto sent = server->waitForFrame(QStringLiteral("send"));
        QVERIFY(sent);
        QCOMPARE(sent->json["enc"], Json(true));
        QCOMPARE(peer->decrypt(str(sent->json["text"]), str(sent->json["nonce"]), *E2E::myPublicKeyB64()),
                 std::optional<QString>(QStringLiteral("gizli")));
        // The echo opens to the same text, so the bubble goes.
        QTRY_COMPARE(bubbleTexts(*svc, direct1.key()), QStringList({QStringLiteral("gizli")}));
    }

    void queuedWhileWaitingForFirstFrame()
    {
        // The socket connects but no first frame comes, so the service never becomes connected and
        // the text stays queued.
        server->setSilent(true);
        svc->connect();
        QVERIFY(server->waitForClients(1));
        svc->sendText(direct1, QStringLiteral("bekle"));
        QCOMPARE(svc->outbox.size(), 1);
        sync();
        QCOMPARE(server->framesOfType(QStringLiteral("send")).size(), 0);
    }

    // An outbox that cannot be opened is set aside, never replaced by an empty one.
    void unopenableOutboxIsKept_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::newRow("key gone") << "remove";
        QTest::newRow("key unreadable") << "unreadable";
        QTest::newRow("box altered") << "tamper";
    }
    void unopenableOutboxIsKept()
    {
        QFETCH(QString, damage);
        svc->sendText(direct1, QStringLiteral("kayıp olmasın"));
        QString stored = settings().getStr(QStringLiteral("outbox"));
        if (damage == QLatin1String("remove")) {
            secrets->remove(TivuService::outboxKeyName());
        } else if (damage == QLatin1String("unreadable")) {
            secrets->setUnreadable(TivuService::outboxKeyName());
        } else {
            // Swaps one character near the end of the sealed value between 'A' and 'B', so the box
            // no longer opens.
            stored[stored.size() - 6] =
                stored.at(stored.size() - 6) == QLatin1Char('A') ? QLatin1Char('B') : QLatin1Char('A');
            settings().setStr(QStringLiteral("outbox"), stored);
        }
        newService();
        svc->loadOutbox();
        QVERIFY(svc->outbox.isEmpty());
        // The unopenable value is kept byte for byte under the set-aside key.
        QCOMPARE(settings().getStr(TivuService::outboxSetAsideKey()), stored);
        svc->sendText(group5, QStringLiteral("yeni"));
        // A later write does not replace what was set aside.
        QCOMPARE(settings().getStr(TivuService::outboxSetAsideKey()), stored);
        if (damage == QLatin1String("unreadable")) // nothing can be sealed: nothing is written
            QCOMPARE(settings().getStr(QStringLiteral("outbox")), stored);
        else
            QCOMPARE(storedOutbox().size(), size_t(1));
        // Whatever is written must never hold the new text in plain form.
        QVERIFY(!settings().getStr(QStringLiteral("outbox")).contains(QLatin1String("yeni")));
    }

    // With the set-aside slot already taken, a second box that does not open is neither moved nor
    // overwritten; new texts are not written at all.
    void secondUnopenableOutboxBlocksWrites()
    {
        settings().setStr(TivuService::outboxSetAsideKey(), QStringLiteral("sb1:older"));
        // A value with the sealed prefix that does not open with the stored key.
        settings().setStr(QStringLiteral("outbox"),
                          QStringLiteral("sb1:AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA"));
        svc->loadOutbox();
        svc->sendText(direct1, QStringLiteral("x"));
        QCOMPARE(settings().getStr(QStringLiteral("outbox")),
                 QStringLiteral("sb1:AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA"));
        QCOMPARE(settings().getStr(TivuService::outboxSetAsideKey()), QStringLiteral("sb1:older"));
    }

    // Restoring stops at the first malformed entry; only what got a bubble is sent.
    void malformedStoredOutbox_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QStringList>("bubbles");
        // A valid entry without "ts" or "account".
        const QString good = QStringLiteral("{\"key\":\"direct:1\",\"text\":\"a\",\"payload\":{\"t\":"
                                            "\"send\",\"chatKind\":\"direct\",\"chatId\":1,\"text\":\"a\"}}");
        QTest::newRow("not JSON") << "{oops" << QStringList{};
        QTest::newRow("not a list") << "{\"key\":\"direct:1\"}" << QStringList{};
        // The third, valid entry is not restored, because restoring stops at the malformed second
        // one.
        QTest::newRow("text not a text")
            << "[" + good + ",{\"key\":\"direct:1\",\"text\":5,\"payload\":{}}," + good + "]"
            << QStringList{"pending:a"};
        QTest::newRow("payload missing")
            << "[" + good + ",{\"key\":\"direct:1\",\"text\":\"b\"}]" << QStringList{"pending:a"};
        // A missing stamp is filled in on loading, which the check on every message's ts below
        // confirms.
        QTest::newRow("ts missing is now") << "[" + good + "]" << QStringList{"pending:a"};
    }
    void malformedStoredOutbox()
    {
        QFETCH(QString, stored);
        QFETCH(QStringList, bubbles);
        settings().setStr(QStringLiteral("outbox"), stored);
        svc->loadOutbox();
        QCOMPARE(bubbleTexts(*svc, direct1.key()), bubbles);
        // Only entries that got a bubble stay in the outbox, so exactly those are sent after
        // "state".
        QCOMPARE(svc->outbox.size(), bubbles.size());
        for (const MsgPtr &m : svc->history.value(direct1.key()))
            QVERIFY(m->ts && !m->ts->isEmpty());
        goOnline();
        QTRY_VERIFY(svc->hadState);
        sync();
        QCOMPARE(server->framesOfType(QStringLiteral("send")).size(), bubbles.size());
    }

    void historyListsServerItemsThenBubbles()
    {
        svc->sendText(direct1, QStringLiteral("q1"));
        svc->sendText(direct1, QStringLiteral("q2"));
        // History arrives after the texts were queued, yet server items are listed first and
        // pending bubbles after them.
        feed({{"t", "history"},
              {"chatKind", "direct"},
              {"chatId", 1},
              {"items", {{{"id", 1}, {"dir", "rcv"}, {"text", "s"}}}}});
        QCOMPARE(
            bubbleTexts(*svc, direct1.key()),
            QStringList({QStringLiteral("s"), QStringLiteral("pending:q1"), QStringLiteral("pending:q2")}));
    }

    void uploadPlaceholders()
    {
        QSignalSpy spy(svc.get(), &TivuService::changed);
        MsgOptions o;
        o.uploading = true;
        o.fileName = QStringLiteral("a.png");
        // Two identical upload placeholders, each emitting changed once.
        svc->addOptimistic(direct1, std::make_shared<Msg>(QStringLiteral("snd"), QString(), std::nullopt, o));
        svc->addOptimistic(direct1, std::make_shared<Msg>(QStringLiteral("snd"), QString(), std::nullopt, o));
        QCOMPARE(spy.count(), 2);
        // A file name with no placeholder removes nothing and emits nothing.
        svc->removeUploading(direct1, QStringLiteral("b.png"));
        QCOMPARE(spy.count(), 2);
        // Removes just one of the two placeholders named a.png, leaving one.
        svc->removeUploading(direct1, QStringLiteral("a.png"));
        QCOMPARE(spy.count(), 3);
        QCOMPARE(svc->history.value(direct1.key()).size(), 1);
    }

    void countersNotifyOnlyOnChange()
    {
        svc->unread = {{QStringLiteral("direct:1"), 2},
                       {QStringLiteral("direct:2"), 1},
                       {QStringLiteral("group:1"), 4},
                       {QStringLiteral("ai:0"), 8}};
        // 2 + 1 + 4 + 8 = 15; the direct count is 2 + 1 = 3, the groups count is 4, and "ai:0"
        // counts in neither.
        QCOMPARE(svc->unreadTotal(), 15);
        QCOMPARE(svc->unreadDirect(), 3);
        QCOMPARE(svc->unreadGroups(), 4);
        QSignalSpy spy(svc.get(), &TivuService::changed);
        // Marking an unknown key emits nothing and creates no entry.
        svc->markRead(QStringLiteral("direct:9"));
        QCOMPARE(spy.count(), 0);
        QVERIFY(!svc->unread.contains(QStringLiteral("direct:9")));
        svc->markRead(QStringLiteral("direct:1"));
        // The second call finds the count already cleared and emits nothing, so only one signal is
        // seen.
        svc->markRead(QStringLiteral("direct:1"));
        QCOMPARE(spy.count(), 1);
        QCOMPARE(svc->unreadDirect(), 1);
        // Clearing at zero emits nothing; clearing 2 emits once and sets 0.
        svc->clearMissedCalls();
        QCOMPARE(spy.count(), 1);
        svc->missedCalls = 2;
        svc->clearMissedCalls();
        QCOMPARE(spy.count(), 2);
        QCOMPARE(svc->missedCalls, 0);
    }

    void deleteChatRemovesEverything()
    {
        goOnline();
        // Contact 3, group 3 and channel 3 share an id; only the group and the channel with that
        // id should go.
        feed({{"t", "state"},
              {"contacts", {{{"contactId", 3}}}},
              {"groups", {{{"groupId", 3}}, {{"groupId", 4}}}},
              {"channels", {{{"groupId", 3}}}}});
        feed({{"t", "message"},
              {"chatKind", "group"},
              {"chatId", 3},
              {"item", {{"id", 1}, {"dir", "rcv"}, {"text", "x"}}}});
        // The message in group 3 counts as unread, so deletion must clear it.
        QCOMPARE(svc->unreadGroups(), 1);
        sync();
        server->clearFrames();
        svc->deleteChat(Chat(QStringLiteral("group"), 3, QString()));
        QCOMPARE(svc->groups.size(), 1);
        QCOMPARE(svc->groups.at(0).chatId, 4);
        QVERIFY(svc->channels.isEmpty());
        QCOMPARE(svc->contacts.size(), 1);
        QVERIFY(!svc->history.contains(QStringLiteral("group:3")));
        QCOMPARE(svc->unreadGroups(), 0);
        QVERIFY(!svc->lastText.contains(QStringLiteral("group:3")));
        // Loading a group's history also asks for its key, with "chatId" rather than "groupId".
        svc->loadHistory(group5);
        svc->loadHistory(direct1);
        sync();
        QStringList sent;
        for (const WsFrame &f : server->frames())
            sent << f.text;
        // Exact frame texts, so both the order of frames and the order of members in each are
        // fixed.
        QCOMPARE(sent, QStringList({"{\"t\":\"deleteChat\",\"chatKind\":\"group\",\"chatId\":3}",
                                    "{\"t\":\"history\",\"chatKind\":\"group\",\"chatId\":5}",
                                    "{\"t\":\"groupKeyGet\",\"chatId\":5}",
                                    "{\"t\":\"history\",\"chatKind\":\"direct\",\"chatId\":1}",
                                    "{\"t\":\"marker\"}"}));
    }
};

TIVU_TEST_MAIN(TestChatStore)
#include "tst_chatstore.moc"

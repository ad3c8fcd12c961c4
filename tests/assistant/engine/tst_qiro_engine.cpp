// The assistant engine against the fake server: texts to the chat "ai:0",
// replies from its history, uploads with transcripts, cancel, retry, the
// offline path and the phases.
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThreadPool>

#include <memory>

#include "assistant/engine/chat_controller.h"
#include "assistant/engine/tivu_qiro_transport.h"
#include "core/app_settings.h"
#include "core/service/tivu_service.h"
#include "e2e/e2e.h"
#include "platform/net/http_client.h"
#include "platform/pref_store.h"
#include "platform/secrets/secret_store.h"
#include "support/fake_server.h"
#include "support/test_main.h"

using namespace tivu;
using tivu::test::FakeServer;
using tivu::test::HttpRequest;
using tivu::test::HttpResponse;
using tivu::test::WsFrame;

namespace
{

// Builds the server event for one entry of the assistant chat, kind "ai" and id 0, which the tests
// push with server->send. Answers use dir "rcv". Entries the user sent use "snd", as the send
// handler in init does for its echo.
Json aiMessage(qint64 id, const char *dir, const std::string &text)
{
    return {{"t", "message"},
            {"chatKind", "ai"},
            {"chatId", 0},
            {"item", {{"id", id}, {"dir", dir}, {"text", text}}}};
}

// Builds a minimal 16 kHz, mono, 16-bit PCM WAV file: a 44-byte header followed by samples × 2
// bytes of audio. For example, 400 samples give 800 data bytes, a RIFF size of 836 and 844 bytes
// in all.
QByteArray wav16kMono(int samples)
{
    // Every byte of the audio is 0x01; the tests compare only sizes and bytes, never sound.
    QByteArray data(samples * 2, '\x01');
    QByteArray h;
    // Appends v little-endian, low byte first; 16000 (0x3E80) becomes 80 3E 00 00.
    const auto u32 = [&h](quint32 v) {
        for (int i = 0; i < 4; ++i)
            h.append(char((v >> (8 * i)) & 0xff));
    };
    // Little-endian 16-bit append, low byte then high byte.
    const auto u16 = [&h](quint16 v) {
        h.append(char(v & 0xff));
        h.append(char(v >> 8));
    };
    h.append("RIFF");
    // The RIFF size is the file length minus 8: 4 bytes of "WAVE", the 24-byte fmt chunk and the
    // 8-byte data chunk header, plus the data.
    u32(36 + quint32(data.size()));
    h.append("WAVEfmt ");
    // The fmt chunk is 16 bytes long; then format 1 (PCM) and channel count 1.
    u32(16);
    u16(1);
    u16(1);
    u32(16000);
    // Byte rate = 16000 samples/s × 1 channel × 2 bytes = 32000; then block align 2 and 16 bits
    // per sample.
    u32(32000);
    u16(2);
    u16(16);
    h.append("data");
    u32(quint32(data.size()));
    return h + data;
}

} // namespace

// Each test gets a new fake server, service and engine from init. cleanup tears them down again,
// so no state carries from one test to the next.
class TestQiroEngine : public QObject
{
    Q_OBJECT

    std::unique_ptr<FakeServer> server;
    // The service that talks to the fake server; the transport wraps it, and tests also call its
    // send, history and outbox members directly.
    std::unique_ptr<TivuService> svc;
    // Stored preferences outlive makeEngine. A manager built later on the same store reads what an
    // earlier one persisted, which is how the restart tests work.
    std::unique_ptr<MemoryPrefStore> prefs;
    std::unique_ptr<MessageManager> manager;
    // The transport is built on svc and the connector on the transport. The controller drives the
    // connector and the manager, so each must outlive the one built on it.
    std::unique_ptr<_TivuQiroTransport> transport;
    std::unique_ptr<QiroConnector> connector;
    std::unique_ptr<ChatController> controller;
    std::unique_ptr<QTemporaryDir> dir;
    // What the server answers to a text in "ai:0"; none: no answer.
    std::optional<std::string> reply;
    // Ids the fake server gives to its echoes and answers. Each use advances it, and tests that
    // push entries by hand draw from it too.
    qint64 nextId = 100;

    // Blocks until the service reports connected, failing the test after 10 s.
    void goOnline()
    {
        svc->connect();
        QTRY_VERIFY_WITH_TIMEOUT(svc->connected, 10000);
    }

    // Waits until the server has read everything sent before.
    void sync()
    {
        // Once the marker has reached the server, every frame sent before it has been read.
        // clearFrames then leaves only later traffic for waitForFrame and aiSends.
        svc->_send(command("marker"));
        QVERIFY(server->waitForFrame(QStringLiteral("marker"), 10000));
        server->clearFrames();
    }

    // Keeps only the "send" frames aimed at the assistant; a frame without chatKind counts as ""
    // and is dropped.
    QList<WsFrame> aiSends() const
    {
        QList<WsFrame> out;
        for (const WsFrame &f : server->framesOfType(QStringLiteral("send")))
            if (f.json.value("chatKind", "") == "ai")
                out << f;
        return out;
    }

    // Every manager item that is not the user's, in list order. The server's echo of a user text
    // never becomes a manager item, so it is not counted.
    QList<QiroMessagePtr> replies() const
    {
        QList<QiroMessagePtr> out;
        for (const QiroMessagePtr &m : manager->items)
            if (!m->isUser())
                out << m;
        return out;
    }

    // Returns an empty path if the file cannot be opened or is written short, so a later call on
    // it fails rather than reading a partial file.
    QString writeFile(const QString &name, const QByteArray &bytes)
    {
        const QString path = dir->filePath(name);
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
            return {};
        return path;
    }

    // Build order follows the references: manager, then transport on svc, connector on transport,
    // controller on both. Tests that rebuild reset the old controller, connector and transport
    // first.
    void makeEngine()
    {
        manager = std::make_unique<MessageManager>(prefs.get());
        transport = std::make_unique<_TivuQiroTransport>(*svc);
        connector = std::make_unique<QiroConnector>(*transport);
        controller = std::make_unique<ChatController>(*connector, *manager);
    }

private Q_SLOTS:
    // Runs before each test: fresh settings and secret store, E2E state reset and set up again, a
    // new temporary directory, no answer set, and a new fake server.
    void init()
    {
        settings().load(std::make_unique<MemoryPrefStore>());
        SecretStore::setInstance(std::make_unique<MemorySecretStore>());
        E2E::reset();
        E2E::init();
        dir = std::make_unique<QTemporaryDir>();
        reply.reset();
        server = std::make_unique<FakeServer>();
        // The client's "init" frame is answered with one "state" event.
        server->onFrame(QStringLiteral("init"), [](const WsFrame &) {
            return std::vector<Json>{{{"t", "state"}}};
        });
        // Every text comes back as the sender's message; texts to the
        // assistant are answered when an answer is set.
        server->onFrame(QStringLiteral("send"), [this](const WsFrame &f) {
            // The echo copies chatKind, chatId and text from the frame and takes the next id. So a
            // text to "ai:0" comes back as a "snd" entry of that chat.
            std::vector<Json> out{{{"t", "message"},
                                   {"chatKind", f.json["chatKind"]},
                                   {"chatId", f.json["chatId"]},
                                   {"item", {{"id", nextId++}, {"dir", "snd"}, {"text", f.json["text"]}}}}};
            // With no reply set, the assistant only echoes; tests then push answers with
            // server->send when they need them.
            if (reply && f.json["chatKind"] == "ai")
                out.push_back(aiMessage(nextId++, "rcv", *reply));
            return out;
        });
        svc = std::make_unique<TivuService>();
        svc->host = server->host();
        // The space is deliberate: voiceUpload expects the query value back as "tok en", so it
        // must survive the upload URL.
        svc->token = QStringLiteral("tok en");
        // A short reconnect delay keeps any reconnect well inside the tests' 10 s waits.
        svc->setReconnectDelayMs(200);
        prefs = std::make_unique<MemoryPrefStore>();
        makeEngine();
    }

    // Destroys in reverse build order, so the controller and connector go before what they refer
    // to and the server goes last.
    void cleanup()
    {
        controller.reset();
        connector.reset();
        transport.reset();
        manager.reset();
        svc.reset();
        server.reset();
    }

    // Leading blanks before the JSON object must not stop it from being read as a weather block
    // with its one action.
    void textGoesOutPlainAndReplyBecomesBlocks()
    {
        reply =
            R"(   {"type":"weather","title":"İstanbul","temp":21,"actions":[{"label":"Harita","action":"navigate","data":{"lat":41.0}}]})";
        goOnline();
        QList<QiroPhase> phases;
        connect(controller.get(), &ChatController::changed, this,
                [&phases, this] { phases << controller->phase; });

        // The blanks around the text are trimmed before sending, as the exact frame checked below
        // shows.
        controller->sendText(QStringLiteral("  Hava nasıl?  "));
        // Online, the text is added and marked sent within sendText, and the controller is already
        // waiting on its id.
        const QiroMessagePtr sent = manager->items.last();
        QCOMPARE(sent->status, QiroSendStatus::sent);
        QCOMPARE(controller->phase, QiroPhase::thinking);
        QCOMPARE(controller->pendingId, std::optional<QString>(sent->id));
        // The id is "m", 16 digits, "_" and the controller's counter; the counter is 0 for this
        // first text.
        QVERIFY(QRegularExpression(QStringLiteral("^m\\d{16}_0$")).match(sent->id).hasMatch());

        const std::optional<WsFrame> f = server->waitForFrame(QStringLiteral("send"), 10000);
        QVERIFY(f);
        // The frame is compared byte for byte, so key order (t, chatKind, chatId, text) and the
        // trimmed text are both fixed.
        QCOMPARE(f->text, QStringLiteral(R"({"t":"send","chatKind":"ai","chatId":0,"text":"Hava nasıl?"})"));

        // One reply means the assistant's entry. The echo of the text with dir "snd" does not
        // count.
        QTRY_COMPARE_WITH_TIMEOUT(replies().size(), 1, 10000);
        // Timing starts when the reply is seen, to bound how long the completed phase lasts.
        QElapsedTimer sinceReply;
        sinceReply.start();
        const QiroMessage &r = *replies().first();
        QCOMPARE(r.status, QiroSendStatus::received);
        QCOMPARE(r.role, QStringLiteral("qiro"));
        QCOMPARE(r.blocks.size(), 1);
        QCOMPARE(r.blocks[0].type, QiroBlockType::weather);
        QCOMPARE(r.blocks[0].title(), QStringLiteral("İstanbul"));
        QCOMPARE(r.blocks[0].actions.size(), 1);
        QCOMPARE(r.blocks[0].actions[0].action, QStringLiteral("navigate"));
        // The reply ends the wait: the phase is completed, pendingId is cleared and the connector
        // holds no request.
        QCOMPARE(controller->phase, QiroPhase::completed);
        QVERIFY(!controller->pendingId);
        QVERIFY(connector->requests.isEmpty());

        // The controller drops back to idle by itself. The test requires at least 350 ms between
        // seeing the reply and reaching idle.
        QTRY_COMPARE_WITH_TIMEOUT(controller->phase, QiroPhase::idle, 10000);
        // Coarse timers may fire a little early.
        QVERIFY(sinceReply.elapsed() >= 350);
        // Each changed signal recorded the phase, so this means exactly three emissions in this
        // order, with no repeats.
        QCOMPARE(phases, (QList<QiroPhase>{QiroPhase::thinking, QiroPhase::completed, QiroPhase::idle}));
        // Only the assistant's message counts as a reply, not the echo of the text.
        QCOMPARE(replies().size(), 1);
    }

    // A second text sent while completed is still showing must not be undone when the idle timer
    // fires. Phase and pendingId stay on the new wait.
    void sendWithinTheIdleDelayKeepsThinking()
    {
        goOnline();
        controller->sendText(QStringLiteral("bir"));
        // No reply is set, so the answer is pushed by hand with id 1.
        server->send(aiMessage(1, "rcv", "cevap"));
        QTRY_COMPARE_WITH_TIMEOUT(controller->phase, QiroPhase::completed, 10000);
        controller->sendText(QStringLiteral("iki"));
        QCOMPARE(controller->phase, QiroPhase::thinking);
        QSignalSpy fired(&controller->_idleTimer, &QTimer::timeout);
        QVERIFY(fired.wait(10000));
        QCOMPARE(controller->phase, QiroPhase::thinking);
        QVERIFY(controller->pendingId);
    }

    // Each row is an answer that must add no message and leave the wait as it was. These are an
    // empty string, blanks only and two lists that do not read as blocks.
    void emptyOrUnreadableReplyChangesNothing_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("empty text") << "";
        QTest::newRow("blanks") << "   ";
        QTest::newRow("list of numbers") << "[1, 2]";
        QTest::newRow("list with a number") << "[\"a\", 5]";
    }

    void emptyOrUnreadableReplyChangesNothing()
    {
        QFETCH(QString, text);
        goOnline();
        controller->sendText(QStringLiteral("soru"));
        // The count includes the user's own text. The server's echo goes to the service history,
        // not the manager.
        const int before = int(manager->items.size());
        const std::optional<QString> waiting = controller->pendingId;
        server->send(aiMessage(1, "rcv", text.toStdString()));
        // Once the empty reply has been handled, the wait goes on as it was.
        QTRY_VERIFY_WITH_TIMEOUT(svc->history.value(QStringLiteral("ai:0")).size() >= 1 &&
                                     transport->_seen == svc->history.value(QStringLiteral("ai:0")).size(),
                                 10000);
        QCOMPARE(controller->phase, QiroPhase::thinking);
        QCOMPARE(controller->pendingId, waiting);
        QCOMPARE(int(manager->items.size()), before);
        // Non-empty text that fails to parse is not dropped. It is shown as one text block holding
        // the string exactly as sent.
        server->send(aiMessage(2, "rcv", "{bozuk"));
        // The second reply is not JSON and comes through as text.
        QTRY_COMPARE_WITH_TIMEOUT(replies().size(), 1, 10000);
        QCOMPARE(int(manager->items.size()), before + 1);
        QCOMPARE(replies().first()->blocks[0].text(), QStringLiteral("{bozuk"));
    }

    // After cancelPending, the controller is idle and the message is failed. pendingId still holds
    // the id, so the next answer can be recognised and dropped.
    void cancelDropsTheNextReply()
    {
        goOnline();
        controller->sendText(QStringLiteral("uzun soru"));
        const QString id = manager->items.last()->id;
        QVERIFY(server->waitForFrame(QStringLiteral("send"), 10000));
        controller->cancelPending();
        QCOMPARE(controller->phase, QiroPhase::idle);
        QCOMPARE(manager->byId(id)->status, QiroSendStatus::failed);
        QCOMPARE(controller->pendingId, std::optional<QString>(id));
        QVERIFY(connector->isCancelled(id));

        server->send(aiMessage(1, "rcv", "geç cevap"));
        // pendingId clears once the late answer has been consumed; no reply message is added for
        // it.
        QTRY_VERIFY_WITH_TIMEOUT(!controller->pendingId, 10000);
        QVERIFY(replies().isEmpty());
        QVERIFY(connector->requests.isEmpty());
        QCOMPARE(controller->phase, QiroPhase::idle);
        QCOMPARE(manager->byId(id)->status, QiroSendStatus::failed);

        // The one after is shown again.
        server->send(aiMessage(2, "rcv", "sonraki"));
        QTRY_COMPARE_WITH_TIMEOUT(replies().size(), 1, 10000);
    }

    // Two texts are queued offline and an upload is held open, then the connection comes up. Each
    // text must reach the server once, however many flushes run.
    void offlineTextsDeliveredOnce()
    {
        // A recording whose upload is still running when the connection comes back.
        server->onHttp(QStringLiteral("/upload"), [](const HttpRequest &) {
            HttpResponse r;
            r.hold = true;
            return r;
        });
        // 400 samples make an 844-byte WAV.
        const QString wav = writeFile(QStringLiteral("k.wav"), wav16kMono(400));

        controller->sendText(QStringLiteral("birinci"));
        controller->sendText(QStringLiteral("ikinci"));
        // Offline, nothing is sent, so the controller does not start thinking.
        QCOMPARE(controller->phase, QiroPhase::idle);
        const QString first = manager->items[0]->id;
        const QString second = manager->items[1]->id;
        QCOMPARE(manager->items[0]->status, QiroSendStatus::sending);
        // Each text sits in both outboxes: the manager's and the service's.
        QCOMPARE(manager->outbox.size(), 2);
        QCOMPARE(svc->outbox.size(), 2);
        controller->sendVoice(wav);
        const QString voiceId = manager->items[2]->id;
        // The upload goes over HTTP and reaches the server while the socket is still offline.
        QVERIFY(server->waitForHttp(QStringLiteral("/upload"), 10000));

        // Still offline: nothing to mark.
        controller->flushOutbox();
        QCOMPARE(manager->outbox.size(), 3);

        goOnline();
        // The service's outbox replays on connect. Both texts turn sent, and the later one is the
        // text being waited on.
        QTRY_COMPARE_WITH_TIMEOUT(manager->byId(second)->status, QiroSendStatus::sent, 10000);
        QCOMPARE(manager->byId(first)->status, QiroSendStatus::sent);
        QCOMPARE(controller->pendingId, std::optional<QString>(second));
        QCOMPARE(controller->phase, QiroPhase::thinking);
        // The running upload is left alone.
        QCOMPARE(manager->byId(voiceId)->status, QiroSendStatus::sending);
        // Only the voice message remains in the manager's outbox.
        QCOMPARE(manager->outbox.size(), 1);

        // Opening the screen flushes again: still nothing sent twice.
        controller->flushOutbox();
        svc->_send(command("marker"));
        QVERIFY(server->waitForFrame(QStringLiteral("marker"), 10000));
        const QList<WsFrame> sends = aiSends();
        // Two sends, in queue order: the flush after reconnect sent neither text a second time.
        QCOMPARE(sends.size(), 2);
        QCOMPARE(sends[0].json["text"], Json("birinci"));
        QCOMPARE(sends[1].json["text"], Json("ikinci"));

        // A single answer settles the one wait, on the second text.
        server->send(aiMessage(1, "rcv", "iki cevap"));
        QTRY_COMPARE_WITH_TIMEOUT(replies().size(), 1, 10000);
        QVERIFY(!controller->pendingId);
        QCOMPARE(controller->phase, QiroPhase::completed);
    }

    // The handler returns nothing, so the server neither echoes nor answers until the test pushes
    // entries itself.
    void offlineTextReplyArrives()
    {
        // The server holds back its echo: the service's outbox still holds
        // the text when the screen's flush runs.
        server->onFrame(QStringLiteral("send"), [](const WsFrame &) { return std::vector<Json>{}; });
        controller->sendText(QStringLiteral("çevrimdışı"));
        const QString id = manager->items.first()->id;
        goOnline();
        // The service's outbox has sent the text. The flush that follows must not mark it sent or
        // send it again while the service still holds it.
        QVERIFY(server->waitForFrame(QStringLiteral("send"), 10000));
        controller->flushOutbox();
        // Still queued by the service: not yet sent, and not sent from here.
        QCOMPARE(manager->byId(id)->status, QiroSendStatus::sending);
        QCOMPARE(manager->outbox.size(), 1);
        // Nothing counts as sent yet, so the phase stays idle.
        QCOMPARE(controller->phase, QiroPhase::idle);

        // The echo and the answer use nextId, continuing the same id sequence as the handler
        // would.
        server->send(aiMessage(nextId++, "snd", "çevrimdışı"));
        server->send(aiMessage(nextId++, "rcv", "çevrimiçi cevap"));
        QTRY_COMPARE_WITH_TIMEOUT(replies().size(), 1, 10000);
        QCOMPARE(replies().first()->blocks[0].text(), QStringLiteral("çevrimiçi cevap"));
        // After the echo and the answer arrive, the message is sent and leaves the manager's
        // outbox.
        QCOMPARE(manager->byId(id)->status, QiroSendStatus::sent);
        QVERIFY(manager->outbox.isEmpty());
        QVERIFY(connector->requests.isEmpty());
        controller->flushOutbox();
        svc->_send(command("marker"));
        QVERIFY(server->waitForFrame(QStringLiteral("marker"), 10000));
        // The text reached the server once in all.
        QCOMPARE(aiSends().size(), 1);
        QCOMPARE(aiSends().first().json["text"], Json("çevrimdışı"));
    }

    // Service outbox entries are kept per account: tivuId is switched around the first sendText so
    // that entry belongs to "başka".
    void anotherAccountsQueuedTextHoldsNothing()
    {
        // A text another account queued on this device waits for that account.
        svc->tivuId = QStringLiteral("başka");
        svc->sendText(transport->_chat, QStringLiteral("başkasının"));
        svc->tivuId = QStringLiteral("ben");
        QCOMPARE(svc->outbox.size(), 1);
        // The service outbox holds one text, but the transport reports none queued for the current
        // account.
        QVERIFY(!transport->hasQueuedTexts());

        controller->sendText(QStringLiteral("benim"));
        const QString id = manager->items.last()->id;
        // Only this account's own text is listed as queued.
        QCOMPARE(transport->queuedTexts(), QStringList{QStringLiteral("benim")});
        goOnline();
        QTRY_COMPARE_WITH_TIMEOUT(manager->byId(id)->status, QiroSendStatus::sent, 10000);
        QCOMPARE(controller->pendingId, std::optional<QString>(id));
        QCOMPARE(controller->phase, QiroPhase::thinking);
        // The other account's entry is still in the service outbox after connecting.
        QCOMPARE(svc->outbox.size(), 1);
        // Waits for the server to read the outgoing frames before the test ends and cleanup runs.
        sync();
    }

    // depth counts the objects in the block itself. "list" wraps it in one more level and "blocks"
    // in two more. So every "within" row totals 253 levels, "object one over" 254, and each "frame
    // limit" row 256.
    void replyNestedAtTheLimitLoadsAgain_data()
    {
        QTest::addColumn<QString>("shape"); // how the block object comes
        QTest::addColumn<int>("depth");     // nesting of the block object itself
        QTest::addColumn<bool>("asCard");   // read as a card, else kept as its text
        QTest::newRow("object within") << "object" << 253 << true;
        QTest::newRow("object one over") << "object" << 254 << false;
        QTest::newRow("object at the frame limit") << "object" << 256 << false;
        QTest::newRow("list within") << "list" << 252 << true;
        QTest::newRow("list at the frame limit") << "list" << 255 << false;
        QTest::newRow("blocks within") << "blocks" << 251 << true;
        QTest::newRow("blocks at the frame limit") << "blocks" << 254 << false;
    }

    void replyNestedAtTheLimitLoadsAgain()
    {
        QFETCH(QString, shape);
        QFETCH(int, depth);
        QFETCH(bool, asCard);
        // Wraps "1" in depth − 1 objects; the outer card object adds the last one. For depth 3:
        // {"d":{"d":1}} inside {"type":"card",...,"d":…}, three objects deep.
        std::string inner = "1";
        for (int i = 1; i < depth; ++i)
            inner = "{\"d\":" + inner + "}";
        std::string text = R"({"type":"card","title":"derin","d":)" + inner + "}";
        if (shape == QLatin1String("list"))
            text = "[" + text + "]";
        else if (shape == QLatin1String("blocks"))
            text = R"({"blocks":[)" + text + "]}";
        // The text travels as a JSON string inside the message event, so its nesting adds nothing
        // to the event itself.
        goOnline();
        controller->sendText(QStringLiteral("derin soru"));
        server->send(aiMessage(1, "rcv", text));
        QTRY_COMPARE_WITH_TIMEOUT(replies().size(), 1, 10000);
        const QiroMessagePtr shown = replies().first();
        QCOMPARE(shown->blocks.size(), 1);
        QCOMPARE(shown->blocks[0].type, asCard ? QiroBlockType::card : QiroBlockType::text);
        if (!asCard)
            QCOMPARE(shown->blocks[0].text(), QString::fromStdString(text));

        // What was shown is there after a restart, with the rest of the history.
        manager->_flushPersist();
        MessageManager next(prefs.get());
        next.load();
        QVERIFY(next.setAsideKey().isEmpty());
        QCOMPARE(next.items.size(), manager->items.size());
        QCOMPARE(next.items.last()->blocks.size(), 1);
        QCOMPARE(next.items.last()->blocks[0].type, shown->blocks[0].type);
        QCOMPARE(next.items.last()->preview(), shown->preview());
    }

    // Messages persisted by an earlier manager are settled by resumeStored. A text left sending
    // with no trace fails. One followed by an answer becomes sent. One still in this account's
    // service outbox keeps sending. One with an attachment fails.
    void storedSendingSettledAtStart()
    {
        // The last run: texts left sending, one of them still in this account's outbox.
        svc->tivuId = QStringLiteral("ben");
        // This queued service text matches stored message "d" by text.
        svc->sendText(transport->_chat, QStringLiteral("kuyrukta"));
        // Builds a user text message with a fixed id, now as its time, and an optional attachment
        // path.
        const auto user = [](const char *id, const char *text, std::optional<QString> att = std::nullopt) {
            auto m = std::make_shared<QiroMessage>(
                QiroMessage::text(QLatin1String(id), QString::fromUtf8(text), QDateTime::currentDateTime()));
            m->att = att;
            return m;
        };
        {
            MessageManager last(prefs.get());
            last.addOptimistic(user("a", "kayıp"));
            last.addOptimistic(user("b", "cevaplı"));
            auto answer = std::make_shared<QiroMessage>();
            answer->id = QStringLiteral("c");
            answer->role = QStringLiteral("qiro");
            answer->status = QiroSendStatus::received;
            answer->blocks = {QiroBlock::textBlock(QStringLiteral("cevap"))};
            last.add(answer);
            last.addOptimistic(user("d", "kuyrukta"));
            // Message "e" carries a real WAV path; it still comes back failed.
            last.addOptimistic(user("e", "", writeFile(QStringLiteral("yarım.wav"), wav16kMono(800))));
            last._flushPersist();
        }
        // makeEngine also builds a new manager, so nothing read below comes from memory, only from
        // prefs.
        controller.reset();
        connector.reset();
        transport.reset();
        makeEngine();
        manager->load();
        QCOMPARE(manager->items.size(), 5);
        controller->resumeStored();
        QCOMPARE(manager->byId(QStringLiteral("a"))->status, QiroSendStatus::failed);
        QCOMPARE(manager->byId(QStringLiteral("b"))->status, QiroSendStatus::sent);
        QCOMPARE(manager->byId(QStringLiteral("d"))->status, QiroSendStatus::sending);
        QCOMPARE(manager->byId(QStringLiteral("e"))->status, QiroSendStatus::failed);
        // Only "d" is left in the manager's outbox.
        QCOMPARE(manager->outbox.size(), 1);

        // The outbox delivers it once, and then it is sent.
        goOnline();
        // Delivery comes from the service's outbox, and the controller then waits on "d".
        QTRY_COMPARE_WITH_TIMEOUT(manager->byId(QStringLiteral("d"))->status, QiroSendStatus::sent, 10000);
        QCOMPARE(controller->pendingId, std::optional<QString>(QStringLiteral("d")));
        // The flush must not resend "d". sync and clearFrames leave the next waitForFrame to see
        // only the retry's frame.
        controller->flushOutbox();
        sync();
        server->clearFrames();
        // A failed one can be sent again.
        controller->retry(QStringLiteral("a"));
        const std::optional<WsFrame> again = server->waitForFrame(QStringLiteral("send"), 10000);
        QVERIFY(again);
        QCOMPARE(again->json["text"], Json("kayıp"));
    }

    // A held upload counts as one pending HTTP request, and a retry during it starts no second
    // one. Stopping it aborts the request and leaves the message failed.
    void stopEndsARunningUpload()
    {
        server->onHttp(QStringLiteral("/upload"), [](const HttpRequest &) {
            HttpResponse r;
            r.hold = true;
            return r;
        });
        goOnline();
        // The count is taken relative to before, since the HTTP client is shared across the
        // process.
        const int before = HttpClient::instance().pendingCount();
        controller->sendFile(writeFile(QStringLiteral("b.pdf"), "%PDF-1.4 büyük"), QStringLiteral("b.pdf"));
        const QString id = manager->items.last()->id;
        QVERIFY(server->waitForHttp(QStringLiteral("/upload"), 10000));
        QCOMPARE(HttpClient::instance().pendingCount(), before + 1);
        QVERIFY(controller->uploading(id));

        // Retry while it runs starts no second upload.
        controller->retry(id);
        // Lets any background work and queued events run out, so an upload the retry started would
        // show in the counts below.
        QThreadPool::globalInstance()->waitForDone(10000);
        QCoreApplication::processEvents();
        QCOMPARE(HttpClient::instance().pendingCount(), before + 1);
        QCOMPARE(server->httpRequestsTo(QStringLiteral("/upload")).size(), 1);

        controller->cancelPending();
        // cancelPending ends the open HTTP request within the call, dropping the count back.
        QCOMPARE(HttpClient::instance().pendingCount(), before);
        QVERIFY(!controller->uploading(id));
        QCOMPARE(manager->byId(id)->status, QiroSendStatus::failed);
        QCOMPARE(controller->phase, QiroPhase::idle);

        // It can be sent again afterwards.
        server->onHttp(QStringLiteral("/upload"), [](const HttpRequest &) { return HttpResponse::json({}); });
        controller->retry(id);
        QTRY_COMPARE_WITH_TIMEOUT(manager->byId(id)->status, QiroSendStatus::sent, 10000);
        // The retry made a new request; the aborted one is the first of the two.
        QCOMPARE(server->httpRequestsTo(QStringLiteral("/upload")).size(), 2);
    }

    void oversizedUploadIsNotRead_data()
    {
        QTest::addColumn<bool>("document");
        QTest::newRow("document") << true;
        QTest::newRow("voice") << false;
    }
    // A file one byte over kQiroMaxUploadBytes fails before any request is made. Documents and
    // voice messages alike emit uploadFailed once.
    void oversizedUploadIsNotRead()
    {
        QFETCH(bool, document);
        goOnline();
        const QString path = dir->filePath(QStringLiteral("dev.bin"));
        {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            QVERIFY(f.resize(kQiroMaxUploadBytes + 1)); // sparse: no disk is used
        }
        QSignalSpy failed(controller.get(), &ChatController::uploadFailed);
        if (document)
            controller->sendFile(path, QStringLiteral("dev.bin"));
        else
            controller->sendVoice(path);
        const QString id = manager->items.last()->id;
        QTRY_COMPARE_WITH_TIMEOUT(manager->byId(id)->status, QiroSendStatus::failed, 10000);
        QVERIFY(server->httpRequestsTo(QStringLiteral("/upload")).isEmpty());
        QCOMPARE(failed.size(), 1);
        // Argument 0 of uploadFailed is the message id and argument 1 the reason shown to the
        // user.
        QCOMPARE(failed[0][1].toString(), QStringLiteral("Dosya çok büyük (en fazla 200 MB)"));
    }

    // A 200 answer sends the voice message. A string transcript is trimmed into its preview, and a
    // number is shown as its text. A missing or null transcript leaves the attachment preview. A
    // 413, a non-JSON body or a JSON list fail it.
    void voiceUpload_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("sent");
        QTest::addColumn<QString>("preview");
        QTest::newRow("transcript") << 200 << QByteArray(R"({"transcript":"  Yarın hava nasıl? "})") << true
                                    << "Yarın hava nasıl?";
        QTest::newRow("no transcript") << 200 << QByteArray("{}") << true << "📎 ek";
        QTest::newRow("null transcript") << 200 << QByteArray(R"({"transcript":null})") << true << "📎 ek";
        QTest::newRow("number transcript") << 200 << QByteArray(R"({"transcript":5})") << true << "5";
        QTest::newRow("too large") << 413 << QByteArray(R"({"transcript":"x"})") << false << "📎 ek";
        QTest::newRow("not JSON") << 200 << QByteArray("merhaba") << false << "📎 ek";
        QTest::newRow("not an object") << 200 << QByteArray("[1]") << false << "📎 ek";
    }

    void voiceUpload()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(bool, sent);
        QFETCH(QString, preview);
        server->onHttp(QStringLiteral("/upload"), [&](const HttpRequest &) {
            return HttpResponse::text(body, status, "application/json");
        });
        goOnline();
        // 1600 samples make 3244 bytes (3200 + 44), so the expected name is "qiro_ses_3244.wav".
        const QByteArray bytes = wav16kMono(1600);
        const QString path = writeFile(QStringLiteral("ses.wav"), bytes);
        controller->sendVoice(path);
        const QString id = manager->items.last()->id;
        // The controller starts thinking when the voice is handed over, before the upload ends.
        QCOMPARE(controller->phase, QiroPhase::thinking);

        const std::optional<HttpRequest> req = server->waitForHttp(QStringLiteral("/upload"), 10000);
        QVERIFY(req);
        // The upload is a POST whose query gives chat kind "ai", chat id 0, the file name and the
        // token, and has no "enc" entry. The body is the file's raw bytes with matching length and
        // type.
        QCOMPARE(req->method, QByteArray("POST"));
        QCOMPARE(req->queryValue(QStringLiteral("kind")), QStringLiteral("ai"));
        QCOMPARE(req->queryValue(QStringLiteral("id")), QStringLiteral("0"));
        QCOMPARE(req->queryValue(QStringLiteral("name")),
                 QStringLiteral("qiro_ses_") + QString::number(bytes.size()) + QStringLiteral(".wav"));
        QCOMPARE(req->queryValue(QStringLiteral("token")), QStringLiteral("tok en"));
        QVERIFY(!req->query.contains(QLatin1String("enc")));
        QCOMPARE(req->header("Content-Type"), QByteArray("audio/wav"));
        QCOMPARE(req->header("Content-Length"), QByteArray::number(bytes.size()));
        QCOMPARE(req->body, bytes);

        const QiroSendStatus want = sent ? QiroSendStatus::sent : QiroSendStatus::failed;
        QTRY_COMPARE_WITH_TIMEOUT(manager->byId(id)->status, want, 10000);
        QCOMPARE(manager->byId(id)->preview(), preview);
        // On failure the controller drops the wait and goes idle; on success it keeps thinking
        // until an answer comes.
        QCOMPARE(controller->phase, sent ? QiroPhase::thinking : QiroPhase::idle);
        QCOMPARE(bool(controller->pendingId), sent);
        QVERIFY(connector->requests.isEmpty()); // uploads register no request
        // The uploaded voice message sends no "send" frame over the socket.
        QVERIFY(aiSends().isEmpty());
        // After a successful upload, an answer completes the wait as it does for text.
        if (sent) {
            server->send(aiMessage(1, "rcv", "cevap"));
            QTRY_COMPARE_WITH_TIMEOUT(controller->phase, QiroPhase::completed, 10000);
        }
    }

    // An upload ends on silence only, and a failed one says why.
    void uploadOutcome_data()
    {
        // Each row pairs an upload kind with how the server answers, and the uploadFailed reason
        // expected, if any.
        QTest::addColumn<bool>("document");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("failure"); // "" when it went up
        const QString stalled = QStringLiteral("Yüklenemedi: 40 saniye boyunca hiç ilerleme olmadı");
        // Both rows are run for documents and for voice messages: a slow but steady reply must go
        // up, and a reply that never moves must fail as stalled.
        for (const bool document : {true, false}) {
            const char *kind = document ? "document" : "voice";
            QTest::addRow("%s, reply slower than the limit in all", kind) << document << "trickle"
                                                                          << "";
            QTest::addRow("%s, server goes silent", kind) << document << "silent" << stalled;
        }
        QTest::newRow("document refused")
            << true << "503" << QStringLiteral("Yüklenemedi: sunucu kabul etmedi (HTTP 503)");
        QTest::newRow("voice too large for the server")
            << false << "413" << QStringLiteral("Dosya çok büyük (en fazla 200 MB)");
        QTest::newRow("voice reply not understood")
            << false << "not JSON" << QStringLiteral("Yüklenemedi: sunucunun yanıtı anlaşılamadı");
        QTest::newRow("document gone before sending")
            << true << "missing" << QStringLiteral("Yüklenemedi: dosya okunamadı");
    }
    void uploadOutcome()
    {
        QFETCH(bool, document);
        QFETCH(QString, answer);
        QFETCH(QString, failure);
        // With no progress for 600 ms counting as a stall, the trickle row must still succeed. Its
        // 23-byte body arrives one byte per 80 ms, about 1.8 s in all.
        transport->uploadStallMs = 600;
        server->onHttp(QStringLiteral("/upload"), [&](const HttpRequest &) {
            HttpResponse r = HttpResponse::text(R"({"transcript":"yavaş"})", 200, "application/json");
            if (answer == u"trickle") {
                r.trickleBytes = 1;
                r.trickleIntervalMs = 80; // about 1.8 s in all
            } else if (answer == u"silent") {
                r.hold = true;
            } else if (answer == u"not JSON") {
                r = HttpResponse::text("merhaba");
            } else if (answer != u"missing") {
                r = HttpResponse::text("", answer.toInt());
            }
            return r;
        });
        goOnline();
        QSignalSpy failed(controller.get(), &ChatController::uploadFailed);
        QString path = writeFile(document ? QStringLiteral("rapor.pdf") : QStringLiteral("ses.wav"),
                                 document ? QByteArray("%PDF-1.4 rapor") : wav16kMono(800));
        // This path is never written, so the file cannot be read when the upload starts.
        if (answer == u"missing")
            path = dir->filePath(QStringLiteral("silindi.pdf"));
        QElapsedTimer clock;
        clock.start();
        if (document)
            controller->sendFile(path, QStringLiteral("rapor.pdf"));
        else
            controller->sendVoice(path);
        const QString id = manager->items.last()->id;
        const QiroSendStatus want = failure.isEmpty() ? QiroSendStatus::sent : QiroSendStatus::failed;
        QTRY_COMPARE_WITH_TIMEOUT(manager->byId(id)->status, want, 10000);
        if (failure.isEmpty()) {
            // More than 1200 ms shows the upload waited out the whole slow reply instead of ending
            // at the stall limit.
            QVERIFY2(clock.elapsed() > 1200, qPrintable(QString::number(clock.elapsed())));
            QVERIFY(failed.isEmpty());
            // A voice message takes its text from the transcript in the reply.
            if (!document)
                QCOMPARE(manager->byId(id)->firstText(), QStringLiteral("yavaş"));
            return;
        }
        QCOMPARE(failed.size(), 1);
        QCOMPARE(failed[0][0].toString(), id);
        QCOMPARE(failed[0][1].toString(), failure);
        // Any failure leaves the controller idle with no upload running for the message.
        QCOMPARE(controller->phase, QiroPhase::idle);
        QVERIFY(!controller->uploading(id));
    }

    void failedUploadRetriedUploadsAgain_data()
    {
        QTest::addColumn<bool>("document");
        QTest::addColumn<bool>("restarted"); // the message is read back from storage
        QTest::newRow("document") << true << false;
        QTest::newRow("voice") << false << false;
        QTest::newRow("document after a restart") << true << true;
    }

    // A failed upload retried, including after a reload from storage, uploads the same bytes
    // again. The content type and name match the first attempt.
    void failedUploadRetriedUploadsAgain()
    {
        QFETCH(bool, document);
        QFETCH(bool, restarted);
        // The first request gets 503 and every later one a transcript.
        int calls = 0;
        server->onHttp(QStringLiteral("/upload"), [&calls](const HttpRequest &) {
            return ++calls == 1 ? HttpResponse::text("dolu", 503)
                                : HttpResponse::json({{"transcript", "tekrar"}});
        });
        goOnline();
        const QByteArray bytes = document ? QByteArray("%PDF-1.4 rapor") : wav16kMono(800);
        const QString path = writeFile(document ? QStringLiteral("r.pdf") : QStringLiteral("v.wav"), bytes);
        if (document)
            controller->sendFile(path, QStringLiteral("rapor 1.pdf"));
        else
            controller->sendVoice(path);
        const QString id = manager->items.last()->id;
        QTRY_COMPARE_WITH_TIMEOUT(manager->byId(id)->status, QiroSendStatus::failed, 10000);
        QCOMPARE(controller->phase, QiroPhase::idle);
        QVERIFY(!controller->pendingId);

        // Persist and rebuild the engine so the retry works from the stored message only.
        if (restarted) {
            manager->_flushPersist();
            controller.reset();
            connector.reset();
            transport.reset();
            makeEngine();
            manager->load();
            // After loading, kind is unset, so the retry must work from the stored message without
            // it.
            QVERIFY(!manager->byId(id)->kind);
        }
        server->clearHttpRequests();
        controller->retry(id);
        // retry sets sending and thinking within the call, before the request is made.
        QCOMPARE(manager->byId(id)->status, QiroSendStatus::sending);
        QCOMPARE(controller->phase, QiroPhase::thinking);
        const std::optional<HttpRequest> again = server->waitForHttp(QStringLiteral("/upload"), 10000);
        QVERIFY(again);
        QCOMPARE(again->body, bytes);
        // Documents go up as octet-stream under their given name; voice messages as audio/wav
        // under a generated "qiro_ses_" name.
        QCOMPARE(again->header("Content-Type"),
                 document ? QByteArray("application/octet-stream") : QByteArray("audio/wav"));
        if (document)
            QCOMPARE(again->queryValue(QStringLiteral("name")), QStringLiteral("rapor 1.pdf"));
        else
            QVERIFY(again->queryValue(QStringLiteral("name")).startsWith(QLatin1String("qiro_ses_")));
        QTRY_COMPARE_WITH_TIMEOUT(manager->byId(id)->status, QiroSendStatus::sent, 10000);
        // A document shows its name behind 📎; the voice message shows the new transcript.
        QCOMPARE(manager->byId(id)->preview(),
                 document ? QStringLiteral("📎 rapor 1.pdf") : QStringLiteral("tekrar"));
        QCOMPARE(controller->pendingId, std::optional<QString>(id));
        QVERIFY(aiSends().isEmpty());
    }

    // Two uploads fail, one refused with 500 and one with no file. Neither failure clears the wait
    // on the text sent after them.
    void failedUploadLeavesALaterWaitAlone()
    {
        server->onHttp(QStringLiteral("/upload"),
                       [](const HttpRequest &) { return HttpResponse::text("", 500); });
        goOnline();
        controller->sendVoice(writeFile(QStringLiteral("a.wav"), wav16kMono(800)));
        const QString voiceId = manager->items.last()->id;
        controller->sendVoice(dir->filePath(QStringLiteral("missing.wav")));
        const QString missingId = manager->items.last()->id;
        // This text is sent after both uploads, so it is the one the controller waits on.
        controller->sendText(QStringLiteral("sonraki soru"));
        const QString textId = manager->items.last()->id;
        QTRY_COMPARE_WITH_TIMEOUT(manager->byId(voiceId)->status, QiroSendStatus::failed, 10000);
        QTRY_COMPARE_WITH_TIMEOUT(manager->byId(missingId)->status, QiroSendStatus::failed, 10000);
        // The text still awaits its reply.
        QCOMPARE(controller->pendingId, std::optional<QString>(textId));
        QCOMPARE(controller->phase, QiroPhase::thinking);
        server->send(aiMessage(1, "rcv", "cevap"));
        QTRY_COMPARE_WITH_TIMEOUT(controller->phase, QiroPhase::completed, 10000);
        QVERIFY(connector->requests.isEmpty());
    }

    // With the file gone, a retry does nothing at all: the status stays failed, no changed signal,
    // no wait and no phase change.
    void retryWithoutFileStaysFailed()
    {
        server->onHttp(QStringLiteral("/upload"),
                       [](const HttpRequest &) { return HttpResponse::text("", 500); });
        goOnline();
        const QString path = writeFile(QStringLiteral("gone.wav"), wav16kMono(800));
        controller->sendVoice(path);
        const QString id = manager->items.last()->id;
        QTRY_COMPARE_WITH_TIMEOUT(manager->byId(id)->status, QiroSendStatus::failed, 10000);
        QVERIFY(QFile::remove(path));
        // The spy proves the retry did not touch the manager, not even to set and reset the
        // status.
        QSignalSpy notified(manager.get(), &MessageManager::changed);
        controller->retry(id);
        QCOMPARE(manager->byId(id)->status, QiroSendStatus::failed);
        QCOMPARE(notified.count(), 0);
        QCOMPARE(controller->phase, QiroPhase::idle);
        QVERIFY(!controller->pendingId);
    }

    void retryText_data()
    {
        QTest::addColumn<bool>("fromStorage");
        QTest::addColumn<bool>("online");
        QTest::newRow("held request, online") << false << true;
        QTest::newRow("earlier run, online") << true << true;
        QTest::newRow("held request, offline") << false << false;
    }

    // A cancelled text is retried in three settings: its request still in the book while online,
    // after a reload that empties the book, and while offline. Each time the text goes out again
    // and its answer is shown.
    void retryText()
    {
        QFETCH(bool, fromStorage);
        QFETCH(bool, online);
        goOnline();
        controller->sendText(QStringLiteral("tekrar dene"));
        const QString id = manager->items.last()->id;
        QVERIFY(server->waitForFrame(QStringLiteral("send"), 10000));
        controller->cancelPending();
        // The late answer to the cancelled text is dropped, which clears pendingId.
        server->send(aiMessage(1, "rcv", "iptal edilen"));
        QTRY_VERIFY_WITH_TIMEOUT(!controller->pendingId, 10000);
        if (fromStorage) {
            manager->_flushPersist();
            controller.reset();
            connector.reset();
            transport.reset();
            makeEngine();
            manager->load();
            QVERIFY(connector->requests.isEmpty());
        } else {
            controller->cancelPending(); // nothing awaited: only the phase
            // Puts the request back in the book as the "held request" rows need.
            connector->requests.insert(id, QiroRequest{QStringLiteral("tekrar dene"), std::nullopt, true});
        }
        // Clears the recorded frames, so the waitForFrame below matches only the retried send.
        sync();
        if (!online) {
            // Ends the session so the retry has to go through the service's outbox.
            svc->endSession();
            QVERIFY(!svc->connected);
        }
        controller->retry(id);
        // The retry is waited on again and is no longer marked cancelled, online or not.
        QCOMPARE(controller->pendingId, std::optional<QString>(id));
        QVERIFY(!connector->isCancelled(id));
        if (!online) {
            QCOMPARE(manager->byId(id)->status, QiroSendStatus::sending);
            QCOMPARE(svc->outbox.size(), 1);
            goOnline();
            QTRY_COMPARE_WITH_TIMEOUT(manager->byId(id)->status, QiroSendStatus::sent, 10000);
        } else {
            // Online, the retry is sent within the call.
            QCOMPARE(manager->byId(id)->status, QiroSendStatus::sent);
            QCOMPARE(controller->phase, QiroPhase::thinking);
        }
        const std::optional<WsFrame> again = server->waitForFrame(QStringLiteral("send"), 10000);
        QVERIFY(again);
        QCOMPARE(again->json["text"], Json("tekrar dene"));
        server->send(aiMessage(2, "rcv", "bu sefer"));
        QTRY_COMPARE_WITH_TIMEOUT(replies().size(), 1, 10000);
        QVERIFY(!controller->pendingId);
    }

    // Feeds history and message events straight into the service. It checks which entries the
    // transport passes on as incoming and how _seen tracks the history length.
    void transportCountsTheHistory()
    {
        QList<QiroJson> got;
        connect(transport.get(), &QiroTransport::incoming, this, [&got](const QiroJson &v) { got << v; });
        // The event goes in through the service's data handler as if the socket had delivered it.
        const auto feed = [this](const Json &j) { svc->_onData(QString::fromStdString(j.dump())); };
        const auto history = [](std::vector<Json> items) {
            return Json{{"t", "history"}, {"chatKind", "ai"}, {"chatId", 0}, {"items", items}};
        };
        const auto item = [](qint64 id, const char *dir, const char *text) {
            return Json{{"id", id}, {"dir", dir}, {"text", text}};
        };

        // An offline text's pending entry is passed over.
        svc->sendText(transport->_chat, QStringLiteral("bekleyen"));
        // The offline text adds a pending history entry. It is counted in _seen but not passed on.
        QTRY_COMPARE_WITH_TIMEOUT(transport->_seen, qsizetype(1), 10000);
        QVERIFY(got.isEmpty());

        // A longer list: every received entry beyond the old length, in order.
        feed(history({item(1, "rcv", "eski"), item(2, "rcv", " [1,\"a\"]"), item(3, "snd", "ben"),
                      item(4, "rcv", "{\"text\":\"yeni\"}")}));
        // The old length was 1, so only entries at index 1 and later are looked at. The "snd"
        // entry is skipped, leaving two answers. "eski" at index 0 is never passed on.
        QTRY_COMPARE_WITH_TIMEOUT(got.size(), 2, 10000);
        // The leading blank is skipped and the list is parsed.
        QCOMPARE(got[0], QiroJson::parse(R"([1,"a"])"));
        QCOMPARE(got[1], QiroJson::parse(R"({"text":"yeni"})"));
        QCOMPARE(transport->_seen, qsizetype(5)); // the pending entry is kept at the end

        // A shorter list: nothing, and counting goes on from its length.
        feed(history({item(1, "rcv", "tek")}));
        // One history entry plus the pending one gives 2.
        QTRY_COMPARE_WITH_TIMEOUT(transport->_seen, qsizetype(2), 10000);
        QCOMPARE(got.size(), 2);
        // A single message after the shorter history is passed on, as a plain string.
        feed(aiMessage(9, "rcv", "sonra"));
        QTRY_COMPARE_WITH_TIMEOUT(got.size(), 3, 10000);
        QCOMPARE(got[2], QiroJson("sonra"));
        // Another chat is not the assistant's.
        feed(Json{{"t", "message"}, {"chatKind", "ai"}, {"chatId", 5}, {"item", item(10, "rcv", "ajan")}});
        // The message to chat id 5 was ignored, so the next one passed on is the fourth.
        feed(aiMessage(11, "rcv", "son"));
        QTRY_COMPARE_WITH_TIMEOUT(got.size(), 4, 10000);
        QCOMPARE(got[3], QiroJson("son"));
    }

    // Text starting with an object or list, after blanks, is parsed. A failed parse keeps the
    // whole text, blanks included, as a string. Plain text is not trimmed, and a bare number stays
    // a string.
    void decode_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected"); // compact JSON of the value
        QTest::newRow("object after blanks") << "  {\"a\":1,\"b\":[2]}"
                                             << "{\"a\":1,\"b\":[2]}";
        QTest::newRow("list") << "[1,2.5]"
                              << "[1,2.5]";
        QTest::newRow("broken object kept as sent") << "  {oops"
                                                    << "\"  {oops\"";
        QTest::newRow("plain text untrimmed") << "  hi "
                                              << "\"  hi \"";
        QTest::newRow("number stays text") << "42"
                                           << R"("42")";
    }

    void decode()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        // qiroDump prints the decoded value as compact JSON, so a string comes back in quotes.
        QCOMPARE(QString::fromStdString(qiroDump(_TivuQiroTransport::_decode(text))), expected);
    }

    // The connector keeps one request per id; a second send with the same id replaces the text and
    // drops the attachment. An unknown id is neither cancelled nor done. Retrying an unknown id
    // records an empty request.
    void connectorBook()
    {
        goOnline();
        connector->sendMessage(QStringLiteral("a"), QStringLiteral("ilk"), QStringLiteral("/x"));
        connector->sendMessage(QStringLiteral("a"), QStringLiteral("ikinci"));
        // The second send replaced the first under the same id.
        QCOMPARE(connector->requests.size(), 1);
        QCOMPARE(connector->requests.value(QStringLiteral("a")).text, QStringLiteral("ikinci"));
        QVERIFY(!connector->requests.value(QStringLiteral("a")).attachmentPath);
        connector->cancel(QStringLiteral("zz"));
        QVERIFY(!connector->isCancelled(QStringLiteral("zz")));
        QVERIFY(!connector->done(QStringLiteral("zz")));
        // Retrying an unknown id sends the empty text, which goes nowhere.
        connector->retry(QStringLiteral("b"));
        QCOMPARE(connector->requests.value(QStringLiteral("b")).text, QString());
        svc->_send(command("marker"));
        QVERIFY(server->waitForFrame(QStringLiteral("marker"), 10000));
        // The two frames are the two sendMessage calls.
        QCOMPARE(aiSends().size(), 2);
    }

    // Text of only spaces, a newline and a tab adds no message, emits no changed signal and leaves
    // the id counter untouched.
    void blankTextDoesNothing()
    {
        QSignalSpy phase(controller.get(), &ChatController::changed);
        controller->sendText(QStringLiteral(" \n\t "));
        QVERIFY(manager->items.isEmpty());
        QCOMPARE(phase.count(), 0);
        QCOMPARE(controller->counter, 0);
    }

    // Replying to an assistant message records its id and uses its card title as the preview.
    void replyToCarriesPreview()
    {
        goOnline();
        controller->sendText(QStringLiteral("ilk"));
        server->send(aiMessage(1, "rcv", R"({"type":"card","title":"Kart başlığı"})"));
        QTRY_COMPARE_WITH_TIMEOUT(replies().size(), 1, 10000);
        controller->sendText(QStringLiteral("buna cevap"), replies().first());
        const QiroMessage &m = *manager->items.last();
        QCOMPARE(m.replyToId, std::optional<QString>(replies().first()->id));
        QCOMPARE(m.replyPreview, std::optional<QString>(QStringLiteral("Kart başlığı")));
        // This is the third message after one text and one answer, so its id ends in "_2".
        QVERIFY(m.id.endsWith(QLatin1String("_2")));
    }
};

TIVU_TEST_MAIN(TestQiroEngine)
#include "tst_qiro_engine.moc"

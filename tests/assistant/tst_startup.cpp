// The assistant's globals from the start step on: the stored conversation is
// read, a reply to a text queued at the last exit reaches the store before any
// assistant screen exists, and the chats page's assistant row follows the store.
#include "support/test_main.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>

#include "assistant/engine/chat_controller.h"
#include "assistant/engine/message_manager.h"
#include "assistant/engine/qiro_globals.h"
#include "assistant/engine/qiro_recordings.h"
#include "assistant/engine/tivu_qiro_transport.h"
#include "core/app_settings.h"
#include "core/service/tivu_service.h"
#include "e2e/e2e.h"
#include "messaging/chat_list/chat_list_model.h"
#include "messaging/chat_list/chat_list_view.h"
#include "messaging/chat_list/chats_page.h"
#include "platform/pref_store.h"
#include "platform/secrets/secret_store.h"
#include "support/fake_server.h"

using namespace tivu;
using tivu::test::FakeServer;
using tivu::test::WsFrame;

// The three test slots run in declaration order and share the assistant's global state and the one
// fake server, so each later slot starts from what the earlier ones left: the stored card reply,
// the open connection and the signed-in session.
class TestAssistantStartup : public QObject
{
    Q_OBJECT

    std::unique_ptr<FakeServer> server;

    // Walks the model's rows from index 0 until rowAt returns null and gives the subtitle of the
    // first assistant row. It returns "(no row)" instead of failing, so a QTRY comparison made
    // before the row exists keeps retrying and, on timeout, prints a readable value.
    static QString assistantSubtitle(ChatsPage &page)
    {
        // The loop condition is a declaration, so the loop stops at the first index where rowAt
        // returns null; rowAt must return null past the last row or this never ends.
        for (int i = 0; const HomeRow *row = page.model()->rowAt(i); ++i)
            if (row->kind == HomeRow::Kind::Assistant)
                return row->subtitle;
        return QStringLiteral("(no row)");
    }

private Q_SLOTS:
    // Stores are swapped for in-memory ones before E2E::init and before any service object reads
    // them. The fake server answers "init" with a bare state frame, and answers each "send" with
    // two assistant-chat messages: an echo of the sent text and a received reply.
    void initTestCase()
    {
        settings().load(std::make_unique<MemoryPrefStore>());
        SecretStore::setInstance(std::make_unique<MemorySecretStore>());
        E2E::init();
        server = std::make_unique<FakeServer>();
        server->onFrame(QStringLiteral("init"), [](const WsFrame &) {
            return std::vector<Json>{{{"t", "state"}}};
        });
        server->onFrame(QStringLiteral("send"), [](const WsFrame &f) {
            // The counter is static, so it is shared by every send in the whole run; the first
            // send gets ids 1 and 2, the second gets 3 and 4, and ids never repeat across tests.
            static qint64 next = 1;
            const qint64 mine = next++;
            const qint64 answer = next++;
            // The reply's text is itself a JSON object with a card type and a title; the
            // assertions later expect the parsed message to hold a card block whose preview is
            // that title.
            return std::vector<Json>{
                {{"t", "message"},
                 {"chatKind", "ai"},
                 {"chatId", 0},
                 {"item", {{"id", mine}, {"dir", "snd"}, {"text", f.json["text"]}}}},
                {{"t", "message"},
                 {"chatKind", "ai"},
                 {"chatId", 0},
                 {"item",
                  {{"id", answer}, {"dir", "rcv"}, {"text", R"({"type":"card","title":"Hoş geldin"})"}}}}};
        });
    }

    // Replays a restart: the previous run's objects write to the stores, then the globals start in
    // app order and must deliver a reply into the store with no page shown.
    void replyBeforeAnyScreenReachesTheStore()
    {
        // The last run: a text queued while offline, and the conversation stored.
        {
            // Both objects live only inside this block, so everything the rest of the test reads
            // back comes from the in-memory stores they wrote to. The queued text and the
            // optimistic message carry the same text, as one message would after an exit while
            // offline.
            TivuService lastRun;
            lastRun.sendText(Chat(QStringLiteral("ai"), 0, QStringLiteral("QIRO Asistan")),
                             QStringLiteral("Çıkışta kalan"));
            MessageManager stored;
            auto m = std::make_shared<QiroMessage>(QiroMessage::text(
                QStringLiteral("m1_0"), QStringLiteral("Çıkışta kalan"), QDateTime::currentDateTime()));
            stored.addOptimistic(m);
        }

        // This run, in the start order: settings (with the stored session),
        // then the assistant, then the outbox.
        tivu::tivu().token = QStringLiteral("birinci");
        // The assistant starts before the outbox is loaded; the restored message keeps its sending
        // status because no reply has been seen for it yet.
        assistantStartup();
        QCOMPARE(qiroManager().items.size(), 1);
        QCOMPARE(qiroManager().items.first()->status, QiroSendStatus::sending);
        tivu::tivu().loadOutbox();
        QCOMPARE(tivu::tivu().outbox.size(), 1);
        // The controller's connector must hold the single global transport, because that shared
        // object is what routes incoming assistant messages into qiroManager while no screen
        // exists.
        QCOMPARE(&qiroController().connector.transport, static_cast<QiroTransport *>(&_qiroTransport()));

        // Connecting to the fake server sends the queued outbox text; the server's answer adds the
        // reply as the second item.
        tivu::tivu().host = server->host();
        tivu::tivu().connect();
        QTRY_COMPARE_WITH_TIMEOUT(qiroManager().items.size(), 2, 10000);
        const QiroMessage &reply = *qiroManager().items.last();
        QCOMPARE(reply.role, QStringLiteral("qiro"));
        QCOMPARE(reply.blocks.first().type, QiroBlockType::card);
        QCOMPARE(reply.preview(), QStringLiteral("Hoş geldin"));
        // Only one send frame reaches the server: the restored optimistic message and the outbox
        // entry together produce a single send.
        QCOMPARE(server->framesOfType(QStringLiteral("send")).size(), 1);

        // ...and it was written for the next start.
        QTRY_VERIFY_WITH_TIMEOUT(settings()
                                     .prefs()
                                     ->getString(QStringLiteral("qiro_history_qiro"))
                                     .value_or(QString())
                                     .contains(QStringLiteral("Hoş geldin")),
                                 10000);
    }

    // Relies on the card reply stored by the previous slot, so no setup is needed before the page
    // is shown.
    void chatsRowShowsTheLastPreview()
    {
        ChatsPage page;
        page.resize(400, 600);
        page.show();
        QTRY_COMPARE_WITH_TIMEOUT(assistantSubtitle(page), QStringLiteral("Hoş geldin"), 10000);

        auto m = std::make_shared<QiroMessage>();
        m->id = QStringLiteral("q9");
        m->role = QStringLiteral("qiro");
        m->status = QiroSendStatus::received;
        // This block carries no text, so the row is expected to show the block type in brackets.
        m->blocks = QiroBlock::parse(QiroJson::parse(R"({"type":"weather","temp":3})"));
        qiroManager().add(m);
        QTRY_COMPARE_WITH_TIMEOUT(assistantSubtitle(page), QStringLiteral("[weather]"), 10000);

        // With an empty store, the row falls back to its fixed default subtitle.
        qiroManager().clear();
        QTRY_COMPARE_WITH_TIMEOUT(assistantSubtitle(page), QStringLiteral("Yapay zekâ · her şeyi sor"),
                                  10000);
    }

    // The conversation belongs to its account: signed out, it is put away
    // (with its recordings) and another account never sees it; the same
    // account signing in again gets it back; a deleted account's goes.
    void conversationStaysWithItsAccount()
    {
        // Uses the connection opened in the first slot; the wait only confirms that it is still
        // up.
        TivuService &s = tivu::tivu();
        PrefStore *prefs = settings().prefs();
        QTRY_VERIFY_WITH_TIMEOUT(s.connected, 10000);
        // Sets token and id together, then emits accountKnown. That signal is what this test
        // relies on to move the assistant onto that account's storage.
        const auto signIn = [&s](const QString &who) {
            s.token = who;
            s.tivuId = who;
            Q_EMIT s.accountKnown();
        };
        // The conversation stored before it was kept per account is the
        // signed-in account's.
        signIn(QStringLiteral("birinci"));
        // The unscoped history key left by the earlier slots is gone after sign-in, and its
        // content now sits under the per-account key from _prefsKey.
        QVERIFY(!prefs->getString(QStringLiteral("qiro_history_qiro")));
        const QString first = qiroManager()._prefsKey();
        QVERIFY(prefs->getString(first));

        qiroController().sendText(QStringLiteral("özetle"));
        QTRY_COMPARE_WITH_TIMEOUT(qiroManager().items.size(), 2, 10000);
        // Plants a malformed ".unopened" entry next to this account's key so the deletion step can
        // check that it is removed too.
        prefs->setString(first + QStringLiteral(".unopened"), QStringLiteral("[bozuk"));
        // A 900-byte file at a fresh recording path stands in for a voice recording; it must
        // outlive sign-out and go only on account deletion.
        const QString recording = qiroNewRecordingPath();
        {
            QFile f(recording);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(QByteArray(900, 'r'));
        }
        QVERIFY(_qiroTransport()._seen > 0);
        // This second send is still pending when the session ends, so the next block checks that
        // sign-out drops pending work.
        qiroController().sendText(QStringLiteral("bekleyen"));
        QVERIFY(qiroController().pendingId);

        // Ending the session without deletion clears all in-memory assistant state: items, outbox,
        // pending id, phase, connector requests and the transport's seen count. The stored history
        // and the recording stay.
        s.endSession();
        QVERIFY(qiroManager().items.isEmpty());
        QVERIFY(qiroManager().outbox.isEmpty());
        QVERIFY(!qiroController().pendingId);
        QCOMPARE(qiroController().phase, QiroPhase::idle);
        QVERIFY(qiroController().connector.requests.isEmpty());
        QCOMPARE(_qiroTransport()._seen, qsizetype(0));
        QVERIFY(prefs->getString(first).value_or(QString()).contains(QStringLiteral("özetle")));
        QVERIFY(QFileInfo::exists(recording));

        // Another account signs in during the same run: it starts empty, and
        // its first answer is kept apart.
        server->clearFrames();
        signIn(QStringLiteral("ikinci"));
        QVERIFY(qiroManager().items.isEmpty());
        QVERIFY(qiroManager()._prefsKey() != first);
        s.connect();
        QTRY_VERIFY_WITH_TIMEOUT(s.connected, 10000);
        QVERIFY(server->waitForFrame(QStringLiteral("init"), 10000));
        // An unprompted reply pushed by the server must land in the second account's store, not
        // the first's.
        server->send(Json{{"t", "message"},
                          {"chatKind", "ai"},
                          {"chatId", 0},
                          {"item", {{"id", 900}, {"dir", "rcv"}, {"text", "İkinci hesaba özet"}}}});
        QTRY_COMPARE_WITH_TIMEOUT(qiroManager().items.size(), 1, 10000);
        QCOMPARE(qiroManager().items.first()->preview(), QStringLiteral("İkinci hesaba özet"));
        // Forces the pending write now so the stored text can be read at once.
        qiroManager()._flushPersist();
        const QString second = prefs->getString(qiroManager()._prefsKey()).value_or(QString());
        QVERIFY(second.contains(QStringLiteral("İkinci hesaba özet")));
        QVERIFY(!second.contains(QStringLiteral("özetle")));

        // The first account again: its conversation, not the other's.
        s.endSession();
        signIn(QStringLiteral("birinci"));
        QStringList texts;
        for (const QiroMessagePtr &m : std::as_const(qiroManager().items))
            texts << m->preview();
        QVERIFY2(texts.contains(QStringLiteral("özetle")), qPrintable(texts.join(u'|')));
        QVERIFY(!texts.contains(QStringLiteral("İkinci hesaba özet")));

        // Deleted: its conversation, set-aside copies and recordings go.
        s.endSession(true);
        QVERIFY(qiroManager().items.isEmpty());
        QVERIFY(!prefs->getString(first));
        QVERIFY(!prefs->getString(first + QStringLiteral(".unopened")));
        QVERIFY(!QFileInfo::exists(recording));
        QVERIFY(prefs->getString(
            QStringLiteral("qiro_history_qiro_") +
            QString::fromLatin1(
                QCryptographicHash::hash("ikinci", QCryptographicHash::Sha256).toHex().left(16))));
    }
};

TIVU_TEST_MAIN(TestAssistantStartup)
#include "tst_startup.moc"

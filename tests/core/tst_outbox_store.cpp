// The stored outbox under failure and across accounts: a text that cannot be
// stored says so (and is still sent in this run), and restored texts are shown
// only to the account that queued them.
#include <QtTest>

#include <memory>

#include "auth/auth.h"
#include "core/app_settings.h"
#include "core/app_snack.h"
#include "core/app_state.h"
#include "core/tivu_service.h"
#include "e2e/e2e.h"
#include "platform/pref_store.h"
#include "platform/secret_store.h"
#include "support/fake_server.h"
#include "support/test_main.h"

using namespace tivu;
using tivu::test::FakeServer;

namespace
{

const QString kNotSaved = QStringLiteral("Mesaj diske kaydedilemedi; uygulama kapanırsa gönderilmeyebilir");

QStringList bubbles(const TivuService &s, const QString &key)
{
    QStringList out;
    for (const MsgPtr &m : s.history.value(key))
        out << (m->pending ? QStringLiteral("pending:") : QString()) + m->text;
    return out;
}

QStringList sentTexts(const FakeServer &server)
{
    QStringList out;
    for (const auto &f : server.framesOfType(QStringLiteral("send")))
        out << QString::fromStdString(f.json.value("text", std::string()));
    return out;
}

} // namespace

class TestOutboxStore : public QObject
{
    Q_OBJECT

    QTemporaryDir dir;
    MemorySecretStore *secrets = nullptr;
    std::unique_ptr<FakeServer> server;
    std::unique_ptr<TivuService> svc;
    QStringList bars;
    const Chat direct1{QStringLiteral("direct"), 1, QStringLiteral("Ayşe")};

    void newService(const QString &account)
    {
        svc = std::make_unique<TivuService>();
        svc->host = server->host();
        signIn(account);
    }
    void signIn(const QString &account)
    {
        svc->token = QStringLiteral("jeton-") + account;
        svc->tivuId = account;
    }
    void goOnline()
    {
        svc->connect();
        QTRY_VERIFY(svc->hadState);
    }

private Q_SLOTS:
    void init()
    {
        settings().load(std::make_unique<MemoryPrefStore>());
        auto s = std::make_unique<MemorySecretStore>();
        secrets = s.get();
        SecretStore::setInstance(std::move(s));
        E2E::reset();
        E2E::init();
        bars.clear();
        setSnackSink([this](const QString &text, int) { bars << text; });
        server = std::make_unique<FakeServer>();
        server->onFrame(QStringLiteral("init"), [](const tivu::test::WsFrame &) {
            return std::vector<nlohmann::json>{{{"t", "state"}}};
        });
        newService(QStringLiteral("111"));
    }

    void cleanup()
    {
        setSnackSink({});
        svc.reset();
        server.reset();
    }

    // The text waits in memory and goes out in this run; the bar tells the
    // user it would not survive a restart. A store that works says nothing.
    void unstoredTextSaysSo_data()
    {
        QTest::addColumn<QString>("failure");
        QTest::newRow("stored") << "";
        QTest::newRow("protected storage unreadable") << "secrets";
        QTest::newRow("preference file cannot be written") << "file";
    }
    void unstoredTextSaysSo()
    {
        QFETCH(QString, failure);
        if (failure == QLatin1String("secrets")) {
            secrets->setStoreUnreadable(true);
        } else if (failure == QLatin1String("file")) {
            // Its folder is a plain file: every write of the store fails.
            QFile blocker(dir.filePath(QStringLiteral("blocker")));
            QVERIFY(blocker.open(QIODevice::WriteOnly));
            blocker.close();
            settings().load(
                std::make_unique<JsonFilePrefStore>(blocker.fileName() + QStringLiteral("/p.json")));
        }
        svc->sendText(direct1, QStringLiteral("kaydedilsin mi"));
        QCOMPARE(bubbles(*svc, direct1.key()), QStringList{QStringLiteral("pending:kaydedilsin mi")});
        QCOMPARE(svc->outbox.size(), 1);
        QCOMPARE(bars, failure.isEmpty() ? QStringList{} : QStringList{kNotSaved});

        goOnline();
        QTRY_COMPARE(sentTexts(*server), QStringList{QStringLiteral("kaydedilsin mi")});
    }

    // After a sign-out with texts still queued, the next account sees none of
    // them; they stay queued and go out when their own account is back.
    void restoredTextsBelongToTheirAccount()
    {
        svc->sendText(direct1, QStringLiteral("birinci hesabın metni"));
        QCOMPARE(svc->outbox.size(), 1);

        // Restart: the outbox is restored before the identity is known.
        svc = std::make_unique<TivuService>();
        svc->host = server->host();
        svc->loadOutbox();
        QCOMPARE(svc->outbox.size(), 1);
        QVERIFY(svc->history.isEmpty());
        QVERIFY(svc->lastText.isEmpty());

        // Another account signs in: nothing of the first is shown or sent.
        signIn(QStringLiteral("222"));
        svc->showQueuedTexts();
        QVERIFY(bubbles(*svc, direct1.key()).isEmpty());
        QVERIFY(!svc->lastText.contains(direct1.key()));
        goOnline();
        svc->_send(command("marker"));
        QVERIFY(server->waitForFrame(QStringLiteral("marker")));
        QVERIFY(sentTexts(*server).isEmpty());
        QCOMPARE(svc->outbox.size(), 1);

        // The first account is back (a fresh start): its text is shown once and sent.
        svc = std::make_unique<TivuService>();
        svc->host = server->host();
        svc->loadOutbox();
        signIn(QStringLiteral("111"));
        svc->showQueuedTexts();
        svc->showQueuedTexts();
        QCOMPARE(bubbles(*svc, direct1.key()), QStringList{QStringLiteral("pending:birinci hesabın metni")});
        QCOMPARE(svc->lastText.value(direct1.key()), QStringLiteral("birinci hesabın metni"));
        goOnline();
        QTRY_COMPARE(sentTexts(*server), QStringList{QStringLiteral("birinci hesabın metni")});
    }

    // Signing in shows the texts that account queued in an earlier run.
    void signInShowsTheAccountsQueuedTexts()
    {
        svc->sendText(direct1, QStringLiteral("bekleyen"));
        auto &global = tivu::tivu();
        global.endSession();
        global.history.clear();
        global.loadOutbox();
        QVERIFY(global.history.value(direct1.key()).isEmpty());
        QVERIFY(_saveSession(QStringLiteral("jeton"), QStringLiteral("a@example.com"), std::nullopt,
                             QStringLiteral("111")));
        QCOMPARE(bubbles(global, direct1.key()), QStringList{QStringLiteral("pending:bekleyen")});
        global.endSession();
    }
};

TIVU_TEST_MAIN(TestOutboxStore)
#include "tst_outbox_store.moc"

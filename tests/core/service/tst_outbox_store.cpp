// The stored outbox under failure and across accounts: a text that cannot be
// stored says so (and is still sent in this run), restored texts are shown
// only to the account that queued them, a flushed text stays until its echo,
// an outbox set aside is read back, nothing goes out in plain while the device
// key cannot be read, and a waiting rotation comes before what was queued.
#include <QtTest>

#include <memory>

#include "auth/auth.h"
#include "core/app_settings.h"
#include "core/app_snack.h"
#include "core/app_state.h"
#include "core/service/tivu_service.h"
#include "e2e/e2e.h"
#include "platform/pref_store.h"
#include "platform/secrets/secret_store.h"
#include "support/fake_server.h"
#include "support/test_main.h"

using namespace tivu;
using tivu::test::FakeServer;

namespace
{

const QString kNotSaved = QStringLiteral("Mesaj diske kaydedilemedi; uygulama kapanırsa gönderilmeyebilir");
const QString kKeyWaiting =
    QStringLiteral("Şifreleme anahtarı okunamadı — mesajların anahtar okununca gönderilecek");

QString jsonText(const nlohmann::json &j)
{
    return j.is_string() ? QString::fromStdString(j.get<std::string>()) : QString();
}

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
    nlohmann::json stateReply = {{"t", "state"}};
    std::unique_ptr<MemorySecretStore> peerStore;
    std::unique_ptr<E2EEngine> peer;
    const Chat direct1{QStringLiteral("direct"), 1, QStringLiteral("Ayşe")};
    const Chat direct2{QStringLiteral("direct"), 2, QStringLiteral("Anahtarsız")};
    const Chat group5{QStringLiteral("group"), 5, QStringLiteral("Ekip")};

    // The texts of the outbox as stored, opened with the key in protected storage.
    QStringList storedTexts()
    {
        TivuService reader;
        reader.loadOutbox();
        QStringList out;
        for (const Cmd &e : reader.outbox)
            out << QString::fromStdString(e.value("text", std::string()));
        return out;
    }
    QStringList queuedTexts() const
    {
        QStringList out;
        for (const Cmd &e : svc->outbox)
            out << QString::fromStdString(e.value("text", std::string()));
        return out;
    }
    void echo(const QString &key, const QString &text, qint64 id)
    {
        const qsizetype colon = key.indexOf(QLatin1Char(':'));
        server->send({{"t", "message"},
                      {"chatKind", key.left(colon).toStdString()},
                      {"chatId", key.mid(colon + 1).toLongLong()},
                      {"item", {{"id", id}, {"dir", "snd"}, {"text", text.toStdString()}}}});
    }
    void sync()
    {
        svc->_send(command("marker"));
        QVERIFY(server->waitForFrame(QStringLiteral("marker")));
    }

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
        stateReply = {{"t", "state"}};
        server->onFrame(QStringLiteral("init"), [this](const tivu::test::WsFrame &) {
            return std::vector<nlohmann::json>{stateReply};
        });
        peerStore = std::make_unique<MemorySecretStore>();
        peer = std::make_unique<E2EEngine>(peerStore.get());
        peer->init();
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
        if (failure == QLatin1String("secrets")) {
            // The contact's pinned key cannot be read either: the text waits
            // for the store, as it would for the device key.
            sync();
            QVERIFY(sentTexts(*server).isEmpty());
            secrets->setStoreUnreadable(false);
            svc->onSecretsReadable();
        }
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

    // A flushed text stays queued (and its bubble pending) until its echo
    // comes: a socket that dies first, or a restart, sends it once more, and
    // never a third time.
    void flushedTextStaysUntilItsEcho_data()
    {
        QTest::addColumn<bool>("echoed");
        QTest::newRow("echo after the resend") << true;
        QTest::newRow("never echoed") << false;
    }
    void flushedTextStaysUntilItsEcho()
    {
        QFETCH(bool, echoed);
        svc->setReconnectDelayMs(50);
        svc->sendText(direct1, QStringLiteral("yolda"));
        goOnline();
        QTRY_COMPARE(sentTexts(*server), QStringList{QStringLiteral("yolda")});
        QCOMPARE(queuedTexts(), QStringList{QStringLiteral("yolda")});
        QCOMPARE(storedTexts(), QStringList{QStringLiteral("yolda")});
        QCOMPARE(bubbles(*svc, direct1.key()), QStringList{QStringLiteral("pending:yolda")});

        // The socket dies before the echo: sent again after the next "state".
        server->abortClients();
        QTRY_COMPARE(server->connections().size(), 2);
        QTRY_COMPARE(sentTexts(*server), QStringList({QStringLiteral("yolda"), QStringLiteral("yolda")}));
        QCOMPARE(bubbles(*svc, direct1.key()), QStringList{QStringLiteral("pending:yolda")});

        if (echoed) {
            echo(direct1.key(), QStringLiteral("yolda"), 77);
            QTRY_VERIFY(svc->outbox.isEmpty());
            QCOMPARE(bubbles(*svc, direct1.key()), QStringList{QStringLiteral("yolda")});
            QCOMPARE(storedTexts(), QStringList{});
        }
        // Another socket that dies, then a restart: no third send.
        server->abortClients();
        QTRY_COMPARE(server->connections().size(), 3);
        QTRY_VERIFY(svc->connected);
        newService(QStringLiteral("111"));
        svc->loadOutbox();
        goOnline();
        sync();
        QCOMPARE(sentTexts(*server), QStringList({QStringLiteral("yolda"), QStringLiteral("yolda")}));
        QVERIFY(svc->outbox.isEmpty());
        QCOMPARE(storedTexts(), QStringList{});
    }

    // Across a restart the count is kept: a text flushed once before the
    // restart goes out once more after it.
    void flushedTextIsSentOnceMoreAfterARestart()
    {
        svc->sendText(direct1, QStringLiteral("yeniden"));
        goOnline();
        QTRY_COMPARE(sentTexts(*server), QStringList{QStringLiteral("yeniden")});
        newService(QStringLiteral("111"));
        svc->loadOutbox();
        QCOMPARE(bubbles(*svc, direct1.key()), QStringList{QStringLiteral("pending:yeniden")});
        goOnline();
        QTRY_COMPARE(sentTexts(*server), QStringList({QStringLiteral("yeniden"), QStringLiteral("yeniden")}));
        echo(direct1.key(), QStringLiteral("yeniden"), 78);
        QTRY_VERIFY(svc->outbox.isEmpty());
    }

    // An outbox set aside at start (its key could not be read) comes back,
    // before the texts queued since, once protected storage answers: at the
    // lock's re-read, at the once-a-minute try, or at the next start. The copy
    // goes once the merged outbox is stored.
    void setAsideOutboxIsReadBack_data()
    {
        QTest::addColumn<QString>("when");
        QTest::newRow("store asked again") << "retry";
        QTest::newRow("timed try") << "timer";
        QTest::newRow("next start") << "restart";
    }
    void setAsideOutboxIsReadBack()
    {
        QFETCH(QString, when);
        svc->sendText(direct1, QStringLiteral("önce"));
        secrets->setUnreadable(TivuService::outboxKeyName());
        newService(QStringLiteral("111"));
        if (when == QLatin1String("timer"))
            svc->setKeyRetryIntervalMs(50);
        svc->loadOutbox();
        QVERIFY(svc->outbox.isEmpty());
        QVERIFY(!settings().getStr(TivuService::outboxSetAsideKey()).isEmpty());
        svc->sendText(direct1, QStringLiteral("sonra"));

        secrets->setUnreadable(TivuService::outboxKeyName(), false);
        if (when == QLatin1String("retry")) {
            QVERIFY(SecretStore::instance().retry());
        } else if (when == QLatin1String("restart")) {
            // This run's text lived only in memory (it could not be sealed).
            newService(QStringLiteral("111"));
            svc->loadOutbox();
        }
        const QStringList expected = when == QLatin1String("restart")
                                         ? QStringList{QStringLiteral("önce")}
                                         : QStringList({QStringLiteral("önce"), QStringLiteral("sonra")});
        QTRY_COMPARE(queuedTexts(), expected);
        QCOMPARE(storedTexts(), expected);
        QVERIFY(settings().getStr(TivuService::outboxSetAsideKey()).isEmpty());
        QVERIFY(!settings().prefs()->contains(AppSettings::storedKey(TivuService::outboxSetAsideKey())));
        QStringList shown;
        for (const QString &t : expected)
            shown << QStringLiteral("pending:") + t;
        QCOMPARE(bubbles(*svc, direct1.key()), shown);

        // Merging again (a merge cut short) adds nothing twice.
        settings().setStr(TivuService::outboxSetAsideKey(), settings().getStr(QStringLiteral("outbox")));
        newService(QStringLiteral("111"));
        svc->loadOutbox();
        QCOMPARE(queuedTexts(), expected);
        goOnline();
        QTRY_COMPARE(sentTexts(*server), expected);
    }

    // While the device key cannot be read, texts to contacts with a key and to
    // groups wait (never plain), a bar says why, and they go out sealed once
    // the store answers; a contact without a public key keeps plain texts,
    // and what arrives in plain is still read.
    void unreadableDeviceKeyHoldsTexts()
    {
        E2E::addGroupKey(5, E2E::newGroupKey(), 1);
        const QByteArray groupKey = E2E::engine()._groupKeyList(5).value(0);
        secrets->setUnreadable(QStringLiteral("e2e_seed"));
        E2E::reset();
        E2E::init();
        E2E::loadGroupKeys();
        QVERIFY(E2E::keyUnreadable());
        svc->setKeyRetryIntervalMs(50);
        svc->loadOutbox();
        stateReply["contacts"] = {{{"contactId", 1}, {"pubkey", peer->myPublicKeyB64()->toStdString()}},
                                  {{"contactId", 2}, {"pubkey", nullptr}}};
        stateReply["groups"] = {{{"groupId", 5}, {"name", "Ekip"}}};

        svc->sendText(direct1, QStringLiteral("gizli"));
        goOnline();
        svc->sendText(group5, QStringLiteral("grup gizli"));
        svc->sendText(direct2, QStringLiteral("açık"));
        sync();
        QCOMPARE(sentTexts(*server), QStringList{QStringLiteral("açık")});
        QCOMPARE(queuedTexts(), QStringList({QStringLiteral("gizli"), QStringLiteral("grup gizli")}));
        QVERIFY(bars.contains(kKeyWaiting));
        QCOMPARE(bubbles(*svc, group5.key()), QStringList{QStringLiteral("pending:grup gizli")});
        // No setPubkey without a key; received plain texts still show.
        QVERIFY(server->framesOfType(QStringLiteral("setPubkey")).isEmpty());
        server->send({{"t", "message"},
                      {"chatKind", "direct"},
                      {"chatId", 1},
                      {"item", {{"id", 5}, {"dir", "rcv"}, {"text", "merhaba"}}}});
        QTRY_COMPARE(bubbles(*svc, direct1.key()),
                     QStringList({QStringLiteral("pending:gizli"), QStringLiteral("merhaba")}));
        // Another "state" while the key is still unreadable sends nothing more.
        server->send(stateReply);
        sync();
        QCOMPARE(sentTexts(*server), QStringList{QStringLiteral("açık")});

        // The keyring answers at a later try: both go out sealed.
        secrets->setUnreadable(QStringLiteral("e2e_seed"), false);
        QTRY_COMPARE(server->framesOfType(QStringLiteral("send")).size(), 3);
        QVERIFY(!E2E::keyUnreadable());
        const auto sends = server->framesOfType(QStringLiteral("send"));
        QCOMPARE(sends.at(1).json["enc"], nlohmann::json(true));
        QCOMPARE(peer->decrypt(jsonText(sends.at(1).json["text"]), jsonText(sends.at(1).json["nonce"]),
                               *E2E::myPublicKeyB64()),
                 std::optional<QString>(QStringLiteral("gizli")));
        QCOMPARE(sends.at(2).json["enc"], nlohmann::json(true));
        MemorySecretStore memberStore;
        E2EEngine member(&memberStore);
        member.addGroupKey(5, groupKey, 1);
        QCOMPARE(member.decGroup(5, jsonText(sends.at(2).json["text"]), jsonText(sends.at(2).json["nonce"])),
                 std::optional<QString>(QStringLiteral("grup gizli")));
    }

    // A group text queued offline while the group's rotation waits is sealed
    // only at the flush, after the rotation: a removed member's key does not
    // open it.
    void offlineGroupTextWaitsForTheRotation()
    {
        svc->setRotationWindowMs(600000);
        E2E::addGroupKey(5, E2E::newGroupKey(), 1);
        stateReply["groups"] = {{{"groupId", 5}, {"name", "Ekip"}}};
        goOnline();
        const nlohmann::json members = {{{"uid", "9"}, {"pubkey", peer->myPublicKeyB64()->toStdString()}}};
        const nlohmann::json rotate = {{"t", "groupKey"},
                                       {"groupId", 5},
                                       {"rotateNeeded", true},
                                       {"allMembers", members},
                                       {"needProvision", nullptr}};
        server->send(rotate);
        QTRY_COMPARE(E2E::groupKeyVer(5), qint64(2));
        // Asked again within the window: it waits.
        server->send(rotate);
        QTRY_VERIFY(svc->_rotationWaiting(5));
        const QByteArray oldKey = E2E::engine()._groupKeyList(5).value(0);

        QVERIFY(server->setRefuseConnections(true));
        server->abortClients();
        QTRY_VERIFY(!svc->connected);
        svc->sendText(group5, QStringLiteral("yeni üyeler için"));
        QCOMPARE(queuedTexts(), QStringList{QStringLiteral("yeni üyeler için")});
        QCOMPARE(E2E::groupKeyVer(5), qint64(2));
        // Stored sealed at rest like every entry.
        QVERIFY(!settings().getStr(QStringLiteral("outbox")).contains(QLatin1String("üyeler")));

        server->clearFrames();
        QVERIFY(server->setRefuseConnections(false));
        svc->connect();
        const auto sent = server->waitForFrame(QStringLiteral("send"));
        QVERIFY(sent);
        QCOMPARE(E2E::groupKeyVer(5), qint64(3));
        QStringList order;
        for (const auto &f : server->frames())
            if (f.type() == QLatin1String("groupKeyRotate") || f.type() == QLatin1String("send"))
                order << f.type();
        QCOMPARE(order.mid(0, 2), QStringList({QStringLiteral("groupKeyRotate"), QStringLiteral("send")}));
        QCOMPARE(sent->json["enc"], nlohmann::json(true));
        MemorySecretStore removedStore;
        E2EEngine removed(&removedStore);
        removed.addGroupKey(5, oldKey, 2);
        QCOMPARE(removed.decGroup(5, jsonText(sent->json["text"]), jsonText(sent->json["nonce"])),
                 std::nullopt);
        QCOMPARE(E2E::decGroup(5, jsonText(sent->json["text"]), jsonText(sent->json["nonce"])),
                 std::optional<QString>(QStringLiteral("yeni üyeler için")));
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

// Contact keys pinned on first use: a different key later (or none, or the
// contact left out) is used, moves the pin, leaves one local line in the
// conversation and drops the verified mark; the pins outlive a restart, are
// read only for their account, wait for a locked store and leave with the
// account; an entry that is not understood is kept aside; group members' keys
// are pinned too; a "secVerified" answers the "verifyCode" it belongs to.
#include <QtTest>

#include <memory>

#include "core/app_settings.h"
#include "core/app_snack.h"
#include "core/keys/chat_sealed.h"
#include "core/keys/key_pins.h"
#include "core/service/tivu_service.h"
#include "e2e/e2e.h"
#include "platform/pref_store.h"
#include "platform/secrets/secret_store.h"
#include "support/fake_server.h"
#include "support/test_main.h"

using namespace tivu;
using nlohmann::json;
using tivu::test::FakeServer;

namespace
{

const QString kNotice =
    QStringLiteral("🔑 Ayşe için güvenlik anahtarı değişti. Yeni bir cihaz olabilir; emin olmak "
                   "için güvenlik kodunu yeniden karşılaştır.");

json contactWith(qint64 id, const char *name, const std::optional<QString> &key)
{
    json c = {{"contactId", id}, {"name", name}};
    c["pubkey"] = key ? json(key->toStdString()) : json(nullptr);
    return c;
}

} // namespace

class TestKeyPins : public QObject
{
    Q_OBJECT

    MemorySecretStore *secrets = nullptr;
    std::unique_ptr<FakeServer> server;
    std::unique_ptr<TivuService> svc;
    json stateReply = {{"t", "state"}};
    // Ayşe's and Can's devices, and a key of the server's own, which must
    // never open what is sent after a change nobody was asked about.
    MemorySecretStore peerStore, otherStore, serverStore;
    std::unique_ptr<E2EEngine> peerA, peerB, serverKey;
    QString keyA, keyB, keyS;
    QStringList bars;
    const Chat ayse{QStringLiteral("direct"), 1, QStringLiteral("Ayşe")};

    void newService()
    {
        svc = std::make_unique<TivuService>();
        svc->host = server->host();
        svc->setReconnectDelayMs(50);
        svc->token = QStringLiteral("jeton");
        svc->tivuId = QStringLiteral("111");
    }
    void setKey(const std::optional<QString> &key, bool listed = true)
    {
        stateReply["contacts"] = listed
                                     ? json::array({contactWith(1, "Ayşe", key), contactWith(2, "Can", keyB)})
                                     : json::array({contactWith(2, "Can", keyB)});
    }
    // Everything sent so far has reached the server.
    void sync()
    {
        svc->_send(command("marker"));
        QVERIFY(server->waitForFrame(QStringLiteral("marker")));
    }
    QList<tivu::test::WsFrame> sends() const { return server->framesOfType(QStringLiteral("send")); }
    std::optional<QString> openedBy(E2EEngine &peer, const tivu::test::WsFrame &f) const
    {
        return peer.decrypt(QString::fromStdString(f.json.value("text", std::string())),
                            QString::fromStdString(f.json.value("nonce", std::string())),
                            E2E::myPublicKeyB64());
    }
    void goOnline()
    {
        svc->connect();
        QTRY_VERIFY(svc->hadState && svc->connected);
    }
    // Sends a "state" and waits until the service has taken it.
    void sendState()
    {
        server->clearFrames();
        server->send(stateReply);
        // Answered with "groupKeyGet" once the events before it are handled.
        server->send({{"t", "groupKeyReady"}, {"groupId", 77}});
        QVERIFY(server->waitForFrame(QStringLiteral("groupKeyGet")));
        server->clearFrames();
    }
    int notices() const
    {
        int n = 0;
        for (const MsgPtr &m : svc->history.value(ayse.key()))
            if (TivuService::isKeyNotice(*m)) {
                ++n;
                if (m->text != kNotice)
                    return -1;
            }
        return n;
    }
    QStringList shape() const
    {
        QStringList out;
        for (const MsgPtr &m : svc->history.value(ayse.key()))
            out << (TivuService::isKeyNotice(*m) ? QStringLiteral("notice") : m->text);
        return out;
    }
    void history(const QList<json> &items)
    {
        json list = json::array();
        for (const json &i : items)
            list.push_back(i);
        server->send({{"t", "history"}, {"chatKind", "direct"}, {"chatId", 1}, {"items", list}});
        QTRY_COMPARE(svc->history.value(ayse.key()).size() >= qsizetype(items.size()), true);
    }
    void verify(qint64 chatId)
    {
        svc->verifyContact(chatId);
        QVERIFY(server->waitForFrame(QStringLiteral("verifyCode")));
        server->clearFrames();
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
        server->onFrame(QStringLiteral("init"),
                        [this](const tivu::test::WsFrame &) { return std::vector<json>{stateReply}; });
        peerA = std::make_unique<E2EEngine>(&peerStore);
        peerA->init();
        peerB = std::make_unique<E2EEngine>(&otherStore);
        peerB->init();
        serverKey = std::make_unique<E2EEngine>(&serverStore);
        serverKey->init();
        keyA = *peerA->myPublicKeyB64();
        keyB = *peerB->myPublicKeyB64();
        keyS = *serverKey->myPublicKeyB64();
        newService();
    }
    void cleanup()
    {
        setSnackSink({});
        svc.reset();
        server.reset();
    }

    void laterStateAgainstThePin_data()
    {
        QTest::addColumn<bool>("keyStays"); // the second "state" still has a key
        QTest::addColumn<bool>("same");     // ... and it is the pinned one
        QTest::addColumn<bool>("listed");   // the contact is in the second "state" at all
        QTest::newRow("another key") << true << false << true;
        QTest::newRow("no key any more") << false << false << true;
        QTest::newRow("left out of the list") << false << false << false;
        QTest::newRow("the pinned key") << true << true << true;
    }
    void laterStateAgainstThePin()
    {
        QFETCH(bool, keyStays);
        QFETCH(bool, same);
        QFETCH(bool, listed);
        const std::optional<QString> second =
            keyStays ? std::optional<QString>(same ? keyA : keyB) : std::nullopt;
        const bool changed = !same;
        setKey(keyA);
        goOnline();
        history({{{"id", 1}, {"dir", "rcv"}, {"text", "önce"}, {"ts", "2026-01-01T10:00:00Z"}}});
        verify(1);
        server->send({{"t", "secVerified"}, {"verified", true}});
        QTRY_VERIFY(svc->keyVerified(1));
        QCOMPARE(svc->keyPins.pin(1)->key, keyA);

        setKey(second, listed);
        sendState();
        QCOMPARE(svc->pubkeys.value(1), second); // the new key is used
        QCOMPARE(notices(), changed ? 1 : 0);
        QCOMPARE(shape(), changed ? QStringList({QStringLiteral("önce"), QStringLiteral("notice")})
                                  : QStringList{QStringLiteral("önce")});
        QCOMPARE(svc->keyVerified(1), !changed);
        QCOMPARE(svc->asksBeforeSend(ayse), changed);
        QCOMPARE(svc->keyPins.changeUnseen(1), changed);
        QCOMPARE(isChatSealed(*svc, ayse), keyStays);
        const KeyPin *pin = svc->keyPins.pin(1);
        QVERIFY(pin);
        QCOMPARE(pin->gone, !keyStays);
        if (keyStays)
            QCOMPARE(pin->key, *second); // the pin moved
        QCOMPARE(pin->changes.size(), changed ? 1 : 0);

        // The same "state" again is no new change. When the history comes
        // again the line stays where it happened, later messages follow it,
        // and while it has not been in view it is also at the end.
        sendState();
        QCOMPARE(notices(), changed ? 1 : 0);
        const QList<json> items = {
            {{"id", 1}, {"dir", "rcv"}, {"text", "önce"}, {"ts", "2026-01-01T10:00:00Z"}},
            {{"id", 2}, {"dir", "rcv"}, {"text", "sonra"}, {"ts", "2099-01-01T10:00:00Z"}}};
        history(items);
        const QString notice = QStringLiteral("notice");
        QTRY_COMPARE(svc->history.value(ayse.key()).size(), changed ? 4 : 2);
        QCOMPARE(shape(), changed
                              ? QStringList({QStringLiteral("önce"), notice, QStringLiteral("sonra"), notice})
                              : QStringList({QStringLiteral("önce"), QStringLiteral("sonra")}));
        svc->keyLineShown(ayse);
        history(items);
        QTRY_COMPARE(shape(), changed ? QStringList({QStringLiteral("önce"), notice, QStringLiteral("sonra")})
                                      : QStringList({QStringLiteral("önce"), QStringLiteral("sonra")}));
        // Nothing of it went to the server.
        QVERIFY(server->framesOfType(QStringLiteral("send")).isEmpty());

        // Going on once settles the question; the safety code looked at settles the warning.
        svc->sendConfirmed(ayse);
        QVERIFY(!svc->asksBeforeSend(ayse));
        svc->keyChangeSeen(1);
        QVERIFY(!svc->keyPins.changeUnseen(1));
    }

    // A key that comes back after none is the same peer; one that was never
    // there is pinned quietly when it first comes.
    void keyBackAfterNone()
    {
        setKey(std::nullopt);
        goOnline();
        QVERIFY(!svc->keyPins.pin(1));
        setKey(keyA);
        sendState();
        QCOMPARE(svc->keyPins.pin(1)->changes.size(), 0);
        setKey(std::nullopt);
        sendState();
        setKey(keyA);
        sendState();
        QCOMPARE(svc->keyPins.pin(1)->changes.size(), 1);
        QVERIFY(!svc->keyPins.pin(1)->gone);
        setKey(keyB);
        sendState();
        QCOMPARE(svc->keyPins.pin(1)->changes.size(), 2);
    }

    void pinsOutliveARestartAndLeaveWithTheAccount_data()
    {
        QTest::addColumn<bool>("deleted");
        QTest::newRow("signed out") << false;
        QTest::newRow("account deleted") << true;
    }
    void pinsOutliveARestartAndLeaveWithTheAccount()
    {
        QFETCH(bool, deleted);
        setKey(keyA);
        goOnline();
        QVERIFY(secrets->entries().contains(KeyPins::entryName()));
        // Never in the plain preference store.
        for (const QString &k : settings().prefs()->keys())
            QVERIFY(!settings().prefs()->getString(k).value_or(QString()).contains(keyA));

        svc.reset();
        newService();
        setKey(keyB);
        goOnline();
        QVERIFY(svc->keyPins.changeUnseen(1));
        QCOMPARE(svc->keyPins.pin(1)->key, keyB);

        svc->endSession(deleted);
        QVERIFY(!secrets->entries().contains(KeyPins::entryName()));
        QVERIFY(!svc->keyPins.pin(1));

        // Signed in again: the first key is pinned anew, without a notice.
        svc.reset();
        newService();
        setKey(keyA);
        goOnline();
        QVERIFY(!svc->keyPins.changeUnseen(1));
        QCOMPARE(svc->keyPins.pin(1)->key, keyA);
    }

    // The line is known by a flag only the client sets: an item the server
    // sends with the line's direction and text is no line.
    void serverItemIsNeverTheLine()
    {
        setKey(keyA);
        goOnline();
        history({});
        server->send({{"t", "message"},
                      {"chatKind", "direct"},
                      {"chatId", 1},
                      {"item",
                       {{"id", 9},
                        {"dir", TivuService::keyNoticeDir().toStdString()},
                        {"text", kNotice.toStdString()}}}});
        server->send({{"t", "history"},
                      {"chatKind", "direct"},
                      {"chatId", 1},
                      {"items",
                       {{{"id", 8},
                         {"dir", TivuService::keyNoticeDir().toStdString()},
                         {"text", kNotice.toStdString()}}}}});
        sendState();
        QCOMPARE(notices(), 0);
    }

    // With protected storage locked at start nothing is taken as first seen:
    // texts to the contact wait, and once the store answers the stored pins
    // are compared with the key the server gave meanwhile (the line and the
    // question) before anything that waited goes.
    void lockedStoreAtStartThenSwap_data()
    {
        QTest::addColumn<bool>("wholeStore"); // the device key could not be read either
        QTest::newRow("pins unreadable") << false;
        QTest::newRow("whole store locked") << true;
    }
    void lockedStoreAtStartThenSwap()
    {
        QFETCH(bool, wholeStore);
        setKey(keyA);
        goOnline();
        verify(1);
        server->send({{"t", "secVerified"}, {"verified", true}});
        QTRY_VERIFY(svc->keyVerified(1));

        svc.reset();
        if (wholeStore) {
            secrets->setStoreUnreadable(true);
            E2E::reset();
            E2E::init();
            QVERIFY(E2E::keyUnreadable());
        } else {
            secrets->setUnreadable(KeyPins::entryName());
        }
        newService();
        svc->loadOutbox();
        setKey(keyS); // the server swapped Ayşe's key
        goOnline();
        svc->sendText(ayse, QStringLiteral("gizli"));
        sync();
        QVERIFY(sends().isEmpty());
        QVERIFY(!svc->keyPins.pin(1));
        QCOMPARE(shape(), QStringList{QStringLiteral("gizli")});

        if (wholeStore)
            secrets->setStoreUnreadable(false);
        else
            secrets->setUnreadable(KeyPins::entryName(), false);
        QVERIFY(SecretStore::instance().retry());
        QTRY_COMPARE(notices(), 1);
        QVERIFY(svc->asksBeforeSend(ayse));
        QVERIFY(svc->holdsForAnswer(ayse));
        QVERIFY(!svc->keyVerified(1));
        sync();
        QVERIFY(sends().isEmpty());

        // The user goes on in the chat: the text is sealed for the key in use now.
        svc->sendConfirmed(ayse);
        QVERIFY(server->waitForFrame(QStringLiteral("send")));
        QCOMPARE(sends().size(), 1);
        QCOMPARE(openedBy(*serverKey, sends().first()), std::optional<QString>(QStringLiteral("gizli")));
    }

    // A sign-out while the store is locked removes the pins once it answers:
    // later in the same run, or at the next start.
    void signOutWhileLockedRemovesThePinsLater_data()
    {
        QTest::addColumn<bool>("restart");
        QTest::newRow("store answers in this run") << false;
        QTest::newRow("next start") << true;
    }
    void signOutWhileLockedRemovesThePinsLater()
    {
        QFETCH(bool, restart);
        svc->loadOutbox();
        setKey(keyA);
        goOnline();
        secrets->setUnreadable(KeyPins::entryName());
        svc->endSession();
        QVERIFY(secrets->entries().contains(KeyPins::entryName()));
        secrets->setUnreadable(KeyPins::entryName(), false);
        if (!restart) {
            QVERIFY(SecretStore::instance().retry());
            QTRY_VERIFY(!secrets->entries().contains(KeyPins::entryName()));
            return;
        }
        svc.reset();
        newService();
        setKey(keyB);
        goOnline();
        // The old pins were not read: the key now is a first key.
        QVERIFY(!svc->keyPins.changeUnseen(1));
        QCOMPARE(svc->keyPins.pin(1)->key, keyB);
        QCOMPARE(svc->keyPins.pin(1)->changes.size(), 0);
    }

    // Stored pins are read only by the account that wrote them.
    void pinsAreReadOnlyByTheirAccount_data()
    {
        QTest::addColumn<QString>("account");
        QTest::newRow("same account") << "111";
        QTest::newRow("another account") << "222";
    }
    void pinsAreReadOnlyByTheirAccount()
    {
        QFETCH(QString, account);
        setKey(keyA);
        goOnline();
        svc.reset();
        newService();
        svc->tivuId = account;
        setKey(keyB);
        goOnline();
        const bool own = account == QLatin1String("111");
        QCOMPARE(svc->keyPins.pin(1)->changes.size(), own ? 1 : 0);
        QCOMPARE(svc->keyPins.changeUnseen(1), own);
        const json stored = json::parse(secrets->entries().value(KeyPins::entryName()).toStdString());
        QCOMPARE(stored["account"], json(account.toStdString()));
    }

    // An entry that reads but is not understood is kept aside, not written
    // over in silence: every contact counts as changed once, and a bar says so.
    void unparsableEntryIsKeptAside_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::newRow("not JSON") << R"({"account":"111","pins":[)";
        QTest::newRow("no account") << R"({"pins":[]})";
        QTest::newRow("pins not a list") << R"({"account":"111","pins":{}})";
        QTest::newRow("pin without a key") << R"({"account":"111","pins":[{"id":1}]})";
        QTest::newRow("id as a text") << R"({"account":"111","pins":[{"id":"1","key":"a"}]})";
        QTest::newRow("change of another type")
            << R"({"account":"111","pins":[{"id":1,"key":"a","changes":[5]}]})";
    }
    void unparsableEntryIsKeptAside()
    {
        QFETCH(QString, stored);
        const QString kUnparsable =
            QStringLiteral("Kayıtlı güvenlik anahtarları okunamadı; her kişinin anahtarı "
                           "değişmiş sayıldı. Güvenlik kodlarını yeniden karşılaştır.");
        secrets->put(KeyPins::entryName(), stored);
        setKey(keyA);
        goOnline();
        QCOMPARE(secrets->entries().value(KeyPins::setAsideName()), stored);
        for (const qint64 id : {1, 2}) {
            QVERIFY(svc->keyPins.pin(id));
            QCOMPARE(svc->keyPins.pin(id)->changes.size(), 1);
            QVERIFY(svc->keyPins.changeUnseen(id));
        }
        QCOMPARE(bars.count(kUnparsable), 1);
        // Nothing of the chat had arrived when it was seen: the line comes
        // first, and while it has not been in view also at the end.
        history({{{"id", 1}, {"dir", "rcv"}, {"text", "önce"}}});
        QCOMPARE(shape(),
                 QStringList({QStringLiteral("notice"), QStringLiteral("önce"), QStringLiteral("notice")}));

        // Once: the pins written since are read at the next start.
        svc.reset();
        newService();
        goOnline();
        QCOMPARE(svc->keyPins.pin(1)->changes.size(), 1);
        QCOMPARE(bars.count(kUnparsable), 1);
        QCOMPARE(secrets->entries().value(KeyPins::setAsideName()), stored);
    }

    // Group members' keys are pinned by user id: a changed one and a key
    // version sealed by a key pinned for nobody leave lines in the group,
    // which come back where they were seen with its history; the keys are
    // still sealed for and taken as the server lists them.
    void groupMembersKeysArePinned()
    {
        E2E::addGroupKey(5, E2E::newGroupKey(), 1);
        stateReply["groups"] = {{{"groupId", 5}, {"name", "Ekip"}}};
        setKey(keyA);
        goOnline();
        const auto groupHistory = [&](const json &items) {
            server->send({{"t", "history"}, {"chatKind", "group"}, {"chatId", 5}, {"items", items}});
        };
        const auto lines = [&] {
            QStringList out;
            for (const MsgPtr &m : svc->history.value(QStringLiteral("group:5")))
                out << (TivuService::isKeyNotice(*m) ? m->text : QStringLiteral("msg:") + m->text);
            return out;
        };
        const json items = json::array({{{"id", 1}, {"dir", "rcv"}, {"text", "selam"}}});
        groupHistory(items);
        QTRY_COMPARE(lines(), QStringList{QStringLiteral("msg:selam")});
        const auto provision = [&](const QString &key) {
            server->clearFrames();
            server->send({{"t", "groupKey"},
                          {"groupId", 5},
                          {"needProvision", {{{"uid", "2"}, {"pubkey", key.toStdString()}}}}});
            QVERIFY(server->waitForFrame(QStringLiteral("groupKeyPut")));
        };
        const auto envelope = [&](E2EEngine &from, qint64 version) {
            from.addGroupKey(5, E2E::newGroupKey(), version);
            const std::optional<E2ECipher> sealed = from.sealGroupKey(5, *E2E::myPublicKeyB64());
            QVERIFY(sealed);
            server->send({{"t", "groupKey"},
                          {"groupId", 5},
                          {"envelope",
                           {{"encKey", sealed->cipher.toStdString()},
                            {"nonce", sealed->nonce.toStdString()},
                            {"fromPubkey", from.myPublicKeyB64()->toStdString()},
                            {"keyVer", version}}}});
            QTRY_COMPARE(E2E::groupKeyVer(5), version);
        };
        const QString memberLine = QStringLiteral("🔑 Can için güvenlik anahtarı değişti.");
        const QString senderLine = QStringLiteral("🔑 Grup anahtarı yeni bir anahtardan geldi.");

        provision(keyB); // first seen: pinned without a line
        provision(keyB);
        envelope(*peerA, 2); // sealed by a contact's pinned key
        QCOMPARE(lines(), QStringList{QStringLiteral("msg:selam")});

        envelope(*serverKey, 3); // taken, never silently
        QCOMPARE(lines(), QStringList({QStringLiteral("msg:selam"), senderLine}));
        provision(keyS); // Can's key is now the server's: still provisioned, never silently
        QCOMPARE(lines(), QStringList({QStringLiteral("msg:selam"), senderLine, memberLine}));

        // The history again, with a message the server stamps earlier: the
        // lines stay after what had arrived, the latest also at the end.
        groupHistory(
            json::array({{{"id", 1}, {"dir", "rcv"}, {"text", "selam"}, {"ts", "2026-01-01T10:00:00Z"}},
                         {{"id", 2}, {"dir", "rcv"}, {"text", "sonra"}, {"ts", "2000-01-01T10:00:00Z"}}}));
        QTRY_COMPARE(lines(), QStringList({QStringLiteral("msg:selam"), senderLine, memberLine,
                                           QStringLiteral("msg:sonra"), memberLine}));
        svc->keyLineShown(Chat(QStringLiteral("group"), 5, QStringLiteral("Ekip")));

        // Kept with the pins across a restart.
        svc.reset();
        newService();
        goOnline();
        groupHistory(items);
        QTRY_COMPARE(lines(), QStringList({QStringLiteral("msg:selam"), senderLine, memberLine}));
    }

    // Two pages asked in turn; each answer marks the contact it answers.
    void secVerifiedAnswersItsOwnRequest()
    {
        setKey(keyA);
        goOnline();
        verify(1);
        verify(2);
        server->send({{"t", "secVerified"}, {"verified", true}});
        QTRY_COMPARE(svc->secVerifiedChatId, std::optional<qint64>(1));
        QVERIFY(svc->keyVerified(1));
        QVERIFY(!svc->keyVerified(2));
        server->send({{"t", "secVerified"}, {"verified", false}});
        QTRY_COMPARE(svc->secVerifiedChatId, std::optional<qint64>(2));
        QVERIFY(!svc->keyVerified(2));
        // An answer nobody asked for marks nobody.
        server->send({{"t", "secVerified"}, {"verified", true}});
        QTRY_COMPARE(svc->secVerifiedEvents, quint64(3));
        QVERIFY(!svc->secVerifiedChatId);
        QVERIFY(!svc->keyVerified(2));
    }
};

TIVU_TEST_MAIN(TestKeyPins)
#include "tst_key_pins.moc"

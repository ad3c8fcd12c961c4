// Contact keys pinned on first use: a different key later (or none) is used,
// moves the pin, leaves one local line in the conversation and drops the
// verified mark; the pins outlive a restart and leave with the account; a
// "secVerified" answers the "verifyCode" it belongs to.
#include <QtTest>

#include <memory>

#include "core/app_settings.h"
#include "core/app_snack.h"
#include "core/chat_sealed.h"
#include "core/key_pins.h"
#include "core/tivu_service.h"
#include "e2e/e2e.h"
#include "platform/pref_store.h"
#include "platform/secret_store.h"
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
    MemorySecretStore peerStore, otherStore;
    std::unique_ptr<E2EEngine> peerA, peerB;
    QString keyA, keyB;
    const Chat ayse{QStringLiteral("direct"), 1, QStringLiteral("Ayşe")};

    void newService()
    {
        svc = std::make_unique<TivuService>();
        svc->host = server->host();
        svc->setReconnectDelayMs(50);
        svc->token = QStringLiteral("jeton");
        svc->tivuId = QStringLiteral("111");
    }
    void setKey(const std::optional<QString> &key)
    {
        stateReply["contacts"] = json::array({contactWith(1, "Ayşe", key), contactWith(2, "Can", keyB)});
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
        setSnackSink([](const QString &, int) {});
        server = std::make_unique<FakeServer>();
        server->onFrame(QStringLiteral("init"),
                        [this](const tivu::test::WsFrame &) { return std::vector<json>{stateReply}; });
        peerA = std::make_unique<E2EEngine>(&peerStore);
        peerA->init();
        peerB = std::make_unique<E2EEngine>(&otherStore);
        peerB->init();
        keyA = *peerA->myPublicKeyB64();
        keyB = *peerB->myPublicKeyB64();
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
        QTest::newRow("another key") << true << false;
        QTest::newRow("no key any more") << false << false;
        QTest::newRow("the pinned key") << true << true;
    }
    void laterStateAgainstThePin()
    {
        QFETCH(bool, keyStays);
        QFETCH(bool, same);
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

        setKey(second);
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
        QCOMPARE(shape(), changed ? QStringList({QStringLiteral("önce"), notice, QStringLiteral("sonra"), notice})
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

// Group-key rotations asked for by the server come at most once per window
// and group: a request inside the window waits and is carried out once, for
// the members of the newest request, and before anything new is sealed.
#include <QElapsedTimer>
#include <QtTest>

#include <map>
#include <memory>

#include "core/app_settings.h"
#include "core/clock.h"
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

constexpr qint64 kRotatedGroup = 7;

// The one group every test rotates; init gives this device key version 1 for it, so the first
// rotation produces version 2, and its keys are stored under the secret name "gk_7".
struct Peer {
    // The store is declared before the engine so it is built first and destroyed last, since the
    // engine is constructed with a pointer into it.
    std::unique_ptr<MemorySecretStore> store = std::make_unique<MemorySecretStore>();
    std::unique_ptr<E2EEngine> engine = std::make_unique<E2EEngine>(store.get());
};

} // namespace

class TestRotation : public QObject
{
    Q_OBJECT

    std::unique_ptr<FakeServer> server;
    // The service under test, connected to the fake server in init and fed server events directly
    // through feed.
    std::unique_ptr<TivuService> svc;
    // This device's own secret store, kept so burstWithinAMinute can read the group-key record the
    // engine wrote.
    std::unique_ptr<MemorySecretStore> myStore;
    // Other member devices by name, each with its own keys; their public keys fill allMembers and
    // their engines open the envelopes this device sends.
    std::map<QString, Peer> peers;
    // Installed as the global clock by init, so rotation windows pass only when a test calls
    // advance; waitingRotationRunsWhenTheWindowIsOver switches back to real time.
    ManualClock clk;

    // Throws for a name not created in init, and dereferences the key, so the peer's engine must
    // have been initialised (init does so for bob, carol, dave and eve).
    QString pub(const QString &name) { return *peers.at(name).engine->myPublicKeyB64(); }

    // Builds an allMembers list in the given order; describe reports envelope uids in frame order,
    // so members({"bob", "carol"}) in an immediate rotation shows up as
    // "groupKeyRotate:bob,carol@2".
    Json members(const QStringList &names)
    {
        Json out = Json::array();
        for (const QString &n : names)
            out.push_back({{"uid", toStd(n)}, {"pubkey", toStd(pub(n))}});
        return out;
    }

    // Hands the event to the service as if it came from the socket; it is handled synchronously,
    // before feed returns.
    void feed(const Json &event) { svc->_onData(QString::fromStdString(event.dump())); }

    // A server request to rotate kRotatedGroup's key for all; needProvision lists members who
    // should get the current key right away, as eve does in
    // waitingRotationRunsWhenTheWindowIsOver.
    Json rotateNeeded(const Json &all, const Json &need = Json::array())
    {
        return {{"t", "groupKey"},
                {"groupId", kRotatedGroup},
                {"rotateNeeded", true},
                {"allMembers", all},
                {"needProvision", need}};
    }

    // Everything the device sent so far, once a marker written now has arrived.
    QList<WsFrame> sentSoFar()
    {
        // Frames sent before this marker are recorded before it, so the loop below collects
        // exactly what the service sent so far.
        svc->_send(command("marker"));
        // On timeout nothing is returned and the recorded frames are left in place.
        if (!server->waitForFrame(QStringLiteral("marker"), 20000))
            return {};
        QList<WsFrame> out;
        for (const WsFrame &f : server->frames()) {
            if (f.type() == QLatin1String("marker"))
                break;
            // Keep-alive pings are left out so expected lists name only the frames under test.
            if (f.type() != QLatin1String("ping"))
                out << f;
        }
        // Clears the marker and everything before it, so the next call sees only newer frames.
        server->clearFrames();
        return out;
    }

    // "groupKeyRotate:carol@3", "groupKeyPut:eve@2", or the type.
    static QStringList describe(const QList<WsFrame> &frames)
    {
        QStringList out;
        for (const WsFrame &f : frames) {
            const QString t = f.type();
            if (t != QLatin1String("groupKeyPut") && t != QLatin1String("groupKeyRotate")) {
                out << t;
                continue;
            }
            QStringList uids;
            qint64 ver = -1;
            // The version reported is the last envelope's; a frame with no envelopes reads as
            // "groupKeyRotate:@-1".
            for (const Json &env : f.json["envelopes"]) {
                uids << toQString(env["uid"].get<std::string>());
                ver = env["keyVer"].get<qint64>();
            }
            out << t + QLatin1Char(':') + uids.join(QLatin1Char(',')) + QLatin1Char('@') +
                       QString::number(ver);
        }
        return out;
    }

    // Opens the envelope of a rotation for one member's device.
    bool openFor(const QString &name, const WsFrame &rotation)
    {
        // Looks for the envelope addressed to name and opens it with that peer's engine, naming
        // this device as sender; false when no envelope is for name. Success leaves the peer
        // holding that key version.
        for (const Json &env : rotation.json["envelopes"]) {
            if (toQString(env["uid"].get<std::string>()) != name)
                continue;
            return peers.at(name).engine->openGroupKey(kRotatedGroup,
                                                       toQString(env["encKey"].get<std::string>()),
                                                       toQString(env["nonce"].get<std::string>()),
                                                       E2E::myPublicKeyB64(), env["keyVer"].get<qint64>());
        }
        return false;
    }

private Q_SLOTS:
    void init()
    {
        // A fresh clock each test, so the previous test's advances do not leak into window timing.
        clk = ManualClock();
        setClock(&clk);
        settings().load(std::make_unique<MemoryPrefStore>());
        SecretStore::setInstance(std::make_unique<MemorySecretStore>());
        myStore = std::make_unique<MemorySecretStore>();
        E2E::reset(std::make_unique<E2EEngine>(myStore.get()));
        E2E::init();
        // Version 1 of the group key exists before any rotation, so rotations count up from 2.
        E2E::addGroupKey(kRotatedGroup, E2E::newGroupKey(), 1);
        peers.clear();
        for (const char *name : {"bob", "carol", "dave", "eve"})
            peers[QString::fromLatin1(name)].engine->init();
        server = std::make_unique<FakeServer>();
        svc = std::make_unique<TivuService>();
        svc->host = server->host();
        svc->connect();
        // Waits up to 20 s for the service to connect before any event is fed.
        QVERIFY(server->waitForClients(1, 20000));
        // The state event lists the group, as offlineRotationWaitsForTheNextState relies on; the
        // following sentSoFar drains the frames from connecting so each test starts with an empty
        // log.
        feed({{"t", "state"}, {"groups", {{{"groupId", kRotatedGroup}, {"name", "Ekip"}}}}});
        (void)sentSoFar();
    }

    void cleanup()
    {
        // The service goes first, while the server it is connected to still exists; the clock is
        // uninstalled last.
        svc.reset();
        server.reset();
        E2E::reset();
        setClock(nullptr);
    }

    void burstWithinAMinute()
    {
        // 10,000 requests 6 ms apart; each names a different newest member.
        QElapsedTimer took;
        took.start();
        // Requests arrive every 6 ms, at 0 to 59994 ms. The first rotates at once (version 2);
        // those up to 9996 ms wait, each replacing the last; request 1667 at 10002 ms is past the
        // window and rotates with its own member, and so on for 3334, 5001, 6668 and 8335.
        for (int i = 0; i < 10000; ++i) {
            feed(rotateNeeded(
                Json::array({{{"uid", "m" + std::to_string(i)}, {"pubkey", toStd(pub("bob"))}}})));
            clk.advance(6);
        }
        // Requests 8336 to 9999 are still waiting; moving to 70000 ms puts the clock past the
        // window from the rotation at 50010 ms, so the tick rotates for m9999 as version 8.
        clk.advance(10000);
        svc->rotationTick();
        // Wall time, measured with QElapsedTimer and not the manual clock, so the advances above
        // do not count.
        const qint64 ms = took.elapsed();
        qInfo("10000 requests handled in %lld ms", static_cast<long long>(ms));
        // Well under a second on an idle machine; the bound leaves room for
        // sanitizer builds on a loaded one (one rotation per request took minutes).
        QVERIFY2(ms < 60000, qPrintable(QString::number(ms)));

        // One rotation at once, then one per window with the request that
        // ended it, and the last waiting one when the timer ran.
        QStringList rotations;
        for (const QString &d : describe(sentSoFar()))
            if (d.startsWith(QLatin1String("groupKeyRotate")))
                rotations << d;
        QStringList expected;
        int ver = 2;
        for (int i : {0, 1667, 3334, 5001, 6668, 8335, 9999})
            expected << QStringLiteral("groupKeyRotate:m%1@%2").arg(i).arg(ver++);
        QCOMPARE(rotations, expected);

        // Every version stays, stored in the usual form.
        QCOMPARE(E2E::groupKeyVer(kRotatedGroup), 8);
        // Versions 1 to 8: the initial key plus seven rotations.
        QCOMPARE(E2E::engine()._groupKeyList(kRotatedGroup).size(), 8);
        const SecretRead stored = myStore->read(QStringLiteral("gk_7"));
        QVERIFY(stored.ok());
        QVERIFY2(stored.value.startsWith(QLatin1String("{\"ver\":8,\"keys\":[\"")), qPrintable(stored.value));
        const Json j = Json::parse(stored.value.toStdString());
        QCOMPARE(j["keys"].size(), size_t(8));
        // The record holds exactly the two fields ver and keys, with ver first as the prefix check
        // above requires.
        QCOMPARE(j.size(), size_t(2));
    }

    void waitingRotationRunsWhenTheWindowIsOver()
    {
        // Real time and a short window: the timer carries out the waiting one.
        setClock(nullptr);
        // The first request rotates at once for bob, carol and dave; the second waits and is
        // replaced by the third, whose needProvision sends eve the current key (version 2)
        // immediately. After 300 ms the timer rotates for carol and dave only.
        svc->setRotationWindowMs(300);
        feed(rotateNeeded(members({"bob", "carol", "dave"})));
        feed(rotateNeeded(members({"bob", "carol"})));
        feed(rotateNeeded(members({"carol", "dave"}), members({"eve"})));
        // Waits up to 20 s of real time for the timer's rotation to be sent.
        QTRY_VERIFY_WITH_TIMEOUT(server->framesOfType(QStringLiteral("groupKeyRotate")).size() == 2, 20000);
        QCOMPARE(describe(sentSoFar()),
                 (QStringList{"groupKeyRotate:bob,carol,dave@2", "history", "groupKeyPut:eve@2",
                              "groupKeyRotate:carol,dave@3", "history"}));
        // Carrying it out clears the waiting request; the second request's members are never used.
        QVERIFY(!svc->_rotationWaiting(kRotatedGroup));
    }

    void sealingRunsTheWaitingRotationFirst_data()
    {
        QTest::addColumn<bool>("attachment");
        QTest::newRow("text") << false;
        QTest::newRow("attachment") << true;
    }

    // Both rows check the same thing: the waiting rotation runs before text or bytes are sealed,
    // and the seal uses the new key.
    void sealingRunsTheWaitingRotationFirst()
    {
        QFETCH(bool, attachment);
        feed(rotateNeeded(members({"bob", "carol"})));
        const QList<WsFrame> first = sentSoFar();
        // bob opens version 2, so his later failure shows that version 3 excludes him, not that he
        // never held a key.
        QVERIFY(openFor(QStringLiteral("bob"), first.front()));
        // bob is removed; the new request names carol alone and waits.
        feed(rotateNeeded(members({"carol"})));
        QVERIFY(svc->_rotationWaiting(kRotatedGroup));
        // The manual clock has not moved, so the second request is inside the window and nothing
        // is sent.
        QVERIFY(describe(sentSoFar()).isEmpty());

        const QByteArray file("pdf bytes");
        std::optional<E2EBytes> sealedFile;
        if (attachment)
            sealedFile = E2E::encGroupBytes(kRotatedGroup, file);
        else
            svc->sendText(Chat(QStringLiteral("group"), kRotatedGroup, QStringLiteral("Ekip")),
                          QStringLiteral("selam"));
        const QList<WsFrame> sent = sentSoFar();
        QStringList expected{"groupKeyRotate:carol@3", "history"};
        if (!attachment)
            expected << "send";
        QCOMPARE(describe(sent), expected);
        QVERIFY(!svc->_rotationWaiting(kRotatedGroup));

        // Sealed under the new key: carol reads it, bob does not.
        QVERIFY(openFor(QStringLiteral("carol"), sent.front()));
        E2EEngine &carol = *peers.at(QStringLiteral("carol")).engine;
        E2EEngine &bob = *peers.at(QStringLiteral("bob")).engine;
        if (attachment) {
            QVERIFY(sealedFile);
            QCOMPARE(carol.decGroupBytes(kRotatedGroup, sealedFile->cipher, sealedFile->nonce), file);
            QVERIFY(!bob.decGroupBytes(kRotatedGroup, sealedFile->cipher, sealedFile->nonce));
        } else {
            // The last frame is the message; its text field holds the ciphertext.
            const Json &send = sent.back().json;
            const QString cipher = toQString(send["text"].get<std::string>());
            const QString nonce = toQString(send["nonce"].get<std::string>());
            QCOMPARE(carol.decGroup(kRotatedGroup, cipher, nonce), QStringLiteral("selam"));
            QVERIFY(!bob.decGroup(kRotatedGroup, cipher, nonce));
        }
    }

    // Runs the test once with the group still in the next state event and once without it.
    void offlineRotationWaitsForTheNextState_data()
    {
        QTest::addColumn<bool>("stillListed");
        QTest::newRow("group still listed") << true;
        QTest::newRow("group no longer listed") << false;
    }

    void offlineRotationWaitsForTheNextState()
    {
        QFETCH(bool, stillListed);
        // The first request rotates at once (version 2), the second waits.
        feed(rotateNeeded(members({"bob"})));
        feed(rotateNeeded(members({"carol"})));
        (void)sentSoFar();
        svc->connected = false;
        // The window is over, but while disconnected the tick sends nothing and the request keeps
        // waiting.
        clk.advance(10000);
        svc->rotationTick();
        QVERIFY(describe(sentSoFar()).isEmpty());
        QVERIFY(svc->_rotationWaiting(kRotatedGroup));

        const Json groups =
            stillListed ? Json{{{"groupId", kRotatedGroup}, {"name", "Ekip"}}} : Json::array();
        // The next state event decides: a listed group gets the waiting rotation (carol at version
        // 3), and an unlisted one has the request dropped with its key left at version 2.
        feed({{"t", "state"}, {"groups", groups}});
        QStringList rotations;
        for (const QString &d : describe(sentSoFar()))
            if (d.startsWith(QLatin1String("groupKeyRotate")))
                rotations << d;
        QCOMPARE(rotations, stillListed ? QStringList{"groupKeyRotate:carol@3"} : QStringList());
        QVERIFY(!svc->_rotationWaiting(kRotatedGroup));
        QCOMPARE(E2E::groupKeyVer(kRotatedGroup), stillListed ? 3 : 2);
    }
};

TIVU_TEST_MAIN(TestRotation)
#include "tst_rotation.moc"

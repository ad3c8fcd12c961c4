// Group-key distribution through a server: what a device does with each
// "groupKey" answer (opening envelopes, making the first key as owner,
// provisioning members, rotating) and two devices sharing a group key and
// reading each other's group texts.
#include <QSignalSpy>
#include <QtTest>

#include <map>
#include <memory>

#include "core/app_settings.h"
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

constexpr qint64 kGroupId = 7;

// Dereferences the optional key without checking, so only pass engines that have been initialised;
// every peer is, by makePeers.
QString pubOf(const E2EEngine &e)
{
    return *e.myPublicKeyB64();
}

// Member names in the order they were written.
QStringList keysOf(const Cmd &obj)
{
    // Used further down to check that key commands put their fields on the wire in a fixed order.
    QStringList out;
    for (auto it = obj.begin(); it != obj.end(); ++it)
        out << QString::fromStdString(it.key());
    return out;
}

// Key material of one device that the facade can be switched to: the state
// lives in its store, so a fresh engine over it is the same device again.
struct Identity {
    // The engine reads and writes through store.get(), so the store has to outlive any engine that
    // activate() installs in the facade.
    std::unique_ptr<MemorySecretStore> store = std::make_unique<MemorySecretStore>();
    QString pub;

    // Builds a fresh engine over the same store each time, so anything the previous engine held
    // only in memory is gone; tests call this before letting a device act. pub stays empty when no
    // public key comes back, as with an unreadable seed.
    void activate()
    {
        E2E::reset(std::make_unique<E2EEngine>(store.get()));
        E2E::init();
        E2E::loadGroupKeys();
        pub = E2E::myPublicKeyB64().value_or(QString());
    }
};

} // namespace

class TestKeyDistribution : public QObject
{
    Q_OBJECT

    std::unique_ptr<FakeServer> server;
    // The device under test; it goes through the global E2E facade, so whichever Identity was
    // activated last supplies its keys.
    std::unique_ptr<TivuService> svc;
    // Key material of svc's device; groupKeyAnswer activates it before anything else.
    Identity me;
    // Other members' devices, played by the test.
    struct Peer {
        // Declared before engine so it is built first: members are initialised in declaration
        // order, and the engine is given this pointer.
        std::unique_ptr<MemorySecretStore> store = std::make_unique<MemorySecretStore>();
        std::unique_ptr<E2EEngine> engine = std::make_unique<E2EEngine>(store.get());
    };
    // Keyed by the names used in the data rows and in members().
    std::map<QString, Peer> peers;

    // std::map::at throws for a name that was never made, so only "bob", "carol", "dave" and "eve"
    // work.
    E2EEngine &peer(const QString &name) { return *peers.at(name).engine; }

    void makePeers()
    {
        // Every test row gets new peer keys; init gives each peer the public key that members()
        // and pubOf read.
        peers.clear();
        for (const char *name : {"bob", "carol", "dave", "eve"})
            peers[QString::fromLatin1(name)].engine->init();
    }

    // "carol" → {"uid": "carol", "pubkey": carol's key}; "@dave" inside an
    // object → dave's key. Anything that is not a list passes as it is.
    Json members(const Json &list)
    {
        // needProvision and allMembers reach the device unchanged when they are not arrays, so
        // rows can send malformed lists.
        if (!list.is_array())
            return list;
        Json out = Json::array();
        for (const Json &m : list) {
            if (m.is_string()) {
                const QString name = toQString(m.get<std::string>());
                // A bare name becomes {"uid": name, "pubkey": that peer's key}; the uid keeps the
                // name.
                out.push_back({{"uid", m}, {"pubkey", toStd(pubOf(peer(name)))}});
                continue;
            }
            // Objects and other values are copied as they are, apart from an "@name" pubkey.
            // Empty, missing or null keys, other strings and plain numbers all reach the device,
            // which must drop them.
            Json copy = m;
            if (copy.contains("pubkey") && copy["pubkey"].is_string()) {
                const std::string p = copy["pubkey"];
                // The emptiness check comes first so p[0] is never read on an empty string.
                if (!p.empty() && p[0] == '@')
                    copy["pubkey"] = toStd(pubOf(peer(QString::fromStdString(p.substr(1)))));
            }
            out.push_back(copy);
        }
        return out;
    }

    // Connecting makes the device send three opening frames; waiting for them and then clearing
    // keeps them out of every later answer.
    void connectToServer()
    {
        svc->connect();
        QVERIFY(server->waitForFrameCount(3));
        server->clearFrames();
    }

    // Sends one event and returns what the device sent in answer: a marker
    // command written after the event was handled closes the list.
    QList<WsFrame> answerTo(const Json &event, int client = 0, TivuService *target = nullptr)
    {
        // Defaults to svc; the two-device test passes bob's service here.
        TivuService *s = target ? target : svc.get();
        server->clearFrames();
        // The spy exists before the event is sent, so a changed signal emitted quickly is not
        // missed.
        QSignalSpy spy(s, &TivuService::changed);
        server->sendTo(client, event);
        // Gives up after 20 s and returns an empty list, which then fails the caller's
        // comparisons.
        if (!spy.wait(20000))
            return {};
        // The marker goes out through the same connection after the event was handled, so every
        // answer the device sent lies before it in the frame list.
        s->_send(command("marker"));
        if (!server->waitForFrame(QStringLiteral("marker")))
            return {};
        QList<WsFrame> out;
        // Stops at the first marker; frames from other clients and keep-alive pings are skipped.
        for (const WsFrame &f : server->frames()) {
            if (f.type() == QLatin1String("marker"))
                break;
            if (f.client == client && f.type() != QLatin1String("ping"))
                out << f;
        }
        return out;
    }

    // "groupKeyPut:carol,dave@1" for a key command, the type otherwise.
    static QString describe(const WsFrame &f)
    {
        // The version is taken from the last envelope and is -1 when there are none. For example,
        // envelopes for carol, dave and eve at version 6 read "groupKeyRotate:carol,dave,eve@6".
        const QString t = f.type();
        if (t != QLatin1String("groupKeyPut") && t != QLatin1String("groupKeyRotate"))
            return t;
        QStringList uids;
        qint64 ver = -1;
        for (const Json &env : f.json["envelopes"]) {
            uids << toQString(env["uid"].get<std::string>());
            ver = env["keyVer"].get<qint64>();
        }
        return t + QLatin1Char(':') + uids.join(QLatin1Char(',')) + QLatin1Char('@') + QString::number(ver);
    }

private Q_SLOTS:
    // Runs before each test function and each data row, so every case starts with new prefs,
    // secrets, identity, peers, server and service.
    void init()
    {
        settings().load(std::make_unique<MemoryPrefStore>());
        SecretStore::setInstance(std::make_unique<MemorySecretStore>());
        me = Identity();
        makePeers();
        server = std::make_unique<FakeServer>();
        svc = std::make_unique<TivuService>();
        svc->host = server->host();
    }

    void cleanup()
    {
        // The service goes before the server it is connected to, and the facade is reset so no
        // engine carries over into the next case.
        svc.reset();
        server.reset();
        E2E::reset();
    }

    // One "groupKey" answer at a time. held: the version of a key this device
    // already holds (0: none). envelope: null for none, else its "keyVer" (an
    // object without it counts as version 1; "bad" seals it for somebody
    // else). front: which key is the newest afterwards: "bob" (the sealer's),
    // "own" (the one held before), "new" (made here) or "" (none).
    void groupKeyAnswer_data()
    {
        // deviceKey false makes this device's seed unreadable. event holds extra fields merged
        // into the groupKey event, sent holds describe() of each answer frame in order, and
        // version is groupKeyVer afterwards.
        QTest::addColumn<bool>("deviceKey");
        QTest::addColumn<int>("held");
        QTest::addColumn<nlohmann::json>("envelope");
        QTest::addColumn<nlohmann::json>("event");
        QTest::addColumn<QStringList>("sent");
        QTest::addColumn<int>("version");
        QTest::addColumn<QString>("front");

        // A null envelope column means the event carries no "envelope" field at all.
        const Json none;
        const Json plain = Json::object();
        const QStringList nothing;
        const QStringList history{QStringLiteral("history")};
        auto env = [](int v) { return Json{{"keyVer", v}}; };

        QTest::newRow("first envelope at any version")
            << true << 0 << env(4) << plain << history << 4 << "bob";
        // Sends "keyVer": null, which is not left out, and expects it to count as version 1.
        QTest::newRow("first envelope without keyVer is version 1")
            << true << 0 << Json{{"keyVer", nullptr}} << plain << history << 1 << "bob";
        QTest::newRow("same version ignored") << true << 2 << env(2) << plain << nothing << 2 << "own";
        QTest::newRow("older version ignored") << true << 3 << env(2) << plain << nothing << 3 << "own";
        QTest::newRow("newer version put in front") << true << 2 << env(3) << plain << history << 3 << "bob";
        // "bad" seals bob's key for carol, so this device cannot open it and ends with no key.
        QTest::newRow("envelope for somebody else dropped")
            << true << 0 << Json{{"keyVer", 1}, {"bad", true}} << plain << nothing << 0 << "";
        // A numeric string is not taken as a version, so the envelope is ignored.
        QTest::newRow("keyVer not a number")
            << true << 0 << Json{{"keyVer", "4"}} << plain << nothing << 0 << "";

        // Only needProvision (carol, dave) gets envelopes, although eve is in allMembers, and
        // rotateNeeded does not raise the version past 1.
        QTest::newRow("owner creates version 1, rotation not acted on")
            << true << 0 << none
            << Json{{"isOwner", true},
                    {"keyExists", false},
                    {"rotateNeeded", true},
                    {"needProvision", {"carol", "dave"}},
                    {"allMembers", {"carol", "dave", "eve"}}}
            << QStringList{QStringLiteral("groupKeyPut:carol,dave@1"), QStringLiteral("history")} << 1
            << "new";
        // No key is made when the server says one exists; the owner waits for its envelope.
        QTest::newRow("owner of a group whose key exists waits")
            << true << 0 << none << Json{{"isOwner", true}, {"keyExists", true}, {"needProvision", {"carol"}}}
            << nothing << 0 << "";
        // isOwner must be a JSON boolean; the text "true" makes no key.
        QTest::newRow("isOwner as a text is not the owner")
            << true << 0 << none << Json{{"isOwner", "true"}, {"needProvision", {"carol"}}} << nothing << 0
            << "";
        // Without a device key the owner still makes version 1 but can seal for nobody, so only
        // the history request goes out.
        QTest::newRow("owner without a device key keeps the key to itself")
            << false << 0 << none << Json{{"isOwner", true}, {"needProvision", {"carol"}}} << history << 1
            << "new";

        // A rotation seals version 5+1 for all of allMembers; needProvision does not limit who
        // gets it.
        QTest::newRow("rotation to every member")
            << true << 5 << none
            << Json{{"rotateNeeded", true},
                    {"needProvision", {"carol"}},
                    {"allMembers", {"carol", "dave", "eve"}}}
            << QStringList{QStringLiteral("groupKeyRotate:carol,dave,eve@6"), QStringLiteral("history")} << 6
            << "new";
        QTest::newRow("rotation without a key does nothing")
            << true << 0 << none << Json{{"rotateNeeded", true}, {"allMembers", {"carol"}}} << nothing << 0
            << "";
        // The envelope is opened first (the first history), then the rotation moves version 1 to 2
        // for allMembers.
        QTest::newRow("first key from an envelope, then rotation")
            << true << 0 << env(1) << Json{{"rotateNeeded", true}, {"allMembers", {"carol", "dave"}}}
            << QStringList{QStringLiteral("history"), QStringLiteral("groupKeyRotate:carol,dave@2"),
                           QStringLiteral("history")}
            << 2 << "new";
        // With no members the version still goes from 2 to 3, and a new key is put in front.
        QTest::newRow("rotation that reaches nobody still moves on")
            << true << 2 << none << Json{{"rotateNeeded", true}} << history << 3 << "new";

        // A put reuses the held key and its version 4, so the newest key stays "own" and no
        // history is asked for.
        QTest::newRow("missing members provisioned at the held version")
            << true << 4 << none << Json{{"needProvision", {"carol", "dave"}}}
            << QStringList{QStringLiteral("groupKeyPut:carol,dave@4")} << 4 << "own";
        // Only two entries survive: carol, and uid 9 with eve's key, which comes out as "9".
        // Empty, missing or null keys, a key without a uid, a string the device refuses as a key,
        // and the bare 5 are all dropped.
        QTest::newRow("members without keys left out")
            << true << 1 << none
            << Json{{"needProvision",
                     {Json{{"uid", "x"}, {"pubkey", ""}}, "carol", Json{{"uid", "y"}},
                      Json{{"pubkey", "@dave"}}, Json{{"uid", "z"}, {"pubkey", "bm90IGEga2V5"}},
                      Json{{"uid", "w"}, {"pubkey", nullptr}}, Json(5),
                      Json{{"uid", 9}, {"pubkey", "@eve"}}}}}
            << QStringList{QStringLiteral("groupKeyPut:carol,9@1")} << 1 << "own";
        QTest::newRow("nobody can be served, nothing sent")
            << true << 1 << none
            << Json{{"needProvision", {Json{{"uid", "x"}, {"pubkey", ""}}, Json{{"uid", "y"}}}}} << nothing
            << 1 << "own";
        QTest::newRow("held key, nobody missing") << true << 1 << none << plain << nothing << 1 << "own";
        QTest::newRow("held key but no device key: nobody can be served")
            << false << 1 << none << Json{{"needProvision", {"carol"}}} << nothing << 1 << "own";

        // A text groupId makes the device ignore the whole event, envelope included.
        QTest::newRow("groupId not an integer")
            << true << 0 << env(1) << Json{{"groupId", "7"}} << nothing << 0 << "";
        // An object instead of a list sends nothing and leaves the held key alone.
        QTest::newRow("member list not a list")
            << true << 1 << none << Json{{"needProvision", Json::object()}} << nothing << 1 << "own";
        // Reaches the event through the merge below, since the envelope column is null here.
        QTest::newRow("envelope not an object")
            << true << 0 << none << Json{{"envelope", "x"}} << nothing << 0 << "";
    }

    void groupKeyAnswer()
    {
        QFETCH(bool, deviceKey);
        QFETCH(int, held);
        QFETCH(nlohmann::json, envelope);
        QFETCH(nlohmann::json, event);
        QFETCH(QStringList, sent);
        QFETCH(int, version);
        QFETCH(QString, front);

        // Must happen before activate(); the QCOMPARE below confirms the device really is left
        // without a key.
        if (!deviceKey)
            me.store->setUnreadable(QStringLiteral("e2e_seed"));
        me.activate();
        QCOMPARE(E2E::ready(), deviceKey);
        // Made even when held is 0 so front checks can compare against it; it joins the device's
        // keys only when held > 0.
        const QByteArray own = E2E::newGroupKey();
        if (held > 0)
            E2E::addGroupKey(kGroupId, own, held);

        // The sealer, bob, holds a key of his own for the group.
        E2EEngine &bob = peer(QStringLiteral("bob"));
        // bob's own version is 1, but the envelope's keyVer field alone decides the version this
        // device files the key under.
        const QByteArray bobKey = bob.newGroupKey();
        bob.addGroupKey(kGroupId, bobKey, 1);

        Json ev = {{"t", "groupKey"}, {"groupId", kGroupId}};
        if (!envelope.is_null()) {
            const bool bad = envelope.value("bad", false);
            // The sealed key is bob's newest key for the group, which is why front "bob" compares
            // against bobKey.
            const E2ECipher sealed =
                *bob.sealGroupKey(kGroupId, bad ? pubOf(peer(QStringLiteral("carol"))) : me.pub);
            Json e = {{"encKey", toStd(sealed.cipher)},
                      {"nonce", toStd(sealed.nonce)},
                      {"fromPubkey", toStd(pubOf(bob))}};
            // contains() is true for a null keyVer too, so the null is copied through.
            if (envelope.contains("keyVer"))
                e["keyVer"] = envelope["keyVer"];
            ev["envelope"] = e;
        }
        // Event fields overwrite those set above, which is how a row replaces the integer groupId
        // or sets "envelope" to a string.
        for (auto it = event.begin(); it != event.end(); ++it)
            ev[it.key()] =
                it.key() == "needProvision" || it.key() == "allMembers" ? members(it.value()) : it.value();

        connectToServer();
        const QList<WsFrame> frames = answerTo(ev);
        QStringList got;
        for (const WsFrame &f : frames)
            got << describe(f);
        QCOMPARE(got, sent);

        // Rows that end with no key expect version 0.
        QCOMPARE(E2E::groupKeyVer(kGroupId), qint64(version));
        const QList<QByteArray> keys = E2E::engine()._groupKeyList(kGroupId);
        // An empty front means the device must hold no key at all for the group.
        if (front.isEmpty()) {
            QVERIFY(keys.isEmpty());
        } else {
            QVERIFY(!keys.isEmpty());
            const QByteArray newest = keys.front();
            if (front == QLatin1String("bob"))
                QCOMPARE(newest, bobKey);
            else if (front == QLatin1String("own"))
                QCOMPARE(newest, own);
            else
                QVERIFY(newest.size() == 32 && newest != own && newest != bobKey);
            // Older keys stay behind the newest for reading.
            if (held > 0)
                QCOMPARE(keys.back(), own);
        }

        // Maps each uid seen in envelopes to the peer whose key it was sealed for; "9" is the
        // entry that carried eve's key.
        const std::map<QString, QString> deviceOf = {{QStringLiteral("carol"), QStringLiteral("carol")},
                                                     {QStringLiteral("dave"), QStringLiteral("dave")},
                                                     {QStringLiteral("eve"), QStringLiteral("eve")},
                                                     {QStringLiteral("9"), QStringLiteral("eve")}};
        for (const WsFrame &f : frames) {
            if (f.type() == QLatin1String("history")) {
                // The history request must match byte for byte, field order included.
                QCOMPARE(f.text, QStringLiteral("{\"t\":\"history\",\"chatKind\":\"group\",\"chatId\":7}"));
                continue;
            }
            // Parsed as a Cmd rather than read from f.json so that keysOf sees the order the
            // fields were written in.
            const Cmd ordered = Cmd::parse(f.text.toStdString());
            QCOMPARE(keysOf(ordered), QStringList({"t", "chatId", "envelopes"}));
            QCOMPARE(f.json["chatId"].get<qint64>(), kGroupId);
            // Each member opens its own envelope into the device's newest key.
            for (const Cmd &e : ordered["envelopes"]) {
                QCOMPARE(keysOf(e), QStringList({"uid", "encKey", "nonce", "keyVer"}));
                E2EEngine &member = peer(deviceOf.at(toQString(e["uid"].get<std::string>())));
                // Opening with me.pub as the sender shows the envelope was sealed with this
                // device's own key, at the version it carries.
                QVERIFY(member.openGroupKey(kGroupId, toQString(e["encKey"].get<std::string>()),
                                            toQString(e["nonce"].get<std::string>()), me.pub,
                                            e["keyVer"].get<qint64>()));
                // Each member must end up with the same newest key as the device that sealed it.
                QCOMPARE(member._groupKeyList(kGroupId).front(), keys.front());
            }
        }
    }

    // Two devices on one server: the owner makes the key, the member fetches
    // its envelope, both read each other's group texts, and after a rotation
    // texts under either key stay readable.
    void twoDevicesShareAGroup()
    {
        // Both identities are activated once up front so each has a public key before any event
        // names it.
        Identity alice;
        Identity bob;
        alice.activate();
        bob.activate();
        // Second device on the same server; it becomes client 1 because it connects second.
        auto bobSvc = std::make_unique<TivuService>();
        bobSvc->host = server->host();

        // One after the other, so alice is client 0; their opening commands are
        // in before the first event.
        svc->connect();
        QVERIFY(server->waitForFrameCount(3));
        bobSvc->connect();
        QVERIFY(server->waitForFrameCount(6));
        // Exactly two connections, so the indices A and B below are right.
        QCOMPARE(server->connections().size(), 2);
        constexpr int A = 0;
        constexpr int B = 1;
        const Json groups = Json::array({{{"groupId", kGroupId}, {"name", "Ekip"}}});
        // uid "1" is alice and uid "2" is bob; bobOnly lists just the member who still needs the
        // key.
        const Json membersOfGroup = Json::array(
            {{{"uid", "1"}, {"pubkey", toStd(alice.pub)}}, {{"uid", "2"}, {"pubkey", toStd(bob.pub)}}});
        const Json bobOnly = Json::array({{{"uid", "2"}, {"pubkey", toStd(bob.pub)}}});

        // The owner's first "state": it asks for the missing key and is told to make it.
        alice.activate();
        QList<WsFrame> out = answerTo({{"t", "state"},
                                       {"contacts", {{{"contactId", 2}, {"pubkey", toStd(bob.pub)}}}},
                                       {"myPubkey", toStd(alice.pub)},
                                       {"groups", groups}},
                                      A);
        QCOMPARE(out.size(), 1);
        QCOMPARE(out[0].text, QStringLiteral("{\"t\":\"groupKeyGet\",\"chatId\":7}"));
        out = answerTo({{"t", "groupKey"},
                        {"groupId", kGroupId},
                        {"envelope", nullptr},
                        {"isOwner", true},
                        {"keyExists", false},
                        {"needProvision", bobOnly},
                        {"allMembers", membersOfGroup}},
                       A);
        // The put and the history request; the put carries only bob's envelope.
        QCOMPARE(out.size(), 2);
        QCOMPARE(out[0].type(), QStringLiteral("groupKeyPut"));
        const Json put = out[0].json["envelopes"][0];
        QCOMPARE(put["uid"], Json("2"));

        // The member asks, gets the envelope the server kept for it, and reloads the group.
        bob.activate();
        // bob's store holds no key for the group yet, so his state must ask for one.
        QVERIFY(!E2E::hasGroupKey(kGroupId));
        out = answerTo({{"t", "state"},
                        {"contacts", {{{"contactId", 1}, {"pubkey", toStd(alice.pub)}}}},
                        {"myPubkey", toStd(bob.pub)},
                        {"groups", groups}},
                       B, bobSvc.get());
        QCOMPARE(out.size(), 1);
        QCOMPARE(out[0].type(), QStringLiteral("groupKeyGet"));
        // Rebuilds the envelope the server would hold for bob from alice's put, adding alice's key
        // as the sender.
        auto envelopeFrom = [&](const Json &sent) {
            return Json{{"encKey", sent["encKey"]},
                        {"nonce", sent["nonce"]},
                        {"fromPubkey", toStd(alice.pub)},
                        {"keyVer", sent["keyVer"]}};
        };
        out = answerTo({{"t", "groupKey"}, {"groupId", kGroupId}, {"envelope", envelopeFrom(put)}}, B,
                       bobSvc.get());
        // Opening the first key makes bob ask for the group's history and nothing else.
        QCOMPARE(out.size(), 1);
        QCOMPARE(out[0].type(), QStringLiteral("history"));
        QCOMPARE(E2E::groupKeyVer(kGroupId), qint64(1));

        // A text as the server relays it: sealed by the sending device (whose
        // keys are active), then handed to the other one.
        qint64 nextId = 100;
        // Grabs the sending device's "send" frame and turns it into a received item; returns null
        // JSON when no such frame arrives.
        auto sentBy = [&](TivuService &from, int fromClient, const QString &text) {
            server->clearFrames();
            from.sendText(Chat(QStringLiteral("group"), kGroupId, QStringLiteral("Ekip")), text);
            const auto f = server->waitForFrame([&](const WsFrame &w) {
                return w.client == fromClient && w.type() == QLatin1String("send");
            });
            if (!f)
                return Json();
            return Json{{"id", nextId++},
                        {"dir", "rcv"},
                        {"text", f->json["text"]},
                        {"nonce", f->json["nonce"]},
                        {"enc", f->json["enc"]}};
        };
        // Returns the newest text in the receiving service's "group:7" history, or an empty string
        // when there is none.
        auto deliver = [&](TivuService &to, int toClient, const Json &item) {
            answerTo({{"t", "message"}, {"chatKind", "group"}, {"chatId", kGroupId}, {"item", item}},
                     toClient, &to);
            const QList<MsgPtr> h = to.history.value(QStringLiteral("group:7"));
            return h.isEmpty() ? QString() : h.back()->text;
        };

        // bob's keys are still active from the member step, so this text is sealed with bob's copy
        // of the group key.
        const Json fromBob = sentBy(*bobSvc, B, QStringLiteral("Selam Ayşe 👋"));
        QCOMPARE(fromBob["enc"], Json(true));
        QVERIFY(fromBob["text"].get<std::string>() != "Selam Ayşe 👋");
        // alice has to be active before her service opens bob's text.
        alice.activate();
        QCOMPARE(deliver(*svc, A, fromBob), QStringLiteral("Selam Ayşe 👋"));

        const Json fromAlice = sentBy(*svc, A, QStringLiteral("Merhaba Bob"));
        QCOMPARE(fromAlice["enc"], Json(true));
        bob.activate();
        QCOMPARE(deliver(*bobSvc, B, fromAlice), QStringLiteral("Merhaba Bob"));

        // The server asks the owner to rotate; the member takes the newer envelope.
        alice.activate();
        out = answerTo({{"t", "groupKey"},
                        {"groupId", kGroupId},
                        {"rotateNeeded", true},
                        {"allMembers", membersOfGroup}},
                       A);
        // The rotation frame plus a history request.
        QCOMPARE(out.size(), 2);
        QCOMPARE(out[0].type(), QStringLiteral("groupKeyRotate"));
        Json rotated;
        // Keeps the envelope sealed for bob, uid "2".
        for (const Json &e : out[0].json["envelopes"])
            if (e["uid"] == "2")
                rotated = e;
        QCOMPARE(rotated["keyVer"], Json(2));
        // Sent after the rotation, so it is sealed under version 2 while fromAlice stays under
        // version 1.
        const Json afterRotation = sentBy(*svc, A, QStringLiteral("yeni anahtar"));

        bob.activate();
        out = answerTo({{"t", "groupKey"}, {"groupId", kGroupId}, {"envelope", envelopeFrom(rotated)}}, B,
                       bobSvc.get());
        QCOMPARE(out.size(), 1);
        QCOMPARE(out[0].type(), QStringLiteral("history"));
        QCOMPARE(E2E::groupKeyVer(kGroupId), qint64(2));
        // The reloaded history opens texts under the old and the new key.
        answerTo({{"t", "history"},
                  {"chatKind", "group"},
                  {"chatId", kGroupId},
                  {"items", {fromAlice, afterRotation}}},
                 B, bobSvc.get());
        const QList<MsgPtr> h = bobSvc->history.value(QStringLiteral("group:7"));
        QCOMPARE(h.size(), 2);
        QCOMPARE(h[0]->text, QStringLiteral("Merhaba Bob"));
        QCOMPARE(h[1]->text, QStringLiteral("yeni anahtar"));
        // bob's service is destroyed here while the server still exists, since cleanup only tears
        // down svc and server.
        bobSvc.reset();
    }
};

TIVU_TEST_MAIN(TestKeyDistribution)
#include "tst_key_distribution.moc"

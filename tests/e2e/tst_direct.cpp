/*
 * Runs the direct-message encryption engine against MemorySecretStore, mostly with published
 * X25519 and NaCl box vectors so that results are checked byte for byte. Each Device pairs its own
 * in-memory store with an engine. It can store a private key under "e2e_seed" before init, and it
 * can inject a deterministic RandomSource for nonces. The tests cover first start and restart, and
 * seeds that are damaged, unreadable or unwritable. They also cover peer key validation, many
 * kinds of malformed ciphertext, the bounded cache of derived box keys, and the E2E facade over
 * the process-wide SecretStore instance.
 */
#include "support/test_main.h"

#include "e2e/e2e.h"
#include "platform/secrets/secret_store.h"

#include <sodium.h>

using namespace tivu;

namespace
{

QByteArray hex(const char *h)
{
    return QByteArray::fromHex(h);
}

QString b64(const QByteArray &b)
{
    return QString::fromLatin1(b.toBase64());
}

// RFC 7748, section 6.1.
const QByteArray aliceSk = hex("77076d0a7318a57d3c16c17251b26645df4c2f87ebc0992ab177fba51db92c2a");
const QByteArray alicePk = hex("8520f0098930a754748b7ddcb43ef75a0dbf3a0d26381af4eba4a98eaa9b4e6a");
const QByteArray bobSk = hex("5dab087e624a8a4b79e17f8b83800ee66f3bb1292618b6fd1c2f8b27ff88e0eb");
const QByteArray bobPk = hex("de9edb7d7b7dc1b4d35b61c2ece435373f8343c85b78674dadfc7e146f882b4f");
// shared is the expected result of either side's secret key combined with the other side's public
// key.
const QByteArray shared = hex("4a5d9d5ba4ce2de1728e3bf480350f25e07e21c947d19e3376f09b3c1e161742");

// The classic NaCl box / secretbox vector (Alice to Bob). Its message is not
// UTF-8, which the text calls must refuse.
const QByteArray naclBoxKey = hex("1b27556473e985d462cd51197a9a46c76009549eac6474f206c4ee0844f68389");
const QByteArray naclNonce = hex("69696ee955b62b73cd62bda875fc73d68219e0036b7a0b37");
const QByteArray naclMessage = hex(
    "be075fc53c81f2d5cf141316ebeb0c7b5228c52a4c62cbd44b66849b64244ffce5ecbaaf33bd751a1ac728d45e6c61296cdc3c"
    "01233561f41db66cce314adb310e3be8250c46f06dceea3a7fa1348057e2f6556ad6b1318a024a838f21af1fde048977eb48f5"
    "9ffd4924ca1c60902e52f0a089bc76897040e082f937763848645e0705");
const QByteArray naclCipher = hex(
    "f3ffc7703f9400e52a7dfb4b3d3305d98e993b9f48681273c29650ba32fc76ce48332ea7164d96a4476fb8c531a1186ac0dfc1"
    "7c98dce87b4da7f011ec48c97271d2c20f9b928fe2270d6fb863d51738b48eeee314a7cc8ab932164548e526ae90224368517a"
    "cfeabd6bb3732bc0e9da99832b61ca01b6de56244a9e88d5f9b37973f622a43d14a6599b1f654cb45a74e355a5");

// A device: its own store and engine.
struct Device {
    // The store is declared before the engine, so it is constructed first and destroyed last; the
    // engine is handed its address.
    MemorySecretStore store;
    E2EEngine engine;

    // An empty sk leaves the store blank, so init generates a new key. Otherwise the key is stored
    // as base64 text, just as the engine itself writes it.
    explicit Device(const QByteArray &sk = {}, RandomSource random = {}) : engine(&store, std::move(random))
    {
        if (!sk.isEmpty())
            store.put(QStringLiteral("e2e_seed"), b64(sk));
        engine.init();
    }
};

// Fills every requested buffer by cycling through bytes. A 24-byte request with the 24-byte NaCl
// nonce returns that nonce exactly, and a 30-byte request would repeat its first six bytes. Every
// call returns the same bytes, so repeated seals reuse one nonce.
RandomSource fixedRandom(const QByteArray &bytes)
{
    return [bytes](unsigned char *buf, size_t len) {
        for (size_t i = 0; i < len; ++i)
            buf[i] = static_cast<unsigned char>(bytes.at(qsizetype(i % size_t(bytes.size()))));
    };
}

// Decodes the base64 cipher, flips the lowest bit of the byte at index, and re-encodes. index must
// lie inside the decoded length.
QString flipByte(const QString &cipherB64, int index)
{
    QByteArray raw = QByteArray::fromBase64(cipherB64.toLatin1());
    raw[index] = char(raw[index] ^ 0x01);
    return b64(raw);
}

} // namespace

class E2EDirectTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { QVERIFY(sodium_init() >= 0); }

    void rfc7748KeyPairs()
    {
        Device alice(aliceSk);
        Device bob(bobSk);
        QVERIFY(alice.engine.ready());
        // The stored bytes are the private key itself, not a seed to be hashed.
        QCOMPARE(alice.engine.myPublicKeyB64(), b64(alicePk));
        QCOMPARE(bob.engine.myPublicKeyB64(), b64(bobPk));

        // Computing both directions directly with crypto_scalarmult checks the vector itself:
        // Alice's secret with Bob's public key and Bob's secret with Alice's public key must both
        // give shared.
        unsigned char k1[32], k2[32];
        QCOMPARE(crypto_scalarmult(k1, reinterpret_cast<const unsigned char *>(aliceSk.constData()),
                                   reinterpret_cast<const unsigned char *>(bobPk.constData())),
                 0);
        QCOMPARE(crypto_scalarmult(k2, reinterpret_cast<const unsigned char *>(bobSk.constData()),
                                   reinterpret_cast<const unsigned char *>(alicePk.constData())),
                 0);
        QCOMPARE(QByteArray(reinterpret_cast<char *>(k1), 32), shared);
        QCOMPARE(QByteArray(reinterpret_cast<char *>(k2), 32), shared);
    }

    void naclBoxVector()
    {
        // Sealing with the vector's nonce gives the vector's box exactly.
        Device alice(aliceSk, fixedRandom(naclNonce));
        const auto sealed = alice.engine.encryptBytes(naclMessage, b64(bobPk));
        QVERIFY(sealed);
        QCOMPARE(sealed->cipher, naclCipher);
        QCOMPARE(sealed->nonce, b64(naclNonce));

        // Bob opens the vector box with only Alice's public key and the vector nonce, independent
        // of Alice's engine.
        Device bob(bobSk);
        QCOMPARE(bob.engine.decryptBytes(naclCipher, b64(naclNonce), b64(alicePk)), naclMessage);
        // The same box through the text call: it opens, but is not UTF-8.
        QVERIFY(!bob.engine.decrypt(b64(naclCipher), b64(naclNonce), b64(alicePk)));
    }

    // Installing the vector's box key as group key 9 and sealing with the same fixed nonce must
    // reproduce the box test's cipher. This checks the group path against the same published
    // bytes.
    void naclSecretboxVector()
    {
        Device dev(aliceSk, fixedRandom(naclNonce));
        dev.engine.addGroupKey(9, naclBoxKey, 1);
        const auto sealed = dev.engine.encGroupBytes(9, naclMessage);
        QVERIFY(sealed);
        QCOMPARE(sealed->cipher, naclCipher);
        QCOMPARE(dev.engine.decGroupBytes(9, naclCipher, b64(naclNonce)), naclMessage);
        QVERIFY(!dev.engine.decGroup(9, b64(naclCipher), b64(naclNonce)));
    }

    // An init on an empty store generates a key and writes it once. The inner scope destroys that
    // engine, so the second engine can only obtain the key from the store. Seed and public key are
    // both 44 base64 characters, the length of 32 bytes. A write count still at 1 shows that a
    // restart reads the seed without rewriting it.
    void firstStartCreatesSeedAndRestartKeepsIt()
    {
        MemorySecretStore store;
        QString pub;
        {
            E2EEngine first(&store);
            first.init();
            QVERIFY(first.ready());
            pub = *first.myPublicKeyB64();
        }
        const QString seed = store.entries().value(QStringLiteral("e2e_seed"));
        QCOMPARE(seed.size(), 44);
        QCOMPARE(pub.size(), 44);
        QCOMPARE(store.writeCount(), 1);

        E2EEngine second(&store);
        second.init();
        QCOMPARE(second.myPublicKeyB64(), pub);
        QCOMPARE(store.writeCount(), 1);
    }

    // No row is exactly 32 bytes in strict base64. 31 and 33 bytes bracket the required length,
    // and the newline row is a valid key made unacceptable only by strict decoding.
    void badSeedGivesNoKeyAndStaysUntouched_data()
    {
        QTest::addColumn<QString>("seed");
        QTest::newRow("31 bytes") << b64(QByteArray(31, 'a'));
        QTest::newRow("33 bytes") << b64(QByteArray(33, 'a'));
        QTest::newRow("not base64") << QStringLiteral("not a key at all");
        QTest::newRow("trailing newline") << b64(aliceSk) + QLatin1Char('\n');
        QTest::newRow("empty") << QString();
    }
    // The engine must refuse to work, must never overwrite the bad value with a new key, and must
    // keep refusing on reloadKey, so the write count stays at zero throughout.
    void badSeedGivesNoKeyAndStaysUntouched()
    {
        QFETCH(QString, seed);
        MemorySecretStore store;
        store.put(QStringLiteral("e2e_seed"), seed);
        E2EEngine engine(&store);
        engine.init();
        QVERIFY(!engine.ready());
        QVERIFY(!engine.myPublicKeyB64());
        QCOMPARE(store.entries().value(QStringLiteral("e2e_seed")), seed);
        QCOMPARE(store.writeCount(), 0);
        QVERIFY(!engine.encrypt(QStringLiteral("x"), b64(bobPk)));
        // A damaged seed holds what would be sealed, like one that cannot be read.
        QVERIFY(engine.keyUnreadable());
        QVERIFY(!engine.reloadKey());
        QCOMPARE(store.entries().value(QStringLiteral("e2e_seed")), seed);
    }

    void unreadableSeedIsNeverReplaced()
    {
        MemorySecretStore store;
        store.put(QStringLiteral("e2e_seed"), b64(aliceSk));
        // The entry keeps its valid content but reads fail. init must not treat that as a missing
        // key and generate a new one, which the zero write count confirms.
        store.setUnreadable(QStringLiteral("e2e_seed"));
        E2EEngine engine(&store);
        engine.init();
        QVERIFY(!engine.ready());
        QCOMPARE(store.writeCount(), 0);
        // Asking again in the same run changes nothing either.
        store.setUnreadable(QStringLiteral("e2e_seed"), false);
        engine.init();
        QVERIFY(!engine.ready());
        // The stored seed is still the original key, byte for byte.
        QCOMPARE(store.entries().value(QStringLiteral("e2e_seed")), b64(aliceSk));
    }

    // With every write failing, init must not fall back to a key held only in memory, so the
    // engine stays not ready and the store stays empty. Once writes work again, reloadKey creates
    // and stores a fresh 44-character seed.
    void unstoredNewKeyIsNotUsed()
    {
        MemorySecretStore store;
        store.setFailWrites(true);
        E2EEngine engine(&store);
        engine.init();
        QVERIFY(!engine.ready());
        QVERIFY(store.entries().isEmpty());
        // What would be sealed waits; once the store takes the key it is used.
        QVERIFY(engine.keyUnreadable());
        store.setFailWrites(false);
        QVERIFY(engine.reloadKey());
        QVERIFY(!engine.keyUnreadable());
        QCOMPARE(store.entries().value(QStringLiteral("e2e_seed")).size(), 44);
    }

    void roundTripBetweenTwoDevices()
    {
        Device alice;
        Device bob;
        const QString text = QStringLiteral("Merhaba 👋 çğış");
        const auto sealed = alice.engine.encrypt(text, bob.engine.myPublicKeyB64());
        QVERIFY(sealed);
        // A 24-byte nonce takes 32 base64 characters, and the box adds a 16-byte authenticator, so
        // the cipher length is the UTF-8 length plus 16.
        QCOMPARE(sealed->nonce.size(), 32);
        QCOMPARE(QByteArray::fromBase64(sealed->cipher.toLatin1()).size(), text.toUtf8().size() + 16);
        QCOMPARE(bob.engine.decrypt(sealed->cipher, sealed->nonce, alice.engine.myPublicKeyB64()), text);
        // The sender's own echo opens with the contact's key.
        QCOMPARE(alice.engine.decrypt(sealed->cipher, sealed->nonce, bob.engine.myPublicKeyB64()), text);

        // The default random source draws a fresh nonce on each call, so sealing the same text
        // twice must change both nonce and cipher.
        const auto again = alice.engine.encrypt(text, bob.engine.myPublicKeyB64());
        QVERIFY(again);
        QVERIFY(again->nonce != sealed->nonce);
        QVERIFY(again->cipher != sealed->cipher);

        const QString emoji = QStringLiteral("🙂");
        const auto e = alice.engine.encrypt(emoji, bob.engine.myPublicKeyB64());
        // The emoji is 4 UTF-8 bytes but only 2 UTF-16 units, so 20 shows the length is counted in
        // UTF-8.
        QCOMPARE(QByteArray::fromBase64(e->cipher.toLatin1()).size(), 4 + 16);
        QCOMPARE(bob.engine.decrypt(e->cipher, e->nonce, alice.engine.myPublicKeyB64()), emoji);

        // Empty plaintext still yields a cipher, and it opens to an empty string rather than to no
        // value.
        const auto empty = alice.engine.encrypt(QString(), bob.engine.myPublicKeyB64());
        QCOMPARE(bob.engine.decrypt(empty->cipher, empty->nonce, alice.engine.myPublicKeyB64()), QString());
    }

    // The text call and the byte call must fail alike for each bad peer key: absent, empty, one
    // byte short or long, undecodable, or all zeros. The all-zero key is a low-order point, so no
    // shared secret can be derived from it.
    void encryptRefusesBadPeerKeys_data()
    {
        QTest::addColumn<std::optional<QString>>("peer");
        QTest::newRow("none") << std::optional<QString>();
        QTest::newRow("empty") << std::optional<QString>(QString());
        QTest::newRow("31 bytes") << std::optional<QString>(b64(bobPk.left(31)));
        QTest::newRow("33 bytes") << std::optional<QString>(b64(bobPk + 'x'));
        QTest::newRow("bad base64") << std::optional<QString>(QStringLiteral("%%%%"));
        QTest::newRow("low order") << std::optional<QString>(b64(QByteArray(32, '\0')));
    }
    void encryptRefusesBadPeerKeys()
    {
        QFETCH(std::optional<QString>, peer);
        Device alice(aliceSk);
        QVERIFY(!alice.engine.encrypt(QStringLiteral("selam"), peer));
        QVERIFY(!alice.engine.encryptBytes(QByteArray("selam"), peer));
    }

    // Every malformed input from the server is just a failure.
    void malformedInputsYieldNone_data()
    {
        QTest::addColumn<QString>("cipher");
        QTest::addColumn<std::optional<QString>>("nonce");
        QTest::addColumn<std::optional<QString>>("peer");
        QTest::addColumn<bool>("deviceKey");

        // One valid box from Alice to Bob is built here, and every faulty row is derived from it,
        // so each row differs from the control in a single input. raw and nonce hold the decoded
        // bytes used to make the short and long variants.
        Device alice(aliceSk);
        const auto good = alice.engine.encrypt(QStringLiteral("gizli mesaj"), b64(bobPk));
        const QByteArray raw = QByteArray::fromBase64(good->cipher.toLatin1());
        const QByteArray nonce = QByteArray::fromBase64(good->nonce.toLatin1());
        const std::optional<QString> n = good->nonce;
        const std::optional<QString> p = b64(alicePk);
        using O = std::optional<QString>;

        QTest::newRow("control: opens") << good->cipher << n << p << true;
        // Keeps all inputs valid but gives Bob a store that cannot be read, so the only cause of
        // failure is the missing device key.
        QTest::newRow("no device key") << good->cipher << n << p << false;
        QTest::newRow("peer none") << good->cipher << n << O() << true;
        QTest::newRow("peer empty") << good->cipher << n << O(QString()) << true;
        QTest::newRow("peer 31 bytes") << good->cipher << n << O(b64(alicePk.left(31))) << true;
        QTest::newRow("peer 33 bytes") << good->cipher << n << O(b64(alicePk + 'x')) << true;
        QTest::newRow("peer bad base64") << good->cipher << n << O(QStringLiteral("a*b")) << true;
        QTest::newRow("peer all zeros") << good->cipher << n << O(b64(QByteArray(32, '\0'))) << true;
        // Replacing the first byte yields a well-formed but different key, which must fail
        // authentication rather than validation.
        QTest::newRow("wrong peer") << good->cipher << n << O(b64(hex("11") + alicePk.mid(1))) << true;
        QTest::newRow("nonce none") << good->cipher << O() << p << true;
        QTest::newRow("nonce 23 bytes") << good->cipher << O(b64(nonce.left(23))) << p << true;
        QTest::newRow("nonce 25 bytes") << good->cipher << O(b64(nonce + 'x')) << p << true;
        QTest::newRow("nonce bad base64") << good->cipher << O(QStringLiteral("!!")) << p << true;
        QTest::newRow("nonce with newline")
            << good->cipher << O(good->nonce + QLatin1Char('\n')) << p << true;
        QTest::newRow("cipher bad base64") << QStringLiteral("@@@@") << n << p << true;
        QTest::newRow("cipher empty") << QString() << n << p << true;
        QTest::newRow("cipher 15 bytes") << b64(raw.left(15)) << n << p << true;
        // A bare 16-byte authenticator is long enough to parse, but it cannot verify, because the
        // real tag was computed over the full text.
        QTest::newRow("cipher tag only") << b64(raw.left(16)) << n << p << true;
        QTest::newRow("cipher cut by one") << b64(raw.left(raw.size() - 1)) << n << p << true;
        // By the row names, index 0 falls in the authenticator and index 20 in the encrypted text;
        // flipping either one must fail the check.
        QTest::newRow("tampered tag") << flipByte(good->cipher, 0) << n << p << true;
        QTest::newRow("tampered text") << flipByte(good->cipher, 20) << n << p << true;
    }
    // Only the row tagged with the "control" prefix may open; every other row must give no value
    // from both calls. The byte call receives Qt's lenient fromBase64 of the cipher, so it tests
    // the cipher bytes rather than base64 strictness.
    void malformedInputsYieldNone()
    {
        QFETCH(QString, cipher);
        QFETCH(std::optional<QString>, nonce);
        QFETCH(std::optional<QString>, peer);
        QFETCH(bool, deviceKey);
        MemorySecretStore store;
        // An unreadable store is used rather than an empty one, because an empty readable store
        // would make init create a fresh key.
        if (deviceKey)
            store.put(QStringLiteral("e2e_seed"), b64(bobSk));
        else
            store.setStoreUnreadable(true);
        E2EEngine bob(&store);
        bob.init();

        const bool control =
            QString::fromLatin1(QTest::currentDataTag()).startsWith(QLatin1String("control"));
        const auto text = bob.decrypt(cipher, nonce, peer);
        const auto bytes = bob.decryptBytes(QByteArray::fromBase64(cipher.toLatin1()), nonce, peer);
        if (control) {
            QCOMPARE(text, QStringLiteral("gizli mesaj"));
            QCOMPARE(bytes, QByteArray("gizli mesaj"));
        } else {
            QVERIFY(!text);
            QVERIFY(!bytes);
        }
    }

    void cachedBoxKeyGivesSameResultsAndStaysBounded()
    {
        Device alice(aliceSk, fixedRandom(naclNonce));
        // A box from the cached key is the one libsodium makes from scratch.
        for (int i = 0; i < 2; ++i) {
            const auto sealed = alice.engine.encryptBytes(naclMessage, b64(bobPk));
            QCOMPARE(sealed->cipher, naclCipher);
        }
        // Two seals to the same peer leave one cache entry, so the second seal reused the derived
        // key.
        QCOMPARE(alice.engine.boxKeyCacheSize(), size_t(1));

        Device bob(bobSk);
        // Eight more distinct peers than the capacity force evictions. crypto_scalarmult_base
        // turns each random secret into its public key.
        const size_t peers = E2EEngine::kBoxKeyCacheCapacity + 8;
        QByteArray firstPeer;
        for (size_t i = 0; i < peers; ++i) {
            QByteArray pk(32, '\0');
            unsigned char sk[32];
            randombytes_buf(sk, sizeof sk);
            QCOMPARE(crypto_scalarmult_base(reinterpret_cast<unsigned char *>(pk.data()), sk), 0);
            // Only the first peer's secret is kept, so that a Device can later send as that
            // evicted peer.
            if (i == 0)
                firstPeer = QByteArray(reinterpret_cast<char *>(sk), 32);
            QVERIFY(bob.engine.encryptBytes(QByteArray("x"), b64(pk)));
        }
        QCOMPARE(bob.engine.boxKeyCacheSize(), E2EEngine::kBoxKeyCacheCapacity);

        // The first peer's key was evicted; its texts still open.
        Device first(firstPeer);
        const auto sealed = first.engine.encrypt(QStringLiteral("geri"), b64(bobPk));
        QCOMPARE(bob.engine.decrypt(sealed->cipher, sealed->nonce, first.engine.myPublicKeyB64()),
                 QStringLiteral("geri"));
        // Opening a message from an evicted peer derives its key again, and the cache stays at
        // capacity rather than growing.
        QCOMPARE(bob.engine.boxKeyCacheSize(), E2EEngine::kBoxKeyCacheCapacity);
    }

    void facadeUsesSharedStoreAndResets()
    {
        auto *store = new MemorySecretStore;
        store->put(QStringLiteral("e2e_seed"), b64(aliceSk));
        // setInstance takes ownership through the unique_ptr; the raw pointer is used only before
        // that.
        SecretStore::setInstance(std::unique_ptr<SecretStore>(store));
        // Resetting first means state left by any earlier use of the facade cannot make ready true
        // before init.
        E2E::reset();
        QVERIFY(!E2E::ready());
        E2E::init();
        QVERIFY(E2E::ready());
        QCOMPARE(E2E::myPublicKeyB64(), b64(alicePk));
        E2E::reset();
        QVERIFY(!E2E::ready());
        // Clearing the shared instance at the end leaves no store behind for later tests.
        SecretStore::setInstance(nullptr);
    }
};

TIVU_TEST_MAIN(E2EDirectTest)
#include "tst_direct.moc"

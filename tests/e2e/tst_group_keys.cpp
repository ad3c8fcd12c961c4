/*
 * Tests how the end-to-end engine handles group keys. Stored entries named "gk_" plus a group id
 * come in two forms: a bare base64 key, or JSON with "ver" and a "keys" list that holds the newest
 * key first. The tests load both forms, check the rule that decides when addGroupKey takes a key
 * and how it is written back, and seal and open group texts and bytes across a key rotation. They
 * also check envelopes that carry a group key to a member, and contact attachment bytes. KeyDevice
 * pairs an in-memory store with an engine, and openWith opens a text with one chosen key to see
 * which key sealed it.
 */
#include "support/test_main.h"

#include "e2e/e2e.h"
#include "platform/secrets/key_protector.h"
#include "platform/secrets/sealed_file_store.h"
#include "platform/secrets/secret_store.h"

#include <QTemporaryDir>

#include <sodium.h>

using namespace tivu;

namespace
{

// Base64 text is ASCII, so Latin-1 conversion keeps it unchanged.
QString toB64(const QByteArray &b)
{
    return QString::fromLatin1(b.toBase64());
}

// 32 bytes, the secretbox key size. A different fill letter per key keeps list comparisons
// readable.
QByteArray key(char fill)
{
    return QByteArray(32, fill);
}

// A device whose seed is already stored, so writeCount() counts group writes.
struct KeyDevice {
    // The store is declared before the engine, so it exists when the engine is built with a
    // pointer to it.
    MemorySecretStore store;
    E2EEngine engine{&store};
    KeyDevice()
    {
        // A random seed gives each KeyDevice its own key pair, so alice, bob and carol differ.
        QByteArray sk(32, '\0');
        randombytes_buf(sk.data(), size_t(sk.size()));
        store.put(QStringLiteral("e2e_seed"), toB64(sk));
        engine.init();
    }
};

// Opens a group text with one given key only, to see which key sealed it.
std::optional<QByteArray> openWith(const QByteArray &k, const E2ECipher &c)
{
    // The cipher and nonce arrive as base64 and are decoded before opening. The plain buffer is 16
    // bytes shorter than the box, which is the secretbox authentication tag. A nonzero return
    // means k did not seal the box, and the function then gives none.
    const QByteArray box = QByteArray::fromBase64(c.cipher.toLatin1());
    const QByteArray nonce = QByteArray::fromBase64(c.nonce.toLatin1());
    QByteArray plain(box.size() - 16, '\0');
    if (crypto_secretbox_open_easy(reinterpret_cast<unsigned char *>(plain.data()),
                                   reinterpret_cast<const unsigned char *>(box.constData()),
                                   size_t(box.size()),
                                   reinterpret_cast<const unsigned char *>(nonce.constData()),
                                   reinterpret_cast<const unsigned char *>(k.constData())) != 0)
        return std::nullopt;
    return plain;
}

} // namespace

class GroupKeysTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // libsodium must be initialised before randombytes_buf and the direct secretbox calls.
    void initTestCase() { QVERIFY(sodium_init() >= 0); }

    void loadsCurrentForm()
    {
        KeyDevice d;
        // The keys are listed c, b, a. The first entry is the newest key, the one that seals.
        const QString json = QStringLiteral("{\"ver\":3,\"keys\":[\"%1\",\"%2\",\"%3\"]}")
                                 .arg(toB64(key('c')), toB64(key('b')), toB64(key('a')));
        d.store.put(QStringLiteral("gk_7"), json);
        d.engine.loadGroupKeys();
        QCOMPARE(d.engine.groupKeyVer(7), 3);
        QCOMPARE(d.engine._groupKeyList(7), (QList<QByteArray>{key('c'), key('b'), key('a')}));
        const auto sealed = d.engine.encGroup(7, QStringLiteral("selam"));
        QVERIFY(sealed);
        // Only c opens the sealed text, so sealing used the first key in the list.
        QCOMPARE(openWith(key('c'), *sealed), QByteArray("selam"));
        QVERIFY(!openWith(key('b'), *sealed));
        // Loading never writes an entry back.
        QCOMPARE(d.store.writeCount(), 0);
    }

    void loadsOlderFormAndRewritesItOnChange()
    {
        KeyDevice d;
        // The older form is a bare base64 key. It loads as version 1 with that single key and is
        // left as stored until something changes.
        d.store.put(QStringLiteral("gk_7"), toB64(key('a')));
        d.engine.loadGroupKeys();
        QVERIFY(d.engine.hasGroupKey(7));
        QCOMPARE(d.engine.groupKeyVer(7), 1);
        QCOMPARE(d.engine._groupKeyList(7), QList<QByteArray>{key('a')});
        QCOMPARE(d.store.entries().value(QStringLiteral("gk_7")), toB64(key('a')));

        // Adding version 2 rewrites the entry in the JSON form, with b in front of a.
        d.engine.addGroupKey(7, key('b'), 2);
        QCOMPARE(
            d.store.entries().value(QStringLiteral("gk_7")),
            QStringLiteral("{\"ver\":2,\"keys\":[\"%1\",\"%2\"]}").arg(toB64(key('b')), toB64(key('a'))));
    }

    void versionOfTheCurrentForm_data()
    {
        QTest::addColumn<QString>("ver");
        QTest::addColumn<qint64>("expected");
        // A missing or null "ver" means 1. A fraction is truncated (2.9 gives 2). Out-of-range
        // values are clamped to the 32-bit signed limits.
        QTest::newRow("missing") << QString() << qint64(1);
        QTest::newRow("null") << QStringLiteral("\"ver\":null,") << qint64(1);
        QTest::newRow("integer") << QStringLiteral("\"ver\":5,") << qint64(5);
        QTest::newRow("fraction") << QStringLiteral("\"ver\":2.9,") << qint64(2);
        QTest::newRow("huge") << QStringLiteral("\"ver\":1e300,") << qint64(2147483647);
        QTest::newRow("huge negative") << QStringLiteral("\"ver\":-1e300,") << qint64(-2147483648LL);
    }
    void versionOfTheCurrentForm()
    {
        QFETCH(QString, ver);
        QFETCH(qint64, expected);
        KeyDevice d;
        d.store.put(QStringLiteral("gk_4"),
                    QStringLiteral("{%1\"keys\":[\"%2\"]}").arg(ver, toB64(key('a'))));
        d.engine.loadGroupKeys();
        QVERIFY(d.engine.hasGroupKey(4));
        QCOMPARE(d.engine.groupKeyVer(4), expected);
    }

    void badEntrySkipsOnlyItself()
    {
        KeyDevice d;
        const QString good = QStringLiteral("{\"ver\":2,\"keys\":[\"%1\"]}").arg(toB64(key('g')));
        // Ids that are not plain decimal, or that have a leading zero, are skipped. That is why
        // neither 7 nor 1 loads from "gk_07" or "gk_1x".
        d.store.put(QStringLiteral("gk_abc"), good);
        d.store.put(QStringLiteral("gk_"), good);
        d.store.put(QStringLiteral("gk_07"), good);
        d.store.put(QStringLiteral("gk_1x"), good);
        // keys as a string rather than a list, an empty value, an unreadable entry and a "ver"
        // given as a string each drop their group.
        d.store.put(QStringLiteral("gk_9"), QStringLiteral("{\"ver\":2,\"keys\":\"abc\"}"));
        d.store.put(QStringLiteral("gk_10"), QString());
        d.store.put(QStringLiteral("gk_11"), good);
        d.store.setUnreadable(QStringLiteral("gk_11"));
        d.store.put(QStringLiteral("gk_12"),
                    QStringLiteral("{\"ver\":\"2\",\"keys\":[\"%1\"]}").arg(toB64(key('g'))));
        // 13 and 14 each hold a good key next to a bad element, and still load nothing. One bad
        // element drops the whole entry.
        d.store.put(QStringLiteral("gk_13"), QStringLiteral("{\"keys\":[\"%1\",7]}").arg(toB64(key('g'))));
        d.store.put(QStringLiteral("gk_14"),
                    QStringLiteral("{\"keys\":[\"%1\",\"AB==\"]}").arg(toB64(key('g'))));
        d.store.put(QStringLiteral("gk_15"), good);
        // Negative ids load.
        d.store.put(QStringLiteral("gk_-3"), good);
        const auto before = d.store.entries();

        d.engine.loadGroupKeys();
        for (qint64 id : {7, 1, 9, 10, 11, 12, 13, 14})
            QVERIFY2(!d.engine.hasGroupKey(id), qPrintable(QString::number(id)));
        QCOMPARE(d.engine._groupKeyList(15), QList<QByteArray>{key('g')});
        QCOMPARE(d.engine.groupKeyVer(15), 2);
        QVERIFY(d.engine.hasGroupKey(-3));
        // Bad entries are neither removed nor rewritten.
        QCOMPARE(d.store.entries(), before);
        QCOMPARE(d.store.writeCount(), 0);
    }

    void emptyKeyListKeepsVersionButAcceptsAnyFirstKey()
    {
        KeyDevice d;
        // An empty list leaves the group without a key but keeps version 5.
        d.store.put(QStringLiteral("gk_5"), QStringLiteral("{\"ver\":5,\"keys\":[]}"));
        d.engine.loadGroupKeys();
        QVERIFY(!d.engine.hasGroupKey(5));
        QCOMPARE(d.engine.groupKeyVer(5), 5);
        QVERIFY(!d.engine.encGroup(5, QStringLiteral("x")));
        // Version 2 is taken although it is lower than the kept 5, because the group had no key
        // yet.
        d.engine.addGroupKey(5, key('n'), 2);
        QVERIFY(d.engine.hasGroupKey(5));
        QCOMPARE(d.engine.groupKeyVer(5), 2);
    }

    void keysOfAnotherLengthNeverSealOrOpen()
    {
        KeyDevice d;
        // A 16-byte key in the older form loads, but it can neither seal nor open.
        d.store.put(QStringLiteral("gk_3"), toB64(QByteArray(16, 'k')));
        d.engine.loadGroupKeys();
        QVERIFY(d.engine.hasGroupKey(3));
        QVERIFY(!d.engine.encGroup(3, QStringLiteral("x")));
        QVERIFY(!d.engine.encGroupBytes(3, QByteArray("x")));
        QVERIFY(!d.engine.decGroup(3, toB64(QByteArray(40, 'c')), toB64(QByteArray(24, 'n'))));
        // A proper key put in front works; the odd one stays behind it.
        d.engine.addGroupKey(3, key('k'), 2);
        const auto sealed = d.engine.encGroup(3, QStringLiteral("x"));
        QCOMPARE(d.engine.decGroup(3, sealed->cipher, sealed->nonce), QStringLiteral("x"));
        QCOMPARE(d.engine._groupKeyList(3).size(), 2);
    }

    void addGroupKeyVersionRule_data()
    {
        QTest::addColumn<qint64>("version");
        QTest::addColumn<bool>("taken");
        // Against current version 2, only a strictly greater version is taken: 1 and 2 are
        // refused, 3 and 40 are taken.
        QTest::newRow("older") << qint64(1) << false;
        QTest::newRow("same") << qint64(2) << false;
        QTest::newRow("newer") << qint64(3) << true;
        QTest::newRow("much newer") << qint64(40) << true;
    }
    void addGroupKeyVersionRule()
    {
        QFETCH(qint64, version);
        QFETCH(bool, taken);
        KeyDevice d;
        d.engine.addGroupKey(8, key('a'), 2);
        // The first key is written immediately, as JSON.
        QCOMPARE(d.store.writeCount(), 1);
        QCOMPARE(d.store.entries().value(QStringLiteral("gk_8")),
                 QStringLiteral("{\"ver\":2,\"keys\":[\"%1\"]}").arg(toB64(key('a'))));

        d.engine.addGroupKey(8, key('b'), version);
        if (taken) {
            QCOMPARE(d.engine.groupKeyVer(8), version);
            // A taken key goes in front, and the write stores the new version.
            QCOMPARE(d.engine._groupKeyList(8), (QList<QByteArray>{key('b'), key('a')}));
            QCOMPARE(d.store.entries().value(QStringLiteral("gk_8")),
                     QStringLiteral("{\"ver\":%1,\"keys\":[\"%2\",\"%3\"]}")
                         .arg(QString::number(version), toB64(key('b')), toB64(key('a'))));
            QCOMPARE(d.store.writeCount(), 2);
        } else {
            QCOMPARE(d.engine.groupKeyVer(8), 2);
            QCOMPARE(d.engine._groupKeyList(8), QList<QByteArray>{key('a')});
            // A refused key changes nothing in memory and writes nothing.
            QCOMPARE(d.store.writeCount(), 1);
        }
    }

    void addGroupKeyRefusesKeysThatCannotSeal()
    {
        KeyDevice d;
        // A 31-byte key cannot seal, so it is neither kept nor written.
        d.engine.addGroupKey(8, QByteArray(31, 'a'), 1);
        QVERIFY(!d.engine.hasGroupKey(8));
        QCOMPARE(d.store.writeCount(), 0);
    }

    void persistWritesExactFormAlsoForAnUnknownGroup()
    {
        KeyDevice d;
        // A group with nothing in memory is still written, with version 1 and an empty list.
        d.engine._persistGroupKeys(77);
        QCOMPARE(d.store.entries().value(QStringLiteral("gk_77")), QStringLiteral("{\"ver\":1,\"keys\":[]}"));
    }

    void rotationKeepsOldTextsReadable()
    {
        KeyDevice d;
        d.engine.addGroupKey(1, key('1'), 1);
        const auto old = d.engine.encGroup(1, QStringLiteral("eski 🙂"));
        // The eight raw bytes include ones that are not valid UTF-8, so the byte path is exercised
        // apart from text.
        const auto oldFile = d.engine.encGroupBytes(1, QByteArray("\xff\xfe dosya", 8));
        d.engine.addGroupKey(1, key('2'), 2);
        const auto fresh = d.engine.encGroup(1, QStringLiteral("yeni"));
        QVERIFY(openWith(key('2'), *fresh));
        QVERIFY(!openWith(key('1'), *fresh));
        // After rotation, the old text opens with the older key, which stays second in the list.
        QCOMPARE(d.engine.decGroup(1, old->cipher, old->nonce), QStringLiteral("eski 🙂"));
        QCOMPARE(d.engine.decGroup(1, fresh->cipher, fresh->nonce), QStringLiteral("yeni"));
        QCOMPARE(d.engine.decGroupBytes(1, oldFile->cipher, oldFile->nonce), QByteArray("\xff\xfe dosya", 8));
        // Byte sealing adds the 16-byte tag: 8 bytes become 24.
        QCOMPARE(oldFile->cipher.size(), 8 + 16);
    }

    void groupTextFailures()
    {
        KeyDevice d;
        // An unknown group reports version 0 and has nothing to seal with.
        QCOMPARE(d.engine.groupKeyVer(99), 0);
        QVERIFY(!d.engine.hasGroupKey(99));
        QVERIFY(!d.engine.encGroup(99, QStringLiteral("x")));
        QVERIFY(!d.engine.encGroupBytes(99, QByteArray("x")));

        d.engine.addGroupKey(2, key('r'), 1);
        const auto sealed = d.engine.encGroup(2, QStringLiteral("mesaj"));
        const QByteArray box = QByteArray::fromBase64(sealed->cipher.toLatin1());
        const QByteArray nonce = QByteArray::fromBase64(sealed->nonce.toLatin1());
        QVERIFY(!d.engine.decGroup(99, sealed->cipher, sealed->nonce));
        // No nonce, a 23-byte nonce, a 25-byte nonce and a nonce with a trailing space in its
        // base64 are all refused.
        QVERIFY(!d.engine.decGroup(2, sealed->cipher, std::nullopt));
        QVERIFY(!d.engine.decGroup(2, sealed->cipher, toB64(nonce.left(23))));
        QVERIFY(!d.engine.decGroup(2, sealed->cipher, toB64(nonce + 'x')));
        QVERIFY(!d.engine.decGroup(2, sealed->cipher, sealed->nonce + QLatin1Char(' ')));
        // A box shorter than the 16-byte tag is refused, and so is base64 cut to 8 characters.
        QVERIFY(!d.engine.decGroup(2, toB64(box.left(15)), sealed->nonce));
        QVERIFY(!d.engine.decGroup(2, sealed->cipher.left(8), sealed->nonce));
        QByteArray tampered = box;
        tampered[3] = char(tampered[3] ^ 0x40);
        QVERIFY(!d.engine.decGroup(2, toB64(tampered), sealed->nonce));
        // decGroupBytes takes the box as raw bytes, not base64. Tampered and short raw boxes fail
        // too.
        QVERIFY(!d.engine.decGroupBytes(2, tampered, sealed->nonce));
        QVERIFY(!d.engine.decGroupBytes(2, box.left(15), sealed->nonce));

        KeyDevice other;
        other.engine.addGroupKey(2, key('s'), 1);
        // Another device with a different key under the same group id cannot open the text.
        QVERIFY(!other.engine.decGroup(2, sealed->cipher, sealed->nonce));
        QCOMPARE(d.engine.decGroup(2, sealed->cipher, sealed->nonce), QStringLiteral("mesaj"));
    }

    void failedWriteKeepsKeyInMemory()
    {
        KeyDevice d;
        d.store.setFailWrites(true);
        // The store refuses writes, yet the key stays in memory and still seals.
        d.engine.addGroupKey(6, key('m'), 1);
        QVERIFY(d.engine.hasGroupKey(6));
        QVERIFY(!d.store.entries().contains(QStringLiteral("gk_6")));
        QVERIFY(d.engine.encGroup(6, QStringLiteral("x")));
    }

    void reloadFromSealedStoreGivesSameKeys()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("secrets.sealed"));
        // Each call opens the same sealed file with the same key file. The first store is dropped
        // at the end of its block, before the second store opens.
        auto open = [&] {
            std::vector<std::unique_ptr<KeyProtector>> protectors;
            protectors.push_back(std::make_unique<KeyFileProtector>(path + QStringLiteral(".key")));
            return std::make_unique<SealedFileStore>(path, std::move(protectors));
        };
        QList<QByteArray> keys7;
        {
            auto store = open();
            E2EEngine engine(store.get());
            engine.addGroupKey(7, engine.newGroupKey(), 1);
            engine.addGroupKey(7, engine.newGroupKey(), 4);
            engine.addGroupKey(-2, engine.newGroupKey(), 1);
            keys7 = engine._groupKeyList(7);
        }
        auto store = open();
        E2EEngine engine(store.get());
        engine.loadGroupKeys();
        // Both keys of group 7 come back in the same order, at version 4, and so does negative id
        // -2.
        QCOMPARE(engine._groupKeyList(7), keys7);
        QCOMPARE(engine.groupKeyVer(7), 4);
        QVERIFY(engine.hasGroupKey(-2));
        QCOMPARE(engine.groupKeyVer(-2), 1);
    }

    void envelopeCarriesKeyToMember()
    {
        KeyDevice alice;
        KeyDevice bob;
        const QByteArray groupKey = alice.engine.newGroupKey();
        // newGroupKey gives 32 bytes, and two calls give different keys.
        QCOMPARE(groupKey.size(), 32);
        QVERIFY(groupKey != alice.engine.newGroupKey());
        alice.engine.addGroupKey(5, groupKey, 1);

        const auto env = alice.engine.sealGroupKey(5, *bob.engine.myPublicKeyB64());
        QVERIFY(env);
        // 64 base64 characters are 48 bytes, a 32-byte key plus a 16-byte tag. 32 characters are a
        // 24-byte nonce.
        QCOMPARE(env->cipher.size(), 64);
        QCOMPARE(env->nonce.size(), 32);
        // The receiver opens the envelope with the sealer's public key. The version comes from the
        // argument (4), not from alice's version 1, and the key is written under "gk_5".
        QVERIFY(bob.engine.openGroupKey(5, env->cipher, env->nonce, alice.engine.myPublicKeyB64(), 4));
        QCOMPARE(bob.engine._groupKeyList(5), QList<QByteArray>{groupKey});
        QCOMPARE(bob.engine.groupKeyVer(5), 4);
        QVERIFY(bob.store.entries().contains(QStringLiteral("gk_5")));

        const auto text = alice.engine.encGroup(5, QStringLiteral("hoş geldin"));
        QCOMPARE(bob.engine.decGroup(5, text->cipher, text->nonce), QStringLiteral("hoş geldin"));

        // An equal or older version opens, reports true, and changes nothing.
        const int writes = bob.store.writeCount();
        QVERIFY(bob.engine.openGroupKey(5, env->cipher, env->nonce, alice.engine.myPublicKeyB64(), 4));
        QVERIFY(bob.engine.openGroupKey(5, env->cipher, env->nonce, alice.engine.myPublicKeyB64(), 2));
        QCOMPARE(bob.engine._groupKeyList(5).size(), 1);
        QCOMPARE(bob.store.writeCount(), writes);
    }

    void sealGroupKeyFailures()
    {
        KeyDevice alice;
        KeyDevice bob;
        // Sealing needs a group key and a decodable 32-byte recipient key.
        QVERIFY(!alice.engine.sealGroupKey(5, *bob.engine.myPublicKeyB64())); // no group key
        alice.engine.addGroupKey(5, key('g'), 1);
        QVERIFY(!alice.engine.sealGroupKey(5, QString()));
        QVERIFY(!alice.engine.sealGroupKey(5, toB64(QByteArray(31, 'p'))));
        QVERIFY(!alice.engine.sealGroupKey(5, QStringLiteral("not base64")));

        MemorySecretStore locked;
        // With the store unreadable the engine has no device key. It can still add a group key,
        // but it cannot seal one for anyone.
        locked.setStoreUnreadable(true);
        E2EEngine keyless(&locked);
        keyless.init();
        keyless.addGroupKey(5, key('g'), 1);
        QVERIFY(keyless.hasGroupKey(5)); // an owner may still make a first key
        QVERIFY(!keyless.sealGroupKey(5, *bob.engine.myPublicKeyB64()));
    }

    void openGroupKeyFailures_data()
    {
        QTest::addColumn<QString>("encKey");
        QTest::addColumn<QString>("nonce");
        QTest::addColumn<std::optional<QString>>("from");
        QTest::addColumn<bool>("deviceKey");
        // Only some rows use the encKey, nonce and from columns; the test chooses each change by
        // its row tag. "control" and "sealer none" carry the same data, but the tag makes "sealer
        // none" pass no sealer key.
        QTest::newRow("control") << QString() << QString() << std::optional<QString>() << true;
        QTest::newRow("no device key") << QString() << QString() << std::optional<QString>() << false;
        QTest::newRow("sealer none") << QString() << QString() << std::optional<QString>() << true;
        QTest::newRow("sealer empty") << QString() << QString() << std::optional<QString>(QString()) << true;
        QTest::newRow("sealer 31 bytes")
            << QString() << QString() << std::optional<QString>(toB64(QByteArray(31, 'x'))) << true;
        QTest::newRow("wrong sealer")
            << QString() << QString() << std::optional<QString>(QStringLiteral("other")) << true;
        QTest::newRow("bad base64") << QStringLiteral("****") << QString() << std::optional<QString>()
                                    << true;
        QTest::newRow("tampered") << QStringLiteral("tamper") << QString() << std::optional<QString>()
                                  << true;
        QTest::newRow("31-byte key") << QStringLiteral("short") << QString() << std::optional<QString>()
                                     << true;
        QTest::newRow("bad nonce") << QString() << QStringLiteral("x") << std::optional<QString>() << true;
    }
    void openGroupKeyFailures()
    {
        QFETCH(QString, encKey);
        QFETCH(QString, nonce);
        QFETCH(std::optional<QString>, from);
        QFETCH(bool, deviceKey);
        const QString tag = QString::fromLatin1(QTest::currentDataTag());

        KeyDevice alice;
        KeyDevice carol;
        MemorySecretStore bobStore;
        // bob gets a fixed seed in his own store, so the "no device key" row can make that store
        // unreadable before init.
        bobStore.put(QStringLiteral("e2e_seed"), toB64(QByteArray(32, 'b')));
        if (!deviceKey)
            bobStore.setStoreUnreadable(true);
        E2EEngine bob(&bobStore);
        bob.init();
        // Without a device key bob has no public key, so the envelope is sealed to carol's
        // instead.
        const QString bobPub = deviceKey ? *bob.myPublicKeyB64() : *carol.engine.myPublicKeyB64();

        alice.engine.addGroupKey(5, key('g'), 1);
        const auto env = alice.engine.sealGroupKey(5, bobPub);
        QVERIFY(env);
        QString c = env->cipher;
        QString n = env->nonce;
        std::optional<QString> f = alice.engine.myPublicKeyB64();
        if (tag == QLatin1String("bad base64"))
            c = encKey;
        if (tag == QLatin1String("tampered")) {
            QByteArray raw = QByteArray::fromBase64(c.toLatin1());
            raw[0] = char(raw[0] ^ 1);
            c = toB64(raw);
        }
        if (tag == QLatin1String("31-byte key")) {
            // A real envelope holding 31 bytes, which opens but is refused as a key.
            const auto shortKey = alice.engine.encryptBytes(QByteArray(31, 'k'), bobPub);
            c = toB64(shortKey->cipher);
            n = shortKey->nonce;
        }
        if (tag == QLatin1String("bad nonce"))
            n = nonce;
        if (tag.startsWith(QLatin1String("sealer")))
            f = from;
        if (tag == QLatin1String("wrong sealer"))
            f = carol.engine.myPublicKeyB64();

        // Only the control row opens. Every failure leaves bob without the key and without a
        // write.
        const bool opened = bob.openGroupKey(5, c, n, f, 1);
        QCOMPARE(opened, tag == QLatin1String("control"));
        QCOMPARE(bob.hasGroupKey(5), opened);
        QCOMPARE(bobStore.writeCount(), opened ? 1 : 0);
    }

    void attachmentBytesForAContact()
    {
        KeyDevice alice;
        KeyDevice bob;
        QByteArray file(1000, '\0');
        randombytes_buf(file.data(), size_t(file.size()));
        const auto sealed = alice.engine.encryptBytes(file, bob.engine.myPublicKeyB64());
        QVERIFY(sealed);
        // 1000 bytes become 1016 with the tag.
        QCOMPARE(sealed->cipher.size(), 1016);
        QCOMPARE(bob.engine.decryptBytes(sealed->cipher, sealed->nonce, alice.engine.myPublicKeyB64()), file);
        // A missing nonce or an empty sender key fails to open, and encrypting to an empty
        // recipient key fails.
        QVERIFY(!bob.engine.decryptBytes(sealed->cipher, std::nullopt, alice.engine.myPublicKeyB64()));
        QVERIFY(!bob.engine.decryptBytes(sealed->cipher, sealed->nonce, QString()));
        QVERIFY(!alice.engine.encryptBytes(file, QString()));
        QByteArray tampered = sealed->cipher;
        tampered[500] = char(tampered[500] ^ 1);
        QVERIFY(!bob.engine.decryptBytes(tampered, sealed->nonce, alice.engine.myPublicKeyB64()));

        // An empty file seals to just the 16-byte tag and opens back to empty bytes.
        const auto empty = alice.engine.encryptBytes(QByteArray(), bob.engine.myPublicKeyB64());
        QCOMPARE(empty->cipher.size(), 16);
        QCOMPARE(bob.engine.decryptBytes(empty->cipher, empty->nonce, alice.engine.myPublicKeyB64()),
                 QByteArray());
    }
};

TIVU_TEST_MAIN(GroupKeysTest)
#include "tst_group_keys.moc"

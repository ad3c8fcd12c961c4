/*
 * Tests the sealed file store's encryption, on-disk format checks, protector choice and failure
 * handling, plus the in-memory store and the process-wide instance. Each test starts with neither
 * the store file nor its ".key" file present, because init deletes both from the shared temporary
 * folder. verifyUnreadableAndUntouched reopens the store over damaged files and checks that every
 * operation is refused and that both files keep their exact bytes. FakeProtector answers from a
 * FakeKeyState the test owns, so call counts can still be checked after the store that used them
 * is destroyed.
 */
#include "support/test_main.h"

#include "e2e/e2e.h"
#include "platform/secrets/key_protector.h"
#include "platform/secrets/sealed_file_store.h"
#include "platform/secrets/secret_store.h"

#include <QFile>
#include <QTemporaryDir>

#include <sodium.h>

#if defined(Q_OS_UNIX)
#include <csignal>
#include <sys/resource.h>
#endif

using namespace tivu;

namespace
{

// Returns a default-constructed, null array when the file cannot be opened;
// verifyUnreadableAndUntouched relies on that nullness to mean that no key file should exist.
QByteArray fileBytesOf(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

// Comparing the written count with the size catches a short write; a failed check here only
// returns from this helper, and the calling test goes on.
void writeAll(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(bytes), bytes.size());
}

// A protector whose answers the test decides; its state outlives the store.
struct FakeKeyState {
    // The answer load gives; create sets it to Ok when it succeeds, so the state acts like a
    // keyring that now holds the key.
    KeyProtector::Status status = KeyProtector::Status::Absent;
    bool createFails = false;
    StoreKey key;
    // Counts of load and create calls, read after the store is gone to prove how often each
    // protector was asked.
    int loads = 0;
    int creates = 0;
};

class FakeProtector : public KeyProtector
{
public:
    FakeProtector(QByteArray kind, FakeKeyState *state) : m_kind(std::move(kind)), m_state(state) {}
    QByteArray kind() const override { return m_kind; }
    // Every call is counted, and the key is handed out only when the status is Ok, so an
    // Unreadable or Absent answer leaves the caller's key untouched.
    Status load(StoreKey &key) override
    {
        ++m_state->loads;
        if (m_state->status == Status::Ok)
            key = m_state->key;
        return m_state->status;
    }
    // On success the key is kept and the status becomes Ok, so a later FakeProtector sharing this
    // state returns the same key, as a reopened store would need.
    bool create(const StoreKey &key) override
    {
        ++m_state->creates;
        if (m_state->createFails)
            return false;
        m_state->key = key;
        m_state->status = Status::Ok;
        return true;
    }

private:
    QByteArray m_kind;
    // Not owned; the FakeKeyState must outlive this protector.
    FakeKeyState *m_state;
};

} // namespace

class SecretStoreTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_path;

    QString keyPath() const { return m_path + QStringLiteral(".key"); }

    // A store whose only protector is the key file beside it, the path every damage test goes
    // through.
    std::unique_ptr<SealedFileStore> openFileStore()
    {
        std::vector<std::unique_ptr<KeyProtector>> protectors;
        protectors.push_back(std::make_unique<KeyFileProtector>(keyPath()));
        return std::make_unique<SealedFileStore>(m_path, std::move(protectors));
    }

    // An unreadable store refuses every change and leaves its files as they were.
    void verifyUnreadableAndUntouched(const QByteArray &fileBytes, const QByteArray &keyBytes)
    {
        auto store = openFileStore();
        QCOMPARE(store->read(QStringLiteral("e2e_seed")).status, SecretStatus::Unreadable);
        // A name that was never written is also Unreadable, not Absent: once the store cannot be
        // opened, no name can be known to be missing.
        QCOMPARE(store->read(QStringLiteral("never-there")).status, SecretStatus::Unreadable);
        // list returns an optional; an empty one, rather than an empty list, marks an unreadable
        // store.
        QVERIFY(!store->list(QString()));
        QVERIFY(!store->write(QStringLiteral("e2e_seed"), QStringLiteral("new")));
        QVERIFY(!store->write(QStringLiteral("other"), QStringLiteral("new")));
        QVERIFY(!store->remove(QStringLiteral("e2e_seed")));
        QCOMPARE(fileBytesOf(m_path), fileBytes);
        QCOMPARE(fileBytesOf(keyPath()), keyBytes);
        // A null keyBytes means no key file existed before, and none may be made now.
        QCOMPARE(QFile::exists(keyPath()), !keyBytes.isNull());
    }

private Q_SLOTS:
    void initTestCase() { QVERIFY(sodium_init() >= 0); }

    // m_dir lives as long as the test object, so files from the previous test are deleted here.
    void init()
    {
        m_path = m_dir.filePath(QStringLiteral("secrets.sealed"));
        QFile::remove(m_path);
        QFile::remove(keyPath());
    }

    void sealedRoundTripAndPrefixListing()
    {
        {
            auto store = openFileStore();
            QCOMPARE(store->read(QStringLiteral("e2e_seed")).status, SecretStatus::Absent);
            QVERIFY(store->write(QStringLiteral("e2e_seed"), QStringLiteral("c2VlZA==")));
            QVERIFY(store->write(QStringLiteral("gk_2"), QStringLiteral("{\"ver\":1}")));
            QVERIFY(store->write(QStringLiteral("gk_10"), QStringLiteral("ten")));
            QVERIFY(store->write(QStringLiteral("gk_1"), QStringLiteral("one")));
            QVERIFY(store->write(QStringLiteral("tivu_token"), QStringLiteral("gizli-jeton-çğ")));
            // Overwriting an existing name replaces its value rather than adding a second entry.
            QVERIFY(store->write(QStringLiteral("gk_1"), QStringLiteral("one again")));
            QVERIFY(store->remove(QStringLiteral("gk_2")));
            // Removing a name that was never stored still reports success.
            QVERIFY(store->remove(QStringLiteral("gk_404")));
            QCOMPARE(store->protectorKind(), QByteArray("keyfile"));
        }
        auto store = openFileStore();
        // The order is by string, not by insertion: "gk_10" was written before "gk_1" but lists
        // after it; "gk_2" is gone.
        QCOMPARE(store->list(QStringLiteral("gk_")),
                 (QStringList{QStringLiteral("gk_1"), QStringLiteral("gk_10")}));
        // Four names remain: e2e_seed, gk_1, gk_10 and tivu_token.
        QCOMPARE(store->list(QString())->size(), 4);
        QCOMPARE(store->list(QStringLiteral("zz")), QStringList());
        const SecretRead token = store->read(QStringLiteral("tivu_token"));
        QCOMPARE(token.status, SecretStatus::Ok);
        QCOMPARE(token.value, QStringLiteral("gizli-jeton-çğ"));
        QCOMPARE(store->read(QStringLiteral("gk_1")).value, QStringLiteral("one again"));
        QCOMPARE(store->read(QStringLiteral("gk_2")).status, SecretStatus::Absent);

        // Neither names nor values are on disk in the clear.
        const QByteArray bytes = fileBytesOf(m_path);
        QVERIFY(!bytes.contains("tivu_token"));
        QVERIFY(!bytes.contains("gizli"));
        QVERIFY(!bytes.contains("gk_1"));
#if defined(Q_OS_UNIX)
        const auto ownerOnly = QFile::ReadOwner | QFile::WriteOwner;
        // Masking out the current-user bits leaves exactly owner read and write: no group, other
        // or execute bits on either file.
        QCOMPARE(QFile::permissions(m_path) & ~(QFile::ReadUser | QFile::WriteUser), ownerOnly);
        QCOMPARE(QFile::permissions(keyPath()) & ~(QFile::ReadUser | QFile::WriteUser), ownerOnly);
        QCOMPARE(fileBytesOf(keyPath()).size(), 32);
#endif
    }

    void missingStoreReadsAbsentAndMakesNothing()
    {
        auto store = openFileStore();
        QCOMPARE(store->read(QStringLiteral("tivu_token")).status, SecretStatus::Absent);
        QCOMPARE(store->list(QStringLiteral("gk_")), QStringList());
        // Removing from a store with no file succeeds and does not create one.
        QVERIFY(store->remove(QStringLiteral("tivu_token")));
        QVERIFY(!QFile::exists(m_path));
        QVERIFY(!QFile::exists(keyPath()));
    }

    void damagedFileIsUnreadableAndUntouched_data()
    {
        QTest::addColumn<int>("kind");
        QTest::newRow("box byte flipped") << 0;
        QTest::newRow("nonce byte flipped") << 1;
        QTest::newRow("truncated") << 2;
        QTest::newRow("empty") << 3;
        QTest::newRow("bad magic") << 4;
        QTest::newRow("unknown protector") << 5;
        QTest::newRow("header only") << 6;
    }
    void damagedFileIsUnreadableAndUntouched()
    {
        QFETCH(int, kind);
        QVERIFY(openFileStore()->write(QStringLiteral("e2e_seed"), QStringLiteral("seed")));
        QByteArray bytes = fileBytesOf(m_path);
        // 8 + 1 + 7 = 16: eight magic bytes, one length byte, then the seven letters of "keyfile",
        // after which the nonce begins.
        const int nonceAt = 8 + 1 + 7; // magic, kind length, "keyfile"
        switch (kind) {
        case 0:
            // Flips one bit near the end, inside the sealed box, so authentication fails while the
            // header still parses.
            bytes[bytes.size() - 3] = char(bytes[bytes.size() - 3] ^ 0x10);
            break;
        case 1:
            bytes[nonceAt] = char(bytes[nonceAt] ^ 0x01);
            break;
        case 2:
            bytes.chop(5);
            break;
        case 3:
            bytes.clear();
            break;
        case 4:
            bytes[0] = 'X';
            break;
        case 5:
            // Offset 9 is just past the magic and the length byte; a same-length name changes only
            // the protector kind, which no protector matches.
            bytes.replace(9, 7, "keyfilX");
            break;
        case 6:
            // Keeps the header and ten bytes of the nonce, with no box at all.
            bytes.truncate(nonceAt + 10);
            break;
        }
        writeAll(m_path, bytes);
        // The key file's current bytes are passed so the check also proves the key was not
        // replaced.
        verifyUnreadableAndUntouched(bytes, fileBytesOf(keyPath()));
    }

    void lostOrDamagedKeyMakesStoreUnreadable()
    {
        QVERIFY(openFileStore()->write(QStringLiteral("e2e_seed"), QStringLiteral("seed")));
        const QByteArray bytes = fileBytesOf(m_path);
        const QByteArray key = fileBytesOf(keyPath());

        // Thirty-one of the 32 bytes: a short key beside an existing store must not be replaced or
        // extended.
        writeAll(keyPath(), key.left(31));
        verifyUnreadableAndUntouched(bytes, key.left(31));

        QByteArray other = key;
        // Right length but one bit wrong, so the box fails to open under it.
        other[0] = char(other[0] ^ 1);
        writeAll(keyPath(), other);
        verifyUnreadableAndUntouched(bytes, other);

        // A missing key is never made anew for a file that exists.
        QVERIFY(QFile::remove(keyPath()));
        verifyUnreadableAndUntouched(bytes, QByteArray());
    }

    void seedIsNotReplacedAfterUnreadableRead()
    {
        QVERIFY(openFileStore()->write(QStringLiteral("e2e_seed"),
                                       QString::fromLatin1(QByteArray(32, 's').toBase64())));
        QByteArray bytes = fileBytesOf(m_path);
        // Flipping the last byte corrupts the sealed box, so the stored seed cannot be read back.
        bytes[bytes.size() - 1] = char(bytes[bytes.size() - 1] ^ 1);
        writeAll(m_path, bytes);

        auto store = openFileStore();
        // The engine must not treat the unreadable store as empty: it stays not ready, and its
        // attempted writes leave the file byte for byte as it was.
        E2EEngine engine(store.get());
        engine.init();
        QVERIFY(!engine.ready());
        engine.addGroupKey(3, engine.newGroupKey(), 1); // its write is refused too
        QCOMPARE(fileBytesOf(m_path), bytes);
    }

    void newStoreUsesFirstProtectorThatKeepsAKey()
    {
        // locked answers Unreadable, failing refuses create, good works; the key file protector
        // comes last and should never be reached.
        FakeKeyState locked, failing, good;
        locked.status = KeyProtector::Status::Unreadable;
        failing.createFails = true;
        {
            std::vector<std::unique_ptr<KeyProtector>> protectors;
            protectors.push_back(std::make_unique<FakeProtector>("locked", &locked));
            protectors.push_back(std::make_unique<FakeProtector>("failing", &failing));
            protectors.push_back(std::make_unique<FakeProtector>("good", &good));
            protectors.push_back(std::make_unique<KeyFileProtector>(keyPath()));
            SealedFileStore store(m_path, std::move(protectors));
            QVERIFY(store.write(QStringLiteral("a"), QStringLiteral("1")));
            QVERIFY(store.write(QStringLiteral("b"), QStringLiteral("2")));
            QCOMPARE(store.protectorKind(), QByteArray("good"));
        }
        // Each of the first three was asked exactly once, across two writes, and the key file was
        // never made because "good" already kept the key.
        QCOMPARE(locked.loads, 1);
        QCOMPARE(failing.creates, 1);
        QCOMPARE(good.creates, 1);
        QVERIFY(!QFile::exists(keyPath()));

        // Later the file is opened only through the protector it names: when
        // that one cannot give the key, nothing else is tried or made.
        const QByteArray bytes = fileBytesOf(m_path);
        good.status = KeyProtector::Status::Unreadable;
        {
            std::vector<std::unique_ptr<KeyProtector>> protectors;
            // The key file is listed first, but the file names "good", so only that protector is
            // asked; its Unreadable answer is not covered by a new key.
            protectors.push_back(std::make_unique<KeyFileProtector>(keyPath()));
            protectors.push_back(std::make_unique<FakeProtector>("good", &good));
            SealedFileStore store(m_path, std::move(protectors));
            QCOMPARE(store.read(QStringLiteral("a")).status, SecretStatus::Unreadable);
            QVERIFY(!store.write(QStringLiteral("a"), QStringLiteral("x")));
        }
        QVERIFY(!QFile::exists(keyPath()));
        QCOMPARE(fileBytesOf(m_path), bytes);

        // With "good" able to answer again, it alone is enough to open the file.
        good.status = KeyProtector::Status::Ok;
        std::vector<std::unique_ptr<KeyProtector>> protectors;
        protectors.push_back(std::make_unique<FakeProtector>("good", &good));
        SealedFileStore store(m_path, std::move(protectors));
        QCOMPARE(store.read(QStringLiteral("b")).value, QStringLiteral("2"));
    }

    void withoutAnyProtectorWritesFailAndAskOnce()
    {
        FakeKeyState locked;
        locked.status = KeyProtector::Status::Unreadable;
        std::vector<std::unique_ptr<KeyProtector>> protectors;
        protectors.push_back(std::make_unique<FakeProtector>("locked", &locked));
        SealedFileStore store(m_path, std::move(protectors));
        // Both writes fail and the protector is asked only once; the read gives Absent, not
        // Unreadable, because no store file exists to be unreadable.
        QVERIFY(!store.write(QStringLiteral("a"), QStringLiteral("1")));
        QVERIFY(!store.write(QStringLiteral("a"), QStringLiteral("1")));
        QCOMPARE(store.read(QStringLiteral("a")).status, SecretStatus::Absent);
        QCOMPARE(locked.loads, 1);
        QVERIFY(!QFile::exists(m_path));
    }

    void failedWriteLeavesPreviousContent()
    {
#if defined(Q_OS_UNIX)
        auto store = openFileStore();
        QVERIFY(store->write(QStringLiteral("tivu_token"), QStringLiteral("old")));
        const QByteArray before = fileBytesOf(m_path);

        // A file-size limit makes the write fail even for a privileged user.
        rlimit saved{};
        QCOMPARE(getrlimit(RLIMIT_FSIZE, &saved), 0);
        // With the signal ignored, a write past the size limit fails with an error instead of
        // SIGXFSZ ending the process.
        const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit small = saved;
        // A 16 KiB limit: the earlier small file fits under it, while 64 K one-byte 'n' characters
        // cannot.
        small.rlim_cur = 16 * 1024;
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
        const bool written = store->write(QStringLiteral("tivu_token"), QString(64 * 1024, QLatin1Char('n')));
        // The limit and handler are restored before any check, since a failing check returns at
        // once and would leave them in place for later tests.
        setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, oldHandler);

        QVERIFY(!written);
        // The failed write changed neither the open store's own view nor the file that a new store
        // reads.
        QCOMPARE(store->read(QStringLiteral("tivu_token")).value, QStringLiteral("old"));
        QCOMPARE(fileBytesOf(m_path), before);
        QCOMPARE(openFileStore()->read(QStringLiteral("tivu_token")).value, QStringLiteral("old"));
        // The next write that fits goes through.
        QVERIFY(store->write(QStringLiteral("tivu_token"), QStringLiteral("new")));
        QCOMPARE(openFileStore()->read(QStringLiteral("tivu_token")).value, QStringLiteral("new"));
#else
        QSKIP("needs a file-size limit");
#endif
    }

    void memoryStoreSwitches()
    {
        MemorySecretStore store;
        QVERIFY(store.write(QStringLiteral("gk_1"), QStringLiteral("a")));
        // put adds an entry without going through write; writeCount at the end is 1, so neither
        // put nor the refused writes are counted.
        store.put(QStringLiteral("gk_2"), QStringLiteral("b"));
        store.setUnreadable(QStringLiteral("gk_2"));
        QCOMPARE(store.read(QStringLiteral("gk_2")).status, SecretStatus::Unreadable);
        QVERIFY(!store.write(QStringLiteral("gk_2"), QStringLiteral("c")));
        QVERIFY(!store.remove(QStringLiteral("gk_2")));
        // An entry marked unreadable is still listed by name.
        QCOMPARE(store.list(QStringLiteral("gk_")),
                 (QStringList{QStringLiteral("gk_1"), QStringLiteral("gk_2")}));

        store.setFailWrites(true);
        QVERIFY(!store.write(QStringLiteral("gk_1"), QStringLiteral("z")));
        QCOMPARE(store.read(QStringLiteral("gk_1")).value, QStringLiteral("a"));
        store.setFailWrites(false);

        // Unreadable as a whole: every name, even an unknown one, reads Unreadable, and list gives
        // an empty optional.
        store.setStoreUnreadable(true);
        QCOMPARE(store.read(QStringLiteral("gk_1")).status, SecretStatus::Unreadable);
        QCOMPARE(store.read(QStringLiteral("nope")).status, SecretStatus::Unreadable);
        QVERIFY(!store.list(QString()));
        QCOMPARE(store.writeCount(), 1);
    }

    void processWideInstanceIsShared()
    {
        // A raw pointer is kept to inspect entries after ownership passes to setInstance.
        auto *memory = new MemorySecretStore;
        SecretStore::setInstance(std::unique_ptr<SecretStore>(memory));
        QCOMPARE(&SecretStore::instance(), memory);
        QVERIFY(SecretStore::instance().write(QStringLiteral("tivu_token"), QStringLiteral("t")));
        QCOMPARE(memory->entries().value(QStringLiteral("tivu_token")), QStringLiteral("t"));
        // Clears the process-wide instance so this store does not outlive the test.
        SecretStore::setInstance(nullptr);
    }
};

TIVU_TEST_MAIN(SecretStoreTest)
#include "tst_secret_store.moc"

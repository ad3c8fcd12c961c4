// The sealed store with its key in a real Secret Service, on a private session
// bus that the test starts (never the user's own keyring).
#include "support/private_bus.h"
#include "support/test_main.h"

#if defined(TIVU_HAVE_LIBSECRET)
#include <libsecret/secret.h>

#include "platform/secrets/key_protector.h"
#include "platform/secrets/sealed_file_store.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <sodium.h>

using namespace tivu;

namespace
{

// Whole file content, or an empty array if it cannot be opened; the tests compare it before and
// after refused writes to show the store file was never rewritten.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

using tivu::test::PrivateBus;

// Built once: a libsecret schema with a single string attribute "store";
// lostKeyringItemLeavesStoreUnreadable uses it to clear the keyring item for this store's path and
// expects the store to lose its key.
const SecretSchema *storeKeySchema()
{
    static const SecretSchema schema = [] {
        SecretSchema s;
        // Zeroing first leaves every other attribute slot with a null name, which ends libsecret's
        // attribute list after the first, and clears the flags.
        memset(&s, 0, sizeof s);
        s.name = "tivu.StoreKey";
        s.attributes[0].name = "store";
        s.attributes[0].type = SECRET_SCHEMA_ATTRIBUTE_STRING;
        return s;
    }();
    return &schema;
}

} // namespace

// QtTest runs the slots in declaration order, and they share one store file in m_dir: the second
// test reads what the first wrote, and the third kills the keyring, so it must stay last.
class SecretServiceTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    PrivateBus m_bus;
    QProcess m_keyring;
    // Set by initTestCase when this machine cannot host the test; each test then skips with this
    // reason instead of failing.
    QString m_skip;

    QString storePath() const { return m_dir.filePath(QStringLiteral("secrets.sealed")); }

    std::unique_ptr<SealedFileStore> openStore()
    {
        // The platform's own protector list; with the private bus and keyring running, the tests
        // expect the Secret Service to be chosen.
        return std::make_unique<SealedFileStore>(storePath(), platformKeyProtectors(storePath()));
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(sodium_init() >= 0);
        // An existing session bus carries the user's keyring, so the test skips rather than write
        // into it.
        if (!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) {
            m_skip = QStringLiteral("a session bus is already running; its keyring is left alone");
            return;
        }
        if (QStandardPaths::findExecutable(QStringLiteral("dbus-daemon")).isEmpty() ||
            QStandardPaths::findExecutable(QStringLiteral("gnome-keyring-daemon")).isEmpty()) {
            m_skip = QStringLiteral("dbus-daemon or gnome-keyring-daemon is not installed");
            return;
        }
        // The bus must be up and its address exported before any libsecret call, so every
        // connection made afterwards reaches this private bus.
        QVERIFY(m_bus.start(m_dir.path()));
        qputenv("DBUS_SESSION_BUS_ADDRESS", m_bus.address.toUtf8());

        // An empty login password, given on stdin, creates and unlocks the
        // default collection without any prompt.
        m_keyring.start(QStringLiteral("gnome-keyring-daemon"),
                        {QStringLiteral("--unlock"), QStringLiteral("--components=secrets"),
                         QStringLiteral("--foreground")});
        QVERIFY(m_keyring.waitForStarted(20000));
        // The newline is the empty password, and closing stdin ends the input so the daemon goes
        // on.
        m_keyring.write("\n");
        m_keyring.closeWriteChannel();

        // Polls until load gives Absent, showing the service answers and holds no item for this
        // unrelated path; any other answer while the keyring is still starting keeps the loop
        // going for up to 20 s.
        SecretServiceKeyProtector probe(m_dir.filePath(QStringLiteral("probe")), 500);
        StoreKey key;
        QVERIFY2(QTest::qWaitFor([&] { return probe.load(key) == KeyProtector::Status::Absent; }, 20000),
                 "the keyring did not come up");
    }

    void cleanupTestCase()
    {
        // The last test may already have killed the daemon.
        if (m_keyring.state() != QProcess::NotRunning) {
            m_keyring.kill();
            m_keyring.waitForFinished(2000);
        }
        m_bus.stop();
    }

    void keyLivesInTheSecretService()
    {
        if (!m_skip.isEmpty())
            QSKIP(qPrintable(m_skip));
        {
            auto store = openStore();
            QVERIFY(store->write(QStringLiteral("tivu_token"), QStringLiteral("jeton")));
            QVERIFY(store->write(QStringLiteral("gk_4"), QStringLiteral("anahtar")));
            QCOMPARE(store->protectorKind(), QByteArray("secret-service"));
        }
        // No key file beside the store proves the key went to the keyring, so the reopened store
        // below must get it from there.
        QVERIFY(!QFile::exists(storePath() + QStringLiteral(".key")));
        auto store = openStore();
        QCOMPARE(store->read(QStringLiteral("tivu_token")).value, QStringLiteral("jeton"));
        QCOMPARE(store->list(QStringLiteral("gk_")), QStringList{QStringLiteral("gk_4")});
    }

    void lostKeyringItemLeavesStoreUnreadable()
    {
        if (!m_skip.isEmpty())
            QSKIP(qPrintable(m_skip));
        // Relies on the store file left by keyLivesInTheSecretService.
        const QByteArray bytes = readAll(storePath());
        QVERIFY(!bytes.isEmpty());
        const QByteArray store = QFileInfo(storePath()).absoluteFilePath().toUtf8();
        GError *error = nullptr;
        QVERIFY(secret_password_clear_sync(storeKeySchema(), nullptr, &error, "store", store.constData(),
                                           nullptr));
        QVERIFY(!error);

        auto reopened = openStore();
        QCOMPARE(reopened->read(QStringLiteral("tivu_token")).status, SecretStatus::Unreadable);
        // Without its key the store refuses writes, makes no new key in any protector, and leaves
        // its file unchanged.
        QVERIFY(!reopened->write(QStringLiteral("tivu_token"), QStringLiteral("yeni")));
        QCOMPARE(readAll(storePath()), bytes);
        QVERIFY(!QFile::exists(storePath() + QStringLiteral(".key")));
    }

    // Last: stops the keyring.
    void keyringGoneIsUnreadableWithoutWaiting()
    {
        if (!m_skip.isEmpty())
            QSKIP(qPrintable(m_skip));
        // Starts over so that the keyring holds a key for this store just before it is killed.
        QFile::remove(storePath());
        QVERIFY(openStore()->write(QStringLiteral("tivu_token"), QStringLiteral("jeton")));
        const QByteArray bytes = readAll(storePath());
        m_keyring.kill();
        QVERIFY(m_keyring.waitForFinished(2000));

        // The timer covers opening, reading and a refused write after the daemon is gone; the 2.5
        // s bound shows none of them waits long.
        QElapsedTimer t;
        t.start();
        auto store = openStore();
        QCOMPARE(store->read(QStringLiteral("tivu_token")).status, SecretStatus::Unreadable);
        QVERIFY(!store->write(QStringLiteral("tivu_token"), QStringLiteral("x")));
        QVERIFY2(t.elapsed() < 2500, qPrintable(QString::number(t.elapsed())));
        QCOMPARE(readAll(storePath()), bytes);
    }
};

#else

// Without libsecret a single slot skips, so the test still builds and reports why.
class SecretServiceTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void keyLivesInTheSecretService() { QSKIP("built without libsecret"); }
};

#endif

TIVU_TEST_MAIN(SecretServiceTest)
#include "tst_secret_service.moc"

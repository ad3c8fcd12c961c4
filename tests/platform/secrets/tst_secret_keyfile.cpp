// The owner-only key file of the sealed store: it appears whole or not at
// all, a first start that left it unfinished heals, and a store that could
// not be read is asked again when told to.
#include "support/test_main.h"

#include "platform/secrets/key_protector.h"
#include "platform/secrets/sealed_file_store.h"
#include "platform/session_bus.h"
#include "platform/write_steps.h"

#if defined(TIVU_HAVE_LIBSECRET)
#include <gio/gio.h>
#endif

#if defined(TIVU_TEST_HAVE_QTDBUS)
#include <QDBusConnection>
#endif

#include <sys/inotify.h>
#include <unistd.h>

// Where the bus library the toolkit loads runs its launcher from.
#ifndef TIVU_DBUS_LAUNCH
#define TIVU_DBUS_LAUNCH "/usr/bin/dbus-launch"
#endif

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <sodium.h>

using namespace tivu;

namespace
{

std::vector<std::unique_ptr<KeyProtector>> keyFileOnly(const QString &storePath)
{
    std::vector<std::unique_ptr<KeyProtector>> out;
    out.push_back(std::make_unique<KeyFileProtector>(storePath + QStringLiteral(".key")));
    return out;
}

QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

} // namespace

class TestSecretKeyFile : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> dir;
    QString storePath() const { return dir->filePath(QStringLiteral("secrets.sealed")); }
    QString keyPath() const { return storePath() + QStringLiteral(".key"); }

private Q_SLOTS:
    void initTestCase() { QVERIFY(sodium_init() >= 0); }
    void init() { dir = std::make_unique<QTemporaryDir>(); }
    void cleanup() { setWriteStepObserver({}); }

    // While the key is being written, the key file's own name does not exist
    // yet; it appears with all 32 bytes, owner-only.
    void keyFileAppearsWhole()
    {
        QStringList seen;
        setWriteStepObserver([&](const QString &path, WriteStep step) {
            if (!path.contains(QLatin1String(".key")))
                return;
            seen << QFileInfo(path).fileName() + QLatin1Char(' ') + QString::number(int(step));
            if (step != WriteStep::Committed)
                QVERIFY(!QFileInfo::exists(keyPath()));
        });
        SealedFileStore store(storePath(), keyFileOnly(storePath()));
        QVERIFY(store.write(QStringLiteral("e2e_seed"), QStringLiteral("tohum")));
        QCOMPARE(seen.size(), 3);
        QCOMPARE(seen.last(), QStringLiteral("secrets.sealed.key 2"));
        QCOMPARE(QFileInfo(keyPath()).size(), qint64(32));
        QCOMPARE(QFile::permissions(keyPath()) &
                     (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther),
                 QFile::Permissions());
        QVERIFY(!QFileInfo::exists(keyPath() + QStringLiteral(".new")));
    }

    // A key file that a killed first start left short, with no store sealed by
    // it, is replaced; the store then keeps what it is given.
    void unfinishedKeyFileWithoutAStoreHeals_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<bool>("leftoverTemp");
        QTest::newRow("empty") << 0 << false;
        QTest::newRow("short") << 17 << false;
        QTest::newRow("one byte short, temporary left") << 31 << true;
    }
    void unfinishedKeyFileWithoutAStoreHeals()
    {
        QFETCH(int, size);
        QFETCH(bool, leftoverTemp);
        writeFile(keyPath(), QByteArray(size, 'k'));
        if (leftoverTemp)
            writeFile(keyPath() + QStringLiteral(".new"), QByteArray(5, 't'));
        {
            SealedFileStore store(storePath(), keyFileOnly(storePath()));
            QCOMPARE(store.read(QStringLiteral("outbox_key")).status, SecretStatus::Absent);
            QVERIFY(store.write(QStringLiteral("outbox_key"), QStringLiteral("anahtar")));
        }
        QCOMPARE(QFileInfo(keyPath()).size(), qint64(32));
        SealedFileStore reopened(storePath(), keyFileOnly(storePath()));
        QCOMPARE(reopened.read(QStringLiteral("outbox_key")).value, QStringLiteral("anahtar"));
    }

    // Beside a store sealed with it, a damaged key file is never replaced:
    // the store stays unreadable and untouched.
    void damagedKeyFileBesideAStoreIsKept()
    {
        {
            SealedFileStore store(storePath(), keyFileOnly(storePath()));
            QVERIFY(store.write(QStringLiteral("tivu_token"), QStringLiteral("jeton")));
        }
        const QByteArray sealed = readAll(storePath());
        writeFile(keyPath(), QByteArray(7, 'k'));
        SealedFileStore store(storePath(), keyFileOnly(storePath()));
        QCOMPARE(store.read(QStringLiteral("tivu_token")).status, SecretStatus::Unreadable);
        QVERIFY(!store.write(QStringLiteral("tivu_token"), QStringLiteral("yeni")));
        QCOMPARE(readAll(keyPath()), QByteArray(7, 'k'));
        QCOMPARE(readAll(storePath()), sealed);
    }

    // An unreadable store stays so until it is told to look again; then it
    // reads what is on disk, and nothing was written meanwhile.
    void reloadAsksAnUnreadableStoreAgain()
    {
        {
            SealedFileStore store(storePath(), keyFileOnly(storePath()));
            QVERIFY(store.write(QStringLiteral("lock_pin"), QStringLiteral("doğrulayıcı")));
        }
        const QString aside = keyPath() + QStringLiteral(".aside");
        QVERIFY(QFile::rename(keyPath(), aside));
        SealedFileStore store(storePath(), keyFileOnly(storePath()));
        QCOMPARE(store.read(QStringLiteral("lock_pin")).status, SecretStatus::Unreadable);
        QVERIFY(QFile::rename(aside, keyPath()));
        QCOMPARE(store.read(QStringLiteral("lock_pin")).status, SecretStatus::Unreadable);
        store.reload();
        QCOMPARE(store.read(QStringLiteral("lock_pin")).value, QStringLiteral("doğrulayıcı"));
    }

    // Without a session bus nothing starts one (a launched bus daemon would
    // outlive the program): neither the toolkit's bus client nor the keyring's
    // runs the launcher they would use (its absolute path, watched for being
    // opened), and a new store takes the key file.
    void withoutABusNoneIsLaunched()
    {
        const QString launcher = QStringLiteral(TIVU_DBUS_LAUNCH);
        if (!QFileInfo(launcher).isExecutable())
            QSKIP("no bus launcher on this machine: nothing could be launched");
        const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        QVERIFY(watch >= 0);
        QVERIFY(::inotify_add_watch(watch, QFile::encodeName(launcher).constData(), IN_OPEN) >= 0);
        auto launched = [watch] {
            char buf[4096];
            return ::read(watch, buf, sizeof buf) > 0;
        };

        qunsetenv("DBUS_SESSION_BUS_ADDRESS");
        // With a display, a bus client would launch a bus for it.
        const QByteArray display = qgetenv("DISPLAY");
        qputenv("DISPLAY", ":99");
        QVERIFY(!QFileInfo::exists(qEnvironmentVariable("XDG_RUNTIME_DIR") + QStringLiteral("/bus")));
        QVERIFY(!sessionBusConfigured());

        disableBusAutolaunch();
        QVERIFY(!sessionBusConfigured());
#if defined(TIVU_TEST_HAVE_QTDBUS)
        QVERIFY(!QDBusConnection::sessionBus().isConnected());
#endif
#if defined(TIVU_HAVE_LIBSECRET)
        GError *error = nullptr;
        GDBusConnection *bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
        QVERIFY(!bus);
        g_clear_error(&error);
#endif
        SealedFileStore store(storePath(), platformKeyProtectors(storePath()));
        QVERIFY(store.write(QStringLiteral("e2e_seed"), QStringLiteral("tohum")));
        QCOMPARE(store.protectorKind(), QByteArray("keyfile"));
        QVERIFY(!launched());
        ::close(watch);
        qputenv("DISPLAY", display);
    }
};

TIVU_TEST_MAIN(TestSecretKeyFile)
#include "tst_secret_keyfile.moc"

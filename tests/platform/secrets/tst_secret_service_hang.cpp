// A Secret Service that takes calls and never answers them: start-up must go
// on after the time-out, and a new store falls back to the owner-only key file.
#include "support/private_bus.h"
#include "support/test_main.h"

#if defined(TIVU_HAVE_LIBSECRET)
#include <gio/gio.h>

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

using tivu::test::PrivateBus;

// Introspection data for a small Secret Service interface; GDBus checks incoming calls against it,
// so OpenSession and SearchItems are accepted and dispatched instead of failing at once as unknown
// methods.
const char kServiceXml[] =
    "<node><interface name='org.freedesktop.Secret.Service'>"
    "<method name='OpenSession'><arg type='s' direction='in'/><arg type='v' direction='in'/>"
    "<arg type='v' direction='out'/><arg type='o' direction='out'/></method>"
    "<method name='SearchItems'><arg type='a{ss}' direction='in'/><arg type='ao' direction='out'/>"
    "<arg type='ao' direction='out'/></method>"
    "<property name='Collections' type='ao' access='read'/>"
    "</interface></node>";

// Never returns a value or an error for the invocation, so each caller waits until its own
// time-out.
void neverAnswer(GDBusConnection *, const gchar *, const gchar *, const gchar *, const gchar *, GVariant *,
                 GDBusMethodInvocation *, gpointer)
{
}

} // namespace

// initTestCase claims the Secret Service name on a private bus for an object that never answers;
// the single test then checks how long protectors and a new store wait on it.
class SecretServiceHangTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    PrivateBus m_bus;
    // A connection of its own to the private bus, separate from any that libsecret opens.
    GDBusConnection *m_conn = nullptr;
    // The context the object's calls are dispatched to; it is never iterated, so even neverAnswer
    // is not reached.
    GMainContext *m_deadContext = nullptr;
    // The parsed interface data, kept until cleanup because the registration uses it.
    GDBusNodeInfo *m_node = nullptr;
    QString m_skip;

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(sodium_init() >= 0);
        // An existing session bus belongs to the user, so the test skips rather than claim a name
        // on it.
        if (!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) {
            m_skip = QStringLiteral("a session bus is already running; it is left alone");
            return;
        }
        if (QStandardPaths::findExecutable(QStringLiteral("dbus-daemon")).isEmpty()) {
            m_skip = QStringLiteral("dbus-daemon is not installed");
            return;
        }
        QVERIFY(m_bus.start(m_dir.path()));
        qputenv("DBUS_SESSION_BUS_ADDRESS", m_bus.address.toUtf8());

        GError *error = nullptr;
        // Opened straight to the private bus's address; the message-bus flag makes it register
        // with the bus, which it needs before it can own a name.
        m_conn = g_dbus_connection_new_for_address_sync(
            m_bus.address.toUtf8().constData(),
            GDBusConnectionFlags(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                 G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
            nullptr, nullptr, &error);
        QVERIFY2(m_conn, error ? error->message : "");
        m_node = g_dbus_node_info_new_for_xml(kServiceXml, &error);
        QVERIFY(m_node);
        // Calls to the object are handed to a context nobody ever runs.
        m_deadContext = g_main_context_new();
        // GDBus dispatches an object's calls in the thread-default context current at
        // registration, so the dead context is pushed just for that call and popped right after,
        // leaving the thread's own context as it was.
        g_main_context_push_thread_default(m_deadContext);
        static const GDBusInterfaceVTable vtable = {neverAnswer, nullptr, nullptr, {}};
        const guint id = g_dbus_connection_register_object(
            m_conn, "/org/freedesktop/secrets", m_node->interfaces[0], &vtable, nullptr, nullptr, &error);
        g_main_context_pop_thread_default(m_deadContext);
        QVERIFY(id > 0);
        // Claims the well-known Secret Service name so that libsecret in this process finds the
        // silent object, waiting up to 2000 ms for the bus to answer.
        GVariant *reply = g_dbus_connection_call_sync(
            m_conn, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
            g_variant_new("(su)", "org.freedesktop.secrets", 4u), G_VARIANT_TYPE("(u)"),
            G_DBUS_CALL_FLAGS_NONE, 2000, nullptr, &error);
        QVERIFY(reply);
        guint32 result = 0;
        g_variant_get(reply, "(u)", &result);
        g_variant_unref(reply);
        QCOMPARE(result, 1u); // primary owner
    }

    void cleanupTestCase()
    {
        // Each resource is checked because initTestCase may have returned early to skip.
        if (m_conn) {
            g_dbus_connection_close_sync(m_conn, nullptr, nullptr);
            g_object_unref(m_conn);
        }
        if (m_node)
            g_dbus_node_info_unref(m_node);
        if (m_deadContext)
            g_main_context_unref(m_deadContext);
        m_bus.stop();
    }

    void silentServiceTimesOutAndNewStoreUsesKeyFile()
    {
        if (!m_skip.isEmpty())
            QSKIP(qPrintable(m_skip));
        const QString path = m_dir.filePath(QStringLiteral("secrets.sealed"));

        QElapsedTimer t;
        t.start();
        // With a 300 time-out, load must end as Unreadable rather than Absent, and the 250–1500 ms
        // window shows it waited about its time-out and not much longer.
        SecretServiceKeyProtector protector(path, 300);
        StoreKey key;
        QCOMPARE(protector.load(key), KeyProtector::Status::Unreadable);
        QVERIFY2(t.elapsed() >= 250 && t.elapsed() < 1500, qPrintable(QString::number(t.elapsed())));

        std::vector<std::unique_ptr<KeyProtector>> protectors;
        // The service is tried first and the key file second, the order a new store goes through.
        protectors.push_back(std::make_unique<SecretServiceKeyProtector>(path, 300));
        protectors.push_back(std::make_unique<KeyFileProtector>(path + QStringLiteral(".key")));
        t.restart();
        SealedFileStore store(path, std::move(protectors));
        QVERIFY(store.write(QStringLiteral("e2e_seed"), QStringLiteral("seed")));
        QVERIFY(store.write(QStringLiteral("gk_1"), QStringLiteral("key")));
        // Opening plus two writes within 1500 ms shows the store falls back to the key file
        // without waiting on the silent service again for each write.
        QVERIFY2(t.elapsed() < 1500, qPrintable(QString::number(t.elapsed())));
        QCOMPARE(store.protectorKind(), QByteArray("keyfile"));
        QVERIFY(QFile::exists(path + QStringLiteral(".key")));
    }
};

#else

class SecretServiceHangTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Without libsecret a single slot skips, so the test still builds and reports why.
    void silentServiceTimesOutAndNewStoreUsesKeyFile() { QSKIP("built without libsecret"); }
};

#endif

TIVU_TEST_MAIN(SecretServiceHangTest)
#include "tst_secret_service_hang.moc"

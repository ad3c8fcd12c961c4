// The whole chain on this machine: the real program (the loopback build, whose
// built-in host is 127.0.0.1:47319) started with an identity stored through the
// application's own code, talking to the real fake-server program. A relay on
// the loopback port passes the bytes through and keeps them, so the test sees
// what the program asked for and what the server answered.
#include "auth_test_util.h"

#include "platform/secrets/sealed_file_store.h"

#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

using namespace tivu;
using namespace tivu::test;

namespace
{

// The relay must take exactly this port, because the program connects to it; if the port is busy
// the test skips.
constexpr quint16 kLoopbackPort = 47319;

// A localhost TCP proxy that forwards each accepted connection to `_target`. It appends both
// directions to `fromProgram` and `fromServer` across all connections, and never clears them.
class Relay : public QObject
{
public:
    Relay(quint16 target, QObject *parent = nullptr) : QObject(parent), _target(target)
    {
        connect(&_server, &QTcpServer::newConnection, this, &Relay::accept);
    }

    bool listen(quint16 port) { return _server.listen(QHostAddress::LocalHost, port); }
    QString lastError() const { return _server.errorString(); }

    QByteArray fromProgram;
    QByteArray fromServer;

private:
    void accept()
    {
        // Drains every pending connection on each signal, since several may be queued.
        while (QTcpSocket *client = _server.nextPendingConnection()) {
            auto *upstream = new QTcpSocket(client);
            upstream->connectToHost(QHostAddress::LocalHost, _target);
            connect(client, &QTcpSocket::readyRead, this, [this, client, upstream] {
                const QByteArray b = client->readAll();
                fromProgram += b;
                upstream->write(b);
            });
            connect(upstream, &QTcpSocket::readyRead, this, [this, client, upstream] {
                const QByteArray b = upstream->readAll();
                fromServer += b;
                client->write(b);
            });
            // Either side closing makes the relay close the other side too.
            connect(client, &QTcpSocket::disconnected, upstream, &QTcpSocket::disconnectFromHost);
            connect(upstream, &QTcpSocket::disconnected, client, &QTcpSocket::disconnectFromHost);
            connect(client, &QTcpSocket::disconnected, client, &QObject::deleteLater);
        }
    }

    QTcpServer _server;
    quint16 _target;
};

// The environment of a throw-away profile for the program.
QProcessEnvironment profileEnvironment(const QString &home)
{
    // Starts from this process's environment so that `PATH` and similar variables stay, then
    // points every per-user folder into the temporary home.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/data"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/config"));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/cache"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home + QStringLiteral("/run"));
    env.insert(QStringLiteral("TMPDIR"), home + QStringLiteral("/tmp"));
    // `offscreen` lets the program run with no display.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // Never the desktop's keyring: the sealed store keeps its key in the profile.
    env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    return env;
}

// Asks the process to end, waits up to 3 s, then kills it and waits up to another 3 s; it returns
// at once if the process is not running.
void stop(QProcess &p)
{
    if (p.state() == QProcess::NotRunning)
        return;
    p.terminate();
    if (!p.waitForFinished(3000)) {
        p.kill();
        p.waitForFinished(3000);
    }
}

} // namespace

class TestChain : public QObject
{
    Q_OBJECT

    // Stores the identity the way a sign-in does, in the program's own profile
    // folders (same names as the program uses), then puts this process back.
    void seedProfile(const QString &home, const DemoAccount::Account &account)
    {
        // Only these five variables are switched in this process; `qgetenv` gives an empty value
        // for an unset one, and the restore below treats empty as unset.
        const QStringList vars{QStringLiteral("HOME"), QStringLiteral("XDG_DATA_HOME"),
                               QStringLiteral("XDG_CONFIG_HOME"), QStringLiteral("XDG_CACHE_HOME"),
                               QStringLiteral("DBUS_SESSION_BUS_ADDRESS")};
        QHash<QString, QByteArray> saved;
        for (const QString &v : vars)
            saved.insert(v, qgetenv(v.toLatin1().constData()));
        const QString app = QCoreApplication::applicationName();
        const QString org = QCoreApplication::organizationName();

        const QProcessEnvironment env = profileEnvironment(home);
        for (const char *sub : {"data", "config", "cache", "run", "tmp"})
            QDir(home).mkpath(QString::fromLatin1(sub));
        // Makes the runtime folder owner-only, as the XDG base directory rules require for
        // `XDG_RUNTIME_DIR`.
        QFile::setPermissions(home + QStringLiteral("/run"),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // `profileEnvironment` drops the D-Bus address, so `contains` is false and it is unset
        // here as well.
        for (const QString &v : vars) {
            if (env.contains(v))
                qputenv(v.toLatin1().constData(), env.value(v).toUtf8());
            else
                qunsetenv(v.toLatin1().constData());
        }
        // The engine names the application after its program and no organisation.
        QCoreApplication::setApplicationName(QStringLiteral("tivu"));
        QCoreApplication::setOrganizationName(QString());

        // From here the real file-backed stores write into the profile's data folder.
        SecretStore::setInstance(SealedFileStore::createDefault());
        settings().load(std::make_unique<JsonFilePrefStore>());
        const bool stored = _saveSession(account.token, account.email, account.phone, account.tivuId);

        // The memory stores are put back and the environment is restored before any `QVERIFY`,
        // because a failing check returns at once and would otherwise leave this process pointing
        // at the temporary profile.
        SecretStore::setInstance(std::make_unique<MemorySecretStore>());
        settings().load(std::make_unique<MemoryPrefStore>());
        _endServerSession();
        QCoreApplication::setApplicationName(app);
        QCoreApplication::setOrganizationName(org);
        for (const QString &v : vars) {
            if (saved.value(v).isEmpty())
                qunsetenv(v.toLatin1().constData());
            else
                qputenv(v.toLatin1().constData(), saved.value(v));
        }
        QVERIFY(stored);
        // The files sit under `data/tivu` because the application name was set to `tivu` above.
        QVERIFY(QFileInfo::exists(home + QStringLiteral("/data/tivu/secrets.sealed")));
        QVERIFY(QFileInfo::exists(home + QStringLiteral("/data/tivu/prefs.json")));
    }

private Q_SLOTS:
    void storedIdentityOpensTheSocketWithItsToken()
    {
        const QString bin =
            QCoreApplication::applicationDirPath() + QStringLiteral("/../bin/tivu_fake_server");
        const QString program = QCoreApplication::applicationDirPath() + QStringLiteral("/../loopback/tivu");
        if (!QFileInfo::exists(bin) || !QFileInfo::exists(program))
            QSKIP("the fake server or the loopback program is not built");

        QProcess server;
        server.setProgram(bin);
        // Port 0 lets the server pick a free port and report it on its first output line.
        server.setArguments({QStringLiteral("--port"), QStringLiteral("0")});
        server.start();
        QVERIFY(server.waitForStarted());
        QVERIFY(server.waitForReadyRead(20000));
        const QString line = QString::fromUtf8(server.readLine()).trimmed();
        QVERIFY2(line.startsWith(QStringLiteral("listening 127.0.0.1:")), qPrintable(line));
        const quint16 serverPort = quint16(line.section(u':', -1).toUInt());
        QVERIFY(serverPort > 0);

        Relay relay(serverPort);
        // The server is stopped before skipping so it does not outlive the test.
        if (!relay.listen(kLoopbackPort)) {
            stop(server);
            QSKIP(
                qPrintable(QStringLiteral("port %1 is taken: %2").arg(kLoopbackPort).arg(relay.lastError())));
        }

        QTemporaryDir home;
        QVERIFY(home.isValid());
        const DemoAccount demo;
        seedProfile(home.path(), demo.user());

        QProcess client;
        client.setProgram(program);
        // The client gets the same profile environment that `seedProfile` wrote into.
        client.setProcessEnvironment(profileEnvironment(home.path()));
        client.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        client.start();
        QVERIFY(client.waitForStarted());

        // The trailing space ends the match at the token's end, so a longer token with this one as
        // a prefix would not match.
        const QByteArray request = "GET /ws?token=" + demo.user().token.toUtf8() + " ";
        QTRY_VERIFY_WITH_TIMEOUT(
            relay.fromProgram.contains(request) || client.state() == QProcess::NotRunning, 15000);
        // Results are captured now and checked only after both processes are stopped, so a failing
        // check cannot leave them running.
        const bool running = client.state() == QProcess::Running;
        // The server's answer to the program's "init": its account state.
        QTRY_VERIFY_WITH_TIMEOUT(relay.fromServer.contains("\"t\":\"state\""), 20000);
        // No account request was needed to restore the session.
        const bool askedAccount = relay.fromProgram.contains("POST /auth/");
        stop(client);
        stop(server);

        QVERIFY2(running, "the program ended before it connected");
        QVERIFY(relay.fromProgram.contains(request));
        QVERIFY(!askedAccount);
        // The stored host was repaired to the built-in one and written back.
        QFile prefs(home.path() + QStringLiteral("/data/tivu/prefs.json"));
        QVERIFY(prefs.open(QIODevice::ReadOnly));
        const QByteArray stored = prefs.readAll();
        // The prefs file must hold the host key and the loopback address, while the token stays
        // out of it.
        QVERIFY(stored.contains("\"tivu_host\""));
        QVERIFY(stored.contains("127.0.0.1:47319"));
        QVERIFY(!stored.contains(demo.user().token.toUtf8()));
    }
};

TIVU_TEST_MAIN(TestChain)
#include "tst_chain.moc"

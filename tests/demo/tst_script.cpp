// The demo run: the richer demo account signed into through the real sign-in
// page (sealed chats open, group keys arrive, a contact answers), and the demo
// script's pieces: a loopback server on a free port, a throw-away profile that
// is gone afterwards, and the user's own home left alone.
#include "auth/auth_test_util.h"

#include "auth/sign_in/login_screen.h"
#include "e2e/e2e.h"
#include "install_routes.h"
#include "messaging/home/home_screen.h"

#include <QDeadlineTimer>
#include <QDirIterator>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTcpSocket>

#include <csignal>

using namespace tivu;
using namespace tivu::test;

namespace
{

QString textOf(const QString &key, int index)
{
    const QList<MsgPtr> list = svc().history.value(key);
    return index < list.size() && list.at(index) ? list.at(index)->text : QString();
}

// Every file below a folder with its size and time, to see that nothing changed.
QStringList snapshot(const QString &root)
{
    QStringList out;
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        const QFileInfo f = it.fileInfo();
        out << f.filePath() + u' ' + QString::number(f.size()) + u' ' +
                   QString::number(f.lastModified().toMSecsSinceEpoch());
    }
    out.sort();
    return out;
}

// What a demo script run has said so far, and what its server wrote into its
// profile below root (the script removes the profile when it ends): for a
// failed check.
QString scriptSaid(QProcess &run, QString &out, const QString &root)
{
    out += QString::fromUtf8(run.readAll());
    QString said = QStringLiteral("script said:\n") + out;
    if (run.state() == QProcess::NotRunning)
        said += QStringLiteral("\n(ended with status %1)").arg(run.exitCode());
    QDirIterator it(root, {QStringLiteral("server.out")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile f(it.next());
        if (f.open(QIODevice::ReadOnly))
            said += QStringLiteral("\n") + f.fileName() + QStringLiteral(" said:\n") +
                    QString::fromUtf8(f.readAll());
    }
    return said;
}

// Waits for the script's sign-in line while the script runs: longer than the
// script waits for its server (30 s), and no longer once the script has ended.
bool waitForSignIn(QProcess &run, QString &out)
{
    const QDeadlineTimer limit(90000);
    for (;;) {
        out += QString::fromUtf8(run.readAll());
        if (out.contains(QStringLiteral("gizli123")))
            return true;
        if (run.state() == QProcess::NotRunning || limit.hasExpired())
            return false;
        run.waitForReadyRead(100);
    }
}

// An executable shell script at path.
bool writeScript(const QString &path, const QByteArray &text)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write("#!/bin/sh\n" + text) > 0 &&
           f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

bool alive(qint64 pid)
{
    return pid > 0 && ::kill(pid_t(pid), 0) == 0;
}

} // namespace

class TestDemo : public QObject
{
    Q_OBJECT

    FakeServer *server = nullptr;
    std::unique_ptr<DemoAccount> demo;
    AuthEnv env;

private Q_SLOTS:
    void initTestCase()
    {
        installThemeOnce();
        server = new FakeServer(0, this);
        QVERIFY(server->isListening());
        setDefaultHost(server->host());
        SnackHost::setTimeScale(0.01);
    }

    void cleanup()
    {
        _endServerSession();
        QVERIFY(server->waitForNoClients(20000));
    }

    void signInShowsTheSealedDemoAccount()
    {
        env.reset();
        installMessagingRoutes();
        E2E::reset();
        E2E::init();
        demo = std::make_unique<DemoAccount>();
        demo->setShowcase(true);
        demo->setReplyDelayMs(50);
        demo->install(*server);
        svc().host = server->host();

        auto app = showApp(1000, 760);
        LoginScreen *login = waitTop<LoginScreen>(app->navigator(), 20000);
        QVERIFY(login);
        type(login->emailField(), demo->user().email);
        type(login->passwordField(), demo->user().password);
        click(login->loginButton());
        HomeScreen *home = waitTop<HomeScreen>(app->navigator(), 20000);
        QVERIFY2(home, app->navigator()->top()->metaObject()->className());

        // The demo contacts, each with a device key.
        QTRY_COMPARE_WITH_TIMEOUT(svc().contacts.size(), demo->contacts().size(), 20000);
        for (const DemoAccount::Peer &p : demo->contacts())
            QCOMPARE(svc().pubkeys.value(p.id), std::optional<QString>(demo->contactPubkey(p.id)));
        QVERIFY(server->waitForFrame(QStringLiteral("setPubkey"), 20000));

        // A sealed direct chat opens to its plain text.
        svc().loadHistory(Chat{QStringLiteral("direct"), 2, QStringLiteral("Mehmet Demir")});
        QTRY_COMPARE_WITH_TIMEOUT(textOf(QStringLiteral("direct:2"), 0),
                                  QStringLiteral("Merhaba Ayşe, nasılsın?"), 20000);
        QVERIFY(svc().history.value(QStringLiteral("direct:2")).first()->enc);

        // Group keys arrive sealed from the owner; the group's history then opens.
        QTRY_VERIFY_WITH_TIMEOUT(E2E::hasGroupKey(10), 20000);
        svc().loadHistory(Chat{QStringLiteral("group"), 10, QStringLiteral("Aile")});
        QTRY_COMPARE_WITH_TIMEOUT(textOf(QStringLiteral("group:10"), 0),
                                  QStringLiteral("Pazar günü kahvaltı bizde!"), 20000);

        // A text to the replying contact goes out sealed and is answered, sealed too.
        server->clearFrames();
        svc().sendText(Chat{QStringLiteral("direct"), 2, QStringLiteral("Mehmet Demir")},
                       QStringLiteral("Selam!"));
        const auto sent = server->waitForFrame(QStringLiteral("send"), 20000);
        QVERIFY(sent);
        QCOMPARE(sent->json.value("enc", false), true);
        QTRY_VERIFY_WITH_TIMEOUT(svc().history.value(QStringLiteral("direct:2")).size() >= 5 &&
                                     svc().history.value(QStringLiteral("direct:2")).last()->text ==
                                         QStringLiteral("Harika, haberleşiriz!"),
                                 20000);
        QCOMPARE(textOf(QStringLiteral("direct:2"), 3), QStringLiteral("Selam!"));

        // The stories (asked for by the status page) and the missed call of the demo.
        svc().loadStatuses();
        QTRY_COMPARE_WITH_TIMEOUT(svc().contactStatuses.size(), 2, 20000);
        QTRY_COMPARE_WITH_TIMEOUT(svc().missedCalls, 1, 20000);
        shoot(app.get(), QStringLiteral("demo_home"));
    }

    void demoScriptUsesAThrowAwayProfile()
    {
        const QString build = QCoreApplication::applicationDirPath() + QStringLiteral("/..");
        const QString script = QStringLiteral(TIVU_SOURCE_DIR "/scripts/demo");
        if (!QFileInfo::exists(build + QStringLiteral("/loopback/tivu")) ||
            !QFileInfo::exists(build + QStringLiteral("/bin/tivu_fake_server")))
            QSKIP("the loopback program or the fake server is not built");

        QTemporaryDir user;
        QDir(user.path()).mkpath(QStringLiteral("home/.config/Tivu"));
        QFile marker(user.path() + QStringLiteral("/home/.config/Tivu/keep.json"));
        QVERIFY(marker.open(QIODevice::WriteOnly));
        marker.write("{\"mine\":true}");
        marker.close();
        QDir(user.path()).mkpath(QStringLiteral("tmp"));
        const QStringList before = snapshot(user.path() + QStringLiteral("/home"));

        QProcess run;
        QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
        e.insert(QStringLiteral("HOME"), user.path() + QStringLiteral("/home"));
        e.insert(QStringLiteral("TMPDIR"), user.path() + QStringLiteral("/tmp"));
        e.insert(QStringLiteral("TIVU_BUILD_DIR"), build);
        e.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        run.setProcessEnvironment(e);
        run.setProcessChannelMode(QProcess::MergedChannels);
        run.start(QStringLiteral("/bin/sh"), {script});
        QVERIFY(run.waitForStarted());

        // A failed check still stops the script, so its server and client go too.
        const auto stop = qScopeGuard([&run] {
            if (run.state() != QProcess::NotRunning) {
                ::kill(pid_t(run.processId()), SIGTERM);
                run.waitForFinished(30000);
            }
        });
        // The script names its server and profile.
        QString out;
        QVERIFY2(waitForSignIn(run, out), qPrintable(scriptSaid(run, out, user.path())));
        static const QRegularExpression line(
            QStringLiteral("server 127\\.0\\.0\\.1:(\\d+), throw-away profile (\\S+)"));
        const QRegularExpressionMatch m = line.match(out);
        QVERIFY2(m.hasMatch(), qPrintable(out));
        const quint16 port = quint16(m.captured(1).toUInt());
        const QString profile = m.captured(2);
        QVERIFY(profile.startsWith(user.path() + QStringLiteral("/tmp/")));

        // The demo server answers the demo sign-in on loopback.
        QNetworkAccessManager nam;
        QNetworkRequest req(QUrl(QStringLiteral("http://127.0.0.1:%1/auth/login").arg(port)));
        req.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
        QNetworkReply *reply = nam.post(req, R"({"email":"ayse@ornek.test","password":"gizli123"})");
        QTRY_VERIFY_WITH_TIMEOUT(reply->isFinished(), 20000);
        QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
        QVERIFY(reply->readAll().contains("demo-token-ayse"));
        reply->deleteLater();

        // The client runs inside the throw-away profile: it stores its host there.
        QTRY_VERIFY_WITH_TIMEOUT(!snapshot(profile + QStringLiteral("/data")).isEmpty() ||
                                     !snapshot(profile + QStringLiteral("/config")).isEmpty(),
                                 30000);

        ::kill(pid_t(run.processId()), SIGTERM);
        QVERIFY(run.waitForFinished(30000));
        QVERIFY(!QFileInfo::exists(profile));
        QTcpSocket probe;
        probe.connectToHost(QHostAddress::LocalHost, port);
        QVERIFY(!probe.waitForConnected(2000));
        QCOMPARE(snapshot(user.path() + QStringLiteral("/home")), before);
    }

    // With --keep the profile outlives the run, and the next kept run starts in it.
    void demoScriptKeepsItsProfileWhenAsked()
    {
        const QString build = QCoreApplication::applicationDirPath() + QStringLiteral("/..");
        const QString script = QStringLiteral(TIVU_SOURCE_DIR "/scripts/demo");
        if (!QFileInfo::exists(build + QStringLiteral("/loopback/tivu")) ||
            !QFileInfo::exists(build + QStringLiteral("/bin/tivu_fake_server")))
            QSKIP("the loopback program or the fake server is not built");
        QTemporaryDir user;
        for (const char *sub : {"home", "cache", "tmp"})
            QDir(user.path()).mkpath(QString::fromLatin1(sub));
        static const QRegularExpression line(
            QStringLiteral("server 127\\.0\\.0\\.1:\\d+, kept profile (\\S+)"));
        QStringList profiles;
        for (int round = 0; round < 2; ++round) {
            QProcess run;
            QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
            e.insert(QStringLiteral("HOME"), user.path() + QStringLiteral("/home"));
            e.insert(QStringLiteral("XDG_CACHE_HOME"), user.path() + QStringLiteral("/cache"));
            e.insert(QStringLiteral("TMPDIR"), user.path() + QStringLiteral("/tmp"));
            e.insert(QStringLiteral("TIVU_BUILD_DIR"), build);
            e.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
            run.setProcessEnvironment(e);
            run.setProcessChannelMode(QProcess::MergedChannels);
            run.start(QStringLiteral("/bin/sh"), {script, QStringLiteral("--keep")});
            QVERIFY(run.waitForStarted());
            // A failed check still stops the script, so its server and client go too.
            const auto stop = qScopeGuard([&run] {
                if (run.state() != QProcess::NotRunning) {
                    ::kill(pid_t(run.processId()), SIGTERM);
                    run.waitForFinished(30000);
                }
            });
            QString out;
            QVERIFY2(waitForSignIn(run, out), qPrintable(scriptSaid(run, out, user.path())));
            const QRegularExpressionMatch m = line.match(out);
            QVERIFY2(m.hasMatch(), qPrintable(out));
            profiles << m.captured(1);
            QCOMPARE(profiles.last(), user.path() + QStringLiteral("/cache/tivu-demo-profile"));
            QTRY_VERIFY_WITH_TIMEOUT(!snapshot(profiles.last() + QStringLiteral("/data")).isEmpty() ||
                                         !snapshot(profiles.last() + QStringLiteral("/config")).isEmpty(),
                                     60000);
            ::kill(pid_t(run.processId()), SIGTERM);
            QVERIFY(run.waitForFinished(30000));
            out += QString::fromUtf8(run.readAll());
            QVERIFY2(out.contains(QStringLiteral("profile kept in ") + profiles.last()), qPrintable(out));
            QVERIFY(QFileInfo::exists(profiles.last() + QStringLiteral("/data")));
        }
        QCOMPARE(profiles.first(), profiles.last());
    }

    // The script's own races, with a server and a client that only say what the
    // script waits for: its first look at the server's output may come before
    // the background start has opened the file, and a stop signal sent as the
    // server starts may be lost. Either way the sign-in line comes, and when the
    // client ends the script stops its server and removes the profile.
    void demoScriptOutlivesItsOwnRaces_data()
    {
        QTest::addColumn<bool>("firstLookFails");
        QTest::addColumn<bool>("firstStopLost");
        QTest::newRow("first look before the output is there") << true << false;
        QTest::newRow("first stop signal lost") << false << true;
    }
    void demoScriptOutlivesItsOwnRaces()
    {
        QFETCH(bool, firstLookFails);
        QFETCH(bool, firstStopLost);
        const QString script = QStringLiteral(TIVU_SOURCE_DIR "/scripts/demo");
        const QString realSed = QStandardPaths::findExecutable(QStringLiteral("sed"));
        QVERIFY(!realSed.isEmpty());
        QTemporaryDir user;
        const QString build = user.path() + QStringLiteral("/build");
        const QString pidFile = user.path() + QStringLiteral("/server.pid");
        QVERIFY(writeScript(
            build + QStringLiteral("/bin/tivu_fake_server"),
            "echo $$ >'" + pidFile.toUtf8() + "'\n" +
                (firstStopLost ? QByteArray("seen=\"\"\n"
                                            "trap 'if [ -n \"$seen\" ]; then exit 0; fi; seen=1' TERM\n")
                               : QByteArray()) +
                "echo 'listening 127.0.0.1:9'\n"
                "while :; do sleep 0.1; done\n"));
        QVERIFY(writeScript(build + QStringLiteral("/loopback/tivu"), "sleep 0.5\n"));
        QString path = qEnvironmentVariable("PATH");
        if (firstLookFails) {
            const QString shims = user.path() + QStringLiteral("/shims");
            QVERIFY(writeScript(shims + QStringLiteral("/sed"),
                                "if [ ! -e '" + shims.toUtf8() +
                                    "/looked' ]; then\n"
                                    "    : >'" +
                                    shims.toUtf8() +
                                    "/looked'\n"
                                    "    echo \"sed: can't read the output: No such file or directory\" >&2\n"
                                    "    exit 2\n"
                                    "fi\n"
                                    "exec '" +
                                    realSed.toUtf8() + "' \"$@\"\n"));
            path = shims + QLatin1Char(':') + path;
        }
        QDir(user.path()).mkpath(QStringLiteral("home"));
        QDir(user.path()).mkpath(QStringLiteral("tmp"));

        QProcess run;
        QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
        e.insert(QStringLiteral("HOME"), user.path() + QStringLiteral("/home"));
        e.insert(QStringLiteral("TMPDIR"), user.path() + QStringLiteral("/tmp"));
        e.insert(QStringLiteral("TIVU_BUILD_DIR"), build);
        e.insert(QStringLiteral("PATH"), path);
        run.setProcessEnvironment(e);
        run.setProcessChannelMode(QProcess::MergedChannels);
        run.start(QStringLiteral("/bin/sh"), {script});
        QVERIFY(run.waitForStarted());
        auto serverPid = [&pidFile] {
            QFile f(pidFile);
            return f.open(QIODevice::ReadOnly) ? f.readAll().trimmed().toLongLong() : 0;
        };
        const auto stop = qScopeGuard([&] {
            if (run.state() != QProcess::NotRunning) {
                ::kill(pid_t(run.processId()), SIGKILL);
                run.waitForFinished(10000);
            }
            if (alive(serverPid()))
                ::kill(pid_t(serverPid()), SIGKILL);
        });

        QString out;
        QVERIFY2(waitForSignIn(run, out), qPrintable(scriptSaid(run, out, user.path())));
        static const QRegularExpression line(QStringLiteral("throw-away profile (\\S+)"));
        const QRegularExpressionMatch m = line.match(out);
        QVERIFY2(m.hasMatch(), qPrintable(out));
        // The client ends on its own; the script then stops the server.
        QVERIFY2(run.waitForFinished(20000), qPrintable(scriptSaid(run, out, user.path())));
        QCOMPARE(run.exitStatus(), QProcess::NormalExit);
        QCOMPARE(run.exitCode(), 0);
        QVERIFY(serverPid() > 0);
        QVERIFY(!alive(serverPid()));
        QVERIFY(!QFileInfo::exists(m.captured(1)));
    }
};

TIVU_TEST_MAIN(TestDemo)
#include "tst_script.moc"

// One program per profile, with real processes: a later start hands over to
// the running one (which raises its window and gets the link) and ends with 0
// before it opens any store; nothing is sent twice.
#include "core/probe_process.h"

#include "platform/desktop/single_instance.h"
#include "support/fake_server.h"
#include "support/test_main.h"

#include <QLocalSocket>
#include <QLockFile>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

using namespace tivu;
using namespace tivu::test;

namespace
{

QStringList sentTexts(const FakeServer &server)
{
    QStringList out;
    for (const WsFrame &f : server.framesOfType(QStringLiteral("send")))
        out << QString::fromStdString(f.json.value("text", std::string()));
    return out;
}

} // namespace

class TestInstance : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void laterStartsHandOverToTheRunningProgram()
    {
        FakeServer server;
        server.onFrame(QStringLiteral("init"), [](const WsFrame &) {
            return std::vector<nlohmann::json>{{{"t", "state"}}};
        });
        const QStringList host{QStringLiteral("--host"), server.host()};
        ProbeProfile profile;

        // A signed-in profile with two texts queued while offline.
        Probe seed(profile);
        QVERIFY(seed.run(host + QStringList{"--sign-in", "jeton", "--queue", "bir,iki"}));
        QCOMPARE(seed.exitCode(), 0);
        QCOMPARE(seed.values(QStringLiteral("queued")), QStringList({"bir", "iki"}));

        Probe first(profile);
        first.start(host + QStringList{"--wait"});
        QVERIFY(first.waitForLine(QStringLiteral("started")));
        QTRY_COMPARE_WITH_TIMEOUT(sentTexts(server), QStringList({"bir", "iki"}), 15000);

        // With a link: handed over, ended with 0, no store opened.
        Probe second(profile);
        QVERIFY(second.run(host + QStringList{"--", "tivu://add?id=42"}));
        QVERIFY(!second.crashed());
        QCOMPARE(second.exitCode(), 0);
        QCOMPARE(second.lines(), QStringList{});
        QVERIFY(first.waitForLine(QStringLiteral("activated")));
        QVERIFY(first.waitForLine(QStringLiteral("link tivu://add?id=42")));
        const auto added = server.waitForFrame(QStringLiteral("addContact"), 15000);
        QVERIFY(added);
        QCOMPARE(added->json.value("query", std::string()), std::string("42"));

        // Without one: the running window is raised all the same.
        Probe third(profile);
        QVERIFY(third.run(host));
        QCOMPARE(third.exitCode(), 0);
        QCOMPARE(third.lines(), QStringList{});
        QTRY_COMPARE_WITH_TIMEOUT(first.lines().count(QStringLiteral("activated")), 2, 15000);

        first.write("quit\n");
        QVERIFY(first.finish());
        QCOMPARE(first.exitCode(), 0);
        // One connection only, every text sent once.
        QCOMPARE(server.connections().size(), 1);
        QCOMPARE(sentTexts(server), QStringList({"bir", "iki"}));
        QCOMPARE(server.framesOfType(QStringLiteral("addContact")).size(), 1);

        // The profile is free again once the first has ended.
        Probe next(profile);
        QVERIFY(next.run(host));
        QVERIFY(next.lines().contains(QStringLiteral("started")));
    }

    // A running program that is busy for a while (longer than a hand-over
    // used to wait) still gets the later start's link, once, and the later
    // start ends with 0 instead of saying the profile is taken.
    void busyProgramGetsTheLinkOnce()
    {
        ProbeProfile profile;
        Probe first(profile);
        first.start({QStringLiteral("--wait")});
        QVERIFY(first.waitForLine(QStringLiteral("started")));
        first.write("busy 6000\n");
        QVERIFY(first.waitForLine(QStringLiteral("busy")));

        Probe second(profile);
        QVERIFY(second.runServing({QStringLiteral("--"), QStringLiteral("tivu://add?id=42")}));
        QVERIFY(!second.crashed());
        QCOMPARE(second.exitCode(), 0);
        QCOMPARE(second.lines(), QStringList{});
        QVERIFY(first.waitForLine(QStringLiteral("link tivu://add?id=42")));

        first.write("quit\n");
        QVERIFY(first.finish());
        QCOMPARE(first.lines().count(QStringLiteral("link tivu://add?id=42")), 1);
        QCOMPARE(first.lines().count(QStringLiteral("activated")), 1);
    }

    // The profile stays taken until the last preference write of a program
    // that ends is on disk: a later start finds the store as it was left.
    void profileIsFreeOnlyAfterTheLastWrite()
    {
        ProbeProfile profile;
        Probe first(profile);
        first.start({QStringLiteral("--wait"), QStringLiteral("--hold-last-write")});
        QVERIFY(first.waitForLine(QStringLiteral("started")));
        first.write("quit\n");
        QVERIFY(first.waitForLine(QStringLiteral("held")));
        QVERIFY(first.waitForLine(QStringLiteral("app-gone")));

        // The application object has gone, its write has not reached the disk:
        // the lock is still held.
        const QByteArray lockPath = QFile::encodeName(profile.dataDir() + QStringLiteral("/tivu.lock"));
        const int fd = ::open(lockPath.constData(), O_RDWR | O_CLOEXEC);
        QVERIFY(fd >= 0);
        QCOMPARE(::flock(fd, LOCK_EX | LOCK_NB), -1);

        first.write("go\n");
        QVERIFY(first.finish());
        QCOMPARE(first.exitCode(), 0);
        QCOMPARE(::flock(fd, LOCK_EX | LOCK_NB), 0);
        ::close(fd);
        QFile prefs(profile.dataDir() + QStringLiteral("/prefs.json"));
        QVERIFY(prefs.open(QIODevice::ReadOnly));
        QVERIFY(prefs.readAll().contains("yazıldı"));
    }

    // The link handler is written once the window is on screen, not before
    // the first frame.
    void linkHandlerIsWrittenAfterTheFirstFrame()
    {
        ProbeProfile profile;
        const QString handler =
            profile.root() + QStringLiteral("/data/applications/tivu-url-handler.desktop");
        Probe first(profile);
        first.start({QStringLiteral("--wait")});
        QVERIFY(first.waitForLine(QStringLiteral("started")));
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(handler), 15000);
        QFile f(handler);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QVERIFY(f.readAll().contains("x-scheme-handler/tivu"));
        first.write("quit\n");
        QVERIFY(first.finish());
        QCOMPARE(first.exitCode(), 0);
    }

    // The profile is held by a program that does not answer: the later start
    // opens nothing, says so in a dialog and ends.
    void heldProfileWithoutAnAnswerIsRefused()
    {
        ProbeProfile profile;
        QDir().mkpath(profile.dataDir());
        QLockFile held(profile.dataDir() + QStringLiteral("/tivu.lock"));
        QVERIFY(held.tryLock(0));

        Probe probe(profile);
        QVERIFY(probe.run({QStringLiteral("--host"), QStringLiteral("127.0.0.1:1")}));
        QCOMPARE(probe.exitCode(), 1);
        QCOMPARE(probe.lines(),
                 QStringList{QStringLiteral("dialog Tivu zaten çalışıyor. Açık olan pencereye geç ya da onu "
                                            "kapatıp yeniden dene.")});
        QVERIFY(!QFileInfo::exists(profile.dataDir() + QStringLiteral("/prefs.json")));
    }

    // Clients that say nothing, too much or the wrong thing are dropped without
    // an answer, and a later start still hands over while one of them hangs on.
    void badClientsDoNotStopTheHandOver()
    {
        ProbeProfile profile;
        Probe first(profile);
        first.start({QStringLiteral("--wait")});
        QVERIFY(first.waitForLine(QStringLiteral("started")));
        const QStringList sockets =
            QDir(profile.root() + QStringLiteral("/run")).entryList({QStringLiteral("*.sock")}, QDir::System);
        QCOMPARE(sockets.size(), 1);
        const QString path = profile.root() + QStringLiteral("/run/") + sockets.first();

        QLocalSocket silent;
        silent.connectToServer(path);
        QVERIFY(silent.waitForConnected(10000));

        const QByteArray longLink = "TIVU1 tivu://add?id=" + QByteArray(9000, '4');
        for (const QByteArray &request :
             {longLink, QByteArray(longLink + '\n'), QByteArray("HELLO tivu://add?id=1\n")}) {
            QLocalSocket bad;
            bad.connectToServer(path);
            QVERIFY(bad.waitForConnected(10000));
            bad.write(request);
            QVERIFY(bad.waitForBytesWritten(10000) || bad.bytesToWrite() == 0);
            if (bad.state() == QLocalSocket::ConnectedState)
                QVERIFY(bad.waitForDisconnected(10000));
            QCOMPARE(bad.readAll(), QByteArray());
        }

        Probe second(profile);
        QVERIFY(second.run({QStringLiteral("--"), QStringLiteral("tivu://add?id=42")}));
        QCOMPARE(second.exitCode(), 0);
        QVERIFY(first.waitForLine(QStringLiteral("link tivu://add?id=42")));
        QCOMPARE(first.lines().count(QStringLiteral("activated")), 1);

        first.write("quit\n");
        QVERIFY(first.finish());
        QCOMPARE(first.exitCode(), 0);
        // The socket goes with the program.
        QVERIFY(!QFileInfo::exists(path));
    }

    // The socket lives where no other user can be listening first.
    void socketIsInAPrivateFolder_data()
    {
        QTest::addColumn<bool>("runtimeOwnerOnly");
        QTest::newRow("private runtime folder") << true;
        QTest::newRow("shared runtime folder") << false;
    }
    void socketIsInAPrivateFolder()
    {
        QFETCH(bool, runtimeOwnerOnly);
        QTemporaryDir root;
        const QString runtime = root.filePath(QStringLiteral("run"));
        const QString profileDir = root.filePath(QStringLiteral("profile"));
        QVERIFY(QDir().mkpath(runtime));
        QFile::setPermissions(runtime, runtimeOwnerOnly
                                           ? QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                           : QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                                 QFile::ReadOther | QFile::WriteOther | QFile::ExeOther);
        const QByteArray before = qgetenv("XDG_RUNTIME_DIR");
        qputenv("XDG_RUNTIME_DIR", runtime.toUtf8());
        const QString path = SingleInstance::defaultSocketPath(profileDir);
        qputenv("XDG_RUNTIME_DIR", before);

        const QString folder = QFileInfo(path).absolutePath();
        QCOMPARE(folder, runtimeOwnerOnly ? runtime : profileDir + QStringLiteral("/run"));
        QCOMPARE(QFile::permissions(folder) & (QFile::ReadOther | QFile::WriteOther | QFile::ExeOther |
                                               QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup),
                 QFile::Permissions());
        // Two profiles of one user never share a socket.
        QVERIFY(SingleInstance::defaultSocketPath(profileDir + QStringLiteral("2")) != path);
    }
};

TIVU_TEST_MAIN(TestInstance)
#include "tst_instance.moc"

// Without the network module beside the program (a broken install), sockets
// and requests fail cleanly instead of crashing. The test runs a copy of
// itself from a folder that lacks the module.
#include "support/test_main.h"

#include "core/service/ws_channel.h"
#include "platform/net/http_client.h"
#include "platform/net/net_module.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <unistd.h>

#include <utility>

using namespace tivu;

namespace
{
constexpr const char *kAloneVar = "TIVU_TEST_WITHOUT_NET_MODULE";
}

class NetModuleTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void missingModuleFailsCleanly()
    {
        if (!qEnvironmentVariableIsSet(kAloneVar)) {
            QTemporaryDir dir;
            QVERIFY(dir.isValid());
            const QString self = QCoreApplication::applicationFilePath();
            const QString copy = dir.filePath(QStringLiteral("alone"));
            // The program and the client library it loads, away from the module
            // beside them (hard links where the file system allows: they are large).
            const QString lib = QStringLiteral("libtivu_testlib.so");
            const QString libSelf = QFileInfo(self).dir().filePath(lib);
            for (const auto &[from, to] : {std::pair{self, copy}, std::pair{libSelf, dir.filePath(lib)}}) {
                if (::link(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0)
                    QVERIFY(QFile::copy(from, to));
            }
            QProcess child;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QString::fromLatin1(kAloneVar), QStringLiteral("1"));
            env.insert(QStringLiteral("LD_LIBRARY_PATH"), dir.path());
            child.setProcessEnvironment(env);
            child.setProcessChannelMode(QProcess::ForwardedChannels);
            child.start(copy, {QStringLiteral("missingModuleFailsCleanly")});
            QVERIFY(child.waitForFinished(60000));
            QCOMPARE(child.exitStatus(), QProcess::NormalExit);
            QCOMPARE(child.exitCode(), 0);
            return;
        }

        QVERIFY(netModule() == nullptr);
        QVERIFY(!netModuleError().isEmpty());

        auto *channel = new WsChannel;
        QSignalSpy failed(channel, &WsChannel::failed);
        QSignalSpy ended(channel, &WsChannel::ended);
        QVERIFY(channel->open(QUrl(QStringLiteral("ws://127.0.0.1:1/"))));
        channel->sendText(QStringLiteral("{}"));
        QCOMPARE(ended.size(), 0); // never from inside open()
        QVERIFY(ended.wait(10000));
        QCOMPARE(failed.size(), 1);
        QVERIFY(!channel->isOpen());
        channel->retire();

        HttpClient client;
        std::optional<HttpResult> result;
        client.get(QUrl(QStringLiteral("http://127.0.0.1:1/x")), nullptr,
                   [&](const HttpResult &r) { result = r; });
        QTRY_VERIFY_WITH_TIMEOUT(result.has_value(), 10000);
        QCOMPARE(result->status, 0);
        QCOMPARE(result->failure, HttpFailure::Other);
        QVERIFY2(result->error.contains(QLatin1String("network module")), qPrintable(result->error));
        QCOMPARE(client.pendingCount(), 0);
    }
};

TIVU_TEST_MAIN(NetModuleTest)
#include "tst_module.moc"

// tivu_fake_server: the fake server with the demo account, to try the client by hand.
#include "demo/demo_account.h"
#include "support/fake_server.h"

#include <QCommandLineParser>
#include <QGuiApplication>

#include <cstdio>

int main(int argc, char **argv)
{
    // The demo draws its map tiles and has no window of its own.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("tivu_fake_server"));
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Serves a demo account over WebSocket and HTTP on 127.0.0.1."));
    parser.addHelpOption();
    const QCommandLineOption portOption(QStringLiteral("port"),
                                        QStringLiteral("Port to listen on (0: any free port)."),
                                        QStringLiteral("N"), QStringLiteral("0"));
    parser.addOption(portOption);
    const QCommandLineOption demoOption(
        QStringLiteral("demo"),
        QStringLiteral("The richer demo account: sealed chats, group keys, stories, replies."));
    parser.addOption(demoOption);
    parser.process(app);

    bool ok = false;
    const uint port = parser.value(portOption).toUInt(&ok);
    if (!ok || port > 65535) {
        std::fprintf(stderr, "invalid port\n");
        return 2;
    }

    tivu::test::DemoAccount demo; // outlives the server that calls it
    tivu::test::FakeServer server{quint16(port)};
    if (!server.isListening()) {
        std::fprintf(stderr, "cannot listen on 127.0.0.1:%u\n", port);
        return 1;
    }
    demo.setShowcase(parser.isSet(demoOption));
    demo.install(server);
    std::printf("listening %s\n", qPrintable(server.host()));
    std::fflush(stdout);
    return app.exec();
}

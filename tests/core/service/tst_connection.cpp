// The service's connection against a real loopback server: addresses, the
// opening commands, reconnects, the heartbeat and frames that cannot be read.
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

#include <memory>

#include "core/app_settings.h"
#include "core/app_state.h"
#include "core/clock.h"
#include "core/service/tivu_service.h"
#include "core/service/ws_channel.h"
#include "e2e/e2e.h"
#include "platform/pref_store.h"
#include "platform/secrets/secret_store.h"
#include "support/fake_server.h"
#include "support/test_main.h"

using namespace tivu;
using tivu::test::FakeServer;
using tivu::test::WsFrame;

// Fixture for the connection tests. Each test gets a fresh loopback FakeServer and a TivuService
// pointed at it, and reads back what the server recorded to check what the service sent.
class TestConnection : public QObject
{
    Q_OBJECT

    std::unique_ptr<FakeServer> server;
    std::unique_ptr<TivuService> svc;
    // Set only by heartbeatLimit. Cleanup unhooks it with setClock(nullptr) before deleting it, so
    // the clock in use never refers to a freed object.
    ManualClock *manual = nullptr;

    // Gathers, in arrival order, the text of every frame the server recorded from one connection
    // index: 0 for the first socket, 1 for the next. This lets a test compare a whole command
    // sequence at once.
    QStringList textsOf(int client) const
    {
        QStringList out;
        for (const WsFrame &f : server->frames())
            if (f.client == client)
                out << f.text;
        return out;
    }

private Q_SLOTS:
    // Resets everything the opening commands read before each test: in-memory preferences and
    // secrets, E2E state, foreground flag true and no open chat. This fixes presence fg:true and
    // preview:false.
    void init()
    {
        settings().load(std::make_unique<MemoryPrefStore>());
        SecretStore::setInstance(std::make_unique<MemorySecretStore>());
        E2E::reset();
        appInForeground = true;
        openChatKey.reset();
        server = std::make_unique<FakeServer>();
        // Stops the test at once if the server could not listen, instead of timing out later on
        // missing frames.
        QVERIFY(server->isListening());
        svc = std::make_unique<TivuService>();
        svc->host = server->host();
        // A short 300 ms retry delay keeps reconnect tests fast. twoLossSignalsOneReconnect raises
        // it to measure the wait.
        svc->setReconnectDelayMs(300);
    }

    // The service is destroyed before the server, and the global clock is restored before the
    // manual clock is freed.
    void cleanup()
    {
        svc.reset();
        server.reset();
        setClock(nullptr);
        delete manual;
        manual = nullptr;
    }

    // Maps host and token pairs to the expected socket and HTTP addresses. An empty socket address
    // marks host text that is refused, while httpBase still echoes it after the scheme.
    void addresses_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("token"); // "-" for none
        QTest::addColumn<QString>("socket");
        QTest::addColumn<QString>("http");
        QTest::newRow("plain name, TLS") << "tivu.example"
                                         << "-"
                                         << "wss://tivu.example/ws"
                                         << "https://tivu.example";
        QTest::newRow("port, still TLS") << "10.0.0.2:8080"
                                         << "-"
                                         << "wss://10.0.0.2:8080/ws"
                                         << "https://10.0.0.2:8080";
        // An empty token gives the same result as no token: no query string at all.
        QTest::newRow("empty token, no query") << "tivu.example"
                                               << ""
                                               << "wss://tivu.example/ws"
                                               << "https://tivu.example";
        // The token is appended exactly as stored, so '+', '/' and '=' are not percent-encoded in
        // the query.
        QTest::newRow("token as stored, unescaped") << "h:1"
                                                    << "a+b/c="
                                                    << "wss://h:1/ws?token=a+b/c="
                                                    << "https://h:1";
        QTest::newRow("loopback with port") << "127.0.0.1:8080"
                                            << "T"
                                            << "ws://127.0.0.1:8080/ws?token=T"
                                            << "http://127.0.0.1:8080";
        QTest::newRow("localhost") << "localhost"
                                   << "-"
                                   << "ws://localhost/ws"
                                   << "http://localhost";
        // The bracketed IPv6 loopback keeps its brackets and port in both addresses.
        QTest::newRow("IPv6 loopback with port") << "[::1]:9"
                                                 << "-"
                                                 << "ws://[::1]:9/ws"
                                                 << "http://[::1]:9";
        // Only the exact loopback names: look-alikes and other loopback addresses use TLS.
        QTest::newRow("name starting with localhost") << "localhost.evil.example"
                                                      << "-"
                                                      << "wss://localhost.evil.example/ws"
                                                      << "https://localhost.evil.example";
        QTest::newRow("other 127 address") << "127.0.0.2:80"
                                           << "-"
                                           << "wss://127.0.0.2:80/ws"
                                           << "https://127.0.0.2:80";
        // A private network address is treated like any public host and uses TLS.
        QTest::newRow("private address") << "192.168.1.4"
                                         << "-"
                                         << "wss://192.168.1.4/ws"
                                         << "https://192.168.1.4";
        // A host text with a user part names another host: the token goes nowhere.
        QTest::newRow("user part after loopback") << "localhost:1@evil.example"
                                                  << "T"
                                                  << ""
                                                  << "https://localhost:1@evil.example";
        // A path and '?' inside the host also give no socket address. The HTTP base is still built
        // by putting the text after the scheme unchanged.
        QTest::newRow("path in host") << "tivu.example/x?"
                                      << "T"
                                      << ""
                                      << "https://tivu.example/x?";
    }
    // Builds a standalone service that never connects, so only the two address functions are
    // exercised.
    void addresses()
    {
        QFETCH(QString, host);
        QFETCH(QString, token);
        TivuService s;
        s.host = host;
        // "-" leaves the token untouched, letting the table tell an unset token from an empty one.
        if (token != QLatin1String("-"))
            s.token = token;
        QFETCH(QString, socket);
        QFETCH(QString, http);
        QCOMPARE(s.socketAddress(), socket);
        QCOMPARE(s.httpBase(), http);
    }

    // The four opening commands are written before the handshake and arrive in
    // order, byte for byte, on the first and on every later connection.
    void openingCommandsInOrderOnEveryConnect()
    {
        // These fields feed registerMe. The phone is never set and is serialized as null.
        svc->email = QStringLiteral("a@b");
        svc->tivuId = QStringLiteral("7");
        svc->token = QStringLiteral("tok123");
        const QStringList expected = {
            QStringLiteral("{\"t\":\"init\"}"),
            QStringLiteral("{\"t\":\"registerMe\",\"email\":\"a@b\",\"phone\":null,\"tivuId\":\"7\"}"),
            QStringLiteral("{\"t\":\"presence\",\"fg\":true}"),
            QStringLiteral("{\"t\":\"setNotifPrefs\",\"preview\":false}"),
        };
        // connect() returns before the handshake finishes, so connected is still false right after
        // it.
        svc->connect();
        QVERIFY(!svc->connected);
        // All four commands reach the server even though the service has not yet seen a frame
        // back.
        QVERIFY(server->waitForFrameCount(4));
        QCOMPARE(textsOf(0), expected);
        // The token travels only in the socket URL's query, not in any command body.
        QCOMPARE(server->connections().at(0).query, QStringLiteral("token=tok123"));
        QCOMPARE(server->connections().at(0).path, QStringLiteral("/ws"));
        // Open, commands delivered, but no frame from the server yet.
        QVERIFY(!svc->connected);

        // Any frame from the server, here a pong, is what turns connected on.
        server->send({{"t", "pong"}});
        QTRY_VERIFY(svc->connected);

        // A server-side close starts the reconnect timer. The 20 s timeout is only slack on top of
        // the 300 ms delay.
        server->closeClients();
        QTRY_VERIFY_WITH_TIMEOUT(server->connections().size() == 2, 20000);
        // The second connection's frames arrive one by one, so the count is awaited before the
        // texts are compared.
        QTRY_COMPARE(textsOf(1).size(), 4);
        QCOMPARE(textsOf(1), expected);
    }

    // With neither email nor phone set, registerMe is left out and only three commands go out.
    void registerMeOnlyWithEmailOrPhone()
    {
        svc->connect();
        QVERIFY(server->waitForFrameCount(3));
        // The extra wait gives a late registerMe time to arrive, so its absence is actually
        // observed.
        QTest::qWait(50);
        QCOMPARE(textsOf(0), QStringList({QStringLiteral("{\"t\":\"init\"}"),
                                          QStringLiteral("{\"t\":\"presence\",\"fg\":true}"),
                                          QStringLiteral("{\"t\":\"setNotifPrefs\",\"preview\":false}")}));
    }

    // The first presence carries the flag as it stands, and setNotifPrefs is
    // sent again on a new connection although the setting did not change.
    void presenceAndPreviewFollowState()
    {
        // Both values are changed before connect, so the first presence shows fg:false and
        // setNotifPrefs shows preview:true.
        appInForeground = false;
        settings().setBool(QStringLiteral("ntf.preview"), true);
        svc->connect();
        QVERIFY(server->waitForFrame(QStringLiteral("setNotifPrefs")));
        QCOMPARE(server->framesOfType(QStringLiteral("presence")).at(0).text,
                 QStringLiteral("{\"t\":\"presence\",\"fg\":false}"));
        QCOMPARE(server->framesOfType(QStringLiteral("setNotifPrefs")).at(0).text,
                 QStringLiteral("{\"t\":\"setNotifPrefs\",\"preview\":true}"));
        // Unchanged: nothing more on the same connection.
        svc->syncNotifPrefs();
        // A second connect opens a new socket, which sends setNotifPrefs again. That makes two in
        // total across both connections.
        svc->connect();
        QTRY_COMPARE(server->framesOfType(QStringLiteral("setNotifPrefs")).size(), 2);
    }

    // The stream error and the end of the same stream give a single reconnect,
    // 2 seconds after the loss.
    void twoLossSignalsOneReconnect()
    {
        // A 2000 ms delay makes a single delayed reconnect measurable against an immediate or
        // doubled one.
        svc->setReconnectDelayMs(2000);
        svc->connect();
        QVERIFY(server->waitForClients(1));
        // Three commands, since this test sets no email or phone.
        QTRY_COMPARE(textsOf(0).size(), 3);
        QElapsedTimer t;
        t.start();
        server->abortClients();
        QTRY_VERIFY(!svc->connected || server->clientCount() == 0);
        // The loss is seen and one reconnect waits; an extra direct loss within
        // the window changes nothing.
        QTRY_VERIFY(!svc->connected && svc->_reconnectTimer && svc->_reconnectTimer->isActive());
        // Scheduling again while the timer is pending must not start a second timer or connection.
        svc->_scheduleReconnect();
        QTRY_VERIFY_WITH_TIMEOUT(server->connections().size() == 2, 10000);
        const qint64 took = t.elapsed();
        // The 1900 ms lower bound allows 100 ms of timer slack under the 2000 ms delay.
        QVERIFY2(took >= 1900 && took < 10000, qPrintable(QString::number(took)));
        // Open again with no other reconnect waiting: no third connection can follow.
        QTRY_COMPARE_WITH_TIMEOUT(server->clientCount(), 1, 10000);
        QVERIFY(!svc->_reconnectTimer->isActive());
        QCOMPARE(server->connections().size(), 2);
    }

    void failedOpenRetries()
    {
        // A host with spaces yields no socket address. connect fails at once, leaving connected
        // false and a retry pending.
        svc->host = QStringLiteral("bad host with spaces:x");
        svc->connect();
        QVERIFY(!svc->connected);
        QVERIFY(svc->_reconnectTimer && svc->_reconnectTimer->isActive());
        // The host is corrected before the retry fires. The retry reads it again, so it reaches
        // the server within the 3 s wait.
        svc->host = server->host();
        QVERIFY(server->waitForClients(1, 3000));
    }

    // Replacing the socket: nothing the old one does reaches the service.
    void replacedSocketIsSilent()
    {
        svc->connect();
        QVERIFY(server->waitForClients(1));
        // A second connect while a socket is open replaces it and closes the first.
        svc->connect();
        QTRY_COMPARE(server->connections().size(), 2);
        QTRY_COMPARE(textsOf(1).size(), 3);
        // The first connection goes away: no reconnect may follow from it.
        QTRY_VERIFY(!server->connections().at(0).open);
        // A frame sent over the old connection must not reach the service, so secVerifiedEvent
        // stays empty.
        server->sendTo(0, {{"t", "secVerified"}, {"verified", true}});
        // 500 ms is longer than the 300 ms retry delay, so a reconnect caused by the old socket's
        // close would have shown up by now.
        QTest::qWait(500);
        QVERIFY(!svc->_reconnectTimer || !svc->_reconnectTimer->isActive());
        QVERIFY(!svc->connected);
        QVERIFY(!svc->secVerifiedEvent.has_value());
        QCOMPARE(server->connections().size(), 2);
        server->sendTo(1, {{"t", "secVerified"}, {"verified", true}});
        QTRY_VERIFY(svc->secVerifiedEvent.value_or(false));
    }

    void sendWithoutSocketIsDropped()
    {
        QSignalSpy spy(svc.get(), &TivuService::changed);
        // With no connect there is no channel. Both sends are dropped without emitting changed and
        // without creating one.
        svc->_send(command("ping"));
        svc->sendPresence(true);
        QCOMPARE(spy.count(), 0);
        QVERIFY(!svc->_channel);
    }

    // A tick 45.9 s after the last frame pings; one at 46 s schedules a
    // reconnect instead.
    void heartbeatLimit()
    {
        // The manual clock sets the time since the last frame through advance(), so no real
        // waiting is needed.
        manual = new ManualClock;
        setClock(manual);
        svc->connect();
        QVERIFY(server->waitForFrameCount(3));
        server->send({{"t", "pong"}});
        QTRY_VERIFY(svc->connected);
        // Cleared so the ping checks below see only frames sent from here on.
        server->clearFrames();

        // 45 900 ms after the pong is under the limit, so the tick sends a ping and stays
        // connected.
        manual->advance(45900);
        svc->heartbeatTick();
        QVERIFY(server->waitForFrame(QStringLiteral("ping")));
        QVERIFY(svc->connected);

        // Another 100 ms reaches 46 000 ms. The tick then drops the connection, stops the
        // heartbeat and starts the retry timer.
        manual->advance(100);
        server->clearFrames();
        svc->heartbeatTick();
        QVERIFY(!svc->connected);
        QVERIFY(svc->_reconnectTimer->isActive());
        QVERIFY(!svc->_heartbeatTimer->isActive());
        // The lost socket is not read any more.
        server->sendTo(0, {{"t", "pong"}});
        QTest::qWait(100);
        QVERIFY(!svc->connected);
        QTRY_COMPARE(server->connections().size(), 2);
        // The failing tick sent no ping, and the new connection has not pinged yet.
        QCOMPARE(server->framesOfType(QStringLiteral("ping")).size(), 0);
    }

    void heartbeatTimerTicks()
    {
        // A 100 ms interval lets the timer itself, not a direct heartbeatTick call, produce a ping
        // within 3 s.
        svc->setHeartbeatIntervalMs(100);
        svc->connect();
        QVERIFY(server->waitForFrame(QStringLiteral("ping"), 3000));
        QVERIFY(svc->_heartbeatTimer->isActive());
    }

    // Frames that cannot be read leave the connection open, and later frames work.
    void badFramesKeepConnection()
    {
        svc->connect();
        QVERIFY(server->waitForClients(1));
        // Four unreadable frames follow: broken JSON, a field of the wrong type, an unknown type,
        // and JSON that is not an object.
        server->sendText(QStringLiteral("not json {"));
        server->send({{"t", "state"}, {"contacts", "nope"}});
        server->send({{"t", "unheard-of"}});
        server->sendText(QStringLiteral("[1,2]"));
        // A valid frame after them shows that reading continues on the same socket.
        server->send({{"t", "secVerified"}, {"verified", true}});
        QTRY_VERIFY(svc->secVerifiedEvent.value_or(false));
        QVERIFY(svc->connected);
        QCOMPARE(server->clientCount(), 1);
        QCOMPARE(server->connections().size(), 1);
        // No retry is pending, because none of the bad frames counted as a loss.
        QVERIFY(!svc->_reconnectTimer || !svc->_reconnectTimer->isActive());
    }

    // A frame over the size limit is refused; the service recovers with a new connection.
    void oversizedFrameIsRefused()
    {
        svc->connect();
        QVERIFY(server->waitForClients(1));
        QTRY_COMPARE(textsOf(0).size(), 3);
        // The padding alone is 10 characters over kMaxIncomingMessage, all ASCII, so the frame
        // exceeds the limit whatever the size of the JSON around it.
        const QString big = QStringLiteral("{\"t\":\"notes\",\"items\":[],\"pad\":\"") +
                            QString(int(WsChannel::kMaxIncomingMessage) + 10, QLatin1Char('x')) +
                            QStringLiteral("\"}");
        server->sendText(big);
        // The oversized frame ends that connection, and the normal retry opens a second one.
        QTRY_VERIFY_WITH_TIMEOUT(server->connections().size() == 2, 8000);
        // The refused frame's items are never applied to notes.
        QVERIFY(svc->notes.isEmpty());
    }
};

TIVU_TEST_MAIN(TestConnection)
#include "tst_connection.moc"

/*
 * Drives the test FakeServer through real QWebSocket clients and HttpClient requests. It checks
 * what the server records (connections, frames, HTTP requests) and what it pushes (broadcasts,
 * targeted sends, pongs, handler replies). It also covers dropping, refusing and re-accepting
 * clients, HTTP served on the WebSocket port, and the DemoAccount handlers installed on the
 * server. Each test builds its own server and clients. Clients connect first, then the test waits
 * for the server to see them, then it exchanges frames and polls the event loop until the expected
 * counts arrive.
 */
#include "support/test_main.h"

#include "demo/demo_account.h"
#include "platform/net/http_client.h"
#include "support/fake_server.h"

#include <QSignalSpy>
#include <QWebSocket>

#include <memory>

using tivu::HttpClient;
using tivu::HttpResult;
using tivu::test::DemoAccount;
using tivu::test::FakeServer;
using tivu::test::HttpRequest;
using tivu::test::HttpResponse;
using tivu::test::WsFrame;

namespace
{

// A plain WebSocket client that keeps what it receives.
struct Client {
    // Every text message lands in received in arrival order; disconnected flips once the socket
    // signals it, so tests can poll it with QTRY_VERIFY.
    QWebSocket ws;
    QStringList received;
    bool disconnected = false;

    Client()
    {
        // The handlers are connected in the constructor, before any open, so no message that
        // arrives early is lost.
        QObject::connect(&ws, &QWebSocket::textMessageReceived,
                         [this](const QString &t) { received.append(t); });
        QObject::connect(&ws, &QWebSocket::disconnected, [this] { disconnected = true; });
    }
    bool open(const FakeServer &server, const QString &pathAndQuery = QStringLiteral("/ws"))
    {
        ws.open(QUrl(QStringLiteral("ws://") + server.host() + pathAndQuery));
        return QTest::qWaitFor([this] { return ws.state() == QAbstractSocket::ConnectedState; }, 5000);
    }
    // Gives a null json when nothing has arrived. Otherwise it parses the newest message with
    // exceptions off, so a non-JSON message yields a discarded value instead of throwing.
    nlohmann::json lastJson() const
    {
        return received.isEmpty() ? nlohmann::json()
                                  : nlohmann::json::parse(received.last().toStdString(), nullptr, false);
    }
};

// Turns an asynchronous POST into a blocking call by spinning the event loop for up to 5 s; an
// empty optional means no callback came in time.
std::optional<HttpResult> post(const FakeServer &server, const QString &path,
                               const nlohmann::ordered_json &body)
{
    std::optional<HttpResult> result;
    HttpClient client;
    // context and client are locals and go away on return; the HttpClient tests show that either
    // one going drops the callback, so a late reply cannot write into result after it has left
    // scope.
    QObject context;
    client.postJson(QUrl(server.httpUrl(path)), body, &context, [&](const HttpResult &r) { result = r; });
    (void)QTest::qWaitFor([&] { return result.has_value(); }, 5000);
    return result;
}

} // namespace

class FakeServerTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Checks that path and query are split and stored unchanged, that frames keep their sending
    // order, and that each lookup and wait helper finds or misses frames as expected.
    void recordsUrlAndFramesInOrder()
    {
        FakeServer server;
        QSignalSpy connected(&server, &FakeServer::clientConnected);
        QSignalSpy received(&server, &FakeServer::frameReceived);
        Client c;
        // The query holds '+', '/' and '=', which encoding could rewrite; the recorded query must
        // match it character for character.
        QVERIFY(c.open(server, QStringLiteral("/ws?token=ab+c/=")));
        QVERIFY(server.waitForClients(1));
        QCOMPARE(connected.size(), 1);
        QCOMPARE(server.connections().size(), 1);
        QCOMPARE(server.connections().first().path, QStringLiteral("/ws"));
        QCOMPARE(server.connections().first().query, QStringLiteral("token=ab+c/="));

        c.ws.sendTextMessage(QStringLiteral("{\"t\":\"init\"}"));
        c.ws.sendTextMessage(QStringLiteral("kein json"));
        c.ws.sendTextMessage(QStringLiteral("{\"t\":\"presence\",\"fg\":true}"));
        QVERIFY(server.waitForFrameCount(3));
        QCOMPARE(server.frameTexts(),
                 QStringList({QStringLiteral("{\"t\":\"init\"}"), QStringLiteral("kein json"),
                              QStringLiteral("{\"t\":\"presence\",\"fg\":true}")}));
        QCOMPARE(received.size(), 3);
        // A frame that is not JSON is still recorded, but with a discarded json value and an empty
        // type.
        QVERIFY(server.frames().at(1).json.is_discarded());
        QVERIFY(server.frames().at(1).type().isEmpty());
        // Clients are numbered from zero in the order they connected.
        QCOMPARE(server.frames().at(0).client, 0);

        // The presence frame is already recorded, so a 100 ms wait is enough to find it.
        const auto presence = server.waitForFrame(QStringLiteral("presence"), 100);
        QVERIFY(presence);
        QCOMPARE(presence->json["fg"], true);
        QCOMPARE(server.framesOfType(QStringLiteral("init")).size(), 1);
        // Waiting for a type that was never sent returns nothing once the 50 ms run out.
        QVERIFY(!server.waitForFrame(QStringLiteral("ping"), 50));

        server.clearFrames();
        QVERIFY(server.frames().isEmpty());
        c.ws.sendTextMessage(QStringLiteral("{\"t\":\"ping\"}"));
        // After clearFrames the old ping-free list is gone, so only the newly sent frame can
        // satisfy this predicate.
        QVERIFY(
            server.waitForFrame([](const WsFrame &f) { return f.text.contains(QStringLiteral("ping")); }));
    }

    // send and sendText reach every connected client; sendTo addresses one client by its
    // connection index.
    void pushesToClients()
    {
        FakeServer server;
        Client a, b;
        QVERIFY(a.open(server));
        QVERIFY(b.open(server));
        QVERIFY(server.waitForClients(2));
        server.send({{"t", "info"}, {"text", "Merhaba"}});
        server.sendText(QStringLiteral("düz metin"));
        QTRY_COMPARE(a.received.size(), 2);
        QTRY_COMPARE(b.received.size(), 2);
        QCOMPARE(nlohmann::json::parse(a.received.first().toStdString())["text"], "Merhaba");
        QCOMPARE(b.received.last(), QStringLiteral("düz metin"));

        server.sendTo(1, {{"t", "only"}});
        QTRY_COMPARE(b.received.size(), 3);
        // Checked after b already has its third message, so a sendTo leak to client 0 would have
        // shown up by now.
        QCOMPARE(a.received.size(), 2);
    }

    // By default the server answers a ping frame with a pong; setSilent(true) turns that answer
    // off while frames are still recorded.
    void pingsAndSilence()
    {
        FakeServer server;
        Client c;
        QVERIFY(c.open(server));
        c.ws.sendTextMessage(QStringLiteral("{\"t\":\"ping\"}"));
        QTRY_COMPARE(c.received.size(), 1);
        QCOMPARE(c.lastJson()["t"], "pong");

        server.setSilent(true);
        server.clearFrames();
        c.received.clear();
        c.ws.sendTextMessage(QStringLiteral("{\"t\":\"ping\"}"));
        // Waiting until the server has recorded the ping ensures any pong would already be queued
        // ahead of the marker.
        QVERIFY(server.waitForFrame(QStringLiteral("ping")));
        // Frames keep their order, so a pong would come before the marker.
        server.sendText(QStringLiteral("marker"));
        QTRY_COMPARE(c.received.size(), 1);
        QCOMPARE(c.received.first(), QStringLiteral("marker"));
    }

    // An onFrame handler for a type returns replies that go only to the client that sent the
    // frame. Here the reply echoes the request's chatId.
    void frameHandlerAnswersTheSender()
    {
        FakeServer server;
        server.onFrame(QStringLiteral("history"), [](const WsFrame &f) {
            return std::vector<nlohmann::json>{
                {{"t", "history"}, {"chatId", f.json["chatId"]}, {"items", nlohmann::json::array()}}};
        });
        Client a, b;
        QVERIFY(a.open(server));
        QVERIFY(b.open(server));
        b.ws.sendTextMessage(QStringLiteral("{\"t\":\"history\",\"chatKind\":\"direct\",\"chatId\":7}"));
        QTRY_COMPARE(b.received.size(), 1);
        QCOMPARE(b.lastJson()["chatId"], 7);
        // Frames answered by a handler are still recorded, with the sender's connection index.
        QVERIFY(server.waitForFrameCount(1));
        QCOMPARE(server.frames().first().client, 1);
        // The marker proves nothing went to the other client before it.
        server.sendTo(0, {{"t", "marker"}});
        QTRY_COMPARE(a.received.size(), 1);
        QCOMPARE(a.lastJson()["t"], "marker");
    }

    void closeAndAbort_data()
    {
        QTest::addColumn<bool>("abort");
        QTest::newRow("close") << false;
        QTest::newRow("abort") << true;
    }
    // closeClients ends the connection with a close frame, giving a normal close code and no
    // socket error. abortClients drops it, giving exactly one RemoteHostClosedError. Either way
    // clientDisconnected fires once and the server accepts new clients afterwards.
    void closeAndAbort()
    {
        QFETCH(bool, abort);
        FakeServer server;
        QSignalSpy gone(&server, &FakeServer::clientDisconnected);
        Client c;
        QVERIFY(c.open(server));
        QVERIFY(server.waitForClients(1));
        // The error spy is attached only after the connection is up, so only errors from the close
        // or abort are counted.
        QSignalSpy error(&c.ws, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error));
        if (abort)
            server.abortClients();
        else
            server.closeClients();
        QTRY_VERIFY(c.disconnected);
        // Without a close frame the client sees the connection drop.
        if (abort) {
            QCOMPARE(error.size(), 1);
            QCOMPARE(error.first().first().value<QAbstractSocket::SocketError>(),
                     QAbstractSocket::RemoteHostClosedError);
        } else {
            QCOMPARE(error.size(), 0);
            QCOMPARE(c.ws.closeCode(), QWebSocketProtocol::CloseCodeNormal);
        }
        QVERIFY(server.waitForNoClients());
        QCOMPARE(gone.size(), 1);
        QCOMPARE(server.clientCount(), 0);
        // connections() keeps a record of every connection ever made, with open cleared once it
        // ends, which is why the count reaches 2 below.
        QVERIFY(!server.connections().first().open);

        // The server takes new connections afterwards.
        Client again;
        QVERIFY(again.open(server));
        QCOMPARE(server.connections().size(), 2);
    }

    // While refusing, new clients get ConnectionRefusedError but existing connections stay up;
    // switching it back listens again on the same port.
    void refusesConnections()
    {
        FakeServer server;
        Client open;
        QVERIFY(open.open(server));
        const quint16 port = server.port();
        QVERIFY(server.setRefuseConnections(true));
        Client refused;
        QSignalSpy error(&refused.ws, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error));
        // The socket is opened directly because Client::open would wait its full 5 s for a
        // connection that never comes.
        refused.ws.open(QUrl(QStringLiteral("ws://") + server.host() + QStringLiteral("/ws")));
        QTRY_VERIFY(!error.isEmpty());
        QCOMPARE(error.first().first().value<QAbstractSocket::SocketError>(),
                 QAbstractSocket::ConnectionRefusedError);
        QCOMPARE(open.ws.state(), QAbstractSocket::ConnectedState);

        QVERIFY(server.setRefuseConnections(false));
        QCOMPARE(server.port(), port);
        Client later;
        QVERIFY(later.open(server));
    }

    // HTTP routes share the WebSocket port. The exact route answers "/files/exact" even though the
    // wildcard route was registered first. The wildcard handler echoes the path without its query.
    void httpOnTheSamePort()
    {
        FakeServer server;
        QSignalSpy requests(&server, &FakeServer::httpRequest);
        server.onHttp(QStringLiteral("/files/*"),
                      [](const HttpRequest &r) { return HttpResponse::text(r.path.toUtf8()); });
        server.onHttp(QStringLiteral("/files/exact"),
                      [](const HttpRequest &) { return HttpResponse::text("exact"); });
        Client ws;
        QVERIFY(ws.open(server));

        HttpClient client;
        std::optional<HttpResult> prefix, exact;
        // Both requests are in flight at once, while the WebSocket client stays connected.
        client.get(QUrl(server.httpUrl(QStringLiteral("/files/a/b.png?token=T"))), this,
                   [&](const HttpResult &r) { prefix = r; });
        client.get(QUrl(server.httpUrl(QStringLiteral("/files/exact"))), this,
                   [&](const HttpResult &r) { exact = r; });
        QTRY_VERIFY(prefix && exact);
        QCOMPARE(prefix->body, QByteArray("/files/a/b.png"));
        QCOMPARE(exact->body, QByteArray("exact"));
        QCOMPARE(requests.size(), 2);
        QCOMPARE(server.httpRequestsTo(QStringLiteral("/files/a/b.png"))
                     .first()
                     .queryValue(QStringLiteral("token")),
                 QStringLiteral("T"));
        QCOMPARE(server.httpRequestsTo(QStringLiteral("/files/a/b.png")).first().method, QByteArray("GET"));
        QCOMPARE(ws.ws.state(), QAbstractSocket::ConnectedState);
    }

    // Correct credentials give 200 and ok; a wrong password and an unknown address both give 401.
    void demoAccountSignIn_data()
    {
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("password");
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("ok");
        QTest::newRow("right") << QStringLiteral("ayse@ornek.test") << QStringLiteral("gizli123") << 200
                               << true;
        QTest::newRow("wrong password")
            << QStringLiteral("ayse@ornek.test") << QStringLiteral("yanlis") << 401 << false;
        QTest::newRow("unknown") << QStringLiteral("kimse@ornek.test") << QStringLiteral("gizli123") << 401
                                 << false;
    }
    void demoAccountSignIn()
    {
        QFETCH(QString, email);
        QFETCH(QString, password);
        QFETCH(int, status);
        QFETCH(bool, ok);
        DemoAccount demo;
        FakeServer server;
        demo.install(server);
        nlohmann::ordered_json body;
        body["email"] = email.toStdString();
        body["password"] = password.toStdString();
        const auto r = post(server, QStringLiteral("/auth/login"), body);
        QVERIFY(r);
        QCOMPARE(r->status, status);
        // Parsed with exceptions off, so a non-JSON body turns into a discarded value and the
        // comparisons fail instead of throwing.
        const nlohmann::json reply = nlohmann::json::parse(r->body.toStdString(), nullptr, false);
        QCOMPARE(reply["ok"], ok);
        if (ok) {
            // On success the token and id are those of DemoAccount's built-in user.
            QCOMPARE(reply["token"], demo.user().token.toStdString());
            QCOMPARE(reply["tivuId"], demo.user().tivuId.toStdString());
        } else {
            QVERIFY(reply["error"].is_string());
        }
    }

    // Registration returns a devCode equal to demo.emailCode(). A login before verification
    // reports needVerify. Verifying with that code returns a non-empty token and the phone given
    // at registration.
    void demoAccountRegistersAndVerifies()
    {
        DemoAccount demo;
        FakeServer server;
        demo.install(server);
        const auto reg =
            post(server, QStringLiteral("/auth/register"),
                 {{"phone", "+905550000000"}, {"email", "yeni@ornek.test"}, {"password", "123456"}});
        QVERIFY(reg);
        QCOMPARE(reg->status, 200);
        const auto regReply = nlohmann::json::parse(reg->body.toStdString());
        QCOMPARE(regReply["devCode"], demo.emailCode().toStdString());

        const auto early = post(server, QStringLiteral("/auth/login"),
                                {{"email", "yeni@ornek.test"}, {"password", "123456"}});
        QCOMPARE(nlohmann::json::parse(early->body.toStdString())["needVerify"], true);

        const auto verify = post(server, QStringLiteral("/auth/verify"),
                                 {{"email", "yeni@ornek.test"}, {"code", demo.emailCode().toStdString()}});
        QCOMPARE(verify->status, 200);
        const auto v = nlohmann::json::parse(verify->body.toStdString());
        QCOMPARE(v["ok"], true);
        QVERIFY(v["token"].is_string() && !v["token"].get<std::string>().empty());
        QCOMPARE(v["phone"], "+905550000000");
    }

    void demoAccountSocketScript()
    {
        DemoAccount demo;
        FakeServer server;
        demo.install(server);
        Client c;
        // The socket authenticates with the demo user's token in the query.
        QVERIFY(c.open(server, QStringLiteral("/ws?token=") + demo.user().token));
        c.ws.sendTextMessage(QStringLiteral("{\"t\":\"init\"}"));
        QTRY_COMPARE(c.received.size(), 1);
        const nlohmann::json state = c.lastJson();
        QCOMPARE(state["t"], "state");
        // The json size is a size_t and the QList size is a qsizetype, hence the cast.
        QCOMPARE(state["contacts"].size(), size_t(demo.contacts().size()));
        QCOMPARE(state["contacts"][0]["name"], demo.contacts().first().name.toStdString());
        // The second group's name is fixed by DemoAccount's data.
        QCOMPARE(state["groups"][1]["name"], "İş Ekibi");

        c.ws.sendTextMessage(QStringLiteral("{\"t\":\"history\",\"chatKind\":\"direct\",\"chatId\":2}"));
        QTRY_COMPARE(c.received.size(), 2);
        const nlohmann::json history = c.lastJson();
        QCOMPARE(history["t"], "history");
        QVERIFY(history["items"].size() >= 2);
        // The first history item's id is sent back as quotedItemId, so the echo must carry that
        // item's text as its quote.
        const auto firstId = history["items"][0]["id"];

        c.ws.sendTextMessage(QString::fromStdString(nlohmann::json{
            {"t", "send"},
            {"chatKind", "direct"},
            {"chatId", 2},
            {"text", "Görüşürüz 👋"},
            {"quotedItemId", firstId}}.dump()));
        QTRY_COMPARE(c.received.size(), 3);
        const nlohmann::json echo = c.lastJson();
        QCOMPARE(echo["t"], "message");
        QCOMPARE(echo["chatKind"], "direct");
        QCOMPARE(echo["chatId"], 2);
        // The echoed item is marked as sent by this user.
        QCOMPARE(echo["item"]["dir"], "snd");
        QCOMPARE(echo["item"]["text"], "Görüşürüz 👋");
        QCOMPARE(echo["item"]["quote"]["text"], history["items"][0]["text"]);

        // The sent text is part of the history from now on.
        c.ws.sendTextMessage(QStringLiteral("{\"t\":\"history\",\"chatKind\":\"direct\",\"chatId\":2}"));
        QTRY_COMPARE(c.received.size(), 4);
        QCOMPARE(c.lastJson()["items"].back()["text"], "Görüşürüz 👋");
    }
};

TIVU_TEST_MAIN(FakeServerTest)
#include "tst_fake_server.moc"

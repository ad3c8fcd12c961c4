// The account client: host repair, the result shape of account calls, the
// stored identity and the end of a session.
#include "auth_test_util.h"

#include "core/default_host.h"

#include <QTcpServer>
#include <QTcpSocket>

using namespace tivu;
using namespace tivu::test;
using nlohmann::json;
using nlohmann::ordered_json;

namespace
{

// Runs call with a local context object and a callback that stores the result, then polls every 5
// ms until a result arrives or timeoutMs passes. A timeout yields nullopt, which callers catch
// with QVERIFY.
std::optional<AuthResult> waitFor(const std::function<void(QObject *, AuthDone)> &call, int timeoutMs = 20000)
{
    QObject context;
    std::optional<AuthResult> out;
    call(&context, [&out](const AuthResult &r) { out = r; });
    QElapsedTimer t;
    t.start();
    while (!out && t.elapsed() < timeoutMs)
        QTest::qWait(5);
    return out;
}

// Sends body to a path given without its prefix. In resultShape, "login" reaches the handler
// registered at "/auth/login".
std::optional<AuthResult> post(const QString &path, const ordered_json &body)
{
    return waitFor([&](QObject *ctx, AuthDone done) { _post(path, body, ctx, std::move(done)); });
}

} // namespace

class TestAccount : public QObject
{
    Q_OBJECT

    FakeServer *server = nullptr;
    AuthEnv env;

private Q_SLOTS:
    // Runs once. The server is parented to the test object, and the default host is pointed at it.
    void initTestCase()
    {
        server = new FakeServer(0, this);
        QVERIFY(server->isListening());
        setDefaultHost(server->host());
    }

    // Before each test: fresh stores, the service host set to the fake server, and the recorded
    // requests and frames emptied, so counts start from zero.
    void init()
    {
        env.reset();
        svc().host = server->host();
        server->clearHttpRequests();
        server->clearFrames();
    }

    void healHost_data()
    {
        QTest::addColumn<std::optional<QString>>("input");
        QTest::addColumn<QString>("expected"); // "=" stands for the default host
        auto row = [](const char *name, std::optional<QString> in, const QString &out) {
            QTest::newRow(name) << in << out;
        };
        row("case and slashes kept", QStringLiteral("  HTTPS://Example.com///  "),
            QStringLiteral("Example.com"));
        row("scheme and private", QStringLiteral("https://192.168.1.5"), QStringLiteral("="));
        row("public dotted quad", QStringLiteral("8.8.8.8"), QStringLiteral("="));
        row("port", QStringLiteral("example.com:8443"), QStringLiteral("="));
        row("172.20", QStringLiteral("172.20.1.1"), QStringLiteral("="));
        row("172.16", QStringLiteral("172.16.0.1"), QStringLiteral("="));
        row("starts with 10.", QStringLiteral("10.example.com"), QStringLiteral("="));
        row("scheme alone", QStringLiteral("https://"), QStringLiteral("="));
        row("none", std::nullopt, QStringLiteral("="));
        row("blank", QStringLiteral("   "), QStringLiteral("="));
        // Kept even though it begins with digits, whereas the dotted-quad and "10." rows fall back
        // to the default host.
        row("172.15 name kept", QStringLiteral("172.15.0.1.example"), QStringLiteral("172.15.0.1.example"));
        row("path kept", QStringLiteral("http://example.com/api/"), QStringLiteral("example.com/api"));
        row("localhost anywhere", QStringLiteral("LocalHost.example"), QStringLiteral("="));
        row("loopback", QStringLiteral("127.0.0.1"), QStringLiteral("="));
        row("stored dev host", QStringLiteral("http://10.0.0.2:8080/"), QStringLiteral("="));
        row("ipv6", QStringLiteral("[::1]"), QStringLiteral("="));
    }

    void healHost()
    {
        QFETCH(std::optional<QString>, input);
        QFETCH(QString, expected);
        // The "=" marker is swapped for defaultHost() here, so the rows need not know its value.
        QCOMPARE(tivu::healHost(input), expected == u"=" ? defaultHost() : expected);
    }

    // A status of -1 marks a reply whose own "status" field is not an integer. Unreachable rows
    // expect status 0 and a result map with exactly two entries.
    void resultShape_data()
    {
        QTest::addColumn<int>("httpStatus");
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("status"); // -1: "status" is not an integer
        QTest::addColumn<bool>("unreachable");
        QTest::newRow("ok") << 200 << QByteArray("application/json")
                            << QByteArray(R"({"ok":true,"token":"T"})") << 200 << false;
        QTest::newRow("reply status overrides") << 200 << QByteArray("application/json")
                                                << QByteArray(R"({"ok":true,"status":"x"})") << -1 << false;
        QTest::newRow("error reply keeps code")
            << 401 << QByteArray("application/json") << QByteArray(R"({"error":"E-posta veya şifre hatalı"})")
            << 401 << false;
        QTest::newRow("html 502") << 502 << QByteArray("text/html")
                                  << QByteArray("<html><body>Bad Gateway</body></html>") << 0 << true;
        QTest::newRow("json list") << 200 << QByteArray("application/json") << QByteArray("[1,2]") << 0
                                   << true;
        QTest::newRow("empty body") << 200 << QByteArray("application/json") << QByteArray() << 0 << true;
    }

    void resultShape()
    {
        QFETCH(int, httpStatus);
        QFETCH(QByteArray, contentType);
        QFETCH(QByteArray, body);
        QFETCH(int, status);
        QFETCH(bool, unreachable);
        server->onHttp(QStringLiteral("/auth/login"), [&](const HttpRequest &) {
            return HttpResponse::text(body, httpStatus, contentType);
        });
        const std::optional<AuthResult> r = post(QStringLiteral("login"), ordered_json{{"email", "a@b"}});
        QVERIFY(r);
        // The reply's "status" string takes the place of the HTTP 200, so status() is empty and
        // is200 is false, while "ok" is still read from the reply.
        if (status < 0) {
            QVERIFY(!r->status());
            QCOMPARE(r->map().at("status"), json("x"));
            QVERIFY(!r->is200());
            QVERIFY(r->flag("ok"));
        } else {
            QCOMPARE(r->status(), std::optional<qint64>(status));
        }
        if (unreachable) {
            // For unreachable rows, the message names the HTTP code that came back. For example,
            // the HTML row with 502 gives "... sunucunun yanıtı anlaşılamadı (HTTP 502)".
            QCOMPARE(r->map().size(), size_t(2));
            QVERIFY(r->error({}).startsWith(QStringLiteral("Sunucuya ulaşılamadı: ")));
            // In the user's words, with the status that came back.
            QCOMPARE(r->error({}),
                     QStringLiteral("Sunucuya ulaşılamadı: sunucunun yanıtı anlaşılamadı (HTTP %1)")
                         .arg(httpStatus));
        }
        // For the 401 reply, error() returns the reply's own text instead of the fallback "x".
        if (httpStatus == 401)
            QCOMPARE(r->error(QStringLiteral("x")), QStringLiteral("E-posta veya şifre hatalı"));
    }

    void requestShapeAndToken()
    {
        // One wildcard handler answers both 2FA paths, so the test only looks at what was sent.
        server->onHttp(QStringLiteral("/auth/2fa/*"), [](const HttpRequest &) {
            return HttpResponse::json({{"enabled", true}});
        });
        // No stored token: sent as null.
        QVERIFY(waitFor([](QObject *c, AuthDone d) { auth2faStatus(c, std::move(d)); }));
        env.secrets->put(authkey::token, QStringLiteral("T1"));
        QVERIFY(waitFor(
            [](QObject *c, AuthDone d) { auth2faEnable(QStringLiteral("123456"), c, std::move(d)); }));

        const QList<HttpRequest> reqs = server->httpRequests();
        QCOMPARE(reqs.size(), 2);
        QCOMPARE(reqs[0].method, QByteArray("POST"));
        QCOMPARE(reqs[0].path, QStringLiteral("/auth/2fa/status"));
        QVERIFY(reqs[0].header("Content-Type").startsWith("application/json"));
        // Bodies are compared byte for byte, so key order (token first, then code) and compact
        // spacing are part of what is checked.
        QCOMPARE(reqs[0].body, QByteArray(R"({"token":null})"));
        QCOMPARE(reqs[1].path, QStringLiteral("/auth/2fa/enable"));
        QCOMPARE(reqs[1].body, QByteArray(R"({"token":"T1","code":"123456"})"));
    }

    void unreachableServer()
    {
        // A local server that refuses connections, so the host is real but nothing answers. The
        // result is status 0 with the unreachable prefix.
        FakeServer gone;
        const QString host = gone.host();
        gone.setRefuseConnections(true);
        svc().host = host;
        const std::optional<AuthResult> r = post(QStringLiteral("forgot"), ordered_json{{"email", "a@b"}});
        QVERIFY(r);
        QCOMPARE(r->status(), std::optional<qint64>(0));
        QVERIFY(r->error({}).startsWith(QStringLiteral("Sunucuya ulaşılamadı: ")));
    }

    // A server that does not speak TLS, on a host other than the exact loopback
    // names, fails like an unreachable one: the password never crosses in clear.
    void plainServerFailsAsInsecure()
    {
        QTcpServer plain;
        if (!plain.listen(QHostAddress(QStringLiteral("127.0.0.2")), 0))
            QSKIP("no second loopback address here");
        QByteArray received;
        // The plain server records every byte and answers with a plain HTTP 200. If the client had
        // sent its request without TLS, received would begin with "POST" and contain the password.
        QObject::connect(&plain, &QTcpServer::newConnection, &plain, [&] {
            while (QTcpSocket *s = plain.nextPendingConnection()) {
                QObject::connect(s, &QTcpSocket::readyRead, s, [s, &received] {
                    received += s->readAll();
                    s->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 2\r\n"
                             "Connection: close\r\n\r\n{}");
                    s->disconnectFromHost();
                });
            }
        });
        svc().host = QStringLiteral("127.0.0.2:") + QString::number(plain.serverPort());
        const std::optional<AuthResult> r =
            post(QStringLiteral("login"), ordered_json{{"email", "a@b"}, {"password", "gizli-parola"}});
        QVERIFY(r);
        QCOMPARE(r->status(), std::optional<qint64>(0));
        QCOMPARE(r->error({}), QStringLiteral("Sunucuya ulaşılamadı: güvenli bağlantı kurulamadı"));
        QVERIFY(!received.contains("gizli-parola"));
        QVERIFY(!received.startsWith("POST"));
    }

    void replyTexts()
    {
        // asText turns numbers into text ("17", "4321"), text() gives nothing for null, and flag()
        // is false for the string "true".
        const AuthResult r(json{{"tivuId", 17}, {"devCode", 4321}, {"phone", nullptr}, {"ok", "true"}});
        QCOMPARE(r.asText("tivuId"), std::optional<QString>(QStringLiteral("17")));
        QCOMPARE(r.asText("devCode"), std::optional<QString>(QStringLiteral("4321")));
        QVERIFY(!r.text("phone"));
        QVERIFY(!r.flag("ok")); // only the boolean true counts
    }

    void sessionFromReplyNeedsTokenAndEmail_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<bool>("valid");
        // Only the full row is valid. The token must be a non-empty string and an email must be
        // present, so an empty token, a missing email and a numeric token are all rejected.
        QTest::newRow("full") << QByteArray(R"({"token":"T","email":"a@b","phone":"1","tivuId":7})") << true;
        QTest::newRow("empty token") << QByteArray(R"({"token":"","email":"a@b"})") << false;
        QTest::newRow("no email") << QByteArray(R"({"token":"T"})") << false;
        QTest::newRow("numeric token") << QByteArray(R"({"token":5,"email":"a@b"})") << false;
    }

    void sessionFromReplyNeedsTokenAndEmail()
    {
        QFETCH(QByteArray, reply);
        QFETCH(bool, valid);
        QCOMPARE(sessionFromReply(AuthResult(json::parse(reply.toStdString()))).has_value(), valid);
    }

    void saveSessionWritesInOrderAndRemovesMissing()
    {
        // The token goes to the secret store; email, phone and id go to prefs; and the service's
        // in-memory token follows.
        QVERIFY(_saveSession(QStringLiteral("T1"), QStringLiteral("a@b"), QStringLiteral("+90 555"),
                             QStringLiteral("17")));
        QCOMPARE(env.secrets->entries().value(authkey::token), QStringLiteral("T1"));
        QCOMPARE(env.prefs->getString(authkey::phone), std::optional<QString>(QStringLiteral("+90 555")));
        QCOMPARE(env.prefs->getString(authkey::id), std::optional<QString>(QStringLiteral("17")));
        QCOMPARE(svc().token, std::optional<QString>(QStringLiteral("T1")));

        // Another account without phone and id leaves neither behind.
        QVERIFY(_saveSession(QStringLiteral("T2"), QStringLiteral("c@d"), std::nullopt, std::nullopt));
        QVERIFY(!env.prefs->contains(authkey::phone));
        QVERIFY(!env.prefs->contains(authkey::id));
        QCOMPARE(env.prefs->getString(authkey::email), std::optional<QString>(QStringLiteral("c@d")));
        QVERIFY(!svc().phone);
        QCOMPARE(sessionToken(), std::optional<QString>(QStringLiteral("T2")));
    }

    void failedTokenWriteStoresNothing()
    {
        svc().email = QStringLiteral("eski@ornek.test");
        // With secret writes failing, _saveSession returns false and touches nothing else. No
        // email is written to prefs, no token is held, and the earlier in-memory email stays.
        env.secrets->setFailWrites(true);
        QVERIFY(!_saveSession(QStringLiteral("T1"), QStringLiteral("a@b"), QStringLiteral("1"),
                              QStringLiteral("2")));
        QVERIFY(!env.prefs->contains(authkey::email));
        QVERIFY(!svc().token);
        QCOMPARE(svc().email, std::optional<QString>(QStringLiteral("eski@ornek.test")));
    }

    void emptyStoredTokenIsNoSession()
    {
        // Both a stored empty string and an unreadable entry count as no session.
        env.secrets->put(authkey::token, QString());
        QVERIFY(!sessionToken());
        env.secrets->setUnreadable(authkey::token);
        QVERIFY(!sessionToken());
    }

    void clearSessionEndsTheConnection()
    {
        DemoAccount demo;
        demo.install(*server);
        // Saves the demo account and connects. The token is expected in the connection's query,
        // and the demo state has to fill contacts before the session is ended.
        QVERIFY(_saveSession(demo.user().token, demo.user().email, demo.user().phone, demo.user().tivuId));
        env.prefs->setString(authkey::host, QStringLiteral("example.com"));
        svc().connect();
        QVERIFY(server->waitForClients(1));
        QTRY_VERIFY(!svc().contacts.isEmpty()); // the demo "state" arrived
        QCOMPARE(server->connections().last().queryValue(QStringLiteral("token")), demo.user().token);
        // The connection count is taken before clearSession, so the final comparison proves that
        // no new connection was made afterwards.
        const int connectionsBefore = int(server->connections().size());

        QVERIFY(clearSession());
        QVERIFY(!env.secrets->entries().contains(authkey::token));
        // Only the token is removed. Email, phone, id and host stay in prefs while the in-memory
        // session state is emptied.
        for (const QString &key : {authkey::email, authkey::phone, authkey::id, authkey::host})
            QVERIFY2(env.prefs->contains(key), qPrintable(key));
        QVERIFY(!svc().token);
        QVERIFY(!svc().connected);
        QVERIFY(svc().contacts.isEmpty());
        QVERIFY(svc().history.isEmpty());
        QVERIFY(!svc().displayName);
        QVERIFY(server->waitForNoClients());
        // No reconnect is waiting, so none can follow.
        QVERIFY(!svc()._reconnectTimer || !svc()._reconnectTimer->isActive());
        QCOMPARE(int(server->connections().size()), connectionsBefore);
    }

    // The stored token changes only when the call succeeds and the reply carries a token. The
    // refused 403 row keeps "OLD" even though its reply has a token.
    void changePasswordReplacesStoredTokenOnlyWhenGiven_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("stored");
        QTest::newRow("new token") << QByteArray(R"({"ok":true,"token":"NEW"})") << 200
                                   << QStringLiteral("NEW");
        QTest::newRow("no token") << QByteArray(R"({"ok":true})") << 200 << QStringLiteral("OLD");
        QTest::newRow("refused") << QByteArray(R"({"token":"NEW","error":"Eski şifre hatalı"})") << 403
                                 << QStringLiteral("OLD");
    }

    void changePasswordReplacesStoredTokenOnlyWhenGiven()
    {
        QFETCH(QByteArray, reply);
        QFETCH(int, status);
        QFETCH(QString, stored);
        env.secrets->put(authkey::token, QStringLiteral("OLD"));
        svc().token = QStringLiteral("OLD");
        server->onHttp(QStringLiteral("/auth/changepw"), [&](const HttpRequest &) {
            return HttpResponse::text(reply, status, "application/json");
        });
        QVERIFY(waitFor([](QObject *c, AuthDone d) {
            authChangePassword(QStringLiteral("eski"), QStringLiteral("yeni123"), c, std::move(d));
        }));
        QCOMPARE(env.secrets->entries().value(authkey::token), stored);
        // The token held for this run follows the stored one.
        QCOMPARE(svc().token, std::optional<QString>(stored));
        // The body is compared byte for byte, fixing the key order token, oldPassword,
        // newPassword.
        QCOMPARE(server->httpRequestsTo(QStringLiteral("/auth/changepw")).first().body,
                 QByteArray(R"({"token":"OLD","oldPassword":"eski","newPassword":"yeni123"})"));
    }

    // Deleting removes the stored token on a 200 reply and keeps it on a 500.
    void deleteAccountEndsSessionOnSuccessOnly_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("tokenKept");
        QTest::newRow("deleted") << 200 << false;
        QTest::newRow("refused") << 500 << true;
    }

    void deleteAccountEndsSessionOnSuccessOnly()
    {
        QFETCH(int, status);
        QFETCH(bool, tokenKept);
        env.secrets->put(authkey::token, QStringLiteral("T"));
        server->onHttp(QStringLiteral("/auth/delete"), [&](const HttpRequest &) {
            // "ok" is true only in the 200 row, so the refused row carries both a failing code and
            // a false flag.
            return HttpResponse::json({{"ok", status == 200}}, status);
        });
        QVERIFY(waitFor([](QObject *c, AuthDone d) { authDeleteAccount(c, std::move(d)); }));
        QCOMPARE(env.secrets->entries().contains(authkey::token), tokenKept);
    }
};

TIVU_TEST_MAIN(TestAccount)
#include "tst_account.moc"

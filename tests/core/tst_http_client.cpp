/*
 * Tests HttpClient against a FakeServer: status and body passthrough, failures reported as status
 * 0 with a reason, a total time limit, truncated and oversized bodies, and downloads with progress
 * to memory or to a file. It also covers dropping callbacks when the context or the client goes,
 * intact POST bodies and headers, same-host-only redirects, and the shared instance. init and
 * cleanup give every test function and data row a fresh server and client. Catch records the
 * single callback that each request is expected to make.
 */
#include "support/test_main.h"

#include "platform/http_client.h"
#include "support/fake_server.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTcpServer>
#include <QTemporaryDir>

#include <nlohmann/json.hpp>

#include <memory>

using tivu::HttpClient;
using tivu::HttpResult;
using tivu::test::FakeServer;
using tivu::test::HttpRequest;
using tivu::test::HttpResponse;

// Needed so HttpResponse can be a QTest data column.
Q_DECLARE_METATYPE(HttpResponse)

namespace
{

// Waits for one callback and keeps its result.
struct Catch {
    // calls is kept next to result so tests can assert that a request called back exactly once, or
    // never.
    std::optional<HttpResult> result;
    int calls = 0;
    // The callback writes into this Catch, so it must stay alive until the request has called back
    // or been dropped.
    HttpClient::Done done()
    {
        return [this](const HttpResult &r) {
            result = r;
            ++calls;
        };
    }
    bool wait(int ms = 5000)
    {
        return QTest::qWaitFor([this] { return calls > 0; }, ms);
    }
};

// Listening on port 0 makes the system pick a free port; closing the probe leaves that port with
// no listener, so connecting to it is refused.
quint16 unusedPort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 port = probe.serverPort();
    probe.close();
    return port;
}

// Each repeat appends the values 0 to 255, so 256 repeats give 65536 bytes, including zero and
// high bytes that text handling could alter.
QByteArray allByteValues(int repeat)
{
    QByteArray bytes;
    for (int r = 0; r < repeat; ++r)
        for (int i = 0; i < 256; ++i)
            bytes.append(char(i));
    return bytes;
}

} // namespace

class HttpClientTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Runs before every test function and every data row.
    void init()
    {
        server = std::make_unique<FakeServer>();
        client = std::make_unique<HttpClient>();
        QVERIFY(server->isListening());
    }
    // The client is destroyed before the server, so its pending requests end before the server
    // they talk to.
    void cleanup()
    {
        client.reset();
        server.reset();
    }

    void statusAndBody_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("200") << 200 << QByteArray("{\"items\":[]}");
        QTest::newRow("404") << 404 << QByteArray("yok");
        QTest::newRow("500") << 500 << QByteArray("<html>hata</html>");
        QTest::newRow("200 empty") << 200 << QByteArray();
    }
    // Error statuses such as 404 and 500 come back as results with an empty error; only transport
    // failures fill error.
    void statusAndBody()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        server->onHttp(QStringLiteral("/x"),
                       [&](const HttpRequest &) { return HttpResponse::text(body, status); });
        Catch c;
        client->get(QUrl(server->httpUrl(QStringLiteral("/x?token=abc"))), this, c.done());
        QVERIFY(c.wait());
        QCOMPARE(c.result->status, status);
        QCOMPARE(c.result->body, body);
        QVERIFY(c.result->error.isEmpty());
        QCOMPARE(server->httpRequests().size(), 1);
        QCOMPARE(server->httpRequests().first().query, QStringLiteral("token=abc"));
    }

    // No route is registered for this path, so the server answers 404.
    void unmatchedPathIs404()
    {
        Catch c;
        client->get(QUrl(server->httpUrl(QStringLiteral("/nowhere"))), this, c.done());
        QVERIFY(c.wait());
        QCOMPARE(c.result->status, 404);
    }

    // Nothing usable arrived: status 0 and a reason, never a body.
    void failuresGiveStatusZero_data()
    {
        QTest::addColumn<QString>("url");
        QTest::newRow("refused") << QStringLiteral("http://127.0.0.1:%1/x").arg(unusedPort());
        QTest::newRow("local file") << QStringLiteral("file:///etc/hostname");
        QTest::newRow("no host") << QStringLiteral("http:///x");
        QTest::newRow("empty") << QString();
    }
    void failuresGiveStatusZero()
    {
        QFETCH(QString, url);
        Catch c;
        client->get(QUrl(url), this, c.done());
        QVERIFY(c.wait());
        QCOMPARE(c.result->status, 0);
        QVERIFY(c.result->body.isEmpty());
        QVERIFY(!c.result->error.isEmpty());
        // The reason text does not repeat the URL, so a token in the address never leaks into it.
        QVERIFY(!c.result->error.contains(QStringLiteral("://")));
        QCOMPARE(c.calls, 1);
    }

    // The limit covers the whole request: a server that keeps trickling
    // (which an idle time-out would never catch) is cut at the limit too.
    void totalTimeLimit_data()
    {
        QTest::addColumn<HttpResponse>("response");
        HttpResponse trickle = HttpResponse::text(QByteArray(50, 'x'));
        trickle.trickleBytes = 1;
        // Every response row would take about 5 s, longer than the 4 s wait, so only the client's
        // limit can end these requests in time.
        trickle.trickleIntervalMs = 100; // 5 s in all
        HttpResponse silent;
        silent.hold = true;
        HttpResponse late = HttpResponse::text("late");
        late.delayMs = 5000;
        QTest::newRow("trickling body") << trickle;
        QTest::newRow("no answer") << silent;
        QTest::newRow("late headers") << late;
    }
    void totalTimeLimit()
    {
        QFETCH(HttpResponse, response);
        server->onHttp(QStringLiteral("/slow"), [&](const HttpRequest &) { return response; });
        Catch c;
        QElapsedTimer clock;
        clock.start();
        // The fourth argument is the limit in milliseconds. The elapsed check below accepts 550 to
        // 3000 ms, around the 600 ms limit.
        client->get(QUrl(server->httpUrl(QStringLiteral("/slow"))), this, c.done(), 600);
        QVERIFY(c.wait(4000));
        const qint64 elapsed = clock.elapsed();
        QVERIFY2(elapsed >= 550 && elapsed < 3000, qPrintable(QString::number(elapsed)));
        QCOMPARE(c.result->status, 0);
        QVERIFY(c.result->body.isEmpty());
        QVERIFY(!c.result->error.isEmpty());
        // A request ended by the limit leaves nothing pending.
        QCOMPARE(client->pendingCount(), 0);
    }

    // A 200 whose body was cut off must not pass for a good reply.
    void truncatedBodyIsFailure()
    {
        server->onHttp(QStringLiteral("/cut"), [](const HttpRequest &) {
            HttpResponse r = HttpResponse::text(QByteArray(4000, 'a'));
            // The server stops after 1000 of the 4000 announced bytes.
            r.abortAfterBytes = 1000;
            return r;
        });
        Catch c;
        client->get(QUrl(server->httpUrl(QStringLiteral("/cut"))), this, c.done());
        QVERIFY(c.wait());
        QCOMPARE(c.result->status, 0);
        QVERIFY(c.result->body.isEmpty());
    }

    void bodyCap_data()
    {
        QTest::addColumn<bool>("statesLength");
        QTest::newRow("stated length") << true;
        QTest::newRow("no length") << false;
    }
    // With a 1000-byte cap, a 5000-byte body fails whether or not its length is announced.
    void bodyCap()
    {
        QFETCH(bool, statesLength);
        client->setMaxBodyBytes(1000);
        server->onHttp(QStringLiteral("/big"), [&](const HttpRequest &) {
            HttpResponse r = HttpResponse::text(QByteArray(5000, 'b'));
            r.omitContentLength = !statesLength;
            return r;
        });
        Catch c;
        client->get(QUrl(server->httpUrl(QStringLiteral("/big"))), this, c.done());
        QVERIFY(c.wait());
        QCOMPARE(c.result->status, 0);
        QVERIFY(c.result->body.isEmpty());
        QVERIFY(!c.result->error.isEmpty());
    }

    void download_data()
    {
        QTest::addColumn<bool>("toFile");
        QTest::addColumn<bool>("statesLength");
        QTest::newRow("memory") << false << true;
        QTest::newRow("file") << true << true;
        QTest::newRow("memory, no length") << false << false;
    }
    // 65536 bytes sent in 8192-byte chunks every 15 ms arrive as about 8 pieces. Progress must be
    // called at least 3 times with strictly growing counts, ending at the full size; the total is
    // the size when Content-Length is sent and 0 otherwise.
    void download()
    {
        QFETCH(bool, toFile);
        QFETCH(bool, statesLength);
        const QByteArray payload = allByteValues(256); // 64 KiB
        server->onHttp(QStringLiteral("/apk"), [&](const HttpRequest &) {
            HttpResponse r = HttpResponse::text(payload, 200, "application/octet-stream");
            r.trickleBytes = 8192;
            r.trickleIntervalMs = 15;
            r.omitContentLength = !statesLength;
            return r;
        });
        QTemporaryDir dir;
        tivu::HttpDownloadOptions options;
        if (toFile)
            options.filePath = dir.filePath(QStringLiteral("tivu-update-65.apk"));
        QList<std::pair<qint64, qint64>> progress;
        Catch c;
        client->download(
            QUrl(server->httpUrl(QStringLiteral("/apk"))), this,
            [&](qint64 received, qint64 total) {
                progress.append({received, total});
            },
            c.done(), options);
        QVERIFY(c.wait());
        QCOMPARE(c.result->status, 200);
        QVERIFY2(progress.size() >= 3, qPrintable(QString::number(progress.size())));
        for (qsizetype i = 1; i < progress.size(); ++i)
            QVERIFY(progress[i].first > progress[i - 1].first);
        QCOMPARE(progress.last().first, qint64(payload.size()));
        QCOMPARE(progress.last().second, statesLength ? qint64(payload.size()) : 0);
        // When writing to a file the body stays empty and the bytes go to the file.
        if (toFile) {
            QVERIFY(c.result->body.isEmpty());
            QFile f(options.filePath);
            QVERIFY(f.open(QIODevice::ReadOnly));
            QCOMPARE(f.readAll(), payload);
        } else {
            QCOMPARE(c.result->body, payload);
        }
    }

    // An error reply is not written over the target file.
    void downloadErrorLeavesFileAlone()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("old.apk"));
        {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("previous");
        }
        tivu::HttpDownloadOptions options;
        options.filePath = path;
        Catch c;
        // The progress callback is left empty; no route exists, so the server answers 404.
        client->download(QUrl(server->httpUrl(QStringLiteral("/missing.apk"))), this, {}, c.done(), options);
        QVERIFY(c.wait());
        QCOMPARE(c.result->status, 404);
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), QByteArray("previous"));
    }

    void contextGoneDropsReply()
    {
        server->onHttp(QStringLiteral("/late"), [](const HttpRequest &) {
            HttpResponse r = HttpResponse::text("late");
            r.delayMs = 200;
            return r;
        });
        // The page deletion happens after the server has received the request but within its 200
        // ms delay.
        auto *page = new QObject;
        Catch c;
        client->get(QUrl(server->httpUrl(QStringLiteral("/late"))), page, c.done());
        QVERIFY(server->waitForHttp(QStringLiteral("/late")));
        delete page;
        // Aborted at once: nothing is left that could call back.
        QTRY_COMPARE(client->pendingCount(), 0);
        QCoreApplication::processEvents();
        QCOMPARE(c.calls, 0);
    }

    void clientDestroyedWithPendingRequests()
    {
        server->onHttp(QStringLiteral("/hold"), [](const HttpRequest &) {
            HttpResponse r;
            r.hold = true;
            return r;
        });
        Catch c;
        // With no time limit, only destroying the client can end this held request; its callback
        // must never run.
        client->get(QUrl(server->httpUrl(QStringLiteral("/hold"))), this, c.done(), tivu::kHttpNoTimeLimit);
        QVERIFY(server->waitForHttp(QStringLiteral("/hold")));
        client.reset();
        QCoreApplication::processEvents();
        QCOMPARE(c.calls, 0);
    }

    void postArrivesIntact_data()
    {
        QTest::addColumn<bool>("json");
        QTest::newRow("json") << true;
        QTest::newRow("bytes") << false;
    }
    void postArrivesIntact()
    {
        QFETCH(bool, json);
        server->onHttp(QStringLiteral("/upload"),
                       [](const HttpRequest &) { return HttpResponse::text("ok"); });
        Catch c;
        const QUrl url(
            server->httpUrl(QStringLiteral("/upload?kind=direct&id=12&name=my%20file.jpg&token=T")));
        // The body holds every byte value plus a blank line and a request line, so it must be
        // carried as a body and not read as a second request.
        const QByteArray bytes = allByteValues(40) + "\r\n\r\nGET / HTTP/1.1\r\n";
        if (json) {
            nlohmann::ordered_json body;
            body["email"] = "ayşe@ornek.test";
            body["password"] = "şifre \"1\"";
            body["code"] = nullptr;
            client->postJson(url, body, this, c.done());
        } else {
            client->postBytes(url, bytes, "application/octet-stream", this, c.done());
        }
        QVERIFY(c.wait());
        QCOMPARE(c.result->status, 200);
        QCOMPARE(server->httpRequests().size(), 1);
        const HttpRequest r = server->httpRequests().first();
        QCOMPARE(r.method, QByteArray("POST"));
        QCOMPARE(r.path, QStringLiteral("/upload"));
        QCOMPARE(r.query, QStringLiteral("kind=direct&id=12&name=my%20file.jpg&token=T"));
        if (json) {
            // One lookup is lowercase and the other mixed case, so header() must match names
            // regardless of case.
            QCOMPARE(r.header("content-type"), QByteArray("application/json"));
            // Member order kept, UTF-8 intact.
            QCOMPARE(QString::fromUtf8(r.body),
                     QStringLiteral(
                         "{\"email\":\"ayşe@ornek.test\",\"password\":\"şifre \\\"1\\\"\",\"code\":null}"));
        } else {
            QCOMPARE(r.header("Content-Type"), QByteArray("application/octet-stream"));
            QCOMPARE(r.body, bytes);
        }
    }

    void requestHeadersAreSent()
    {
        Catch c;
        // The short timeout is passed only to reach the extra headers argument.
        client->get(QUrl(server->httpUrl(QStringLiteral("/h"))), this, c.done(), tivu::kHttpShortTimeoutMs,
                    {{"User-Agent", "Tivu-Test (demo)"}, {"X-Probe", "1"}});
        QVERIFY(c.wait());
        const HttpRequest r = server->httpRequests().first();
        QCOMPARE(r.header("user-agent"), QByteArray("Tivu-Test (demo)"));
        QCOMPARE(r.header("x-probe"), QByteArray("1"));
    }

    // A redirect is followed on the same server only, so a token in the
    // address never travels to another host.
    void redirects()
    {
        FakeServer other;
        server->onHttp(QStringLiteral("/here"), [&](const HttpRequest &) {
            // A 302 whose Location points to the same server must be followed to the final 200
            // body.
            HttpResponse r = HttpResponse::text("", 302);
            r.headers.append({"Location", server->httpUrl(QStringLiteral("/there")).toUtf8()});
            return r;
        });
        server->onHttp(QStringLiteral("/there"),
                       [](const HttpRequest &) { return HttpResponse::text("arrived"); });
        server->onHttp(QStringLiteral("/away"), [&](const HttpRequest &) {
            HttpResponse r = HttpResponse::text("", 302);
            // This Location points to another FakeServer; the client must stop with status 0, keep
            // the token out of the reason, and send nothing to that server.
            r.headers.append({"Location", other.httpUrl(QStringLiteral("/steal")).toUtf8()});
            return r;
        });

        Catch same;
        client->get(QUrl(server->httpUrl(QStringLiteral("/here?token=T"))), this, same.done());
        QVERIFY(same.wait());
        QCOMPARE(same.result->status, 200);
        QCOMPARE(same.result->body, QByteArray("arrived"));

        Catch away;
        client->get(QUrl(server->httpUrl(QStringLiteral("/away?token=T"))), this, away.done());
        QVERIFY(away.wait());
        QCOMPARE(away.result->status, 0);
        QVERIFY(!away.result->error.contains(QStringLiteral("token")));
        QVERIFY(other.httpRequests().isEmpty());
    }

    void instanceIsOneClient()
    {
        // Every call returns the same object, which works like any other client.
        QCOMPARE(&HttpClient::instance(), &HttpClient::instance());
        server->onHttp(QStringLiteral("/i"), [](const HttpRequest &) { return HttpResponse::text("one"); });
        Catch c;
        HttpClient::instance().get(QUrl(server->httpUrl(QStringLiteral("/i"))), this, c.done());
        QVERIFY(c.wait());
        QCOMPARE(c.result->body, QByteArray("one"));
    }

private:
    // A new server and client are made in init for each test; cleanup resets the client first.
    std::unique_ptr<FakeServer> server;
    std::unique_ptr<HttpClient> client;
};

TIVU_TEST_MAIN(HttpClientTest)
#include "tst_http_client.moc"

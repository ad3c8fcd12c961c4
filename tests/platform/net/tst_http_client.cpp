/*
 * Checks HttpClient against a local FakeServer and against BodySink, a raw TCP listener that
 * counts and throws away a POST body. The tests cover status and body handling, failures reported
 * as status 0 with a reason, total and silence limits, body caps, downloads to memory or disk,
 * uploads from files, redirects, and callbacks dropped when their context or the client goes away.
 * Each test function and each data row gets a fresh server and client from init(). Catch collects
 * the single callback result and pumps the event loop until it arrives. heapInUse shows that a
 * large file upload is streamed rather than loaded whole.
 */
#include "support/test_main.h"

#include "platform/net/http_client.h"
#include "support/fake_server.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>

#include <nlohmann/json.hpp>

#include <memory>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#include <unistd.h>
#endif

#if defined(__SANITIZE_ADDRESS__)
// GCC marks AddressSanitizer builds with __SANITIZE_ADDRESS__, while clang reports it through
// __has_feature. Either way TIVU_TEST_ASAN is set, so heapInUse reads the sanitizer's own counter.
#define TIVU_TEST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TIVU_TEST_ASAN 1
#endif
#endif
#if TIVU_TEST_ASAN
#include <sanitizer/allocator_interface.h>
#elif defined(__GLIBC__)
#include <malloc.h>
#endif

using tivu::HttpClient;
using tivu::HttpResult;
using tivu::test::FakeServer;
using tivu::test::HttpRequest;
using tivu::test::HttpResponse;

// Registering HttpResponse as a metatype lets it be a QTest data column, which totalTimeLimit_data
// needs.
Q_DECLARE_METATYPE(HttpResponse)

namespace
{

// Waits for one callback and keeps its result.
struct Catch {
    // Stays empty until the callback runs, so tests dereference it only after a successful wait.
    std::optional<HttpResult> result;
    // Counted rather than flagged, so tests can check for exactly one call or for none at all.
    int calls = 0;
    // Set only while waitInLoop or waitInLoopWhileMoving is running, so the callback can quit
    // their nested loop at once.
    std::function<void()> onCall;
    HttpClient::Done done()
    {
        // The callback captures this, so the Catch must outlive any request it is handed to,
        // unless the client drops that request first.
        return [this](const HttpResult &r) {
            result = r;
            ++calls;
            if (onCall)
                onCall();
        };
    }
    bool wait(int ms = 5000)
    {
        // qWaitFor processes events until calls is above zero, and returns false if ms pass first.
        return QTest::qWaitFor([this] { return calls > 0; }, ms);
    }
    // In a running event loop: qWaitFor pauses between turns, which throttles
    // a body handed to the network thread chunk by chunk.
    bool waitInLoop(int ms)
    {
        // If the callback has already run, no loop is started and the result is returned at once.
        if (calls == 0) {
            QEventLoop loop;
            // The single-shot timer bounds the wait, so the loop ends after ms even when no
            // callback comes.
            QTimer::singleShot(ms, &loop, &QEventLoop::quit);
            // The hook holds a reference to the loop on the stack. It is cleared straight after
            // exec, so a later callback cannot reach a destroyed loop.
            onCall = [&loop] { loop.quit(); };
            loop.exec();
            onCall = nullptr;
        }
        return calls > 0;
    }
    // As waitInLoop, for as long as moved() keeps growing: gives up only after
    // stallMs without progress, however long the whole transfer takes.
    bool waitInLoopWhileMoving(const std::function<qint64()> &moved, int stallMs)
    {
        if (calls == 0) {
            QEventLoop loop;
            // Starts from the current count, so the first tick compares against where the transfer
            // stood at entry.
            qint64 last = moved();
            QTimer check;
            // Every stallMs the count is sampled and the loop quits if it has not changed. With
            // stallMs 30000, a transfer that gains at least one byte every 30 s keeps the wait
            // going, however long it runs.
            QObject::connect(&check, &QTimer::timeout, &loop, [&] {
                const qint64 now = moved();
                if (now == last)
                    loop.quit();
                last = now;
            });
            check.start(stallMs);
            onCall = [&loop] { loop.quit(); };
            loop.exec();
            onCall = nullptr;
        }
        return calls > 0;
    }
};

// Listening on port 0 lets the system pick a free port. The probe then closes, so nothing listens
// there when the test connects.
quint16 unusedPort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 port = probe.serverPort();
    probe.close();
    return port;
}

// Cycles through 0..255 repeat times, giving repeat × 256 bytes with every byte value present,
// including NUL, CR and LF. For example, repeat 256 gives 65536 bytes.
QByteArray allByteValues(int repeat)
{
    QByteArray bytes;
    for (int r = 0; r < repeat; ++r)
        for (int i = 0; i < 256; ++i)
            bytes.append(char(i));
    return bytes;
}

// Returns the path on success and an empty string if the open fails or the write comes up short,
// so callers test isEmpty.
QString writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        return {};
    return path;
}

// A file of the given size that takes no disk: a hole reads as zeros.
bool makeSparseFile(const QString &path, qint64 size)
{
    QFile f(path);
    // resize extends the file without writing any data.
    return f.open(QIODevice::WriteOnly) && f.resize(size);
}

// The heap in use now, or -1 where it cannot be read. Resident memory would
// not do: a sanitizer's allocator keeps freed blocks aside and inflates it, so
// under AddressSanitizer its own count of live bytes is taken.
qint64 heapInUse()
{
#if TIVU_TEST_ASAN
    return qint64(__sanitizer_get_current_allocated_bytes());
#elif defined(__GLIBC__)
    // uordblks counts bytes in use in the malloc arenas and hblkhd bytes in separately mapped
    // blocks, so the sum covers both small and large allocations.
    const struct mallinfo2 m = mallinfo2();
    return qint64(m.uordblks + m.hblkhd);
#else
    // A negative value makes postFileStreamsTheBody skip.
    return -1;
#endif
}

// Takes one POST, counts its body bytes and throws them away, then answers
// 200 with the count. Paused, it stops reading once the body has begun.
class BodySink : public QObject
{
public:
    // Listens on a system-chosen localhost port. Each new connection replaces socket, so one sink
    // serves one request.
    BodySink()
    {
        server.listen(QHostAddress::LocalHost, 0);
        connect(&server, &QTcpServer::newConnection, this, [this] {
            socket = server.nextPendingConnection();
            // When setThrottle ran before the connection, the read buffer is capped from the
            // start. QTcpSocket then stops taking data once the buffer is full, and TCP flow
            // control slows the sender.
            if (throttle > 0)
                socket->setReadBufferSize(throttle);
            connect(socket, &QTcpSocket::readyRead, this, [this] { read(); });
            connect(socket, &QTcpSocket::disconnected, this, [this] { ended = true; });
        });
        // The ticks do nothing until the headers are parsed (contentLength at or above 0). After
        // that each tick takes at most throttle bytes.
        connect(&ticks, &QTimer::timeout, this, [this] {
            if (!socket || contentLength < 0)
                return;
            count(socket->read(throttle).size());
            answerWhenComplete();
        });
    }

    // Reads at most this many bytes every 20 ms: the sender keeps moving, slowly.
    void setThrottle(qint64 bytesPerTick)
    {
        // At 1 MiB per 20 ms the sink drains about 50 MiB a second, so 160 MiB takes about 3.2 s.
        throttle = bytesPerTick;
        ticks.start(20);
    }

    QUrl url() const { return QUrl(QStringLiteral("http://127.0.0.1:%1/sink").arg(server.serverPort())); }

    // Before a connection exists only the flag is set; read() applies the 16 KiB buffer once the
    // headers end. On resume the buffer becomes unlimited (0), and read() is called at once so
    // bytes already buffered are taken without waiting for new data.
    void setPaused(bool on)
    {
        paused = on;
        if (socket) {
            // A small buffer stops the socket reading, so the sender stalls.
            socket->setReadBufferSize(on ? 16 * 1024 : 0);
            if (!on)
                read();
        }
    }

    QTcpServer server;
    // Comes from nextPendingConnection, so it is a child of server and is freed with it.
    QTcpSocket *socket = nullptr;
    // Collects incoming bytes until the blank line, then is cut back to the header block alone.
    QByteArray head;
    // Stays at -1 until the headers are parsed, and becomes 0 if no Content-Length header is
    // found.
    qint64 contentLength = -1;
    // Counts body bytes only; header bytes are never added.
    qint64 received = 0;
    // Called once per mebibyte received.
    std::function<void()> onMebibyte;
    bool paused = false;
    // Set when the client disconnects. postFileContextGoneMidUpload waits on it to see the upload
    // cut off.
    bool ended = false;
    // Zero means unthrottled: read() drains everything itself and the ticks are never started.
    qint64 throttle = 0;
    QTimer ticks;

private:
    void read()
    {
        // Header parsing runs only until the end of the headers is found. Later calls go straight
        // to the body reads.
        if (contentLength < 0) {
            head += socket->readAll();
            const qsizetype end = head.indexOf("\r\n\r\n");
            if (end < 0)
                return;
            contentLength = 0;
            // Splitting on '\n' leaves a trailing '\r' on each line, which trimmed removes. The
            // name is lowercased, so any casing of Content-Length matches. toLongLong gives 0 for
            // a value it cannot parse.
            for (const QByteArray &line : head.left(end).split('\n')) {
                const qsizetype colon = line.indexOf(':');
                if (colon > 0 && line.left(colon).trimmed().toLower() == "content-length")
                    contentLength = line.mid(colon + 1).trimmed().toLongLong();
            }
            // Bytes past the blank line already belong to the body. For example, a 300-byte head
            // with the blank line at 200 counts 300 − 200 − 4 = 96 body bytes.
            count(head.size() - end - 4);
            head.truncate(end);
            // A pause requested before the connection takes effect here, once the body has begun.
            if (paused)
                socket->setReadBufferSize(16 * 1024);
        }
        if (throttle > 0)
            return; // the ticks read the rest
        // Paused, it stops once the body has begun.
        while (socket->bytesAvailable() > 0 && (!paused || received == 0))
            count(socket->read(1024 * 1024).size());
        answerWhenComplete();
    }

    // Answers only once, when not paused and every stated byte has arrived. The reply body is the
    // decimal count, for example 157286400 for 150 MiB, followed by a close so the client sees the
    // end.
    void answerWhenComplete()
    {
        if (!paused && received == contentLength && !answered) {
            answered = true;
            const QByteArray body = QByteArray::number(received);
            socket->write("HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(body.size()) +
                          "\r\nConnection: close\r\n\r\n" + body);
            socket->disconnectFromHost();
        }
    }

    void count(qint64 n)
    {
        // Shifting right by 20 gives the whole mebibytes received. If received goes from 1048000
        // to 1049000, the index moves from 0 to 1 and the hook fires.
        const qint64 before = received >> 20;
        received += n;
        if (onMebibyte && (received >> 20) != before)
            onMebibyte();
    }

    bool answered = false;
};

} // namespace

class HttpClientTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // The server must be listening before the test uses its URLs.
    void init()
    {
        server = std::make_unique<FakeServer>();
        client = std::make_unique<HttpClient>();
        QVERIFY(server->isListening());
    }
    // The client is reset first, so its pending requests are dropped while the server still
    // exists.
    void cleanup()
    {
        client.reset();
        server.reset();
    }

    void statusAndBody_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        // The rows include error statuses, which must come back as a status with their body rather
        // than as a failure.
        QTest::newRow("200") << 200 << QByteArray("{\"items\":[]}");
        QTest::newRow("404") << 404 << QByteArray("yok");
        QTest::newRow("500") << 500 << QByteArray("<html>hata</html>");
        QTest::newRow("200 empty") << 200 << QByteArray();
    }
    void statusAndBody()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        server->onHttp(QStringLiteral("/x"),
                       [&](const HttpRequest &) { return HttpResponse::text(body, status); });
        Catch c;
        // The query carries a token-like value, to check that it reaches the server unchanged.
        client->get(QUrl(server->httpUrl(QStringLiteral("/x?token=abc"))), this, c.done());
        QVERIFY(c.wait());
        QCOMPARE(c.result->status, status);
        QCOMPARE(c.result->body, body);
        QVERIFY(c.result->error.isEmpty());
        QCOMPARE(server->httpRequests().size(), 1);
        // The server sees the query string exactly as it was sent.
        QCOMPARE(server->httpRequests().first().query, QStringLiteral("token=abc"));
    }

    // No handler is registered for /nowhere, so the server's own 404 is expected to come through
    // as a status.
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
        // unusedPort leaves nothing listening, so the connection is refused. The other rows use a
        // scheme other than http, a URL with no host, and an empty URL.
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
        // The reason must not contain "://", so it does not quote the URL, which can carry a
        // token.
        QVERIFY(!c.result->error.contains(QStringLiteral("://")));
        // A failure must produce exactly one callback.
        QCOMPARE(c.calls, 1);
    }

    // The limit covers the whole request: a server that keeps trickling
    // (which an idle time-out would never catch) is cut at the limit too.
    void totalTimeLimit_data()
    {
        QTest::addColumn<HttpResponse>("response");
        // 50 bytes at 1 byte per 100 ms take 5 s. The silent row holds the connection with no
        // answer, and the late row delays its headers by 5 s. All three outlast the 600 ms limit.
        HttpResponse trickle = HttpResponse::text(QByteArray(50, 'x'));
        trickle.trickleBytes = 1;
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
        // The last argument is the total limit in milliseconds.
        client->get(QUrl(server->httpUrl(QStringLiteral("/slow"))), this, c.done(), 600);
        QVERIFY(c.wait(4000));
        const qint64 elapsed = clock.elapsed();
        // The lower bound leaves 50 ms of timer slack under the 600 ms limit. The upper bound is
        // well below the 5 s any row would take if no limit applied.
        QVERIFY2(elapsed >= 550 && elapsed < 3000, qPrintable(QString::number(elapsed)));
        QCOMPARE(c.result->status, 0);
        QVERIFY(c.result->body.isEmpty());
        QVERIFY(!c.result->error.isEmpty());
        // A timed-out request must not stay pending.
        QCOMPARE(client->pendingCount(), 0);
    }

    // A 200 whose body was cut off must not pass for a good reply.
    void truncatedBodyIsFailure()
    {
        server->onHttp(QStringLiteral("/cut"), [](const HttpRequest &) {
            HttpResponse r = HttpResponse::text(QByteArray(4000, 'a'));
            // The headers promise 4000 bytes, but the connection stops after 1000.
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
    void bodyCap()
    {
        QFETCH(bool, statesLength);
        // The 1000-byte cap is a fifth of the 5000-byte body. Both rows, with and without a stated
        // length, must fail with an empty body.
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
    void download()
    {
        QFETCH(bool, toFile);
        QFETCH(bool, statesLength);
        // The 65536 bytes arrive in 8192-byte pieces every 15 ms, about eight pieces, so at least
        // three progress reports are expected.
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
        // Total equals the size only when Content-Length was sent; otherwise 0 is reported.
        QCOMPARE(progress.last().second, statesLength ? qint64(payload.size()) : 0);
        if (toFile) {
            // When writing to a file, the result carries no body.
            QVERIFY(c.result->body.isEmpty());
            QFile f(options.filePath);
            QVERIFY(f.open(QIODevice::ReadOnly));
            QCOMPARE(f.readAll(), payload);
        } else {
            QCOMPARE(c.result->body, payload);
        }
    }

    // Whether the body had an end of its own, or only the close of the
    // connection ended it (which a cut connection looks like too).
    void bodyEnd_data()
    {
        QTest::addColumn<bool>("statesLength");
        QTest::addColumn<bool>("chunked");
        QTest::addColumn<bool>("endedByClose");
        QTest::newRow("stated length") << true << false << false;
        QTest::newRow("chunked") << false << true << false;
        QTest::newRow("only the close") << false << false << true;
    }
    void bodyEnd()
    {
        QFETCH(bool, statesLength);
        QFETCH(bool, chunked);
        QFETCH(bool, endedByClose);
        // 4096 bytes, sent in 1000-byte pieces every 5 ms.
        const QByteArray payload = allByteValues(16);
        server->onHttp(QStringLiteral("/end"), [&](const HttpRequest &) {
            HttpResponse r = HttpResponse::text(payload, 200, "application/octet-stream");
            r.omitContentLength = !statesLength;
            r.chunked = chunked;
            r.trickleBytes = 1000;
            r.trickleIntervalMs = 5;
            return r;
        });
        Catch c;
        // An empty progress callback is passed, and download accepts it.
        client->download(QUrl(server->httpUrl(QStringLiteral("/end"))), this, {}, c.done());
        QVERIFY(c.wait());
        QCOMPARE(c.result->status, 200);
        QCOMPARE(c.result->body, payload);
        // Only the row with neither a length nor chunked encoding counts as ended by the close.
        QCOMPARE(c.result->endedByClose, endedByClose);
    }

    // A download to disk may ask to be free of the limit on bodies in memory;
    // every other reply keeps it.
    void diskDownloadWithoutSizeLimit_data()
    {
        QTest::addColumn<bool>("toFile");
        QTest::addColumn<bool>("noSizeLimit");
        QTest::addColumn<bool>("arrives");
        QTest::newRow("to disk, no limit") << true << true << true;
        QTest::newRow("to disk, the limit") << true << false << false;
        QTest::newRow("in memory, asked for no limit") << false << true << false;
    }
    void diskDownloadWithoutSizeLimit()
    {
        QFETCH(bool, toFile);
        QFETCH(bool, noSizeLimit);
        QFETCH(bool, arrives);
        // The payload is 20 × 256 = 5120 bytes against a 1000-byte cap. Only the to-disk, no-limit
        // row is expected to arrive.
        client->setMaxBodyBytes(1000);
        const QByteArray payload = allByteValues(20); // 5 KiB
        server->onHttp(QStringLiteral("/big"), [&](const HttpRequest &) {
            return HttpResponse::text(payload, 200, "application/octet-stream");
        });
        QTemporaryDir dir;
        tivu::HttpDownloadOptions options;
        if (toFile)
            options.filePath = dir.filePath(QStringLiteral("setup.exe"));
        options.noSizeLimit = noSizeLimit;
        Catch c;
        client->download(QUrl(server->httpUrl(QStringLiteral("/big"))), this, {}, c.done(), options);
        QVERIFY(c.wait());
        QCOMPARE(c.result->status, arrives ? 200 : 0);
        if (arrives) {
            QFile f(options.filePath);
            QVERIFY(f.open(QIODevice::ReadOnly));
            QCOMPARE(f.readAll(), payload);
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
        // /missing.apk has no handler, so the server answers 404.
        client->download(QUrl(server->httpUrl(QStringLiteral("/missing.apk"))), this, {}, c.done(), options);
        QVERIFY(c.wait());
        QCOMPARE(c.result->status, 404);
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        // The old contents must survive the error reply.
        QCOMPARE(f.readAll(), QByteArray("previous"));
    }

    void contextGoneDropsReply()
    {
        server->onHttp(QStringLiteral("/late"), [](const HttpRequest &) {
            HttpResponse r = HttpResponse::text("late");
            r.delayMs = 200;
            return r;
        });
        // Created with new because the test deletes it mid-request to end the context.
        auto *page = new QObject;
        Catch c;
        client->get(QUrl(server->httpUrl(QStringLiteral("/late"))), page, c.done());
        // The delete happens after the server has the request but within its 200 ms delay, so the
        // reply is still on its way.
        QVERIFY(server->waitForHttp(QStringLiteral("/late")));
        delete page;
        // Aborted at once: nothing is left that could call back.
        QTRY_COMPARE(client->pendingCount(), 0);
        // Queued events are flushed first, so a late callback would show up in the count below.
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
        // With no time limit, only destroying the client ends the held request.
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
        // 40 × 256 = 10240 raw bytes, followed by a blank line and a request line, so the body
        // could be taken for a second request if framing were wrong.
        const QByteArray bytes = allByteValues(40) + "\r\n\r\nGET / HTTP/1.1\r\n";
        if (json) {
            // ordered_json keeps insertion order, which fixes the serialized member order compared
            // below.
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
            // Header names are looked up in different cases here, so r.header is expected to
            // ignore case.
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

    void postFileArrivesIntact_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<QByteArray>("sentType");
        QTest::newRow("wav") << allByteValues(40) + "\r\n\r\nGET / HTTP/1.1\r\n"
                             << QByteArray("audio/wav") << QByteArray("audio/wav");
        // More than one read of the file.
        QTest::newRow("several chunks")
            << allByteValues(4 * 1024 + 3) << QByteArray("application/octet-stream")
            << QByteArray("application/octet-stream");
        QTest::newRow("empty") << QByteArray() << QByteArray("application/octet-stream")
                               << QByteArray("application/octet-stream");
        // With no type given, application/octet-stream is expected to be sent.
        QTest::newRow("no type given")
            << QByteArray("%PDF-1.4") << QByteArray() << QByteArray("application/octet-stream");
    }
    void postFileArrivesIntact()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QByteArray, contentType);
        QFETCH(QByteArray, sentType);
        server->onHttp(QStringLiteral("/upload"),
                       [](const HttpRequest &) { return HttpResponse::text(R"({"transcript":"ok"})"); });
        QTemporaryDir dir;
        // The name has a space and a non-ASCII letter, to test path handling.
        const QString path = writeFile(dir.filePath(QStringLiteral("ses kaydı.wav")), bytes);
        QVERIFY(!path.isEmpty());
        Catch c;
        client->postFile(QUrl(server->httpUrl(QStringLiteral("/upload?kind=ai&id=0&token=T"))), path,
                         contentType, this, c.done());
        QVERIFY(c.wait());
        QCOMPARE(c.result->status, 200);
        QCOMPARE(c.result->body, QByteArray(R"({"transcript":"ok"})"));
        QCOMPARE(server->httpRequests().size(), 1);
        const HttpRequest r = server->httpRequests().first();
        QCOMPARE(r.method, QByteArray("POST"));
        QCOMPARE(r.query, QStringLiteral("kind=ai&id=0&token=T"));
        QCOMPARE(r.header("Content-Type"), sentType);
        // Content-Length must equal the file size, 0 for the empty row.
        QCOMPARE(r.header("Content-Length"), QByteArray::number(bytes.size()));
        QCOMPARE(r.body, bytes);
    }

    // Nothing is sent, and the failure comes later like every other one.
    void postFileThatCannotBeOpened_data()
    {
        QTest::addColumn<QString>("what");
        QTest::newRow("missing") << QStringLiteral("missing");
        QTest::newRow("folder") << QStringLiteral("folder");
        QTest::newRow("empty path") << QStringLiteral("empty path");
#ifdef Q_OS_UNIX
        QTest::newRow("unreadable") << QStringLiteral("unreadable");
        // Opening a pipe would wait for a writer.
        QTest::newRow("pipe") << QStringLiteral("pipe");
#endif
    }
    void postFileThatCannotBeOpened()
    {
        QFETCH(QString, what);
        QTemporaryDir dir;
        QString path = dir.filePath(what);
        if (what == u"folder") {
            QVERIFY(QDir(dir.path()).mkdir(what));
        } else if (what == u"empty path") {
            path.clear();
        }
#ifdef Q_OS_UNIX
        else if (what == u"unreadable") {
            QVERIFY(!writeFile(path, "gizli").isEmpty());
            // Only the owner's write permission is left. If the file still opens for reading, as
            // it does for a user who bypasses permissions, the row is skipped.
            QVERIFY(QFile::setPermissions(path, QFileDevice::WriteOwner));
            if (QFile f(path); f.open(QIODevice::ReadOnly))
                QSKIP("this user reads every file");
        } else if (what == u"pipe") {
            // Creates a named pipe with mode 0600. Nothing ever writes to it.
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        }
#endif
        server->onHttp(QStringLiteral("/upload"),
                       [](const HttpRequest &) { return HttpResponse::text("ok"); });
        Catch c;
        client->postFile(QUrl(server->httpUrl(QStringLiteral("/upload"))), path, "audio/wav", this, c.done());
        // No callback may run inside postFile itself; the failure is reported later from the event
        // loop.
        QCOMPARE(c.calls, 0);
        QVERIFY(c.wait());
        QCOMPARE(c.result->status, 0);
        QVERIFY(c.result->body.isEmpty());
        QVERIFY(c.result->error.contains(QStringLiteral("file")));
        QCOMPARE(client->pendingCount(), 0);
        QCoreApplication::processEvents();
        // After events are processed, the callback has run exactly once.
        QCOMPARE(c.calls, 1);
        // Nothing may reach the server.
        QVERIFY(server->httpRequests().isEmpty());
    }

    void postFileContextGoneMidUpload()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("big.bin"));
        const qint64 size = 64LL * 1024 * 1024;
        // A 64 MiB sparse file gives a large body without using disk.
        QVERIFY(makeSparseFile(path, size));
        BodySink sink;
        // Paused, the sink stops after the first piece of the body, so the upload stays in
        // progress.
        sink.setPaused(true);
        auto *page = new QObject;
        Catch c;
        client->postFile(sink.url(), path, "application/octet-stream", page, c.done(),
                         tivu::kHttpNoTimeLimit);
        QTRY_VERIFY_WITH_TIMEOUT(sink.received > 0, 10000);
        QCOMPARE(sink.contentLength, size);
        // The upload must still be pending while the sink is paused.
        QCOMPARE(client->pendingCount(), 1);

        delete page;
        // Deleting the context must drop the request at once, without waiting for events.
        QCOMPARE(client->pendingCount(), 0);
        // The connection ends before the rest of the body has gone out.
        sink.setPaused(false);
        QTRY_VERIFY_WITH_TIMEOUT(sink.ended, 10000);
        // Fewer bytes than the file size must arrive, which shows the upload was cut off.
        QVERIFY2(sink.received < size, qPrintable(QString::number(sink.received)));
        QCoreApplication::processEvents();
        QCOMPARE(c.calls, 0);
    }

    // A body far larger than what the heap may grow by while sending it.
    void postFileStreamsTheBody()
    {
        if (heapInUse() < 0)
            QSKIP("no way to read the heap in use here");
        QTemporaryDir dir;
        // The manager and its module are loaded before measuring.
        {
            BodySink warm;
            const QString small = writeFile(dir.filePath(QStringLiteral("small.bin")), allByteValues(64));
            Catch c;
            client->postFile(warm.url(), small, "application/octet-stream", this, c.done());
            QVERIFY(c.wait(10000));
            QCOMPARE(c.result->status, 200);
        }

        const QString path = dir.filePath(QStringLiteral("large.bin"));
        const qint64 size = 150LL * 1024 * 1024;
        QVERIFY(makeSparseFile(path, size));
        BodySink sink;
        // The sink and the client share this process, so the heap read here covers the client's
        // buffers.
        const qint64 baseline = heapInUse();
        qint64 peak = baseline;
        // The heap is sampled at each mebibyte received, to catch the peak during the transfer.
        sink.onMebibyte = [&peak] { peak = qMax(peak, heapInUse()); };
        Catch c;
        client->postFile(sink.url(), path, "application/octet-stream", this, c.done(),
                         tivu::kHttpNoTimeLimit);
        // A loaded machine may take minutes; only a transfer that stops moving fails.
        QVERIFY(c.waitInLoopWhileMoving([&sink] { return sink.received; }, 30000));
        QCOMPARE(c.result->status, 200);
        QCOMPARE(c.result->body, QByteArray::number(size));
        QCOMPARE(sink.contentLength, size);
        QCOMPARE(sink.received, size);
        const qint64 growth = peak - baseline;
        // size / 8 is 18.75 MiB, far less than the 150 MiB that holding the body in memory would
        // take.
        QVERIFY2(growth < size / 8, qPrintable(QStringLiteral("grew by %1 MiB").arg(growth >> 20)));
    }

    // Uploads and downloads end on silence alone: whatever keeps moving, in
    // either direction, runs past the limit; a silent one ends at it.
    void silenceLimit_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("completes");
        QTest::newRow("file read slowly by the server") << QStringLiteral("slow sink") << true;
        QTest::newRow("file sent, reply trickles") << QStringLiteral("post trickle") << true;
        QTest::newRow("file sent, no reply") << QStringLiteral("post silent") << false;
        QTest::newRow("download trickles") << QStringLiteral("get trickle") << true;
        QTest::newRow("download never answered") << QStringLiteral("get silent") << false;
    }
    void silenceLimit()
    {
        QFETCH(QString, how);
        QFETCH(bool, completes);
        // A 20-byte reply at 1 byte per 150 ms takes 3 s, three times the limit.
        const int limit = 1000;
        HttpResponse response = HttpResponse::text(QByteArray(20, 'x'));
        response.trickleBytes = 1;
        response.trickleIntervalMs = 150; // 3 s in all
        // Silent rows hold the connection and never answer.
        if (how.endsWith(u"silent")) {
            response = HttpResponse();
            response.hold = true;
        }
        server->onHttp(QStringLiteral("/io"), [&](const HttpRequest &) { return response; });
        const QUrl url(server->httpUrl(QStringLiteral("/io")));
        QTemporaryDir dir;
        const QString path = writeFile(dir.filePath(QStringLiteral("belge.bin")), allByteValues(16));
        BodySink sink;
        Catch c;
        QElapsedTimer clock;
        clock.start();
        if (how == u"slow sink") {
            // Large against the socket buffers, whose draining the sender cannot see.
            QVERIFY(makeSparseFile(path, 160LL * 1024 * 1024));
            sink.setThrottle(1024 * 1024); // about 3 s in all
            // The same 1000 ms is passed to postFile. The 160 MiB upload runs about 3.2 s and must
            // still complete, so the rows expect this limit to apply to silence.
            client->postFile(sink.url(), path, "application/octet-stream", this, c.done(), limit);
        } else if (how.startsWith(u"post")) {
            client->postFile(url, path, "application/octet-stream", this, c.done(), limit);
        } else {
            tivu::HttpDownloadOptions options;
            // For downloads the total limit is switched off and only the idle limit is set.
            options.timeoutMs = tivu::kHttpNoTimeLimit;
            options.idleTimeoutMs = limit;
            client->download(url, this, {}, c.done(), options);
        }
        // waitInLoop is used instead of qWaitFor, whose pauses would throttle the upload. The 20 s
        // cap bounds a hang.
        QVERIFY(c.waitInLoop(20000));
        const qint64 elapsed = clock.elapsed();
        if (completes) {
            QVERIFY2(c.result->status == 200, qPrintable(c.result->error));
            // A completed row must have run past 2 × limit, showing that movement kept it alive.
            QVERIFY2(elapsed > 2 * limit, qPrintable(QString::number(elapsed)));
        } else {
            QCOMPARE(c.result->status, 0);
            QCOMPARE(c.result->failure, tivu::HttpFailure::TimedOut);
            // A silent row must end between 950 ms and 5 s, reporting TimedOut.
            QVERIFY2(elapsed >= limit - 50 && elapsed < 5 * limit, qPrintable(QString::number(elapsed)));
        }
        QCOMPARE(client->pendingCount(), 0);
    }

    void requestHeadersAreSent()
    {
        Catch c;
        // The extra headers follow the short timeout argument.
        client->get(QUrl(server->httpUrl(QStringLiteral("/h"))), this, c.done(), tivu::kHttpShortTimeoutMs,
                    {{"User-Agent", "Tivu-Test (demo)"}, {"X-Probe", "1"}});
        QVERIFY(c.wait());
        const HttpRequest r = server->httpRequests().first();
        // The headers must arrive with the values given.
        QCOMPARE(r.header("user-agent"), QByteArray("Tivu-Test (demo)"));
        QCOMPARE(r.header("x-probe"), QByteArray("1"));
    }

    // A redirect is followed on the same server only, so a token in the
    // address never travels to another host.
    void redirects()
    {
        // A second server stands in for another host. Nothing may reach it.
        FakeServer other;
        server->onHttp(QStringLiteral("/here"), [&](const HttpRequest &) {
            HttpResponse r = HttpResponse::text("", 302);
            // The Location is an absolute URL on the same server.
            r.headers.append({"Location", server->httpUrl(QStringLiteral("/there")).toUtf8()});
            return r;
        });
        server->onHttp(QStringLiteral("/there"),
                       [](const HttpRequest &) { return HttpResponse::text("arrived"); });
        server->onHttp(QStringLiteral("/away"), [&](const HttpRequest &) {
            HttpResponse r = HttpResponse::text("", 302);
            // The Location points at the other server, which must not be followed.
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
        // The reason must not mention the token from the original URL.
        QVERIFY(!away.result->error.contains(QStringLiteral("token")));
        QVERIFY(other.httpRequests().isEmpty());
    }

    void instanceIsOneClient()
    {
        // instance() returns the same object on every call; it is separate from the per-test
        // client.
        QCOMPARE(&HttpClient::instance(), &HttpClient::instance());
        server->onHttp(QStringLiteral("/i"), [](const HttpRequest &) { return HttpResponse::text("one"); });
        Catch c;
        HttpClient::instance().get(QUrl(server->httpUrl(QStringLiteral("/i"))), this, c.done());
        QVERIFY(c.wait());
        QCOMPARE(c.result->body, QByteArray("one"));
    }

private:
    std::unique_ptr<FakeServer> server;
    // A fresh client per test; cleanup destroys it before the server.
    std::unique_ptr<HttpClient> client;
};

TIVU_TEST_MAIN(HttpClientTest)
#include "tst_http_client.moc"

#include "platform/net/http_client.h"

#include "platform/net/net_module.h"

#include <QCoreApplication>
#include <QFile>
#include <QMetaObject>
// Only for the error codes: the requests themselves run in the network module.
#include <QNetworkReply>
#include <QPointer>
#include <QRegularExpression>
#include <QTimer>

#include <nlohmann/json.hpp>

#include <memory>

namespace tivu
{

namespace
{

// Errors Qt raises for a complete reply with an HTTP error status: the reply
// itself is good, the caller judges the status.
bool isHttpStatusError(QNetworkReply::NetworkError e)
{
    const int c = int(e);
    return (c >= 201 && c <= 299)                               // 4xx content errors
           || e == QNetworkReply::ProtocolInvalidOperationError // 400
           || (c >= 401 && c <= 499);                           // 5xx
}

// Qt's texts can quote the request address, and addresses carry the token.
QString describe(const HttpTransfer *reply)
{
    // Our own aborts carry their own reason; a cancel seen here is a time-out all the same.
    if (reply->error() == QNetworkReply::OperationCanceledError)
        return QStringLiteral("timed out waiting for data");
    static const QRegularExpression address(QStringLiteral("[A-Za-z][A-Za-z0-9+.\\-]*://\\S*"));
    QString text = reply->errorString();
    text.replace(address, QStringLiteral("(address)"));
    return text.isEmpty() ? QStringLiteral("network error") : text;
}

// The kind of a reply that ended without a usable status. Our own aborts carry
// their kind already; a cancel seen here is a time-out all the same.
HttpFailure failureOf(const HttpTransfer *reply)
{
    const HttpFailure f = httpFailureOf(reply->error(), reply->errorString());
    return f == HttpFailure::None ? HttpFailure::Other : f;
}

bool hasHeader(const HttpHeaders &headers, const QByteArray &name)
{
    for (const auto &h : headers)
        if (h.first.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

} // namespace

HttpFailure httpFailureOf(int qtNetworkError, const QString &errorText)
{
    switch (QNetworkReply::NetworkError(qtNetworkError)) {
    case QNetworkReply::NoError:
        return HttpFailure::None;
    case QNetworkReply::HostNotFoundError:
        return HttpFailure::HostNotFound;
    case QNetworkReply::ConnectionRefusedError:
        return HttpFailure::ConnectionRefused;
    case QNetworkReply::TimeoutError:
    case QNetworkReply::OperationCanceledError:
        return HttpFailure::TimedOut;
    case QNetworkReply::SslHandshakeFailedError:
        return HttpFailure::Tls;
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
        return HttpFailure::NoNetwork;
    case QNetworkReply::UnknownNetworkError:
        // A socket without any route out reaches us only as this code with the
        // socket's own (untranslated) text.
        if (errorText.contains(QLatin1String("Network unreachable"), Qt::CaseInsensitive) ||
            errorText.contains(QLatin1String("Network is unreachable"), Qt::CaseInsensitive))
            return HttpFailure::NoNetwork;
        return HttpFailure::Other;
    default:
        return HttpFailure::Other;
    }
}

class HttpClient::Job : public QObject
{
public:
    using QObject::QObject;

    int status() const { return reply ? qMax(reply->statusCode(), 0) : 0; }

    // Ends the request as a failure; the reply's finished() then completes it.
    void fail(const QString &why, HttpFailure kind = HttpFailure::Other)
    {
        if (failure.isEmpty()) {
            failure = why;
            failureKind = kind;
        }
        if (reply && !ended)
            reply->abort();
    }

    void onHeaders()
    {
        total = qMax<qint64>(reply->contentLength(), 0);
        if (maxBody > 0 && total > maxBody)
            fail(QStringLiteral("reply too large"), HttpFailure::TooLarge);
    }

    void consume()
    {
        if (!reply || !failure.isEmpty())
            return;
        const QByteArray chunk = reply->readAll();
        if (chunk.isEmpty())
            return;
        received += chunk.size();
        if (maxBody > 0 && received > maxBody) {
            fail(QStringLiteral("reply too large"), HttpFailure::TooLarge);
            return;
        }
        // Whatever the transport lets through: a body is never more than it said.
        if (total > 0 && received > total) {
            fail(QStringLiteral("body longer than its stated length"));
            return;
        }
        const int code = status();
        if (!filePath.isEmpty() && code == 200) {
            if (!openFile())
                return;
            if (file->write(chunk) != chunk.size()) {
                fail(QStringLiteral("cannot write the file"));
                return;
            }
        } else {
            body.append(chunk);
        }
        if (progress && code >= 200 && code < 300 && context && !dropped)
            progress(received, total);
    }

    bool openFile()
    {
        if (file)
            return true;
        file = std::make_unique<QFile>(filePath);
        if (!file->open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            fail(QStringLiteral("cannot write the file"));
            return false;
        }
        return true;
    }

    QPointer<QObject> context;
    // Null once ended; the ended one is kept until the job goes, since it may
    // end inside its own callback.
    HttpTransfer *reply = nullptr;
    std::unique_ptr<HttpTransfer> transfer;
    QTimer *limit = nullptr;
    QTimer *stall = nullptr;
    Done done;
    Progress sent;
    Progress progress;
    QByteArray body;
    std::unique_ptr<QFile> file;
    QString filePath;
    QString failure;
    HttpFailure failureKind = HttpFailure::Other;
    qint64 maxBody = kHttpMaxBodyBytes; // 0: none
    qint64 received = 0;
    qint64 total = 0;
    bool dropped = false;
    bool ended = false;
};

HttpClient::HttpClient(QObject *parent) : QObject(parent) {}

HttpClient::~HttpClient()
{
    const QSet<Job *> jobs = m_jobs;
    for (Job *job : jobs) {
        job->dropped = true;
        if (job->reply)
            job->reply->abort();
        finish(job);
    }
}

HttpClient &HttpClient::instance()
{
    static QPointer<HttpClient> client;
    if (!client)
        client = new HttpClient(QCoreApplication::instance());
    return *client;
}

void HttpClient::get(const QUrl &url, QObject *context, Done done, int timeoutMs, const HttpHeaders &headers)
{
    Call call;
    call.verb = "GET";
    call.headers = headers;
    call.timeoutMs = timeoutMs;
    start(url, call, context, {}, std::move(done));
}

void HttpClient::postJson(const QUrl &url, const nlohmann::ordered_json &body, QObject *context, Done done,
                          int timeoutMs)
{
    Call call;
    call.verb = "POST";
    // Replacing invalid UTF-8 keeps dump() from throwing.
    call.body = QByteArray::fromStdString(
        body.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace));
    call.headers = {{"Content-Type", "application/json"}};
    call.timeoutMs = timeoutMs;
    start(url, call, context, {}, std::move(done));
}

void HttpClient::postBytes(const QUrl &url, const QByteArray &body, const QByteArray &contentType,
                           QObject *context, Done done, int timeoutMs)
{
    Call call;
    call.verb = "POST";
    call.body = body;
    call.headers = {
        {"Content-Type", contentType.isEmpty() ? QByteArray("application/octet-stream") : contentType}};
    call.timeoutMs = timeoutMs;
    start(url, call, context, {}, std::move(done));
}

void HttpClient::postFile(const QUrl &url, const QString &filePath, const QByteArray &contentType,
                          QObject *context, Done done, int timeoutMs)
{
    Call call;
    call.verb = "POST";
    call.bodyFromFile = true;
    call.bodyFilePath = filePath;
    call.headers = {
        {"Content-Type", contentType.isEmpty() ? QByteArray("application/octet-stream") : contentType}};
    call.stallMs = timeoutMs;
    start(url, call, context, {}, std::move(done));
}

void HttpClient::upload(const QUrl &url, const QByteArray &body, const QByteArray &contentType,
                        QObject *context, Progress onSent, Done done, int stallMs)
{
    Call call;
    call.verb = "POST";
    call.body = body;
    call.headers = {
        {"Content-Type", contentType.isEmpty() ? QByteArray("application/octet-stream") : contentType}};
    call.stallMs = stallMs;
    start(url, call, context, {}, std::move(done), std::move(onSent));
}

void HttpClient::download(const QUrl &url, QObject *context, Progress onProgress, Done done,
                          const HttpDownloadOptions &options)
{
    Call call;
    call.verb = "GET";
    call.headers = options.headers;
    // Compressed transfer would make the stated length disagree with the bytes counted.
    if (!hasHeader(call.headers, "Accept-Encoding"))
        call.headers.append(std::pair<QByteArray, QByteArray>("Accept-Encoding", "identity"));
    call.timeoutMs = options.timeoutMs;
    call.idleTimeoutMs = options.idleTimeoutMs;
    call.filePath = options.filePath;
    call.noSizeLimit = options.noSizeLimit && !options.filePath.isEmpty();
    call.maxBytes = options.maxBytes;
    start(url, call, context, std::move(onProgress), std::move(done));
}

void HttpClient::start(const QUrl &url, const Call &call, QObject *context, Progress progress, Done done,
                       Progress onSent)
{
    auto *job = new Job(this);
    job->context = context ? context : this;
    job->done = std::move(done);
    job->progress = std::move(progress);
    job->sent = std::move(onSent);
    job->filePath = call.filePath;
    job->maxBody = call.noSizeLimit ? 0 : m_maxBodyBytes;
    if (call.maxBytes > 0)
        job->maxBody = job->maxBody > 0 ? qMin(job->maxBody, call.maxBytes) : call.maxBytes;
    m_jobs.insert(job);

    if (context && context != this) {
        connect(context, &QObject::destroyed, job, [job] {
            job->dropped = true;
            if (job->reply)
                job->reply->abort();
        });
    }

    // Only the web schemes: the manager would also read local files and resources.
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty() || (scheme != u"http" && scheme != u"https")) {
        job->failure = QStringLiteral("unsupported address");
        QTimer::singleShot(0, job, [this, job] { finish(job); });
        return;
    }

    if (!m_transport) {
        if (const NetModuleApi *net = netModule())
            m_transport.reset(net->createHttp(this));
    }
    if (!m_transport) {
        job->failure = QStringLiteral("the network module cannot be loaded: ") + netModuleError();
        QTimer::singleShot(0, job, [this, job] { finish(job); });
        return;
    }

    HttpTransferRequest request;
    request.url = url;
    request.verb = call.verb;
    request.body = call.body;
    request.bodyFromFile = call.bodyFromFile;
    request.bodyFilePath = call.bodyFilePath;
    request.headers = call.headers;
    // No event arrives before start() returns, so the timers made below are
    // in place for the first one.
    HttpTransfer::Events events;
    events.metaDataChanged = [job] {
        job->onHeaders();
        if (job->stall && !job->ended)
            job->stall->start();
    };
    events.readyRead = [job] { job->consume(); };
    events.finished = [this, job] { finish(job); };
    events.uploadProgress = [job](qint64 bytes, qint64 total) {
        if (job->stall && !job->ended)
            job->stall->start();
        if (job->sent && job->context && !job->dropped && !job->ended && bytes > 0)
            job->sent(bytes, qMax<qint64>(total, 0));
    };
    events.downloadProgress = [job](qint64, qint64) {
        if (job->stall && !job->ended)
            job->stall->start();
    };
    job->transfer.reset(m_transport->start(request, job, std::move(events)));
    if (!job->transfer) {
        job->failure = QStringLiteral("cannot read the file to send");
        QTimer::singleShot(0, job, [this, job] { finish(job); });
        return;
    }
    job->reply = job->transfer.get();

    // Qt's transfer time-out only measures silence; a server that trickles
    // bytes must still be cut at the total limit.
    if (call.timeoutMs > 0) {
        job->limit = new QTimer(job);
        job->limit->setSingleShot(true);
        connect(job->limit, &QTimer::timeout, job,
                [job] { job->fail(QStringLiteral("timed out"), HttpFailure::TimedOut); });
        job->limit->start(call.timeoutMs);
    }
    // Downloads call it idle, uploads stall: one no-progress limit either way.
    if (const int silenceMs = qMax(call.stallMs, call.idleTimeoutMs); silenceMs > 0) {
        job->stall = new QTimer(job);
        job->stall->setSingleShot(true);
        job->stall->setInterval(silenceMs);
        connect(job->stall, &QTimer::timeout, job,
                [job] { job->fail(QStringLiteral("no progress, timed out"), HttpFailure::TimedOut); });
        job->stall->start();
    }
}

void HttpClient::finish(Job *job)
{
    if (job->ended)
        return;
    job->ended = true;
    if (job->limit)
        job->limit->stop();
    if (job->stall)
        job->stall->stop();

    HttpTransfer *reply = job->reply;
    // Drain what arrived with the end of the reply; consume() may still fail.
    if (reply && reply->bytesAvailable() > 0)
        job->consume();

    HttpResult result;
    if (!job->failure.isEmpty()) {
        result.error = job->failure;
        result.failure = job->failureKind;
    } else if (reply) {
        const int code = reply->statusCode();
        const auto err = QNetworkReply::NetworkError(reply->error());
        if (code >= 0 && (err == QNetworkReply::NoError || isHttpStatusError(err))) {
            result.status = code;
            result.body = job->body;
            result.endedByClose = reply->bodyEndsAtClose();
            if (!job->filePath.isEmpty() && result.status == 200) {
                // An empty 200 body still creates the file.
                if (!job->openFile() || !job->file->flush()) {
                    result = HttpResult();
                    result.error = QStringLiteral("cannot write the file");
                    result.failure = HttpFailure::Other;
                }
            }
        } else {
            result.error = describe(reply);
            result.failure = failureOf(reply);
        }
    }
    if (job->file)
        job->file->close();

    if (reply) {
        reply->release();
        job->reply = nullptr;
    }
    m_jobs.remove(job);

    if (!job->dropped && job->context && job->done) {
        // Delivered through the context's event queue: a context destroyed in
        // between is never called, and callers never run inside our signal handlers.
        QMetaObject::invokeMethod(
            job->context.data(), [done = std::move(job->done), result] { done(result); },
            Qt::QueuedConnection);
    }
    job->deleteLater();
}

} // namespace tivu

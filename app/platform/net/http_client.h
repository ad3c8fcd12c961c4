#pragma once
// The application's one HTTP client: every request of every subsystem goes
// through one connection manager on the UI thread.
#include <QByteArray>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QUrl>

#include <nlohmann/json_fwd.hpp>

#include <functional>
#include <memory>
#include <utility>

namespace tivu
{

class HttpTransport;

// Time limits for a whole request, from sending to the last byte.
inline constexpr int kHttpNoTimeLimit = 0;
inline constexpr int kHttpShortTimeoutMs = 10'000;
inline constexpr int kHttpLongTimeoutMs = 40'000;
// Bodies above this end the request as a failure instead of exhausting memory.
inline constexpr qint64 kHttpMaxBodyBytes = 200LL * 1024 * 1024;

// Why no complete reply arrived, for the failures a user meets most; Other
// for everything else (the error text then says what).
enum class HttpFailure {
    None,              // a complete reply arrived
    HostNotFound,      // the name does not resolve
    ConnectionRefused, // nobody listens there
    TimedOut,          // the time limit or a silence limit ran out
    TooLarge,          // a stated length or a body above the limit on its size
    Tls,               // the secure handshake or the certificate failed
    NoNetwork,         // the machine has no network
    Other,
};

// The failure kind of a Qt network error and its text (for Qt's errors that
// have no code of their own).
HttpFailure httpFailureOf(int qtNetworkError, const QString &errorText);

// status: the HTTP status of a complete reply (any code, 404 and 500 included);
// 0 when no complete reply arrived (refused, DNS, TLS, time limit, cut off,
// too large, refused redirect), and then error says why (the toolkit's own
// words, for logs and as a last resort) and failure which kind it was.
// Failures never carry a body, so a cut-off 200 can never pass for a good one.
struct HttpResult {
    int status = 0;
    QByteArray body;
    QString error;
    HttpFailure failure = HttpFailure::None;
    // A complete reply whose body only the close of the connection ended: it
    // may have been cut anywhere (see HttpTransfer::bodyEndsAtClose).
    bool endedByClose = false;
};

using HttpHeaders = QList<std::pair<QByteArray, QByteArray>>;

struct HttpDownloadOptions {
    // When set, a 200 body is written there (the file is opened only once a
    // 200 has arrived) and HttpResult::body stays empty.
    QString filePath;
    int timeoutMs = kHttpLongTimeoutMs;
    // Silence between two chunks that ends the download; 0: none.
    int idleTimeoutMs = 0;
    HttpHeaders headers;
    // With filePath only: the body goes to disk, so the client's limit on
    // bodies held in memory does not apply.
    bool noSizeLimit = false;
    // Above 0: a stated length above it ends the download as soon as the
    // headers arrive, and so does a body growing past it (TooLarge).
    qint64 maxBytes = 0;
};

class HttpClient : public QObject
{
    Q_OBJECT
public:
    using Done = std::function<void(const HttpResult &)>;
    // total is 0 while the reply states no length.
    using Progress = std::function<void(qint64 received, qint64 total)>;

    explicit HttpClient(QObject *parent = nullptr);
    ~HttpClient() override;

    // The process-wide client, created on first use (after the Qt application object).
    static HttpClient &instance();

    // Every call returns at once; done is called later, once, on the UI thread,
    // and only while context lives: when the context is destroyed first, the
    // request is aborted and nobody is called. A null context binds to the client.
    // timeoutMs is the limit for the whole request (kHttpNoTimeLimit: none).
    void get(const QUrl &url, QObject *context, Done done, int timeoutMs = kHttpShortTimeoutMs,
             const HttpHeaders &headers = {});
    void postJson(const QUrl &url, const nlohmann::ordered_json &body, QObject *context, Done done,
                  int timeoutMs = kHttpShortTimeoutMs);
    void postBytes(const QUrl &url, const QByteArray &body, const QByteArray &contentType, QObject *context,
                   Done done, int timeoutMs = kHttpLongTimeoutMs);
    // As upload(), timeoutMs being its no-progress limit, with the body streamed
    // from a regular file; a file that cannot be opened fails before anything is sent.
    void postFile(const QUrl &url, const QString &filePath, const QByteArray &contentType, QObject *context,
                  Done done, int timeoutMs = kHttpLongTimeoutMs);
    // A POST cut off only when it stops moving: the no-progress limit starts
    // again with every byte sent or received (kHttpNoTimeLimit: none), so a slow
    // upload that keeps going runs to its end. onSent reports the body bytes sent.
    void upload(const QUrl &url, const QByteArray &body, const QByteArray &contentType, QObject *context,
                Progress onSent, Done done, int stallMs = kHttpLongTimeoutMs);
    // Streamed GET: onProgress after every chunk of the body (may be empty).
    void download(const QUrl &url, QObject *context, Progress onProgress, Done done,
                  const HttpDownloadOptions &options = {});

    void setMaxBodyBytes(qint64 bytes) { m_maxBodyBytes = bytes; }
    qint64 maxBodyBytes() const { return m_maxBodyBytes; }
    // Requests started and not yet ended.
    int pendingCount() const { return int(m_jobs.size()); }

private:
    class Job;
    struct Call {
        QByteArray verb;
        QByteArray body;
        HttpHeaders headers;
        int timeoutMs = 0;
        int idleTimeoutMs = 0;
        int stallMs = 0;
        QString filePath;
        bool noSizeLimit = false;
        qint64 maxBytes = 0;
        bool bodyFromFile = false;
        QString bodyFilePath;
    };
    void start(const QUrl &url, const Call &call, QObject *context, Progress progress, Done done,
               Progress onSent = {});
    void finish(Job *job);

    // Made on the first request: the network module is loaded on first use.
    std::unique_ptr<HttpTransport> m_transport;
    QSet<Job *> m_jobs;
    qint64 m_maxBodyBytes = kHttpMaxBodyBytes;
};

} // namespace tivu

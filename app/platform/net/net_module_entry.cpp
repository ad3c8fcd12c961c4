// The entry table of the network module: the toolkit's WebSocket and HTTP
// classes behind the transport interfaces.
#include "platform/net/net_module.h"

#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QWebSocket>

#include <memory>

#if QT_CONFIG(ssl)
#include <QSslConfiguration>
#endif

namespace
{

using tivu::HttpTransfer;
using tivu::WsTransport;

// Wraps a QWebSocket parented to the context. Each signal is forwarded through a queued connection
// whose receiver is the context, so no callback runs inside open, sendText or close, and none runs
// once the context is destroyed.
class QtWsTransport final : public WsTransport
{
public:
    QtWsTransport(QObject *context, qint64 maxIncomingMessage, Events events)
        : m_socket(new QWebSocket(QString(), QWebSocketProtocol::VersionLatest, context)),
          m_events(std::move(events))
    {
        // Capping the frame at the message limit as well means a single oversized frame is
        // rejected without being buffered first.
        m_socket->setMaxAllowedIncomingMessageSize(quint64(maxIncomingMessage));
        m_socket->setMaxAllowedIncomingFrameSize(quint64(maxIncomingMessage));
        const auto queued = Qt::QueuedConnection;
        QObject::connect(
            m_socket, &QWebSocket::connected, context, [this] { m_events.connected(); }, queued);
        QObject::connect(
            m_socket, &QWebSocket::disconnected, context, [this] { m_events.disconnected(); }, queued);
        // The name error is overloaded on QWebSocket, so qOverload selects the signal that takes a
        // SocketError.
        QObject::connect(
            m_socket, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), context,
            [this](QAbstractSocket::SocketError) { m_events.error(); }, queued);
        QObject::connect(
            m_socket, &QWebSocket::textMessageReceived, context,
            [this](const QString &text) { m_events.text(text); }, queued);
        QObject::connect(
            m_socket, &QWebSocket::binaryMessageReceived, context,
            [this](const QByteArray &data) { m_events.binary(data); }, queued);
    }
    ~QtWsTransport() override
    {
        // Calls already queued for the context are dropped with the socket's connections.
        m_socket->disconnect();
        // The QPointer is null when the context has already deleted the socket as its child, and
        // deleting null does nothing.
        delete m_socket.data();
    }

    void open(const QUrl &url) override { m_socket->open(url); }
    void sendText(const QString &text) override { m_socket->sendTextMessage(text); }
    // Host lookup, connecting, bound and any other transitional socket state all report as
    // Connecting.
    State state() const override
    {
        switch (m_socket->state()) {
        case QAbstractSocket::ConnectedState:
            return State::Connected;
        case QAbstractSocket::UnconnectedState:
            return State::Unconnected;
        case QAbstractSocket::ClosingState:
            return State::Closing;
        default:
            return State::Connecting;
        }
    }
    void close() override { m_socket->close(); }
    void abort() override { m_socket->abort(); }

private:
    QPointer<QWebSocket> m_socket;
    Events m_events;
};

// Forwards reply signals with the context as receiver, using the default connection type, which is
// direct when reply and context share a thread; the forwarding stops once the context is gone.
class QtHttpTransfer final : public HttpTransfer
{
public:
    QtHttpTransfer(QNetworkReply *reply, QObject *context, Events events)
        : m_reply(reply), m_context(context), m_events(std::move(events))
    {
        QObject::connect(reply, &QNetworkReply::metaDataChanged, context,
                         [this] { m_events.metaDataChanged(); });
        QObject::connect(reply, &QNetworkReply::readyRead, context, [this] { m_events.readyRead(); });
        QObject::connect(reply, &QNetworkReply::finished, context, [this] { m_events.finished(); });
        QObject::connect(reply, &QNetworkReply::uploadProgress, context,
                         [this](qint64 done, qint64 total) { m_events.uploadProgress(done, total); });
        QObject::connect(reply, &QNetworkReply::downloadProgress, context,
                         [this](qint64 done, qint64 total) { m_events.downloadProgress(done, total); });
    }
    // A transfer destroyed without release still disconnects from the reply and schedules the
    // reply's deletion.
    ~QtHttpTransfer() override { release(); }

    void release() override
    {
        if (m_reply) {
            // Only our own connections: the manager has its own on the reply.
            m_reply->disconnect(m_context);
            // deleteLater rather than delete, because release may run inside one of the reply's
            // own signal handlers. Nulling the pointer makes a second release a no-op, and the
            // getters then return their defaults.
            m_reply->deleteLater();
            m_reply = nullptr;
        }
    }

    void abort() override
    {
        if (m_reply)
            m_reply->abort();
    }
    QByteArray readAll() override { return m_reply ? m_reply->readAll() : QByteArray(); }
    qint64 bytesAvailable() const override { return m_reply ? m_reply->bytesAvailable() : 0; }
    // -1 before the response headers arrive (the attribute is not yet valid) and after release.
    int statusCode() const override
    {
        const QVariant code =
            m_reply ? m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute) : QVariant();
        return code.isValid() ? code.toInt() : -1;
    }
    qint64 contentLength() const override
    {
        const QVariant len = m_reply ? m_reply->header(QNetworkRequest::ContentLengthHeader) : QVariant();
        return len.isValid() ? len.toLongLong() : -1;
    }
    // Returns false for HTTP/2 or a stated length; otherwise the body ends at close unless
    // Transfer-Encoding contains chunked. For example, "gzip, Chunked" matches and gives false,
    // while no header at all gives true.
    bool bodyEndsAtClose() const override
    {
        if (!m_reply || m_reply->attribute(QNetworkRequest::Http2WasUsedAttribute).toBool() ||
            m_reply->header(QNetworkRequest::ContentLengthHeader).isValid())
            return false;
        // A protocol token, matched case-blind in ASCII as HTTP says; not user text.
        const QByteArray coding = m_reply->rawHeader("Transfer-Encoding");
        return !QLatin1String(coding).contains(QLatin1String("chunked"), Qt::CaseInsensitive);
    }
    int error() const override
    {
        // After release this reports UnknownNetworkError, never NoError, so a released transfer
        // does not pass for a successful one.
        return m_reply ? int(m_reply->error()) : int(QNetworkReply::UnknownNetworkError);
    }
    QString errorString() const override { return m_reply ? m_reply->errorString() : QString(); }

private:
    // Also gone with its manager.
    QPointer<QNetworkReply> m_reply;
    QObject *m_context;
    Events m_events;
};

// Owns one QNetworkAccessManager parented to the context; the QPointer goes null if the context
// deletes the manager first.
class QtHttpTransport final : public tivu::HttpTransport
{
public:
    explicit QtHttpTransport(QObject *context) : m_nam(new QNetworkAccessManager(context))
    {
        // A redirect must never carry a token to another host.
        m_nam->setRedirectPolicy(QNetworkRequest::SameOriginRedirectPolicy);
    }
    ~QtHttpTransport() override { delete m_nam.data(); }

    HttpTransfer *start(const tivu::HttpTransferRequest &call, QObject *context,
                        HttpTransfer::Events events) override
    {
        QNetworkRequest request(call.url);
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                             QNetworkRequest::SameOriginRedirectPolicy);
        for (const auto &[name, value] : call.headers)
            request.setRawHeader(name, value);
        // Only a positive value is set, so 0 leaves the request's default transfer timeout
        // untouched.
        if (call.idleTimeoutMs > 0)
            request.setTransferTimeout(call.idleTimeoutMs);
        QNetworkReply *reply = nullptr;
        // Any verb other than "GET" is sent as a POST.
        if (call.verb == "GET") {
            reply = m_nam->get(request);
        } else if (!call.bodyFromFile) {
            reply = m_nam->post(request, call.body);
        } else {
            // Only a regular file: opening a FIFO would block, and a sequential
            // device would be buffered whole for want of a length.
            if (!QFileInfo(call.bodyFilePath).isFile())
                return nullptr;
            // The unique_ptr closes and frees the file on either early return.
            auto file = std::make_unique<QFile>(call.bodyFilePath);
            if (!file->open(QIODevice::ReadOnly) || file->isSequential())
                return nullptr;
            // The manager reads the file chunk by chunk and takes its size as the length.
            reply = m_nam->post(request, file.get());
            // Once the reply exists, the reply takes ownership of the file, so the file lives
            // exactly as long as the upload that reads it.
            file.release()->setParent(reply);
        }
        return new QtHttpTransfer(reply, context, std::move(events));
    }

private:
    QPointer<QNetworkAccessManager> m_nam;
};

// The caller owns the returned object; callbacks go to the context.
WsTransport *createWs(QObject *context, qint64 maxIncomingMessage, WsTransport::Events events)
{
    return new QtWsTransport(context, maxIncomingMessage, std::move(events));
}

tivu::HttpTransport *createHttp(QObject *context)
{
    return new QtHttpTransport(context);
}

// The returned configuration is discarded; the call is made only so the TLS backend and the system
// certificates are loaded now rather than on the first secure request.
void prepareTls()
{
#if QT_CONFIG(ssl)
    QSslConfiguration::defaultConfiguration();
#endif
}

// The ABI number here is what the loading side compares against its own before using the table.
const tivu::NetModuleApi kApi{tivu::kNetModuleAbi, &createWs, &createHttp, &prepareTls};

} // namespace

extern "C" const tivu::NetModuleApi *tivu_net_module_api(void)
{
    // The table is a static of the module, so its address stays valid while the module is loaded.
    return &kApi;
}

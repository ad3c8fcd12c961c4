/*
 * Serves HTTP/1.1 and WebSocket on one local TCP port for tests. Each accepted socket becomes an
 * HttpConnection that peeks at the first request head. An upgrade is handed unread to
 * QWebSocketServer, with its raw target stored by peer port so onNewWebSocket can fill the
 * WsConnection. Any other request is buffered until its head and Content-Length body are complete,
 * then recorded, signalled and answered by the best-matching HTTP handler, after which the
 * connection closes. Text frames are recorded first and then answered by the call relay, a frame
 * handler or the built-in pong, unless the server is silent.
 */
#include "support/fake_server.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QWebSocket>
#include <QWebSocketServer>

#include <QtTest/QTest>
#include <memory>

namespace tivu::test
{

namespace
{

// Upper bound on buffered bytes while no blank line has ended the head; a longer head makes the
// connection abort.
constexpr int kMaxHeaderBytes = 64 * 1024;

std::string dumpJson(const nlohmann::json &j)
{
    return j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// Only the phrase of the status line; any code not listed, such as 418, gives "HTTP/1.1 418
// Status".
QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 201:
        return "Created";
    case 204:
        return "No Content";
    case 301:
        return "Moved Permanently";
    case 302:
        return "Found";
    case 304:
        return "Not Modified";
    case 400:
        return "Bad Request";
    case 401:
        return "Unauthorized";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 409:
        return "Conflict";
    case 429:
        return "Too Many Requests";
    case 500:
        return "Internal Server Error";
    case 502:
        return "Bad Gateway";
    case 503:
        return "Service Unavailable";
    default:
        return "Status";
    }
}

// Request line and header lines of a request head (without the blank line).
struct Head {
    QByteArray method;
    QByteArray target;
    QList<std::pair<QByteArray, QByteArray>> headers;
};

// Splits on '\n' and trims every line, so both CRLF and bare LF heads parse. The request line
// needs at least two space-separated words, or method and target stay empty. Header lines with no
// colon, or a colon in first position, are skipped; duplicate names are all kept in order.
Head parseHead(const QByteArray &head)
{
    Head h;
    const QList<QByteArray> lines = head.split('\n');
    if (lines.isEmpty())
        return h;
    const QList<QByteArray> parts = lines.first().trimmed().split(' ');
    if (parts.size() >= 2) {
        h.method = parts.at(0);
        h.target = parts.at(1);
    }
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines.at(i).trimmed();
        const qsizetype colon = line.indexOf(':');
        if (colon > 0)
            h.headers.append({line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
    }
    return h;
}

// The first header whose name matches ignoring case wins; an absent header and an empty value both
// give an empty array.
QByteArray headerOf(const QList<std::pair<QByteArray, QByteArray>> &headers, const QByteArray &name)
{
    for (const auto &[k, v] : headers)
        if (k.compare(name, Qt::CaseInsensitive) == 0)
            return v;
    return {};
}

// Cuts at the first '?' only and decodes nothing: "/ws?token=a?b" gives path "/ws" and query
// "token=a?b"; with no '?' the query is a null string.
void splitTarget(const QByteArray &target, QString *path, QString *query)
{
    const qsizetype q = target.indexOf('?');
    *path = QString::fromUtf8(q < 0 ? target : target.left(q));
    *query = q < 0 ? QString() : QString::fromUtf8(target.mid(q + 1));
}

} // namespace

// Empty when the text did not parse, the JSON is not an object, or "t" is not a string (as in
// {"t": 5}).
QString WsFrame::type() const
{
    if (json.is_object()) {
        const auto it = json.find("t");
        if (it != json.end() && it->is_string())
            return QString::fromStdString(it->get<std::string>());
    }
    return {};
}

QByteArray HttpRequest::header(const QByteArray &name) const
{
    return headerOf(headers, name);
}

nlohmann::json HttpRequest::json() const
{
    // Exceptions are off, so a malformed or empty body yields a discarded value rather than
    // throwing.
    return nlohmann::json::parse(body.constData(), body.constData() + body.size(), nullptr, false);
}

HttpResponse HttpResponse::json(const nlohmann::json &body, int status)
{
    HttpResponse r;
    r.status = status;
    // Content-Type is the only header set; a caller adding headers must append, not assign.
    r.headers = {{"Content-Type", "application/json"}};
    r.body = QByteArray::fromStdString(dumpJson(body));
    return r;
}

HttpResponse HttpResponse::text(const QByteArray &body, int status, const QByteArray &contentType)
{
    HttpResponse r;
    r.status = status;
    r.headers = {{"Content-Type", contentType}};
    r.body = body;
    return r;
}

// One TCP connection: sniffs the head of the first request, hands WebSocket
// upgrades to the WebSocket server, and answers everything else itself
// (one request per connection, then "Connection: close").
class FakeServer::HttpConnection : public QObject
{
public:
    HttpConnection(FakeServer *server, QTcpSocket *socket)
        : QObject(server), m_server(server), m_socket(socket)
    {
        connect(socket, &QTcpSocket::readyRead, this, &HttpConnection::onReadyRead);
        // The connection owns the socket until it is handed over, so both are removed once the
        // client disconnects.
        connect(socket, &QTcpSocket::disconnected, this, [this] {
            if (m_socket)
                m_socket->deleteLater();
            m_socket = nullptr;
            deleteLater();
        });
    }

    ~HttpConnection() override
    {
        // The socket is still owned here; its signals are detached first so abort() cannot run the
        // disconnected lambda on an object being destroyed.
        if (m_socket) {
            m_socket->disconnect(this);
            m_socket->abort();
            delete m_socket;
        }
    }

private:
    void onReadyRead()
    {
        // Once a request is complete, later bytes are ignored: only one request is served per
        // connection.
        if (!m_socket || m_answering)
            return;
        if (m_sniffing) {
            // Peek only: an upgrade must reach the WebSocket server unread.
            const QByteArray peek = m_socket->peek(m_socket->bytesAvailable());
            const qsizetype end = peek.indexOf("\r\n\r\n");
            if (end < 0) {
                // Nothing has been read yet, so a head with no end in sight keeps growing in the
                // socket buffer; it is cut at the limit.
                if (peek.size() > kMaxHeaderBytes)
                    m_socket->abort();
                return;
            }
            const Head head = parseHead(peek.left(end));
            // Any Upgrade value containing "websocket" in any case counts as a WebSocket
            // handshake.
            if (headerOf(head.headers, "Upgrade").toLower().contains("websocket")) {
                // Hands the socket over: m_socket is cleared so neither the destructor nor the
                // disconnected lambda deletes it, and the peeked bytes are left for the WebSocket
                // server to read.
                QTcpSocket *socket = m_socket;
                m_socket = nullptr;
                socket->disconnect(this);
                m_server->m_pendingTargets.insert(socket->peerPort(), head.target);
                m_server->m_ws->handleConnection(socket);
                deleteLater();
                return;
            }
            // A plain HTTP request: from here on bytes are consumed, and the upgrade check is not
            // repeated.
            m_sniffing = false;
        }
        m_buffer += m_socket->readAll();
        const qsizetype end = m_buffer.indexOf("\r\n\r\n");
        if (end < 0) {
            if (m_buffer.size() > kMaxHeaderBytes)
                m_socket->abort();
            return;
        }
        const Head head = parseHead(m_buffer.left(end));
        // A missing or non-numeric Content-Length counts as 0. With the head ending at offset 100
        // and a length of 5, the request is complete at 109 buffered bytes (4 for the blank line).
        const qint64 length = headerOf(head.headers, "Content-Length").toLongLong();
        if (m_buffer.size() < end + 4 + length)
            return;

        m_answering = true;
        HttpRequest request;
        request.method = head.method;
        splitTarget(head.target, &request.path, &request.query);
        request.headers = head.headers;
        request.body = m_buffer.mid(end + 4, length);
        m_server->m_httpRequests.append(request);
        // A receiver of httpRequest may destroy this connection, for instance by destroying the
        // server, so members are only touched if it still exists.
        QPointer<HttpConnection> self(this);
        Q_EMIT m_server->httpRequest(request);
        if (!self)
            return;
        m_response = m_server->answer(request);
        // A held request is never answered; the socket stays open until the client leaves or the
        // server is destroyed.
        if (m_response.hold)
            return;
        if (m_response.delayMs > 0)
            QTimer::singleShot(m_response.delayMs, this, &HttpConnection::respond);
        else
            respond();
    }

    void respond()
    {
        if (!m_socket)
            return;
        // The head always ends with Connection: close; chunked coding overrides both
        // omitContentLength and statedLength, and statedLength can deliberately disagree with the
        // real body size.
        QByteArray head = "HTTP/1.1 " + QByteArray::number(m_response.status) + ' ' +
                          reasonPhrase(m_response.status) + "\r\n";
        for (const auto &[k, v] : m_response.headers)
            head += k + ": " + v + "\r\n";
        if (m_response.chunked)
            head += "Transfer-Encoding: chunked\r\n";
        else if (!m_response.omitContentLength)
            head += "Content-Length: " +
                    QByteArray::number(m_response.statedLength >= 0 ? m_response.statedLength
                                                                    : m_response.body.size()) +
                    "\r\n";
        head += "Connection: close\r\n\r\n";
        m_socket->write(head);
        // Trickling writes the first chunk at once and the rest on a repeating timer: a 10-byte
        // body with trickleBytes 4 goes out as 4, 4 and 2 bytes, and m_done makes later ticks do
        // nothing.
        if (m_response.trickleBytes > 0) {
            auto *timer = new QTimer(this);
            connect(timer, &QTimer::timeout, this, &HttpConnection::writeChunk);
            timer->start(qMax(0, m_response.trickleIntervalMs));
            writeChunk();
        } else {
            m_sent = 0;
            writeBody(m_response.body.size());
        }
    }

    void writeChunk() { writeBody(m_response.trickleBytes); }

    // Writes up to n more body bytes; ends or drops the connection when due.
    void writeBody(qint64 n)
    {
        // m_done turns trickle ticks after the end, or after the cut, into no-ops.
        if (!m_socket || m_done)
            return;
        qint64 limit = m_response.body.size();
        // Cutting applies only below the body size: with a 100-byte body and abortAfterBytes 30,
        // 30 bytes are sent and then the socket aborts; a value of 100 or more ends normally.
        const bool cut = m_response.abortAfterBytes >= 0 && m_response.abortAfterBytes < limit;
        if (cut)
            limit = m_response.abortAfterBytes;
        const qint64 count = qMin(n, limit - m_sent);
        if (count > 0) {
            const QByteArray part = m_response.body.mid(m_sent, count);
            if (m_response.chunked)
                m_socket->write(QByteArray::number(part.size(), 16) + "\r\n" + part + "\r\n");
            else
                m_socket->write(part);
            m_sent += count;
        }
        // Part of the body is still due; the next trickle tick continues from m_sent.
        if (m_sent < limit)
            return;
        m_done = true;
        // The terminating zero-size chunk is written only on a normal end, so a cut chunked body
        // stays incomplete for the client.
        if (m_response.chunked && !cut)
            m_socket->write("0\r\n\r\n");
        if (cut) {
            // Let the bytes reach the wire first; abort() would discard them.
            m_socket->flush();
            if (m_socket->bytesToWrite() == 0) {
                m_socket->abort();
            } else {
                // Bytes may still be queued after flush(); the abort waits until the write buffer
                // has drained.
                connect(m_socket, &QTcpSocket::bytesWritten, this, [this] {
                    if (m_socket && m_socket->bytesToWrite() == 0)
                        m_socket->abort();
                });
            }
        } else {
            // A graceful close, which sends any queued bytes before the FIN.
            m_socket->disconnectFromHost();
        }
    }

    FakeServer *m_server;
    // Null after the socket is handed to the WebSocket server or has disconnected.
    QTcpSocket *m_socket;
    QByteArray m_buffer;
    HttpResponse m_response;
    qint64 m_sent = 0;
    // True until the first complete head has been seen.
    bool m_sniffing = true;
    bool m_answering = false;
    bool m_done = false;
};

FakeServer::FakeServer(quint16 port, QObject *parent)
    : QObject(parent), m_tcp(new QTcpServer(this)),
      m_ws(new QWebSocketServer(QStringLiteral("tivu-test"), QWebSocketServer::NonSecureMode, this))
{
    connect(m_tcp, &QTcpServer::newConnection, this, &FakeServer::onNewTcpConnection);
    connect(m_ws, &QWebSocketServer::newConnection, this, &FakeServer::onNewWebSocket);
    if (m_tcp->listen(QHostAddress::LocalHost, port))
        m_port = m_tcp->serverPort();
}

FakeServer::~FakeServer()
{
    // Connections still alive are deleted here, and their destructors abort the sockets they own.
    for (const QPointer<QObject> &c : std::as_const(m_httpConnections))
        delete c.data();
    for (const QPointer<QWebSocket> &ws : std::as_const(m_sockets)) {
        if (ws) {
            // Signals are detached first so the disconnected lambda cannot touch m_connections
            // during destruction.
            ws->disconnect(this);
            ws->abort();
            delete ws.data();
        }
    }
}

bool FakeServer::isListening() const
{
    return m_tcp->isListening();
}

QString FakeServer::host() const
{
    return QStringLiteral("127.0.0.1:") + QString::number(m_port);
}

QString FakeServer::httpUrl(const QString &pathAndQuery) const
{
    return QStringLiteral("http://") + host() + pathAndQuery;
}

void FakeServer::onNewTcpConnection()
{
    // Drains every pending socket; dead entries are pruned on each new connection so the list
    // stays short.
    while (QTcpSocket *socket = m_tcp->nextPendingConnection()) {
        auto *connection = new HttpConnection(this, socket);
        m_httpConnections.removeIf([](const QPointer<QObject> &p) { return p.isNull(); });
        m_httpConnections.append(connection);
    }
}

void FakeServer::onNewWebSocket()
{
    while (QWebSocket *ws = m_ws->nextPendingConnection()) {
        ws->setParent(this);
        // A client index is its position in m_connections, which only grows, so indices are never
        // reused and stay valid in frames and signals after the socket closes.
        const int index = int(m_connections.size());
        WsConnection connection;
        const QByteArray target = m_pendingTargets.take(ws->peerPort());
        // The raw target stored by the sniffing connection is preferred; requestUrl() serves
        // sockets that never went through it.
        if (!target.isEmpty()) {
            splitTarget(target, &connection.path, &connection.query);
        } else {
            connection.path = ws->requestUrl().path();
            connection.query = ws->requestUrl().query(QUrl::FullyEncoded);
        }
        m_connections.append(connection);
        m_sockets.insert(index, ws);
        connect(ws, &QWebSocket::textMessageReceived, this,
                [this, index](const QString &text) { onText(index, text); });
        connect(ws, &QWebSocket::disconnected, this, [this, index, ws] {
            // The entry is kept, only marked closed, so indices stay valid; removing it from
            // m_sockets stops sends to it.
            m_connections[index].open = false;
            m_sockets.remove(index);
            ws->deleteLater();
            Q_EMIT clientDisconnected(index);
        });
        Q_EMIT clientConnected(connection);
    }
}

void FakeServer::onText(int client, const QString &text)
{
    WsFrame frame;
    frame.text = text;
    // Parsing never throws: non-JSON text is recorded with a discarded json value.
    frame.json = nlohmann::json::parse(text.toStdString(), nullptr, false);
    frame.client = client;
    m_frames.append(frame);
    Q_EMIT frameReceived(frame);
    // Recording and the frameReceived signal happen before the silence check, so a silent server
    // still logs every frame.
    if (m_silent)
        return;
    const QString t = frame.type();
    const auto handler = m_frameHandlers.constFind(t);
    // The call relay is consulted before any handler, so a handler registered for a call kind is
    // not run once call users are set.
    if (relayCall(client, frame))
        return;
    if (handler != m_frameHandlers.constEnd() && !t.isEmpty()) {
        // A copy runs, so a handler that calls onFrame for its own type does not destroy the
        // function while it is executing.
        const FrameHandler fn = handler.value(); // may be replaced while it runs
        std::vector<nlohmann::json> replies;
        try {
            // Only JSON exceptions are caught and counted in m_handlerErrors; any other exception
            // propagates.
            replies = fn(frame);
        } catch (const nlohmann::json::exception &e) {
            // A handler that trips over an odd frame must not end a demo run.
            ++m_handlerErrors;
            qWarning("fake server: the handler of %s failed: %s", qPrintable(t), e.what());
            return;
        }
        for (const nlohmann::json &reply : replies)
            sendTo(client, reply);
    } else if (t == u"ping" && m_answerPings) {
        sendTo(client, nlohmann::json{{"t", "pong"}});
    }
}

bool FakeServer::relayCall(int client, const WsFrame &frame)
{
    // Frame kinds the one-to-one relay takes over.
    static const QStringList kinds = {QStringLiteral("callOffer"),        QStringLiteral("callAnswer"),
                                      QStringLiteral("callIceCandidate"), QStringLiteral("callEnd"),
                                      QStringLiteral("callReject"),       QStringLiteral("callBusy")};
    const QString t = frame.type();
    // Returning false leaves the frame to handlers: no users set, a kind not relayed, or an index
    // outside m_connections.
    if (m_callUsers.isEmpty() || !kinds.contains(t) || client < 0 || client >= m_connections.size())
        return false;
    const auto from = m_callUsers.constFind(m_connections[client].queryValue(QStringLiteral("token")));
    const auto chat = frame.json.find("chatId");
    // Once users are set, every call frame is consumed: one from an unknown token, or with no
    // integer chatId, is silently dropped.
    if (from == m_callUsers.constEnd() || chat == frame.json.end() || !chat->is_number_integer())
        return true;
    const qint64 to = chat->get<qint64>();
    nlohmann::json out = frame.json;
    // "chatId" is rewritten from the target to the sender, so the receiver sees who called: with
    // token "a" as id 1 sending callOffer with chatId 2, the socket of user 2 gets chatId 1 and
    // fromName.
    out["chatId"] = from->id;
    if (t == u"callOffer")
        out["fromName"] = from->name.toStdString();
    // The target is looked up when delivering, after any delay, starting from the newest
    // connection; only the first open socket of that user gets the frame, and if none is open it
    // is dropped.
    const auto deliver = [this, to, out] {
        for (int i = int(m_connections.size()) - 1; i >= 0; --i) {
            const auto user = m_callUsers.constFind(m_connections[i].queryValue(QStringLiteral("token")));
            if (m_connections[i].open && user != m_callUsers.constEnd() && user->id == to) {
                sendTo(i, out);
                return;
            }
        }
    };
    const int delay = m_callDelays.value(t, 0);
    if (delay > 0)
        QTimer::singleShot(delay, this, deliver);
    else
        deliver();
    return true;
}

QList<WsFrame> FakeServer::framesOfType(const QString &t) const
{
    QList<WsFrame> out;
    for (const WsFrame &f : m_frames)
        if (f.type() == t)
            out.append(f);
    return out;
}

QStringList FakeServer::frameTexts() const
{
    QStringList out;
    for (const WsFrame &f : m_frames)
        out.append(f.text);
    return out;
}

void FakeServer::clearFrames()
{
    m_frames.clear();
}

std::optional<WsFrame> FakeServer::waitForFrame(const QString &t, int timeoutMs)
{
    // Compares only the "t" member, so frames without a string "t" never match a non-empty type.
    return waitForFrame([t](const WsFrame &f) { return f.type() == t; }, timeoutMs);
}

std::optional<WsFrame> FakeServer::waitForFrame(const std::function<bool(const WsFrame &)> &match,
                                                int timeoutMs)
{
    // Each poll rescans every recorded frame, so one that arrived before the call is found too;
    // the earliest match wins and nullopt means the timeout passed.
    std::optional<WsFrame> found;
    (void)QTest::qWaitFor(
        [&] {
            for (const WsFrame &f : std::as_const(m_frames)) {
                if (match(f)) {
                    found = f;
                    return true;
                }
            }
            return false;
        },
        timeoutMs);
    return found;
}

bool FakeServer::waitForFrameCount(int count, int timeoutMs)
{
    // Counts every recorded frame since the last clearFrames, of any type and from any client.
    return QTest::qWaitFor([&] { return m_frames.size() >= count; }, timeoutMs);
}

int FakeServer::clientCount() const
{
    int n = 0;
    // Only sockets in ConnectedState count, so one that is closing but has not yet emitted
    // disconnected is left out.
    for (const QPointer<QWebSocket> &ws : m_sockets)
        if (ws && ws->state() == QAbstractSocket::ConnectedState)
            ++n;
    return n;
}

bool FakeServer::waitForClients(int count, int timeoutMs)
{
    return QTest::qWaitFor([&] { return clientCount() >= count; }, timeoutMs);
}

bool FakeServer::waitForNoClients(int timeoutMs)
{
    // Waits for m_sockets to empty, which happens only as disconnected fires, unlike the state
    // check in clientCount.
    return QTest::qWaitFor([&] { return m_sockets.isEmpty(); }, timeoutMs);
}

void FakeServer::writeTo(int client, const QByteArray &utf8)
{
    // An unknown or closed index gives a null pointer, so the write does nothing.
    const QPointer<QWebSocket> ws = m_sockets.value(client);
    if (ws && ws->state() == QAbstractSocket::ConnectedState)
        ws->sendTextMessage(QString::fromUtf8(utf8));
}

void FakeServer::send(const nlohmann::json &event)
{
    // The silent flag is not checked here: pushes from the test always go out.
    const QByteArray text = QByteArray::fromStdString(dumpJson(event));
    for (auto it = m_sockets.cbegin(); it != m_sockets.cend(); ++it)
        writeTo(it.key(), text);
}

void FakeServer::sendText(const QString &text)
{
    for (auto it = m_sockets.cbegin(); it != m_sockets.cend(); ++it)
        writeTo(it.key(), text.toUtf8());
}

void FakeServer::sendTo(int client, const nlohmann::json &event)
{
    writeTo(client, QByteArray::fromStdString(dumpJson(event)));
}

void FakeServer::closeClients()
{
    // Iterates a copy, because close or abort can emit disconnected right away, and that removes
    // entries from m_sockets.
    const auto sockets = m_sockets;
    for (const QPointer<QWebSocket> &ws : sockets)
        if (ws)
            ws->close();
}

void FakeServer::abortClients()
{
    const auto sockets = m_sockets;
    for (const QPointer<QWebSocket> &ws : sockets)
        if (ws)
            ws->abort();
}

void FakeServer::onFrame(const QString &t, FrameHandler handler)
{
    m_frameHandlers.insert(t, std::move(handler));
}

bool FakeServer::answersFrame(const QString &t) const
{
    static const QStringList relayed = {QStringLiteral("callOffer"),        QStringLiteral("callAnswer"),
                                        QStringLiteral("callIceCandidate"), QStringLiteral("callEnd"),
                                        QStringLiteral("callReject"),       QStringLiteral("callBusy")};
    // Mirrors the choice in onText, but ignores silence: it tells whether an answer exists, not
    // whether one would be sent now.
    return m_frameHandlers.contains(t) || (t == u"ping" && m_answerPings) ||
           (!m_callUsers.isEmpty() && relayed.contains(t));
}

bool FakeServer::answersHttp(const QString &path) const
{
    for (const auto &entry : m_httpHandlers)
        if (entry.first == path || (entry.first.endsWith(u'*') && path.startsWith(entry.first.chopped(1))))
            return true;
    return false;
}

bool FakeServer::setRefuseConnections(bool refuse)
{
    // Open connections are untouched; only the listener is closed.
    if (refuse) {
        m_tcp->close();
        return true;
    }
    if (m_tcp->isListening())
        return true;
    // Relistens on the port used before; this can fail if that port has been taken meanwhile.
    return m_tcp->listen(QHostAddress::LocalHost, m_port);
}

void FakeServer::onHttp(const QString &path, HttpHandler handler)
{
    // Registering the same path string again replaces the handler in place and keeps its position.
    for (auto &entry : m_httpHandlers) {
        if (entry.first == path) {
            entry.second = std::move(handler);
            return;
        }
    }
    m_httpHandlers.emplace_back(path, std::move(handler));
}

HttpResponse FakeServer::answer(const HttpRequest &request)
{
    // Exact paths win over prefixes; the longest prefix wins among prefixes.
    // A copy runs, so a handler may register handlers.
    HttpHandler chosen;
    qsizetype bestLength = -1;
    for (const auto &[path, handler] : m_httpHandlers) {
        if (path == request.path) {
            chosen = handler;
            break;
        }
        if (path.endsWith(u'*')) {
            const QString prefix = path.chopped(1);
            if (request.path.startsWith(prefix) && prefix.size() > bestLength) {
                chosen = handler;
                bestLength = prefix.size();
            }
        }
    }
    if (chosen)
        return chosen(request);
    // Unmatched paths get a plain-text 404.
    return HttpResponse::text("not found", 404);
}

QList<HttpRequest> FakeServer::httpRequestsTo(const QString &path) const
{
    QList<HttpRequest> out;
    for (const HttpRequest &r : m_httpRequests)
        if (r.path == path)
            out.append(r);
    return out;
}

std::optional<HttpRequest> FakeServer::waitForHttp(const QString &path, int timeoutMs)
{
    std::optional<HttpRequest> found;
    (void)QTest::qWaitFor(
        [&] {
            // Like waitForFrame, requests recorded before the call also match, and the earliest
            // one wins.
            for (const HttpRequest &r : std::as_const(m_httpRequests)) {
                if (r.path == path) {
                    found = r;
                    return true;
                }
            }
            return false;
        },
        timeoutMs);
    return found;
}

// Installs four frame handlers that share one Relay through a shared_ptr, so call state lives as
// long as the handlers. Calls get ids "gc1", "gc2" and so on in start order, and participants are
// client indices; a client that disconnects stays a participant until it sends groupCallLeave.
void FakeServer::relayGroupCalls(QHash<QString, QString> names)
{
    using nlohmann::json;
    struct Call {
        json groupId;
        bool video = false;
        QList<int> clients; // in joining order
    };
    struct Relay {
        QHash<QString, Call> calls;
        int made = 0;
        QHash<QString, QString> names;
    };
    auto relay = std::make_shared<Relay>();
    relay->names = std::move(names);
    const auto uidOf = [this](int client) {
        return m_connections.value(client).queryValue(QStringLiteral("token"));
    };
    const auto wireUid = [](const QString &uid) {
        // A token of digits goes on the wire as a number ("42" gives 42), any other as a string;
        // an empty token gives "".
        bool digits = false;
        const qint64 n = uid.toLongLong(&digits);
        return digits ? json(n) : json(uid.toStdString());
    };
    // The pointer refers into relay->calls and is valid only until that hash changes, so handlers
    // use it before inserting or removing calls.
    const auto callOf = [relay](const WsFrame &f) -> std::pair<QString, Call *> {
        const auto it = f.json.find("callId");
        if (it == f.json.end() || !it->is_string())
            return {{}, nullptr};
        const QString id = QString::fromStdString(it->get<std::string>());
        const auto c = relay->calls.find(id);
        return {id, c == relay->calls.end() ? nullptr : &*c};
    };
    onFrame(QStringLiteral("groupCallStart"), [this, relay](const WsFrame &f) {
        // The starter is the first participant. Every other open socket rings, with the group name
        // always "Grup", and the starter gets a state with no participants; groupId defaults to 0
        // and video to false.
        const QString id = QStringLiteral("gc%1").arg(++relay->made);
        Call call;
        call.groupId = f.json.value("groupId", json(0));
        call.video = f.json.value("video", false);
        call.clients.append(f.client);
        relay->calls.insert(id, call);
        for (auto it = m_sockets.cbegin(); it != m_sockets.cend(); ++it)
            if (it.key() != f.client)
                sendTo(it.key(), json{{"t", "groupCallRing"},
                                      {"callId", id.toStdString()},
                                      {"groupId", call.groupId},
                                      {"groupName", "Grup"},
                                      {"video", call.video}});
        return std::vector<json>{
            {{"t", "groupCallState"}, {"callId", id.toStdString()}, {"participants", json::array()}}};
    });
    onFrame(QStringLiteral("groupCallJoin"), [this, relay, uidOf, wireUid, callOf](const WsFrame &f) {
        auto [id, call] = callOf(f);
        // Unknown calls and repeated joins by a participant get no reply.
        if (!call || call->clients.contains(f.client))
            return std::vector<json>{};
        json participants = json::array();
        const QString uid = uidOf(f.client);
        // The joiner receives the earlier participants in joining order, and each of them is told
        // of the joiner before the joiner is appended.
        for (int other : std::as_const(call->clients)) {
            const QString o = uidOf(other);
            participants.push_back({{"uid", wireUid(o)}, {"name", relay->names.value(o).toStdString()}});
            sendTo(other, json{{"t", "groupCallPeerJoined"},
                               {"callId", id.toStdString()},
                               {"uid", wireUid(uid)},
                               {"name", relay->names.value(uid).toStdString()}});
        }
        call->clients.append(f.client);
        return std::vector<json>{
            {{"t", "groupCallState"}, {"callId", id.toStdString()}, {"participants", participants}}};
    });
    onFrame(QStringLiteral("groupCallSignal"), [this, uidOf, wireUid, callOf](const WsFrame &f) {
        auto [id, call] = callOf(f);
        const auto to = f.json.find("to");
        // Only a participant may signal, and "to" must be a string compared against raw tokens, so
        // a numeric "to" never matches.
        if (!call || !call->clients.contains(f.client) || to == f.json.end() || !to->is_string())
            return std::vector<json>{};
        // Every participant whose token equals "to" gets the frame; missing "kind" or "data" is
        // sent as null.
        for (int other : std::as_const(call->clients))
            if (uidOf(other).toStdString() == to->get<std::string>())
                sendTo(other, json{{"t", "groupCallSignal"},
                                   {"callId", id.toStdString()},
                                   {"from", wireUid(uidOf(f.client))},
                                   {"kind", f.json.value("kind", json())},
                                   {"data", f.json.value("data", json())}});
        return std::vector<json>{};
    });
    onFrame(QStringLiteral("groupCallLeave"), [this, relay, uidOf, wireUid, callOf](const WsFrame &f) {
        auto [id, call] = callOf(f);
        // removeOne fails for a client that is not a participant, and that frame is ignored.
        if (!call || !call->clients.removeOne(f.client))
            return std::vector<json>{};
        for (int other : std::as_const(call->clients))
            sendTo(other, json{{"t", "groupCallPeerLeft"},
                               {"callId", id.toStdString()},
                               {"uid", wireUid(uidOf(f.client))}});
        // The call is forgotten when its last participant leaves, so its id no longer resolves.
        if (call->clients.isEmpty())
            relay->calls.remove(id);
        return std::vector<json>{};
    });
}

} // namespace tivu::test

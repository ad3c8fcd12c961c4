#pragma once
// A real server on 127.0.0.1 for tests: WebSocket and HTTP/1.1 on one port,
// so "127.0.0.1:<port>" works as the client's host for both.
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMetaType>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUrlQuery>

#include <nlohmann/json.hpp>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

class QTcpServer;
class QTcpSocket;
class QWebSocket;
class QWebSocketServer;

namespace tivu::test
{

// One text frame a client sent.
struct WsFrame {
    QString text;        // raw frame text
    nlohmann::json json; // parsed; is_discarded() when the text is not JSON
    int client = -1;     // index into FakeServer::connections()

    // The "t" member, or empty when there is none.
    QString type() const;
};

// One WebSocket connection as the client asked for it.
struct WsConnection {
    QString path;  // "/ws"
    QString query; // raw query text after "?", exactly as sent ("token=abc")
    bool open = true;

    QString queryValue(const QString &key) const { return QUrlQuery(query).queryItemValue(key); }
};

struct HttpRequest {
    QByteArray method;
    QString path;  // raw path, without the query
    QString query; // raw query text after "?", exactly as sent
    QList<std::pair<QByteArray, QByteArray>> headers;
    QByteArray body;

    QByteArray header(const QByteArray &name) const; // case-insensitive; empty when absent
    QString queryValue(const QString &key) const
    {
        return QUrlQuery(query).queryItemValue(key, QUrl::FullyDecoded);
    }
    nlohmann::json json() const; // the body parsed; is_discarded() when it is not JSON
};

struct HttpResponse {
    int status = 200;
    QList<std::pair<QByteArray, QByteArray>> headers;
    QByteArray body;
    int delayMs = 0;                // wait before sending anything
    int trickleBytes = 0;           // > 0: send the body in chunks of this size...
    int trickleIntervalMs = 0;      // ...this far apart
    bool hold = false;              // keep the connection open and never answer
    bool omitContentLength = false; // the body then ends when the connection closes
    bool chunked = false;           // chunked coding (no length): the last chunk marks the end
    qint64 abortAfterBytes = -1;    // >= 0: drop the connection after this many body bytes
    qint64 statedLength = -1;       // >= 0: the Content-Length sent, whatever the body's size

    static HttpResponse json(const nlohmann::json &body, int status = 200);
    static HttpResponse text(const QByteArray &body, int status = 200,
                             const QByteArray &contentType = "text/plain; charset=utf-8");
};

class FakeServer : public QObject
{
    Q_OBJECT
public:
    using HttpHandler = std::function<HttpResponse(const HttpRequest &)>;
    // Replies to the frame's sender; not sent while silent.
    using FrameHandler = std::function<std::vector<nlohmann::json>(const WsFrame &)>;

    // Starts listening on 127.0.0.1 at once; port 0 picks a free port.
    explicit FakeServer(quint16 port = 0, QObject *parent = nullptr);
    ~FakeServer() override;

    bool isListening() const;
    quint16 port() const { return m_port; }
    quint16 wsPort() const { return m_port; }
    quint16 httpPort() const { return m_port; }
    QString host() const;                               // "127.0.0.1:<port>"
    QString httpUrl(const QString &pathAndQuery) const; // "http://127.0.0.1:<port>" + pathAndQuery

    // --- WebSocket ---
    const QList<WsFrame> &frames() const { return m_frames; }
    QList<WsFrame> framesOfType(const QString &t) const;
    QStringList frameTexts() const;
    void clearFrames();
    // The first recorded frame (since the last clearFrames) that matches,
    // waiting for it up to timeoutMs while the event loop runs.
    std::optional<WsFrame> waitForFrame(const QString &t, int timeoutMs = 20000);
    std::optional<WsFrame> waitForFrame(const std::function<bool(const WsFrame &)> &match,
                                        int timeoutMs = 20000);
    bool waitForFrameCount(int count, int timeoutMs = 20000);

    const QList<WsConnection> &connections() const { return m_connections; } // every one, also closed
    int clientCount() const;                                                 // open now
    bool waitForClients(int count = 1, int timeoutMs = 20000);
    bool waitForNoClients(int timeoutMs = 20000);

    // To every open client (also while silent).
    void send(const nlohmann::json &event);
    void sendText(const QString &text);
    void sendTo(int client, const nlohmann::json &event);
    void closeClients();
    void abortClients(); // drop TCP without a close frame

    // Replies for frames whose "t" is t; replaces an earlier handler.
    void onFrame(const QString &t, FrameHandler handler);
    // Whether a frame of type t gets an answer of its own (a handler, the
    // call relay or the built-in pong), not merely recorded.
    bool answersFrame(const QString &t) const;
    // Frames whose handler threw on them (the frame then gets no answer).
    int handlerErrors() const { return m_handlerErrors; }
    // Group calls as the server keeps them: a participant is named by its
    // connection's token (sent as a number when it is all digits) and names[uid];
    // start rings every other client; signals go to the participant named "to".
    void relayGroupCalls(QHash<QString, QString> names = {});
    // Answer {"t": "ping"} with {"t": "pong"} (on by default).
    void setAnswerPings(bool on) { m_answerPings = on; }
    // Silent: frames are still recorded, but no ping and no frame is answered.
    // (WebSocket control pings are still answered by the socket itself.)
    void setSilent(bool silent) { m_silent = silent; }
    bool isSilent() const { return m_silent; }
    // Refusing closes the listening socket: new connections (WebSocket and
    // HTTP) are refused; open ones stay. Allowing listens on the same port again.
    bool setRefuseConnections(bool refuse);

    // --- one-to-one call relay ---
    // Users by the token their socket was opened with. With users set, call
    // signalling frames go to the open socket of the user named by "chatId",
    // with "chatId" turned into the sender's id and, on offers, "fromName" added.
    struct CallUser {
        qint64 id = 0;
        QString name;
    };
    void setCallUsers(const QHash<QString, CallUser> &byToken) { m_callUsers = byToken; }
    // Holds relayed frames of type t this long (0: at once).
    void setCallRelayDelay(const QString &t, int ms) { m_callDelays[t] = ms; }

    // --- HTTP ---
    // Exact path, or a prefix when path ends in "*"; unmatched paths get 404.
    void onHttp(const QString &path, HttpHandler handler);
    // Whether a request to path reaches a handler rather than the 404 of unmatched paths.
    bool answersHttp(const QString &path) const;
    const QList<HttpRequest> &httpRequests() const { return m_httpRequests; }
    QList<HttpRequest> httpRequestsTo(const QString &path) const;
    std::optional<HttpRequest> waitForHttp(const QString &path, int timeoutMs = 20000);
    void clearHttpRequests() { m_httpRequests.clear(); }

Q_SIGNALS:
    void frameReceived(const tivu::test::WsFrame &frame);
    void clientConnected(const tivu::test::WsConnection &connection);
    void clientDisconnected(int client);
    void httpRequest(const tivu::test::HttpRequest &request);

private:
    class HttpConnection;
    friend class HttpConnection;

    void onNewTcpConnection();
    void onNewWebSocket();
    void onText(int client, const QString &text);
    HttpResponse answer(const HttpRequest &request);
    void writeTo(int client, const QByteArray &utf8);

    QTcpServer *m_tcp;
    QWebSocketServer *m_ws;
    quint16 m_port = 0;
    QList<WsFrame> m_frames;
    QList<WsConnection> m_connections;
    QHash<int, QPointer<QWebSocket>> m_sockets;
    // Request target of upgraded TCP sockets, by client port, until the socket is ready.
    QHash<quint16, QByteArray> m_pendingTargets;
    QHash<QString, FrameHandler> m_frameHandlers;
    std::vector<std::pair<QString, HttpHandler>> m_httpHandlers;
    QList<HttpRequest> m_httpRequests;
    QList<QPointer<QObject>> m_httpConnections;
    bool m_silent = false;
    bool m_answerPings = true;
    int m_handlerErrors = 0;
    QHash<QString, CallUser> m_callUsers;
    QHash<QString, int> m_callDelays;

    bool relayCall(int client, const WsFrame &frame);
};

} // namespace tivu::test

Q_DECLARE_METATYPE(tivu::test::WsFrame)
Q_DECLARE_METATYPE(tivu::test::WsConnection)
Q_DECLARE_METATYPE(tivu::test::HttpRequest)

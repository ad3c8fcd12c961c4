/*
 * Wraps a QWebSocket as a text channel that holds outgoing text until the connection is up,
 * forwards incoming messages unless retired, and reports the end or failure of the link. m_open
 * becomes true only in onConnected, and m_closed is set by a rejected URL, a disconnect or retire;
 * once closed, sendText drops its text. retire is one-way: it silences the channel and arranges
 * its own deletion.
 */
#include "core/ws_channel.h"

#include <QTimer>
#include <QWebSocket>

#include <utility>

namespace tivu
{

namespace
{
// Longest wait after a polite close before a retired channel deletes itself, even if the socket
// never reports disconnected.
constexpr int kRetireGraceMs = 3000;
}

WsChannel::WsChannel(QObject *parent) : QObject(parent)
{
    m_socket = new QWebSocket(QString(), QWebSocketProtocol::VersionLatest, this);
    // Message and frame limits are the same value, so one frame may carry a whole message; larger
    // incoming data is refused by the socket.
    m_socket->setMaxAllowedIncomingMessageSize(quint64(kMaxIncomingMessage));
    m_socket->setMaxAllowedIncomingFrameSize(quint64(kMaxIncomingMessage));
    // Queued, so that nothing reaches the owner from inside open() or close(),
    // and a retired channel can drop what was already on its way.
    QObject::connect(m_socket, &QWebSocket::connected, this, &WsChannel::onConnected, Qt::QueuedConnection);
    QObject::connect(m_socket, &QWebSocket::disconnected, this, &WsChannel::onDisconnected,
                     Qt::QueuedConnection);
    QObject::connect(
        m_socket, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), this,
        [this](QAbstractSocket::SocketError) { onError(); }, Qt::QueuedConnection);
    QObject::connect(
        m_socket, &QWebSocket::textMessageReceived, this,
        [this](const QString &text) {
            if (!m_retired)
                Q_EMIT textReceived(text);
        },
        Qt::QueuedConnection);
    QObject::connect(
        m_socket, &QWebSocket::binaryMessageReceived, this,
        [this](const QByteArray &data) {
            if (!m_retired)
                Q_EMIT binaryReceived(data);
        },
        Qt::QueuedConnection);
}

WsChannel::~WsChannel() = default;

bool WsChannel::open(const QUrl &url)
{
    const QString scheme = url.scheme();
    if (!url.isValid() || url.host().isEmpty() ||
        (scheme != QLatin1String("ws") && scheme != QLatin1String("wss"))) {
        // A rejected URL closes the channel for good: no socket is opened, isOpen stays false and
        // later text is dropped.
        m_closed = true;
        return false;
    }
    m_socket->open(url);
    return true;
}

void WsChannel::sendText(const QString &text)
{
    if (m_closed)
        return;
    // Until the connected signal has been handled, text waits in order in m_queue; onConnected
    // sends it before anything newer.
    if (!m_open) {
        m_queue.append(text);
        return;
    }
    m_socket->sendTextMessage(text);
}

bool WsChannel::isOpen() const
{
    return m_open && !m_closed;
}

void WsChannel::retire()
{
    if (m_retired)
        return;
    m_retired = true;
    m_closed = true;
    m_queue.clear();
    // Whatever the socket still says is for nobody.
    blockSignals(true);
    // Nothing to close, so the object can go at once.
    if (m_socket->state() == QAbstractSocket::UnconnectedState) {
        deleteLater();
        return;
    }
    if (m_socket->state() != QAbstractSocket::ConnectedState) {
        // Still opening: there is no session to close politely, and a close now
        // would leave the opening handshake to finish on its own.
        m_socket->abort();
        deleteLater();
        return;
    }
    // Connected: whichever comes first, disconnected or the grace timer, deletes the object; the
    // socket's signals are not blocked, only the channel's.
    QObject::connect(m_socket, &QWebSocket::disconnected, this, &QObject::deleteLater);
    QTimer::singleShot(kRetireGraceMs, this, &QObject::deleteLater);
    m_socket->close();
}

void WsChannel::onConnected()
{
    if (m_closed)
        return;
    m_open = true;
    // std::exchange leaves the member empty before the queued texts are sent.
    const QList<QString> pending = std::exchange(m_queue, {});
    for (const QString &text : pending)
        m_socket->sendTextMessage(text);
}

void WsChannel::onDisconnected()
{
    // Once disconnected the channel stays closed and is not reopened; waiting text is discarded.
    m_open = false;
    m_closed = true;
    m_queue.clear();
    if (!m_retired)
        Q_EMIT ended();
}

void WsChannel::onError()
{
    if (!m_retired)
        Q_EMIT failed();
}

} // namespace tivu

#include "core/service/ws_channel.h"

#include "platform/net/net_module.h"

#include <QTimer>

#include <utility>

namespace tivu
{

namespace
{
constexpr int kRetireGraceMs = 3000;
}

WsChannel::WsChannel(QObject *parent) : QObject(parent) {}

WsChannel::~WsChannel() = default;

bool WsChannel::open(const QUrl &url)
{
    const QString scheme = url.scheme();
    if (!url.isValid() || url.host().isEmpty() ||
        (scheme != QLatin1String("ws") && scheme != QLatin1String("wss"))) {
        m_closed = true;
        return false;
    }
    const NetModuleApi *net = m_socket ? nullptr : netModule();
    if (!m_socket && net) {
        // Queued by the transport, so that nothing reaches the owner from inside
        // open() or close(), and a retired channel can drop what was already on its way.
        WsTransport::Events events;
        events.connected = [this] { onConnected(); };
        events.disconnected = [this] { onDisconnected(); };
        events.error = [this] { onError(); };
        events.text = [this](const QString &text) {
            if (!m_retired)
                Q_EMIT textReceived(text);
        };
        events.binary = [this](const QByteArray &data) {
            if (!m_retired)
                Q_EMIT binaryReceived(data);
        };
        m_socket.reset(net->createWs(this, kMaxIncomingMessage, std::move(events)));
    }
    if (!m_socket) {
        // Without the network module there is no socket: it fails and ends.
        QTimer::singleShot(0, this, [this] {
            onError();
            onDisconnected();
        });
        return true;
    }
    m_socket->open(url);
    return true;
}

void WsChannel::sendText(const QString &text)
{
    if (m_closed)
        return;
    if (!m_open) {
        m_queue.append(text);
        return;
    }
    m_socket->sendText(text);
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
    const WsTransport::State state = m_socket ? m_socket->state() : WsTransport::State::Unconnected;
    if (state == WsTransport::State::Unconnected) {
        deleteLater();
        return;
    }
    if (state != WsTransport::State::Connected) {
        // Still opening: there is no session to close politely, and a close now
        // would leave the opening handshake to finish on its own.
        m_socket->abort();
        deleteLater();
        return;
    }
    // onDisconnected() deletes the channel once the socket has gone.
    QTimer::singleShot(kRetireGraceMs, this, &QObject::deleteLater);
    m_socket->close();
}

void WsChannel::onConnected()
{
    if (m_closed)
        return;
    m_open = true;
    const QList<QString> pending = std::exchange(m_queue, {});
    for (const QString &text : pending)
        m_socket->sendText(text);
}

void WsChannel::onDisconnected()
{
    m_open = false;
    m_closed = true;
    m_queue.clear();
    if (m_retired)
        deleteLater();
    else
        Q_EMIT ended();
}

void WsChannel::onError()
{
    if (!m_retired)
        Q_EMIT failed();
}

} // namespace tivu

#pragma once
// One WebSocket connection as the service needs it: text written before the
// handshake is kept and delivered in order once the socket is open, writes
// after it has closed are dropped, and once retired it reports nothing more.
#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>

#include <memory>

namespace tivu
{

class WsTransport;

class WsChannel : public QObject
{
    Q_OBJECT
public:
    // Frames above this size are refused by the socket rather than buffered.
    static constexpr qint64 kMaxIncomingMessage = 16 * 1024 * 1024;

    explicit WsChannel(QObject *parent = nullptr);
    ~WsChannel() override;

    // Starts opening; false when the address cannot be used at all (no ws/wss
    // scheme, no host). Nothing is signalled from inside this call.
    bool open(const QUrl &url);
    // Queued while connecting, written while open, dropped otherwise.
    void sendText(const QString &text);
    // True while the handshake is done and the socket not closed.
    bool isOpen() const;

    // Closes the sending side and stops every signal; the object deletes itself
    // once the socket has gone (or after a short grace period).
    void retire();

Q_SIGNALS:
    void textReceived(const QString &text);
    void binaryReceived(const QByteArray &data);
    // The stream ended (closed by either side, or never opened).
    void ended();
    // The stream reported an error; ended() usually follows.
    void failed();

private:
    void onConnected();
    void onDisconnected();
    void onError();

    // Made by open(): the network module is loaded on first use.
    std::unique_ptr<WsTransport> m_socket;
    QList<QString> m_queue;
    bool m_open = false;
    bool m_closed = false;
    bool m_retired = false;
};

} // namespace tivu

// The socket, its heartbeat and reconnect timer, and the commands every new
// connection sends by itself.
#include "core/service/tivu_service.h"

#include <QTimer>
#include <QUrl>

#include "core/app_state.h"
#include "core/clock.h"
#include "core/service/ws_channel.h"
#include "core/setting_keys.h"

namespace tivu
{

namespace
{
constexpr qint64 kSilentLimitSec = 45;
}

QString TivuService::socketAddress() const
{
    // A host text that is more than a name and a port ("h@elsewhere", "h/x?") would
    // send the token to another host or into a path: no address at all then.
    if (serverBase(wsBase()).isEmpty())
        return {};
    QString url = wsBase() + QStringLiteral("/ws");
    if (token && !token->isEmpty())
        url += QStringLiteral("?token=") + *token;
    return url;
}

void TivuService::connect()
{
    if (_connecting)
        return;
    _connecting = true;

    if (_reconnectTimer)
        _reconnectTimer->stop();
    _detachChannel();
    if (_channel) {
        _channel->retire();
        _channel = nullptr;
    }
    // Replies to the old connection's requests never come.
    _replies.clear();

    connected = false;
    _dashboardAsked.clear();
    _noteLists(ServiceDelta::Profile);
    notifyListeners();

    // The channel never signals from inside open(), so the steps below run in
    // order and their commands are queued until the handshake is done.
    auto *channel = new WsChannel(this);
    _channel = channel;
    if (!channel->open(QUrl(socketAddress()))) {
        _scheduleReconnect();
        _connecting = false;
        return;
    }
    _subscription.append(QObject::connect(channel, &WsChannel::textReceived, this,
                                          [this](const QString &text) { _onData(text); }));
    _subscription.append(QObject::connect(channel, &WsChannel::binaryReceived, this,
                                          [this](const QByteArray &data) { _onBinary(data); }));
    _subscription.append(
        QObject::connect(channel, &WsChannel::ended, this, [this] { _scheduleReconnect(); }));
    _subscription.append(QObject::connect(channel, &WsChannel::failed, this, [this] {
        // The subscription ends at the first error.
        _detachChannel();
        _scheduleReconnect();
    }));

    lastRx = clock().nowUtc();
    _lastRxMs = clock().elapsedMs();
    _startHeartbeat();
    _send(command("init"));
    registerMe();
    sendPresence(appInForeground);
    notifPreviewSent.reset();
    syncNotifPrefs();

    _connecting = false;
}

void TivuService::_detachChannel()
{
    for (const QMetaObject::Connection &c : std::as_const(_subscription))
        QObject::disconnect(c);
    _subscription.clear();
}

void TivuService::_scheduleReconnect()
{
    connected = false;
    if (_heartbeatTimer)
        _heartbeatTimer->stop();
    // A lost socket is not read any more; only the next connect replaces it.
    _detachChannel();
    _noteLists(ServiceDelta::Profile);
    notifyListeners();
    if (_reconnectTimer && _reconnectTimer->isActive())
        return;
    if (!_reconnectTimer) {
        _reconnectTimer = new QTimer(this);
        _reconnectTimer->setSingleShot(true);
        QObject::connect(_reconnectTimer, &QTimer::timeout, this, [this] { connect(); });
    }
    _reconnectTimer->start(_reconnectDelayMs);
}

void TivuService::_startHeartbeat()
{
    if (!_heartbeatTimer) {
        _heartbeatTimer = new QTimer(this);
        QObject::connect(_heartbeatTimer, &QTimer::timeout, this, [this] { heartbeatTick(); });
    }
    _heartbeatTimer->stop();
    _heartbeatTimer->start(_heartbeatIntervalMs);
}

void TivuService::heartbeatTick()
{
    const qint64 silentSec = (clock().elapsedMs() - _lastRxMs) / 1000;
    if (silentSec <= kSilentLimitSec)
        _send(command("ping"));
    else
        _scheduleReconnect();
}

void TivuService::_send(const Cmd &command)
{
    if (!_channel)
        return;
    // Every command counts in the order the server answers in.
    _replies.wrote();
    try {
        _channel->sendText(QString::fromUtf8(dump(command)));
    } catch (...) {
        // Sending never reports a failure.
    }
}

void TivuService::sendPresence(bool fg)
{
    _send(CmdBuilder("presence").add("fg", fg).cmd());
}

void TivuService::registerMe()
{
    const bool hasEmail = email && !email->isEmpty();
    const bool hasPhone = phone && !phone->isEmpty();
    if (!hasEmail && !hasPhone)
        return;
    CmdBuilder b("registerMe");
    // Sent as stored: a missing value goes out as null.
    email ? b.add("email", *email) : b.addNull("email");
    phone ? b.add("phone", *phone) : b.addNull("phone");
    tivuId ? b.add("tivuId", *tivuId) : b.addNull("tivuId");
    _send(b.cmd());
}

void TivuService::syncNotifPrefs()
{
    const bool preview = settingkeys::readBool(QStringLiteral("ntf.preview"));
    if (notifPreviewSent && *notifPreviewSent == preview)
        return;
    notifPreviewSent = preview;
    _send(CmdBuilder("setNotifPrefs").add("preview", preview).cmd());
}

} // namespace tivu

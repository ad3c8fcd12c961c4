#pragma once
// The server-fed state of TivuService, in plain structs so the command
// catalogue and the service's parts can share it without knowing each other.
#include <QList>
#include <QMetaObject>
#include <QString>

#include <optional>

#include "core/server_address.h"
#include "core/service/call_state.h"
#include "core/service/chat_state.h"
#include "core/service/key_state.h"
#include "core/service/session_state.h"
#include "core/service/story_state.h"
#include "core/service/workspace_state.h"
#include "records/wire.h"

class QTimer;

namespace tivu
{

class WsChannel;

// Everything the server fed, as plain values: a copy is cheap (the containers
// share their data until written) and a service can go back to one (see
// TivuService::checkpoint). One state per family, each beside the handlers
// and commands that write it; the service reaches every field by its own name.
struct TivuFields : SessionState, ChatState, StoryState, KeyState, CallState, WorkspaceState {
};

struct TivuState : TivuFields {
    TivuState() = default;
    TivuState(const TivuState &) = delete;
    TivuState &operator=(const TivuState &) = delete;
    virtual ~TivuState() = default;

    // Writes one command to the socket; dropped silently without one.
    virtual void _send(const Cmd &command) = 0;
    // The one change notification ("notify listeners").
    virtual void notifyListeners() = 0;

    // --- addresses, built from host on every use ---
    // Every host is reached with TLS except the loopback ones the demo and the tests run on.
    bool _secure() const { return !isLoopbackHost(host); }
    QString wsBase() const { return (_secure() ? QStringLiteral("wss://") : QStringLiteral("ws://")) + host; }
    QString httpBase() const
    {
        return (_secure() ? QStringLiteral("https://") : QStringLiteral("http://")) + host;
    }

    // --- the connection: the service's own objects, never part of a saved state ---
    WsChannel *_channel = nullptr;                // owned by the service (Qt parent)
    QList<QMetaObject::Connection> _subscription; // the current channel's frame/close/error links
    QTimer *_reconnectTimer = nullptr;            // owned by the service
    QTimer *_heartbeatTimer = nullptr;            // owned by the service

    // The last link, when it answered a request for chatId sent with serial
    // since or later: a page never shows a link older than its own request.
    std::optional<QString> shareLinkFor(qint64 chatId, quint64 since = 0) const
    {
        return shareLinkChatId == chatId && shareLinkSerial >= since ? shareLinkValue : std::nullopt;
    }
    // Whether a command written now is handed to a socket (a closed one drops
    // it, but a new connection forgets the requests of the old one anyway).
    bool _hasChannel() const { return _channel != nullptr; }
};

} // namespace tivu

#pragma once
// The server-fed state of TivuService, in one plain struct so the command
// catalogue and the service's parts can share it without knowing each other.
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QMetaObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>

#include <optional>
#include <vector>

#include "config.h"
#include "core/server_address.h"
#include "core/service/key_pins.h"
#include "core/service/reply_matcher.h"
#include "core/service/reply_queue.h"
#include "records/records.h"
#include "records/wire.h"

class QTimer;

namespace tivu
{

class WsChannel;

// Everything the server fed, as plain values: a copy is cheap (the containers
// share their data until written) and a service can go back to one (see
// TivuService::checkpoint). Fields in declaration order.
struct TivuFields {
    QString host = QString::fromUtf8(config::kDefaultHost);
    QDateTime lastRx =
        QDateTime::currentDateTimeUtc(); // time of the last frame (UTC); from the service's clock
    bool _connecting = false;
    bool connected = false;
    std::optional<QString> email;
    std::optional<QString> phone;
    std::optional<QString> tivuId;
    std::optional<QString> token;
    std::optional<bool> notifPreviewSent;
    std::optional<QString> displayName;
    std::optional<QString> address;
    std::optional<QString> server;
    bool noAdd = false;
    QList<Chat> contacts;
    QList<Chat> groups;
    QList<Chat> channels;
    QList<Community> communities;
    // Chat key -> messages, oldest first. Shared pointers so screens and the
    // store see the same record and in-place changes (delivered, starred) show.
    QHash<QString, QList<MsgPtr>> history;
    QHash<QString, QString> lastText;
    QHash<QString, int> unread;
    int missedCalls = 0;
    // Group name -> walkie-talkie state; shared so "telsizLog" changes what holders see.
    QHash<QString, TelsizInfoPtr> telsiz;
    QHash<qint64, std::optional<QString>> pubkeys;
    // The first key seen for each contact and group member, and what changed since.
    KeyPins keyPins;
    // Chat key -> its latest key-change line while that has not been in view.
    QHash<QString, MsgPtr> _keyLineAtEnd;
    std::optional<QString> shareLinkValue;
    // The chat whose request the last link answered; none for a reply nobody asked for.
    std::optional<qint64> shareLinkChatId;
    // The serial of the request the last link answered (0: none).
    quint64 shareLinkSerial = 0;
    QSet<qint64> earlyDelivered;
    bool hadState = false;
    Json iceServers = Json::array();
    std::vector<Json> locations;
    // Entries {"key","text","ts","payload"}; ordered so the payload keeps its member order.
    QList<Cmd> outbox;
    std::optional<qint64> secCodeChatId;
    std::optional<QString> secCode;
    // The flag of the last "secCode", for secCodeChatId.
    std::optional<bool> secVerified;
    // The last "secVerified" event, kept apart: it names no chat, so it must not
    // overwrite what a "secCode" said about a contact. secVerifiedEvents counts
    // the events, so a page can tell whether one came after its own "verifyCode".
    std::optional<bool> secVerifiedEvent;
    quint64 secVerifiedEvents = 0;
    // The chat whose "verifyCode" the last "secVerified" answered, and the
    // contact's key when each chat's last "verifyCode" went out.
    std::optional<qint64> secVerifiedChatId;
    QHash<qint64, std::optional<QString>> _verifyKeys;
    std::vector<Json> blocked;
    QList<MsgPtr> starredList;
    QList<Task> tasks;
    QList<StatusItem> myStatuses;
    QList<StatusItem> contactStatuses;
    std::vector<Json> statusViewers;
    std::optional<qint64> statusViewersId;
    // _callEventsController is TivuService's callEvent() signal.
    std::optional<Json> pendingCall;
    std::optional<Json> pendingGroupCall;
    QList<CalEvent> events;
    QList<Note> notes;
    QList<Note> noteSearchResults;
    QStringList noteTagPool;
    QList<Note> linkedNotes;
    QList<TimelineItem> timeline;
    QList<PluginApp> plugins;
    QList<OrgInfo> orgs;
    std::optional<QString> orgInviteLink;
    // The organisation orgInviteLink belongs to: the one whose request the
    // reply answered (the reply itself names none).
    std::optional<qint64> orgInviteLinkOrgId;
    quint64 orgInviteLinkSerial = 0;
    std::optional<qint64> orgMembersOrgId;
    std::vector<Json> orgMembers;
    UniversalSearchResults searchResults;
    std::optional<GraphResult> graphResult;
    QList<AiAgent> agents;
    std::optional<Json> dashboardConfig;
    bool dashboardLoaded = false;
    // Grows whenever dashboardConfig is replaced (by a reply taken or a save),
    // so a page can tell a fresh configuration from one it has seen.
    quint64 dashboardConfigVersion = 0;
    quint64 _dashboardSaves = 0;
    ReplyQueue<quint64> _dashboardAsked; // _dashboardSaves when each "dashboardGet" went out
    // A layout saved while offline: sent after the next "state", so the edit
    // is not lost to the server's older layout.
    std::optional<Json> _dashboardPending;
    std::vector<Json> groupMembers;
    std::optional<QString> myRole;
    // The group whose request the last member list (and myRole) answered.
    std::optional<qint64> groupMembersChatId;
    // Requests whose replies name no group or organisation, in the order they went out.
    ReplyMatcher _replies;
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

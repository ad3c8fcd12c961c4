// Incoming frames: the frame boundary, the routing table and the "state" event.
// Chat events live in tivu_dispatch_chat.cpp, list and field replies in
// tivu_dispatch_lists.cpp.
#include "core/service/tivu_service.h"

#include <QSet>

#include <string_view>
#include <unordered_map>

#include "core/clock.h"
#include "core/setting_keys.h"
#include "e2e/e2e.h"

namespace tivu
{

namespace
{

// Seconds of the disappearing-message default, indexed by the "prv.ttl" setting.
constexpr qint64 kTtlSeconds[] = {0, 86400, 604800, 2592000};

} // namespace

// Runs for every incoming frame before any parsing, so even a frame that is dropped keeps
// heartbeatTick from counting the socket as silent for more than 45 seconds.
void TivuService::_markAlive()
{
    // Only the first frame after a connect flips connected and notes the Profile change.
    if (!connected) {
        connected = true;
        _noteLists(ServiceDelta::Profile);
    }
    // UTC: a local-time lookup per frame would cost more than the frame itself.
    lastRx = clock().nowUtc();
    _lastRxMs = clock().elapsedMs();
}

void TivuService::_onBinary(const QByteArray &)
{
    // Binary content is not read; it only proves the socket is alive.
    _markAlive();
    notifyListeners();
}

void TivuService::_onData(const QString &frame)
{
    _markAlive();
    // Oversized frames are not parsed, but listeners still hear of the liveness change.
    if (frame.size() > kMaxFrameChars) {
        notifyListeners();
        return;
    }
    const std::optional<Json> event = parseObject(frame);
    if (!event) {
        notifyListeners();
        return;
    }
    try {
        _dispatch(*event);
    } catch (const DecodeError &) {
        // Abandoned where decoding failed; what was already changed stays.
        return;
    } catch (const nlohmann::json::exception &) {
        return;
    }
    notifyListeners();
}

void TivuService::_dispatch(const Json &e)
{
    const Json *tm = wire::find(e, "t");
    if (!tm || !tm->is_string())
        return;
    const std::string &t = tm->get_ref<const std::string &>();

    using Handler = void (TivuService::*)(const Json &);
    // Built once. Chat events are tried first, then the list replies, and anything else goes to
    // _dispatchFields, which handles errors and call events.
    static const std::unordered_map<std::string_view, Handler> chatEvents = {
        {"state", &TivuService::_onState},
        {"groupKey", &TivuService::_handleGroupKey},
        {"groupKeyReady", &TivuService::_onGroupKeyReady},
        {"groupNeedsKey", &TivuService::_onGroupNeedsKey},
        {"history", &TivuService::_onHistory},
        {"message", &TivuService::_onMessage},
        {"delivered", &TivuService::_onDelivered},
        {"deleted", &TivuService::_onDeleted},
        {"reaction", &TivuService::_onReaction},
        {"starred", &TivuService::_onStarred},
    };
    if (const auto it = chatEvents.find(t); it != chatEvents.end()) {
        (this->*(it->second))(e);
        return;
    }
    if (_dispatchLists(t, e))
        return;
    _dispatchFields(t, e);
}

void TivuService::_onState(const Json &e)
{
    // The account's whole state: every list may be new.
    _noteAll();
    // Ids from before the new contact list, used to tell which contacts are new.
    QSet<qint64> oldIds;
    oldIds.reserve(contacts.size());
    for (const Chat &c : std::as_const(contacts))
        oldIds.insert(c.chatId);

    const Json *profile = wire::optObject(e, "profile");
    displayName = profile ? wire::optText(*profile, "displayName") : std::nullopt;
    address = wire::optText(e, "address");
    server = wire::optText(e, "server");

    contacts = wire::mapEach(e, "contacts", &Chat::fromContact);

    // hadState is false on the first state, so contacts already present at the first load never
    // get a timer; only later arrivals do. For example, prv.ttl 2 gives them kTtlSeconds[2],
    // 604800.
    if (hadState && settingkeys::readBool(QStringLiteral("prv.disappearing"))) {
        const qint64 ttl = settingkeys::readInt(QStringLiteral("prv.ttl"));
        // Values outside the table mean no timer rather than a wild index.
        if (ttl >= 1 && ttl <= 3) {
            for (const Chat &c : std::as_const(contacts))
                if (!oldIds.contains(c.chatId))
                    setDisappear(c.chatId, kTtlSeconds[ttl], true);
        }
    }
    hadState = true;

    // A repeated contactId keeps the key of its last entry, because insert replaces.
    QHash<qint64, std::optional<QString>> keys;
    if (const Json *list = wire::optArray(e, "contacts")) {
        keys.reserve(qsizetype(list->size()));
        for (const Json &item : *list)
            keys.insert(wire::integer(item, "contactId"), wire::optTextForm(item, "pubkey"));
    }
    pubkeys = std::move(keys);
    _checkPins();

    // The own key is uploaded again when the server reports none, null, or a different one.
    if (E2E::ready()) {
        const Json *mine = wire::find(e, "myPubkey");
        const std::optional<QString> own = E2E::myPublicKeyB64();
        if (!mine || mine->is_null() || !own || wire::textForm(*mine) != *own)
            uploadPubkey();
    }

    noAdd = wire::flag(e, "noAdd");
    // A missing or non-array value keeps the previous ICE servers.
    if (const Json *ice = wire::find(e, "iceServers"); ice && ice->is_array())
        iceServers = *ice;

    groups = wire::mapEach(e, "groups", &Chat::fromGroup);
    channels = wire::mapEach(e, "channels", &Chat::fromGroup);
    communities = wire::records<Community>(e, "communities");

    // These run only after every list above is set, so flushing the outbox, the held dashboard and
    // group keys sees the fresh state.
    _rotationsAfterState();
    _flushOutbox();
    _flushDashboard();
    _ensureGroupKeys();
}

void TivuService::_onGroupKeyReady(const Json &e)
{
    // The id goes back exactly as it came.
    const Json *id = wire::find(e, "groupId");
    Cmd c = command("groupKeyGet");
    // A missing groupId is sent as a null chatId.
    c["chatId"] = id ? Cmd(*id) : Cmd(nullptr);
    _send(c);
}

void TivuService::_onGroupNeedsKey(const Json &e)
{
    const qint64 id = wire::integer(e, "groupId");
    // Asks only when a key for this group is already held locally.
    if (E2E::hasGroupKey(id))
        _send(CmdBuilder("groupKeyGet").add("chatId", id).cmd());
}

} // namespace tivu

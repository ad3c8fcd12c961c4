// The event dispatcher after a realistic "state": contacts with keys, groups,
// a channel and a community, histories with reactions and encrypted messages,
// and a held group key. Each line of the input is one frame, handled in order.
// The opening frames are handled once, by a service kept as the template;
// every input gets a new service holding a copy of that state, so the run
// does not pay for the opening again and one input cannot change what the
// next one meets.
#include "core/app_settings.h"
#include "core/tivu_service.h"
#include "fuzz/fuzz_target.h"
#include "platform/pref_store.h"

#include <QCoreApplication>
#include <QEvent>

using namespace tivu;

namespace
{

constexpr qint64 kGroup = 7;
constexpr int kMaxFrames = 256;
// Groups of the opening "state" whose keys the template holds.
constexpr qint64 kKeyedGroups[] = {kGroup, 8, 9};

Json member(const char *uid, const QString &pub)
{
    return {{"uid", uid}, {"pubkey", toStd(pub)}};
}

struct GroupKeys {
    qint64 groupId = 0;
    qint64 version = 0;
    QList<QByteArray> keys; // newest first
};

// What the opening left behind, outside the service too.
struct Opening {
    TivuService *service = nullptr;
    QList<GroupKeys> groupKeys;
    QMap<QString, QString> deviceSecrets; // the group keys as stored
    QMap<QString, QString> secrets;       // the app's store: the pinned keys
};

Opening *opening = nullptr;
MemorySecretStore *deviceStore = nullptr;

// Message records are shared and changed in place, so each copy gets its own;
// a record held by two lists stays one record. The template holds a handful.
MsgPtr cloneOnce(const MsgPtr &p, std::vector<std::pair<const Msg *, MsgPtr>> &made)
{
    if (!p)
        return p;
    for (const auto &[from, copy] : made)
        if (from == p.get())
            return copy;
    made.emplace_back(p.get(), std::make_shared<Msg>(*p));
    return made.back().second;
}

// Every server-fed field of the template, in declaration order; the channel
// and the timers stay the new service's own (none: it never connects). The
// walkie-talkie groups come without their age order, which only picks the
// group dropped beyond the cap, far more groups than an input can name.
void copyState(TivuState &to, const TivuState &from)
{
    std::vector<std::pair<const Msg *, MsgPtr>> msgs;
    to.host = from.host;
    to.lastRx = from.lastRx;
    to._connecting = from._connecting;
    to.connected = from.connected;
    to.email = from.email;
    to.phone = from.phone;
    to.tivuId = from.tivuId;
    to.token = from.token;
    to.notifPreviewSent = from.notifPreviewSent;
    to.displayName = from.displayName;
    to.address = from.address;
    to.server = from.server;
    to.noAdd = from.noAdd;
    to.contacts = from.contacts;
    to.groups = from.groups;
    to.channels = from.channels;
    to.communities = from.communities;
    to.history.clear();
    for (auto it = from.history.cbegin(); it != from.history.cend(); ++it) {
        QList<MsgPtr> list;
        list.reserve(it->size());
        for (const MsgPtr &m : *it)
            list.append(cloneOnce(m, msgs));
        to.history.insert(it.key(), std::move(list));
    }
    to.lastText = from.lastText;
    to.unread = from.unread;
    to.missedCalls = from.missedCalls;
    to.telsiz.clear();
    for (auto it = from.telsiz.cbegin(); it != from.telsiz.cend(); ++it)
        to.telsiz.insert(it.key(), *it ? std::make_shared<TelsizInfo>(**it) : *it);
    to.pubkeys = from.pubkeys;
    to.keyPins = from.keyPins;
    to.shareLinkValue = from.shareLinkValue;
    to.shareLinkChatId = from.shareLinkChatId;
    to.shareLinkSerial = from.shareLinkSerial;
    to.earlyDelivered = from.earlyDelivered;
    to.hadState = from.hadState;
    to.iceServers = from.iceServers;
    to.locations = from.locations;
    to.outbox = from.outbox;
    to.secCodeChatId = from.secCodeChatId;
    to.secCode = from.secCode;
    to.secVerified = from.secVerified;
    to.secVerifiedEvent = from.secVerifiedEvent;
    to.secVerifiedEvents = from.secVerifiedEvents;
    to.secVerifiedChatId = from.secVerifiedChatId;
    to._verifyKeys = from._verifyKeys;
    to.blocked = from.blocked;
    to.starredList.clear();
    for (const MsgPtr &m : from.starredList)
        to.starredList.append(cloneOnce(m, msgs));
    to.tasks = from.tasks;
    to.myStatuses = from.myStatuses;
    to.contactStatuses = from.contactStatuses;
    to.statusViewers = from.statusViewers;
    to.statusViewersId = from.statusViewersId;
    to.pendingCall = from.pendingCall;
    to.pendingGroupCall = from.pendingGroupCall;
    to.events = from.events;
    to.notes = from.notes;
    to.noteSearchResults = from.noteSearchResults;
    to.noteTagPool = from.noteTagPool;
    to.linkedNotes = from.linkedNotes;
    to.timeline = from.timeline;
    to.plugins = from.plugins;
    to.orgs = from.orgs;
    to.orgInviteLink = from.orgInviteLink;
    to.orgInviteLinkOrgId = from.orgInviteLinkOrgId;
    to.orgInviteLinkSerial = from.orgInviteLinkSerial;
    to.orgMembersOrgId = from.orgMembersOrgId;
    to.orgMembers = from.orgMembers;
    to.searchResults = from.searchResults;
    to.graphResult = from.graphResult;
    to.agents = from.agents;
    to.dashboardConfig = from.dashboardConfig;
    to.dashboardLoaded = from.dashboardLoaded;
    to.dashboardConfigVersion = from.dashboardConfigVersion;
    to._dashboardSaves = from._dashboardSaves;
    to._dashboardAsked = from._dashboardAsked;
    to._dashboardPending = from._dashboardPending;
    to.groupMembers = from.groupMembers;
    to.myRole = from.myRole;
    to.groupMembersChatId = from.groupMembersChatId;
    to._replies = from._replies;
}

// The stores and keys outside the service, as the opening left them. Every
// key the engine takes is stored, so an unchanged store means unchanged keys
// (most inputs touch neither, and making keys again is costly).
void restoreSurroundings()
{
    settings().load(std::make_unique<MemoryPrefStore>());
    if (static_cast<MemorySecretStore &>(SecretStore::instance()).entries() != opening->secrets) {
        auto secrets = std::make_unique<MemorySecretStore>();
        for (auto it = opening->secrets.cbegin(); it != opening->secrets.cend(); ++it)
            secrets->put(it.key(), it.value());
        SecretStore::setInstance(std::move(secrets));
    }
    if (deviceStore->entries() != opening->deviceSecrets) {
        E2EEngine &e = E2E::engine();
        e.forgetGroupKeys();
        for (const GroupKeys &g : std::as_const(opening->groupKeys))
            for (qsizetype i = g.keys.size() - 1; i >= 0; --i)
                e.addGroupKey(g.groupId, g.keys[i], g.version - i);
    }
}

// Runs what the handlers queued, as at the end of an event-loop turn, so
// nothing piles up from input to input.
void endTurn()
{
    QCoreApplication::sendPostedEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    static QCoreApplication app(*argc, *argv);
    settings().load(std::make_unique<MemoryPrefStore>());
    SecretStore::setInstance(std::make_unique<MemorySecretStore>());

    static fuzz::Device peer(0x40);
    static fuzz::Device me(0x10);
    peer.engine->addGroupKey(kGroup, fuzz::groupKey('k'), 2);
    const std::optional<E2ECipher> direct = peer.engine->encrypt(QStringLiteral("selam"), me.pub());
    const std::optional<E2ECipher> group = peer.engine->encGroup(kGroup, QStringLiteral("toplantı 3'te"));
    if (!direct || !group)
        std::abort();

    const Json state = {
        {"t", "state"},
        {"profile", {{"displayName", "Ada"}}},
        {"address", "ada@tivu"},
        {"myPubkey", toStd(me.pub())},
        {"contacts",
         {{{"contactId", 1}, {"name", "Bora"}, {"pubkey", toStd(peer.pub())}, {"online", true}},
          {{"contactId", 2}, {"name", "Cem"}}}},
        {"groups", {{{"groupId", kGroup}, {"name", "Ekip"}}, {{"groupId", 8}, {"name", "Aile"}}}},
        {"channels", {{{"groupId", 9}, {"name", "Duyurular"}}}},
        {"communities", {{{"id", "c1"}, {"name", "Mahalle"}, {"groups", Json::array()}}}},
        {"iceServers", Json::array()},
    };
    const Json directHistory = {
        {"t", "history"},
        {"chatKind", "direct"},
        {"chatId", 1},
        {"items",
         {{{"id", 100}, {"dir", "rcv"}, {"text", "merhaba"}, {"reactions", {{{"emoji", "👍"}, {"count", 2}}}}},
          {{"id", 101},
           {"dir", "rcv"},
           {"text", toStd(direct->cipher)},
           {"nonce", toStd(direct->nonce)},
           {"enc", true}},
          {{"id", 102},
           {"dir", "snd"},
           {"text", "görüşürüz"},
           {"file", {{"name", "a.png"}, {"url", "/f/1"}}}}}},
    };
    const Json groupHistory = {
        {"t", "history"},
        {"chatKind", "group"},
        {"chatId", kGroup},
        {"items",
         {{{"id", 200},
           {"dir", "rcv"},
           {"text", toStd(group->cipher)},
           {"nonce", toStd(group->nonce)},
           {"enc", true},
           {"senderName", "Bora"}},
          {{"id", 201}, {"dir", "rcv"}, {"text", "düz metin"}}}},
    };
    const Json telsiz = {{"t", "telsizData"},
                         {"group", "7"},
                         {"owner", "u1"},
                         {"members", {"u1", "u2"}},
                         {"speakers", Json::array()}};
    const Json keyEvent = {{"t", "groupKey"},
                           {"groupId", 8},
                           {"isOwner", true},
                           {"keyExists", false},
                           {"needProvision", {member("u2", peer.pub())}}};
    // One device for the run: making its key costs more than most inputs.
    me.engine->addGroupKey(kGroup, fuzz::groupKey('k'), 2);
    E2E::reset(std::move(me.engine));

    static Opening o;
    o.service = new TivuService;
    for (const Json &j : {state, directHistory, groupHistory, telsiz, keyEvent})
        o.service->_onData(QString::fromStdString(j.dump()));
    endTurn();
    for (const qint64 id : kKeyedGroups) {
        if (E2E::hasGroupKey(id))
            o.groupKeys.append({id, E2E::groupKeyVer(id), E2E::engine()._groupKeyList(id)});
    }
    o.secrets = static_cast<MemorySecretStore &>(SecretStore::instance()).entries();
    deviceStore = me.store.get();
    o.deviceSecrets = deviceStore->entries();
    opening = &o;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    // A new service with the template's state and the stores as the opening
    // left them, so one input cannot change what the next one meets.
    restoreSurroundings();
    {
        TivuService svc;
        copyState(svc, *opening->service);
        for (const QByteArray &frame : fuzz::lines(fuzz::input(data, size), kMaxFrames))
            svc._onData(QString::fromUtf8(frame));
        endTurn();
    }
    return 0;
}

// The event dispatcher after a realistic "state": contacts with keys, groups,
// a channel and a community, histories with reactions and encrypted messages,
// and a held group key. Each line of the input is one frame, handled in order.
// The opening frames are handled once, by the one service of the run; every
// input starts from that state again (the service rolls back to a checkpoint
// taken after the opening, the stores outside it are put back), so the run
// does not pay for the opening again and one input cannot change what the
// next one meets. The corpus replay checks the latter: each input, run again
// after other inputs, must leave the same state.
#include "core/app_settings.h"
#include "core/clock.h"
#include "core/service/tivu_service.h"
#include "fuzz/fuzz_target.h"
#include "platform/pref_store.h"

#include <QCoreApplication>
#include <QEvent>
#include <QHash>
#include <QStringDecoder>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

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
    std::shared_ptr<const TivuService::Checkpoint> checkpoint;
    QList<GroupKeys> groupKeys;
    QMap<QString, QString> deviceSecrets; // the group keys as stored
    QMap<QString, QString> secrets;       // the app's store: the pinned keys
};

Opening *opening = nullptr;
MemorySecretStore *deviceStore = nullptr;

// The settings of the run, which note whether an input wrote to them.
class WatchedPrefStore final : public MemoryPrefStore
{
public:
    bool wasWritten = false;

protected:
    void written() override { wasWritten = true; }
};
WatchedPrefStore *prefs = nullptr;

void freshSettings()
{
    auto store = std::make_unique<WatchedPrefStore>();
    prefs = store.get();
    settings().load(std::move(store));
}

// The stores and keys outside the service, as the opening left them. Every
// key the engine takes is stored, so an unchanged store means unchanged keys
// (most inputs touch neither, and making keys again is costly).
void restoreSurroundings()
{
    if (prefs->wasWritten)
        freshSettings();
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

// The state an input leaves, as far as the frames can change it: the chats,
// histories, previews and counters in full, the other lists by size.
QByteArray stateDigest(const TivuService &s)
{
    QByteArray d;
    const auto text = [&d](const std::optional<QString> &t) {
        d += t ? t->toUtf8() : QByteArray("-");
        d += '|';
    };
    const auto number = [&d](qint64 n) {
        d += QByteArray::number(n);
        d += '|';
    };
    const auto json = [&d](const Json &j) {
        d += dump(j);
        d += '|';
    };
    const auto chats = [&](const QList<Chat> &list) {
        number(list.size());
        for (const Chat &c : list) {
            text(c.key());
            text(c.name);
        }
    };
    const auto keys = [](const auto &hash) {
        auto k = hash.keys();
        std::sort(k.begin(), k.end());
        return k;
    };
    for (const std::optional<QString> &t :
         {std::optional<QString>(s.host), s.email, s.phone, s.tivuId, s.token, s.displayName, s.address,
          s.server, s.shareLinkValue, s.secCode, s.orgInviteLink, s.myRole})
        text(t);
    for (const bool b : {s._connecting, s.connected, s.noAdd, s.hadState, s.dashboardLoaded,
                         s.notifPreviewSent.value_or(false), s.secVerified.value_or(false),
                         s.secVerifiedEvent.value_or(false)})
        number(b);
    for (const std::optional<qint64> &n :
         {s.shareLinkChatId, s.secCodeChatId, s.secVerifiedChatId, s.statusViewersId, s.orgInviteLinkOrgId,
          s.orgMembersOrgId, s.groupMembersChatId})
        number(n.value_or(-1));
    for (const quint64 n :
         {s.shareLinkSerial, s.secVerifiedEvents, s.dashboardConfigVersion, s._dashboardSaves})
        number(qint64(n));
    number(s.missedCalls);
    chats(s.contacts);
    chats(s.groups);
    chats(s.channels);
    number(s.communities.size());
    for (const Community &c : s.communities) {
        text(c.id);
        text(c.name);
        text(c.orgName);
        chats(c.groups);
    }
    for (const QString &key : keys(s.history)) {
        text(key);
        for (const MsgPtr &m : s.history.value(key)) {
            number(m->id.value_or(-1));
            text(m->dir);
            text(m->text);
            text(m->ts);
            text(m->nonce);
            text(m->senderName);
            text(m->fileName());
            text(m->fileUrl());
            text(m->quoteText());
            number(m->enc | m->starred << 1 | m->delivered << 2 | m->uploading << 3 | m->pending << 4 |
                   m->unsealed << 5);
            for (const Json &r : m->reactions())
                json(r);
        }
    }
    for (const QString &key : keys(s.lastText)) {
        text(key);
        text(s.lastText.value(key));
    }
    for (const QString &key : keys(s.unread)) {
        text(key);
        number(s.unread.value(key));
    }
    for (const QString &key : keys(s.telsiz)) {
        text(key);
        if (const TelsizInfoPtr &t = s.telsiz.value(key)) {
            text(t->text);
            text(t->owner);
            text(t->speakers.join(QLatin1Char(',')));
            text(t->members.join(QLatin1Char(',')));
            number(t->everyone | t->isOwner << 1 | t->canSpeak << 2);
        }
    }
    for (const qint64 id : keys(s.pubkeys)) {
        number(id);
        text(s.pubkeys.value(id));
    }
    auto early = s.earlyDelivered.values();
    std::sort(early.begin(), early.end());
    for (const qint64 id : early)
        number(id);
    json(s.iceServers);
    for (const std::vector<Json> *list :
         {&s.locations, &s.blocked, &s.statusViewers, &s.orgMembers, &s.groupMembers})
        for (const Json &j : *list)
            json(j);
    json(s.pendingCall.value_or(Json()));
    json(s.pendingGroupCall.value_or(Json()));
    json(s.dashboardConfig.value_or(Json()));
    for (const qsizetype n : {s.outbox.size(), s.starredList.size(), s.tasks.size(), s.myStatuses.size(),
                              s.contactStatuses.size(), s.events.size(), s.notes.size(),
                              s.noteSearchResults.size(), s.noteTagPool.size(), s.linkedNotes.size(),
                              s.timeline.size(), s.plugins.size(), s.orgs.size(), s.agents.size()})
        number(n);
    return d;
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    static QCoreApplication app(*argc, *argv);
    // Time stands still: what an input leaves (stamps, rotation windows) is
    // then the input's alone.
    static ManualClock still;
    setClock(&still);
    freshSettings();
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
    o.checkpoint = o.service->checkpoint();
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
    restoreSurroundings();
    TivuService &svc = *opening->service;
    svc.rollBack(*opening->checkpoint);
    // Frames are taken from the input in place: copying each line first cost
    // as much as refusing a malformed one. They are decoded into one text
    // whose buffer stays from frame to frame (a new text per frame cost a
    // twentieth of the run); the replay checks that it decodes as
    // QString::fromUtf8 does.
    static QString frame;
    static QStringDecoder decode(QStringDecoder::Utf8,
                                 QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    const char *from = reinterpret_cast<const char *>(data);
    const char *const end = from + size;
    for (int n = 1;; ++n) {
        const auto *nl = n < kMaxFrames && from < end
                             ? static_cast<const char *>(std::memchr(from, '\n', end - from))
                             : nullptr;
        const qsizetype bytes = (nl ? nl : end) - from;
        frame.resize(decode.requiredSpace(bytes));
        frame.truncate(decode.appendToBuffer(frame.data(), QByteArrayView(from, bytes)) - frame.constData());
        if (fuzz::replaying && frame != QString::fromUtf8(from, bytes))
            std::abort();
        svc._onData(frame);
        if (!nl)
            break;
        from = nl + 1;
    }
    endTurn();
    if (fuzz::replaying) {
        const QByteArray in = fuzz::input(data, size);
        // The same input must leave the same state whatever ran before it.
        static QHash<QByteArray, QByteArray> seen;
        const QByteArray now = stateDigest(svc);
        const auto it = seen.constFind(in);
        if (it == seen.cend()) {
            seen.insert(in, now);
        } else if (*it != now) {
            qsizetype at = 0;
            while (at < it->size() && at < now.size() && it->at(at) == now.at(at))
                ++at;
            const qsizetype from = qMax<qsizetype>(0, at - 60);
            std::fprintf(stderr,
                         "an input left another state after other inputs had run:\n  %s\nfirst:  "
                         "...%s\nagain:  ...%s\n",
                         in.toPercentEncoding(" {}\":,[]").constData(), it->mid(from, 160).constData(),
                         now.mid(from, 160).constData());
            std::abort();
        }
    }
    return 0;
}

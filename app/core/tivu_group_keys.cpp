// The "groupKey" event: opening key envelopes, the owner's first key,
// provisioning members and rotation.
//
// Runs to the end inside the dispatcher's call: the key store changes its
// in-memory state at once and writes synchronously, so nothing here waits.
#include "core/tivu_service.h"

#include "e2e/e2e.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace tivu
{

namespace
{

// The parts of a "groupKey" event the handler acts on.
struct GroupKeyEvent {
    qint64 groupId = 0;
    const Json *envelope = nullptr;
    Json needProvision = Json::array();
    Json allMembers = Json::array();
    bool isOwner = false;
    bool keyExists = false;
    bool rotateNeeded = false;
};

// A member list: empty when missing or null; none when it is something else.
std::optional<Json> memberList(const Json &e, std::string_view key)
{
    const Json *m = wire::find(e, key);
    if (!m || m->is_null())
        return Json::array();
    if (!m->is_array())
        return std::nullopt;
    return *m;
}

// A version from the server, truncated to an integer; kept within 32 bits so
// later "+ 1" arithmetic can never overflow.
std::optional<qint64> envelopeVersion(const Json &envelope)
{
    const Json *v = wire::find(envelope, "keyVer");
    if (!v || v->is_null())
        return 1;
    if (!v->is_number())
        return std::nullopt;
    constexpr double lo = std::numeric_limits<qint32>::min();
    constexpr double hi = std::numeric_limits<qint32>::max();
    double d = 0;
    if (v->is_number_unsigned())
        d = double(v->get<std::uint64_t>());
    else if (v->is_number_integer())
        d = double(v->get<std::int64_t>());
    else
        d = v->get<double>();
    if (std::isnan(d))
        return std::nullopt;
    return qint64(std::trunc(std::clamp(d, lo, hi)));
}

std::optional<GroupKeyEvent> readEvent(const Json &e)
{
    GroupKeyEvent ev;
    const Json *id = wire::find(e, "groupId");
    if (!id || !(id->is_number_integer() || id->is_number_unsigned()))
        return std::nullopt;
    if (id->is_number_unsigned() &&
        id->get<std::uint64_t>() > std::uint64_t(std::numeric_limits<qint64>::max()))
        return std::nullopt;
    ev.groupId = id->get<std::int64_t>();

    if (const Json *env = wire::find(e, "envelope"); env && !env->is_null()) {
        if (!env->is_object())
            return std::nullopt;
        ev.envelope = env;
    }
    auto need = memberList(e, "needProvision");
    auto all = memberList(e, "allMembers");
    if (!need || !all)
        return std::nullopt;
    ev.needProvision = std::move(*need);
    ev.allMembers = std::move(*all);
    ev.isOwner = wire::flag(e, "isOwner");
    ev.keyExists = wire::flag(e, "keyExists");
    ev.rotateNeeded = wire::flag(e, "rotateNeeded");
    return ev;
}

// Opens an envelope into the key store; false when it cannot be opened.
bool openEnvelope(qint64 groupId, const Json &envelope, qint64 version)
{
    const Json *encKey = wire::find(envelope, "encKey");
    const Json *nonce = wire::find(envelope, "nonce");
    return E2E::openGroupKey(groupId, encKey ? wire::textForm(*encKey) : QString(),
                             nonce ? wire::textForm(*nonce) : QString(),
                             wire::optTextForm(envelope, "fromPubkey"), version);
}

} // namespace

void TivuService::_handleGroupKey(const Json &event)
{
    // A malformed event is ignored; the dispatcher still notifies.
    std::optional<GroupKeyEvent> read = readEvent(event);
    if (!read)
        return;
    const GroupKeyEvent &ev = *read;
    std::optional<qint64> envVer;
    if (ev.envelope) {
        envVer = envelopeVersion(*ev.envelope);
        if (!envVer)
            return;
    }
    const qint64 id = ev.groupId;
    bool held = E2E::hasGroupKey(id);

    if (!held && ev.envelope) {
        if (openEnvelope(id, *ev.envelope, *envVer)) {
            _reloadGroup(id);
            held = true;
        }
    } else if (!held && ev.isOwner && !ev.keyExists) {
        // The owner of a group without a key makes its first one; a rotation
        // asked for in the same event would only replace it at once.
        E2E::addGroupKey(id, E2E::newGroupKey(), 1);
        _provisionMembers(id, ev.needProvision, E2E::groupKeyVer(id));
        _reloadGroup(id);
        return;
    } else if (held && ev.envelope) {
        if (E2E::groupKeyVer(id) < *envVer && openEnvelope(id, *ev.envelope, *envVer))
            _reloadGroup(id);
    }

    if (ev.rotateNeeded && held) {
        const qint64 next = E2E::groupKeyVer(id) + 1;
        E2E::addGroupKey(id, E2E::newGroupKey(), next);
        _provisionMembers(id, ev.allMembers, next, true);
        _reloadGroup(id);
    } else if (held && !ev.needProvision.empty()) {
        _provisionMembers(id, ev.needProvision, E2E::groupKeyVer(id));
    }
}

void TivuService::_reloadGroup(qint64 groupId)
{
    _send(CmdBuilder("history").add("chatKind", QStringLiteral("group")).add("chatId", groupId).cmd());
    // A key came: what waited for it may now be readable.
    _noteChat(Chat::makeKey(QStringLiteral("group"), groupId));
    notifyListeners();
}

void TivuService::_provisionMembers(qint64 groupId, const Json &members, qint64 version, bool rotate)
{
    if (!members.is_array())
        return;
    Cmd envelopes = Cmd::array();
    for (const Json &member : members) {
        // Members that cannot be served are left out without notice.
        if (!member.is_object())
            continue;
        const Json *uid = wire::find(member, "uid");
        const Json *pub = wire::find(member, "pubkey");
        if (!uid || uid->is_null() || !pub || pub->is_null())
            continue;
        const QString key = wire::textForm(*pub);
        if (key.isEmpty())
            continue;
        const std::optional<E2ECipher> sealed = E2E::sealGroupKey(groupId, key);
        if (!sealed)
            continue;
        Cmd envelope = Cmd::object();
        put(envelope, "uid", wire::textForm(*uid));
        put(envelope, "encKey", sealed->cipher);
        put(envelope, "nonce", sealed->nonce);
        put(envelope, "keyVer", version);
        envelopes.push_back(std::move(envelope));
    }
    if (envelopes.empty())
        return;
    _send(CmdBuilder(rotate ? "groupKeyRotate" : "groupKeyPut")
              .add("chatId", groupId)
              .add("envelopes", envelopes)
              .cmd());
}

} // namespace tivu

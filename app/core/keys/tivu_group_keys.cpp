// The "groupKey" event: opening key envelopes, the owner's first key,
// provisioning members and rotation.
//
// Runs to the end inside the dispatcher's call: the key store changes its
// in-memory state at once and writes synchronously, so nothing here waits.
#include "core/service/tivu_service.h"

#include "core/clock.h"
#include "e2e/e2e.h"

#include <QPointer>
#include <QTimer>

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
    // The keys are sealed for as listed; a listed key that is not the one
    // pinned for that member leaves a line in the group first.
    _checkMembers(id, ev.needProvision);
    _checkMembers(id, ev.allMembers);

    if (!held && ev.envelope) {
        if (openEnvelope(id, *ev.envelope, *envVer)) {
            _checkKeySender(id, wire::optTextForm(*ev.envelope, "fromPubkey"));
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
        if (E2E::groupKeyVer(id) < *envVer && openEnvelope(id, *ev.envelope, *envVer)) {
            _checkKeySender(id, wire::optTextForm(*ev.envelope, "fromPubkey"));
            _reloadGroup(id);
        }
    }

    if (ev.rotateNeeded && held) {
        const auto slot = _rotations.constFind(id);
        if (slot == _rotations.cend() || _rotationDue(*slot)) {
            _rotate(id, ev.allMembers);
            return;
        }
        // Too soon after the last rotation: it waits, and members that lack
        // the key get the current one meanwhile.
        _queueRotation(id, ev.allMembers);
        if (!ev.needProvision.empty())
            _provisionMembers(id, ev.needProvision, E2E::groupKeyVer(id));
    } else if (held && !ev.needProvision.empty()) {
        _provisionMembers(id, ev.needProvision, E2E::groupKeyVer(id));
    }
}

bool TivuService::_rotationDue(const RotationSlot &slot) const
{
    return !slot.rotated || clock().elapsedMs() - slot.lastMs >= _rotationWindowMs;
}

void TivuService::_rotate(qint64 groupId, Json members)
{
    RotationSlot &slot = _rotations[groupId];
    slot.rotated = true;
    slot.lastMs = clock().elapsedMs();
    slot.waiting = false;
    slot.members = Json();
    // Versions are kept within 32 bits by the key store, so "+ 1" cannot overflow.
    const qint64 next = E2E::groupKeyVer(groupId) + 1;
    E2E::addGroupKey(groupId, E2E::newGroupKey(), next);
    _provisionMembers(groupId, members, next, true);
    _reloadGroup(groupId);
}

void TivuService::_queueRotation(qint64 groupId, const Json &members)
{
    RotationSlot &slot = _rotations[groupId];
    slot.waiting = true;
    slot.members = members;
    // Whatever seals a text or a file for the group first carries out its
    // waiting rotation, so nothing new goes out under a key a removed member holds.
    E2E::setBeforeGroupSeal([self = QPointer<TivuService>(this)](qint64 id) {
        if (self)
            self->_runWaitingRotation(id);
    });
    _armRotationTimer();
}

void TivuService::_armRotationTimer()
{
    qint64 soonest = -1;
    const qint64 now = clock().elapsedMs();
    for (const RotationSlot &slot : std::as_const(_rotations)) {
        if (!slot.waiting)
            continue;
        const qint64 left = std::max<qint64>(0, slot.lastMs + _rotationWindowMs - now);
        soonest = soonest < 0 ? left : std::min(soonest, left);
    }
    if (soonest < 0) {
        if (_rotationTimer)
            _rotationTimer->stop();
        return;
    }
    if (!_rotationTimer) {
        _rotationTimer = new QTimer(this);
        _rotationTimer->setSingleShot(true);
        QObject::connect(_rotationTimer, &QTimer::timeout, this, &TivuService::rotationTick);
    }
    // A clock that stands still (tests) must not make the timer spin.
    _rotationTimer->start(int(std::clamp<qint64>(soonest, 1, _rotationWindowMs)));
}

void TivuService::rotationTick()
{
    // Offline a due rotation waits: its envelopes would be lost. The next
    // "state" runs this again.
    if (!connected)
        return;
    QList<qint64> due;
    for (auto it = _rotations.cbegin(); it != _rotations.cend(); ++it)
        if (it->waiting && _rotationDue(*it))
            due.append(it.key());
    for (const qint64 id : std::as_const(due)) {
        const auto it = _rotations.find(id);
        if (it != _rotations.end() && it->waiting)
            _rotate(id, std::move(it->members));
    }
    _armRotationTimer();
}

void TivuService::_rotationsAfterState()
{
    // A group the account no longer lists (left, or another account signed
    // in) gets no rotation from this device.
    QSet<qint64> listed;
    for (const QList<Chat> *list : {&groups, &channels})
        for (const Chat &c : *list)
            listed.insert(c.chatId);
    for (auto it = _rotations.begin(); it != _rotations.end(); ++it) {
        if (it->waiting && !listed.contains(it.key())) {
            it->waiting = false;
            it->members = Json();
        }
    }
    rotationTick();
}

void TivuService::_runWaitingRotation(qint64 groupId)
{
    const auto it = _rotations.find(groupId);
    if (it == _rotations.end() || !it->waiting || !connected)
        return;
    _rotate(groupId, std::move(it->members));
    _armRotationTimer();
}

bool TivuService::_rotationWaiting(qint64 groupId) const
{
    const auto it = _rotations.constFind(groupId);
    return it != _rotations.cend() && it->waiting;
}

void TivuService::_reloadGroup(qint64 groupId)
{
    _send(CmdBuilder("history").add("chatKind", QStringLiteral("group")).add("chatId", groupId).cmd());
    // A key came: what waited for it may now be readable.
    _noteChat(Chat::makeKey(QStringLiteral("group"), groupId));
    notifyListeners();
}

std::optional<TivuService::MemberKey> TivuService::_memberKey(const Json &member)
{
    if (!member.is_object())
        return std::nullopt;
    const Json *uid = wire::find(member, "uid");
    const Json *pub = wire::find(member, "pubkey");
    if (!uid || uid->is_null() || !pub || pub->is_null())
        return std::nullopt;
    return MemberKey{wire::textForm(*uid), wire::textForm(*pub)};
}

void TivuService::_provisionMembers(qint64 groupId, const Json &members, qint64 version, bool rotate)
{
    if (!members.is_array())
        return;
    Cmd envelopes = Cmd::array();
    for (const Json &member : members) {
        // Members that cannot be served are left out without notice.
        const std::optional<MemberKey> m = _memberKey(member);
        if (!m || m->key.isEmpty())
            continue;
        const std::optional<E2ECipher> sealed = E2E::sealGroupKey(groupId, m->key);
        if (!sealed)
            continue;
        Cmd envelope = Cmd::object();
        put(envelope, "uid", m->uid);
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

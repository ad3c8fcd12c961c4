/*
 * Keeps the service's change notification, snapshots and single instance. Each change emits
 * changed() at once and records what it touched in a pending delta, and one queued call per
 * event-loop turn emits that merged delta. checkpoint() copies the server-fed fields, the
 * bookkeeping beside them, and the current values of the message and walkie-talkie records they
 * point to. rollBack() writes those values back into the same records, so anyone holding the
 * pointers sees the restored state. tivu() creates the service on first use and connects the
 * encrypted-media helper to it.
 */
#include "core/service/tivu_service.h"

#include "core/clock.h"
#include "core/service/chat_edits.h"
#include "core/service/ws_channel.h"
#include "e2e/enc_media.h"

namespace tivu
{

TivuService::TivuService(QObject *parent) : QObject(parent)
{
    // Both clocks start at construction, so the heartbeat's silence check counts from now and not
    // from zero.
    lastRx = clock().nowUtc();
    _lastRxMs = clock().elapsedMs();
    // Listeners may take delta() across a queued connection.
    qRegisterMetaType<ServiceDelta>();
}

TivuService::~TivuService()
{
    // The channel and timers are children and go with the object; nothing of
    // theirs may reach the half-destroyed service.
    for (const QMetaObject::Connection &c : std::as_const(_subscription))
        QObject::disconnect(c);
    _subscription.clear();
}

void TivuService::notifyListeners()
{
    Q_EMIT changed();
    _scheduleDelta();
}

void TivuService::_noteChat(const QString &chatKey)
{
    chat_edits::note(chatKey);
    _pendingDelta.chats.insert(chatKey);
    _scheduleDelta();
}

void TivuService::_noteLists(quint32 listFlags)
{
    _pendingDelta.lists |= listFlags;
    _scheduleDelta();
}

void TivuService::_noteAll()
{
    chat_edits::noteAll();
    _pendingDelta.all = true;
    _scheduleDelta();
}

void TivuService::_scheduleDelta()
{
    // While a call is queued, further notes only add to _pendingDelta; three _noteChat calls in
    // one turn produce one delta naming all three keys.
    if (_deltaScheduled)
        return;
    _deltaScheduled = true;
    // Queued: everything changed in this turn arrives in one delta.
    QMetaObject::invokeMethod(
        this,
        [this] {
            _deltaScheduled = false;
            if (_pendingDelta.isEmpty())
                return;
            // The delta is taken and reset before emitting, so notes made by a listener during
            // delta() schedule a fresh delta instead of being lost.
            const ServiceDelta what = std::move(_pendingDelta);
            _pendingDelta = ServiceDelta();
            Q_EMIT delta(what);
        },
        Qt::QueuedConnection);
}

struct TivuService::Checkpoint {
    TivuFields fields;
    // The records the fields point to, with their values then: handlers
    // change them in place.
    std::vector<std::pair<MsgPtr, Msg>> msgs;
    std::vector<std::pair<TelsizInfoPtr, TelsizInfo>> telsiz;
    InsertionOrder<qint64> earlyOrder;
    InsertionOrder<QString> telsizOrder;
    QHash<qint64, RotationSlot> rotations;
    QList<HeldUpload> heldUploads;
    qint64 lastRxMs = 0;
    bool outboxPersistBlocked = false;
    QHash<QString, int> unreadSeen;
    int unreadTotal = 0;
    int unreadDirect = 0;
    int unreadGroups = 0;
};

std::shared_ptr<const TivuService::Checkpoint> TivuService::checkpoint() const
{
    auto c = std::make_shared<Checkpoint>();
    c->fields = *this;
    // A message that is both in a history and in starredList shares one pointer, so it is saved
    // once.
    QSet<const Msg *> seen;
    const auto keep = [&](const MsgPtr &m) {
        if (m && !seen.contains(m.get())) {
            seen.insert(m.get());
            c->msgs.emplace_back(m, *m);
        }
    };
    for (const QList<MsgPtr> &list : history)
        for (const MsgPtr &m : list)
            keep(m);
    for (const MsgPtr &m : starredList)
        keep(m);
    for (const TelsizInfoPtr &t : telsiz)
        if (t)
            c->telsiz.emplace_back(t, *t);
    c->earlyOrder = _earlyOrder;
    c->telsizOrder = _telsizOrder;
    c->rotations = _rotations;
    c->heldUploads = _heldUploads;
    c->lastRxMs = _lastRxMs;
    c->outboxPersistBlocked = _outboxPersistBlocked;
    c->unreadSeen = _unreadSeen;
    c->unreadTotal = _unreadTotal;
    c->unreadDirect = _unreadDirect;
    c->unreadGroups = _unreadGroups;
    return c;
}

void TivuService::rollBack(const Checkpoint &to)
{
    // Assigning through the TivuFields base replaces only the server-fed fields and leaves the
    // channel, subscription and timers alone.
    static_cast<TivuFields &>(*this) = to.fields;
    // The values are written into the existing records instead of swapping pointers, so screens
    // holding a MsgPtr keep the service's own record.
    for (const auto &[record, value] : to.msgs)
        *record = value;
    for (const auto &[record, value] : to.telsiz)
        *record = value;
    _earlyOrder = to.earlyOrder;
    _telsizOrder = to.telsizOrder;
    _rotations = to.rotations;
    _heldUploads = to.heldUploads;
    _lastRxMs = to.lastRxMs;
    _outboxPersistBlocked = to.outboxPersistBlocked;
    _unreadSeen = to.unreadSeen;
    _unreadTotal = to.unreadTotal;
    _unreadDirect = to.unreadDirect;
    _unreadGroups = to.unreadGroups;
    // Indexes of the lists as they were since; rebuilt on first use.
    _index.clear();
    // The cached chat of the last "message" event may name a list that was just replaced.
    _lastKey.valid = false;
    // Restored waiting rotations need the timer set to match them.
    _armRotationTimer();
    _noteAll();
}

TivuService &tivu()
{
    // Lives for the whole run; never released.
    static TivuService *instance = [] {
        // The service has no parent and is never deleted, so the lambdas below can capture it
        // safely for the whole run.
        auto *service = new TivuService();
        // Attachments are fetched for this account.
        EncMedia::setAccount({[service](const QString &fileUrl) { return service->fileFull(fileUrl); },
                              [service](qint64 contactId) { return service->pubkeys.value(contactId); }});
        QObject::connect(service, &TivuService::sessionEnded, service, [] { EncMedia::sessionEnded(); });
        return service;
    }();
    return *instance;
}

} // namespace tivu

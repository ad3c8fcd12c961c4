#include "core/tivu_service.h"

#include "core/chat_edits.h"
#include "core/clock.h"
#include "core/ws_channel.h"
#include "e2e/enc_media.h"

namespace tivu
{

TivuService::TivuService(QObject *parent) : QObject(parent)
{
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
            const ServiceDelta what = std::move(_pendingDelta);
            _pendingDelta = ServiceDelta();
            Q_EMIT delta(what);
        },
        Qt::QueuedConnection);
}

TivuService &tivu()
{
    // Lives for the whole run; never released.
    static TivuService *instance = [] {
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

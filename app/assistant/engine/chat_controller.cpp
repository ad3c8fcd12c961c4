#include "assistant/engine/chat_controller.h"

#include <QFileInfo>

#include <chrono>
#include <utility>

#include "assistant/engine/qiro_recordings.h"
#include "core/clock.h"

namespace tivu
{

ChatController::ChatController(QiroConnector &connector, MessageManager &manager, QObject *parent)
    : QObject(parent), connector(connector), manager(manager)
{
    subscription =
        connect(&connector.transport, &QiroTransport::incoming, this, &ChatController::_onIncoming);
    // Texts that waited for the connection are marked sent once the service has sent them.
    connect(&connector.transport, &QiroTransport::delivered, this, [this] {
        if (!this->manager.outbox.isEmpty())
            flushOutbox();
    });
    _idleTimer.setSingleShot(true);
    _idleTimer.setInterval(kIdleDelayMs);
    // A send within the delay has moved the phase on; it is left as it is.
    connect(&_idleTimer, &QTimer::timeout, this, [this] {
        if (phase == QiroPhase::completed)
            _setPhase(QiroPhase::idle);
    });
}

ChatController::~ChatController() = default;

void ChatController::dispose()
{
    disconnect(subscription);
    _idleTimer.stop();
}

QString ChatController::_newId()
{
    const auto us = std::chrono::duration_cast<std::chrono::microseconds>(
                        std::chrono::system_clock::now().time_since_epoch())
                        .count();
    return QLatin1Char('m') + QString::number(qint64(us)) + QLatin1Char('_') + QString::number(counter++);
}

void ChatController::_setPhase(QiroPhase next)
{
    if (phase == next)
        return;
    phase = next;
    Q_EMIT changed();
}

void ChatController::sendText(const QString &text, const QiroMessagePtr &replyTo)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return;
    auto m = std::make_shared<QiroMessage>(QiroMessage::text(
        _newId(), t, clock().now(), replyTo ? std::optional<QString>(replyTo->id) : std::nullopt,
        replyTo ? std::optional<QString>(replyTo->preview()) : std::nullopt));
    _dispatch(m);
}

void ChatController::_dispatch(const QiroMessagePtr &message)
{
    manager.addOptimistic(message);
    _afterDispatch(message);
    connector.sendMessage(message->id, message->firstText(), message->att);
}

void ChatController::_afterDispatch(const QiroMessagePtr &message)
{
    if (connector.online()) {
        manager.markStatus(message->id, QiroSendStatus::sent);
        pendingId = message->id;
        _setPhase(QiroPhase::thinking);
    } else {
        _setPhase(QiroPhase::idle);
    }
}

void ChatController::sendVoice(const QString &path)
{
    auto m = std::make_shared<QiroMessage>();
    m->id = _newId();
    m->role = QStringLiteral("user");
    m->ts = clock().now();
    m->status = QiroSendStatus::sending;
    m->att = path;
    manager.addOptimistic(m);
    pendingId = m->id;
    _setPhase(QiroPhase::thinking);
    _upload(m, false, QString());
}

void ChatController::sendFile(const QString &path, const QString &name)
{
    auto m = std::make_shared<QiroMessage>();
    m->id = _newId();
    m->role = QStringLiteral("user");
    m->blocks.append(QiroBlock::textBlock(QiroMessage::documentPrefix() + name));
    m->ts = clock().now();
    m->status = QiroSendStatus::sending;
    m->att = path;
    m->kind = QStringLiteral("file");
    manager.addOptimistic(m);
    pendingId = m->id;
    _setPhase(QiroPhase::thinking);
    _upload(m, true, name);
}

void ChatController::_upload(const QiroMessagePtr &message, bool isFile, const QString &name)
{
    const QString id = message->id;
    const QString path = message->att.value_or(QString());
    _stopUpload(id);
    auto *context = new QObject(this);
    _uploads.insert(id, context);
    // The upload is over: its context goes (later, as its request is still calling back).
    const auto finished = [this, id, context] {
        if (_uploads.value(id) == context)
            _uploads.remove(id);
        context->deleteLater();
    };
    if (isFile) {
        connector.uploadFile(path, name, context, [this, id, finished](bool ok, const QString &failure) {
            finished();
            _uploadEnded(id, ok, failure);
        });
        return;
    }
    connector.uploadVoice(
        path, context, [this, id, path, finished](std::optional<QString> transcript, const QString &failure) {
            finished();
            if (!transcript) {
                _uploadEnded(id, false, failure);
                return;
            }
            // A recording that went up is not needed again; a failed one stays for retry.
            qiroDropRecording(path);
            _uploadEnded(id, true, QString());
            if (!transcript->isEmpty())
                manager.attachTranscript(id, *transcript);
        });
}

void ChatController::_uploadEnded(const QString &id, bool ok, const QString &failure)
{
    if (ok) {
        // The phase and the awaited id stay until the reply arrives.
        manager.markStatus(id, QiroSendStatus::sent);
        return;
    }
    manager.markStatus(id, QiroSendStatus::failed);
    // A later send may await its own reply; only this upload's wait ends here.
    if (pendingId == id) {
        pendingId.reset();
        _setPhase(QiroPhase::idle);
    }
    Q_EMIT uploadFailed(id, failure);
}

bool ChatController::_stopUpload(const QString &id)
{
    QObject *context = _uploads.take(id);
    if (!context)
        return false;
    delete context;
    return true;
}

void ChatController::cancelPending()
{
    if (pendingId) {
        // A recording or document still going up is stopped on the wire too.
        _stopUpload(*pendingId);
        connector.cancel(*pendingId);
        manager.markStatus(*pendingId, QiroSendStatus::failed);
        // pendingId stays, so the reply to the cancelled request is known and dropped.
    }
    _setPhase(QiroPhase::idle);
}

void ChatController::_onIncoming(const QiroJson &value)
{
    if (pendingId && connector.isCancelled(*pendingId)) {
        connector.done(*pendingId);
        pendingId.reset();
        _setPhase(QiroPhase::idle);
        return;
    }
    QList<QiroBlock> blocks = QiroBlock::parse(value);
    if (blocks.isEmpty())
        return;
    auto m = std::make_shared<QiroMessage>();
    m->id = _newId();
    m->role = QStringLiteral("qiro");
    m->blocks = std::move(blocks);
    m->ts = clock().now();
    m->status = QiroSendStatus::received;
    manager.add(m);
    if (pendingId)
        connector.done(*pendingId);
    pendingId.reset();
    _setPhase(QiroPhase::completed);
    _idleTimer.start();
}

void ChatController::retry(const QString &id)
{
    const QiroMessagePtr m = manager.byId(id);
    if (!m)
        return;

    if (m->att) {
        // One upload at a time: the running one goes on.
        if (_uploads.contains(id))
            return;
        // A recording or document goes up again while its file is there;
        // otherwise it stays failed.
        if (!QFileInfo::exists(*m->att)) {
            if (m->status != QiroSendStatus::failed)
                manager.markStatus(id, QiroSendStatus::failed);
            return;
        }
        const bool isFile = m->isDocument();
        const QString name = m->documentName().value_or(QFileInfo(*m->att).fileName());
        manager.markStatus(id, QiroSendStatus::sending);
        pendingId = id;
        _setPhase(QiroPhase::thinking);
        _upload(m, isFile, name);
        return;
    }

    // A text: the request held for it, or (from an earlier run) its own text.
    const bool held = connector.requests.contains(id);
    const QString text = m->firstText();
    if (!held && text.trimmed().isEmpty()) {
        if (m->status != QiroSendStatus::failed)
            manager.markStatus(id, QiroSendStatus::failed);
        return;
    }
    manager.markStatus(id, QiroSendStatus::sending);
    if (held)
        connector.retry(id);
    else
        connector.sendMessage(id, text);
    pendingId = id;
    if (connector.online()) {
        manager.markStatus(id, QiroSendStatus::sent);
        _setPhase(QiroPhase::thinking);
    } else {
        // The service keeps the text until the connection is back; the message
        // is marked sent when it has gone out.
        manager._requeue(m);
    }
}

void ChatController::flushOutbox()
{
    if (!connector.online())
        return;
    // Every waiting text was handed to the service, whose own outbox sends it;
    // sending it here as well would deliver it twice.
    if (connector.transport.hasQueuedTexts())
        return;
    const QList<QiroMessagePtr> drained = manager.drainOutbox();
    for (const QiroMessagePtr &m : drained) {
        connector.requests.insert(m->id, QiroRequest{m->firstText(), m->att, false});
        manager.markStatus(m->id, QiroSendStatus::sent);
    }
    if (!drained.isEmpty()) {
        pendingId = drained.last()->id;
        _setPhase(QiroPhase::thinking);
    }
}

void ChatController::resumeStored()
{
    QStringList queued = connector.transport.queuedTexts();
    QList<QiroMessagePtr> waiting;
    QList<QiroMessagePtr> settled;
    QList<QiroMessagePtr> failed;
    bool replyAfter = false;
    const QList<QiroMessagePtr> all = manager.items;
    for (qsizetype i = all.size() - 1; i >= 0; --i) {
        const QiroMessagePtr &m = all.at(i);
        if (!m->isUser()) {
            replyAfter = replyAfter || m->status == QiroSendStatus::received;
            continue;
        }
        // A reply answers the last user message before it, not earlier ones.
        const bool answered = std::exchange(replyAfter, false);
        // Messages of this run (in the outbox, or uploading) are left alone.
        if (m->status != QiroSendStatus::sending || manager.outbox.contains(m) || _uploads.contains(m->id))
            continue;
        if (!m->att) {
            const QString text = m->firstText();
            // The newest stored text matches the newest queued one.
            const qsizetype at = queued.lastIndexOf(text);
            if (!text.isEmpty() && at >= 0) {
                queued.removeAt(at);
                waiting.prepend(m);
                continue;
            }
        }
        (answered ? settled : failed).append(m);
    }
    // The service's outbox sends these once; they are marked sent when it has.
    for (const QiroMessagePtr &m : std::as_const(waiting))
        manager._requeue(m);
    for (const QiroMessagePtr &m : std::as_const(settled))
        manager.markStatus(m->id, QiroSendStatus::sent);
    for (const QiroMessagePtr &m : std::as_const(failed))
        manager.markStatus(m->id, QiroSendStatus::failed);
}

void ChatController::forget()
{
    for (QObject *context : std::as_const(_uploads))
        delete context;
    _uploads.clear();
    connector.requests.clear();
    pendingId.reset();
    _idleTimer.stop();
    _setPhase(QiroPhase::idle);
}

} // namespace tivu

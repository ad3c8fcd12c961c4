#pragma once
// Drives the assistant conversation: turns the user's texts, recordings and
// documents into messages of the store, hands them to the connector, tracks
// the one request whose reply is awaited and keeps the conversation phase.
#include <QHash>
#include <QObject>
#include <QString>
#include <QTimer>

#include <optional>

#include "assistant/engine/message_manager.h"
#include "assistant/engine/qiro_transport.h"

namespace tivu
{

class ChatController : public QObject
{
    Q_OBJECT
public:
    ChatController(QiroConnector &connector, MessageManager &manager, QObject *parent = nullptr);
    ~ChatController() override;

    QiroConnector &connector;
    MessageManager &manager;
    QMetaObject::Connection subscription;
    QiroPhase phase = QiroPhase::idle;
    std::optional<QString> pendingId;
    qint64 counter = 0;

    // How long "completed" shows before the phase returns to idle.
    static constexpr int kIdleDelayMs = 400;

    void sendText(const QString &text, const QiroMessagePtr &replyTo = nullptr);
    void sendVoice(const QString &path);
    void sendFile(const QString &path, const QString &name);
    void cancelPending();
    void retry(const QString &id);
    // Marks the texts that waited for the connection as sent once the service
    // has sent them, and awaits the reply to the last.
    void flushOutbox();
    void _setPhase(QiroPhase phase);
    void dispose();
    // After a restart: a message left sending whose text still waits in this
    // account's outbox stays sending until it has gone out; any other one is
    // failed (so it can be retried), or sent when the history holds its answer.
    void resumeStored();
    // The account has gone: no wait, no request, no upload of it goes on.
    void forget();
    // Whether the message's recording or document is being uploaded.
    bool uploading(const QString &id) const { return _uploads.contains(id); }

    QString _newId();
    void _dispatch(const QiroMessagePtr &message);
    void _afterDispatch(const QiroMessagePtr &message);
    void _onIncoming(const QiroJson &value);

    // The step back to idle after a reply.
    QTimer _idleTimer;

Q_SIGNALS:
    void changed();
    // A recording or document did not go up (not when it was stopped); failure says why.
    void uploadFailed(const QString &id, const QString &failure);

private:
    void _upload(const QiroMessagePtr &message, bool isFile, const QString &name);
    void _uploadEnded(const QString &id, bool ok, const QString &failure);
    // Ends a running upload without calling it back: its request is aborted.
    bool _stopUpload(const QString &id);

    // Each running upload's context, by message id; deleting it aborts the request.
    QHash<QString, QObject *> _uploads;
};

} // namespace tivu

#pragma once
// Drives the assistant conversation: turns the user's texts, recordings and
// documents into messages of the store, hands them to the connector, tracks
// the one request whose reply is awaited and keeps the conversation phase.
#include <QObject>
#include <QString>
#include <QTimer>

#include <optional>

#include "assistant/message_manager.h"
#include "assistant/qiro_connector.h"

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

    QString _newId();
    void _dispatch(const QiroMessagePtr &message);
    void _afterDispatch(const QiroMessagePtr &message);
    void _onIncoming(const QiroJson &value);

    // The step back to idle after a reply.
    QTimer _idleTimer;

Q_SIGNALS:
    void changed();

private:
    void _upload(const QiroMessagePtr &message, bool isFile, const QString &name);
    void _uploadEnded(const QString &id, bool ok);
};

} // namespace tivu

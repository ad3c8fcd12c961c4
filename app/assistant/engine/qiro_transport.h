#pragma once
// Between the assistant controller and its transport: the transport interface
// and the book of requests, one per user message sent.
#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

#include "assistant/engine/qiro_text.h"

namespace tivu
{

// How the assistant reaches its server. Results of uploads come back later,
// on the UI thread, and only while `context` lives; a failed one says why in
// the user's words.
class QiroTransport : public QObject
{
    Q_OBJECT
public:
    using VoiceDone = std::function<void(std::optional<QString> transcript, const QString &failure)>;
    using FileDone = std::function<void(bool ok, const QString &failure)>;

    using QObject::QObject;

    // An empty text does nothing.
    virtual void send(const QString &text) = 0;
    virtual void uploadVoice(const QString &path, QObject *context, VoiceDone done) = 0;
    virtual void uploadFile(const QString &path, const QString &name, QObject *context, FileDone done) = 0;
    virtual bool online() const = 0;
    // The texts handed to send() that still wait for the connection, oldest first.
    virtual QStringList queuedTexts() const = 0;
    bool hasQueuedTexts() const { return !queuedTexts().isEmpty(); }

Q_SIGNALS:
    // One reply value: a text, or the decoded JSON value of a text.
    void incoming(const tivu::QiroJson &value);
    // The connection is up and every text handed over has gone out.
    void delivered();
};

struct QiroRequest {
    QString text;
    std::optional<QString> attachmentPath;
    bool cancelled = false;
};

class QiroConnector
{
public:
    explicit QiroConnector(QiroTransport &transport) : transport(transport) {}

    QiroTransport &transport;
    // Message id -> its request; memory only.
    QHash<QString, QiroRequest> requests;

    // Stores a new request under the id (replacing any earlier one) and hands
    // the text to the transport; the attachment path is only kept.
    QiroRequest sendMessage(const QString &id, const QString &text,
                            const std::optional<QString> &attachmentPath = std::nullopt);
    void cancel(const QString &id);
    bool isCancelled(const QString &id) const;
    std::optional<QiroRequest> done(const QString &id);
    // Sends the stored request of the id again ("" and no path when there is none).
    void retry(const QString &id);
    bool online() const { return transport.online(); }
    void uploadVoice(const QString &path, QObject *context, QiroTransport::VoiceDone done)
    {
        transport.uploadVoice(path, context, std::move(done));
    }
    void uploadFile(const QString &path, const QString &name, QObject *context, QiroTransport::FileDone done)
    {
        transport.uploadFile(path, name, context, std::move(done));
    }
};

} // namespace tivu

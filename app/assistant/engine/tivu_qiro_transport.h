#pragma once
// The assistant rides on the server chat "ai:0": texts go out as ordinary chat
// texts of that chat, every new received message of it is a reply, and
// recordings and documents are uploaded over HTTP.
#include <QString>

#include "assistant/engine/qiro_transport.h"
#include "records/records.h"

namespace tivu
{

class HttpClient;

// Recordings and documents above this are refused before anything is read or sent.
inline constexpr qint64 kQiroMaxUploadBytes = 200LL * 1024 * 1024;
class TivuService;
struct ServiceDelta;

class _TivuQiroTransport : public QiroTransport
{
    Q_OBJECT
public:
    // Starts listening to the service at once: replies are counted from the
    // history as it stands now.
    explicit _TivuQiroTransport(TivuService &service, HttpClient *http = nullptr, QObject *parent = nullptr);

    static QString chatKey() { return QStringLiteral("ai:0"); }

    void send(const QString &text) override;
    // Transcript ("" when the server gives none), or none and why on any failure.
    void uploadVoice(const QString &path, QObject *context, VoiceDone done) override;
    void uploadFile(const QString &path, const QString &name, QObject *context, FileDone done) override;
    bool online() const override;
    // Only the signed-in account's texts: another account's wait for it.
    QStringList queuedTexts() const override;
    // The account has gone with its history: replies are counted afresh.
    void _forget() { _seen = 0; }

    // Emits every received entry of the history beyond what was seen.
    void _pump();
    // A trimmed text starting with "{" or "[" as its JSON value when it decodes;
    // any other text unchanged.
    static QiroJson _decode(const QString &text);

    qsizetype _seen = 0;
    const Chat _chat;

    // How long an upload may go without a byte sent or received (tests shorten it).
    int uploadStallMs;

private:
    void _onDelta(const ServiceDelta &what);
    HttpClient &_http() const;

    TivuService &_service;
    HttpClient *_httpClient;
};

} // namespace tivu

#pragma once
// The assistant conversation's records: messages, their content blocks and the
// buttons of a block, and the rules that turn a reply value into blocks.
#include <QDateTime>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

#include "assistant/engine/qiro_state.h"
#include "assistant/engine/qiro_text.h"

namespace tivu
{

enum class QiroBlockType {
    text,
    card,
    route,
    map,
    hotel,
    weather,
    image,
    event,
    navigation,
    action,
    unknown
};

// A type word (any case) or none -> the type; any other word is unknown.
QiroBlockType qiroTypeFrom(const std::optional<QString> &word);
// The upper-case value name: "TEXT", "CARD", ..., "UNKNOWN".
QString qiroTypeName(QiroBlockType type);

struct QiroAction {
    QString label;                      // "" when none
    QString action;                     // "navigate", "open", "link" or any other word
    QiroJson data = QiroJson::object(); // arguments; empty when none

    static QiroAction fromJson(const QiroJson &object);
};

struct QiroBlock {
    QiroBlockType type = QiroBlockType::text;
    // The whole source object, every member kept; a local text block holds only {"text": ...}.
    QiroJson data = QiroJson::object();
    QList<QiroAction> actions;

    static QiroBlock textBlock(const QString &text);

    // One block from a text or an object; none when the value is neither, or
    // when its "actions"/"buttons" is there but not a list.
    static std::optional<QiroBlock> fromJson(QiroJson value);
    // Any reply value -> blocks; none when the value is unreadable as a whole.
    static std::optional<QList<QiroBlock>> tryParse(QiroJson value);
    // The same, with an unreadable value giving no blocks.
    static QList<QiroBlock> parse(QiroJson value);

    QString title() const;
    QString text() const;
    QString subtitle() const;
    QString distance() const;
    QString status() const;
    std::optional<double> lat() const;
    std::optional<double> lng() const;
    std::optional<double> rating() const;
    std::optional<QString> imageUrl() const;
};

struct QiroMessage {
    QString id;
    QString role; // "user" or "qiro"
    QList<QiroBlock> blocks;
    QDateTime ts;
    QiroSendStatus status = QiroSendStatus::sending;
    std::optional<QString> att;  // local path of the recording or file sent with it
    std::optional<QString> kind; // "file" for a document; never stored
    std::optional<QString> replyToId;
    std::optional<QString> replyPreview;

    // A user message, sending, with one text block when the trimmed text is not empty.
    static QiroMessage text(const QString &id, const QString &text, const QDateTime &ts,
                            const std::optional<QString> &replyToId = std::nullopt,
                            const std::optional<QString> &replyPreview = std::nullopt);

    bool isUser() const { return role == QLatin1String("user"); }
    // One-line summary: the first block's text or title, "[type]", or "📎 ek".
    QString preview() const;
    // The text of the first block when it is a text block, else "".
    QString firstText() const;
    // A document the user sent: marked so when sent in this run; read back
    // from storage, its text block names it and its file is no recording.
    bool isDocument() const;
    // The document's name, as its text block ("📎 " and the name) gives it.
    std::optional<QString> documentName() const;
    static QString documentPrefix() { return QStringLiteral("📎 "); }
};

// Messages are shared by the store's list, its outbox and every snapshot, and
// changed in place.
using QiroMessagePtr = std::shared_ptr<QiroMessage>;

// The server keeps the assistant's messages as the reply's JSON text: the
// preview of such a stored text; a text that is not a reply reads as it is.
QString qiroStoredPreview(const QString &stored);

} // namespace tivu

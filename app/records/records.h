#pragma once
// Records decoded from the server's events. Plain structs with public fields and no
// equality of their own: two records are the same only when they are the same object.
// Every `fromJson` throws DecodeError when a member has the wrong type (or when the
// value is not a map); missing members take the defaults written beside the fields.

#include "records/packed_text.h"
#include "records/wire.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace tivu
{

// A reference to one conversation.
struct Chat {
    QString chatKind{}; // "direct", "group" (groups and channels) or "ai"
    qint64 chatId = 0;
    QString name{};

    Chat() = default;
    Chat(QString kind, qint64 id, QString chatName)
        : chatKind(std::move(kind)), chatId(id), name(std::move(chatName))
    {
    }

    // The chat key, e.g. "direct:12"; it indexes histories, previews, unread counts.
    QString key() const { return makeKey(chatKind, chatId); }
    static QString makeKey(const QString &kind, qint64 id);

    // From a "contacts" item: "contactId", kind "direct".
    static Chat fromContact(const Json &item);
    // From a "groups"/"channels" item or a community's group: "groupId", kind "group".
    static Chat fromGroup(const Json &item);
};

// Each element: {"emoji": as sent, "count": integer, "mine": bool}. Kept as maps and
// changed in place by "reaction" events.
using Reactions = std::vector<Json>;

// Named arguments of Msg's direct constructor, e.g. Msg("snd", text, ts, {.pending = true}).
struct MsgOptions {
    std::optional<qint64> id{};
    std::optional<QString> fileName{};
    std::optional<QString> fileUrl{};
    std::optional<QString> quoteText{};
    bool enc = false;
    std::optional<QString> nonce{};
    bool starred = false;
    std::optional<QString> senderName{};
    bool delivered = false;
    bool uploading = false;
    bool pending = false;
    std::optional<QByteArray> localBytes{};
    Reactions reactions{};
};

// Members of a message that few messages have: kept out of line, made on the
// first write of one of them.
struct MsgExtras {
    std::optional<QString> fileName{};
    std::optional<QString> fileUrl{}; // server path
    std::optional<QString> quoteText{};
    std::optional<QByteArray> localBytes{};
    Reactions reactions{};
};

// One chat message. Stored once and shared (MsgPtr): decryption, delivery, stars and
// reactions change the stored object, and every holder sees it. Every received
// message is kept for the whole run, so the record is small: the direction and
// repeated sender names share one copy, time stamps and nonces are packed into
// the record, and the members few messages have live in a lazily made MsgExtras
// behind accessors.
struct Msg {
    std::optional<qint64> id{}; // none for local bubbles
    bool enc = false;
    bool starred = false;
    bool delivered = false;
    bool uploading = false; // local placeholder of a file being uploaded
    bool pending = false;   // local bubble waiting in the outbox
    bool unsealed = false;  // came in plain in a chat that is sealed: who wrote it is unproven
    // The quote names no message this device opened in a sealed chat: drawn as
    // not verifiable, never with the server's words (quoteText is then none).
    bool quoteUnverified = false;
    // The client's own key-change line: set only where the client makes one,
    // never by decoding.
    bool keyNotice = false;
    QString dir{}; // "snd" or "rcv"; decoding refuses any other
    QString text{};
    PackedText<24> ts{}; // ISO-8601
    PackedText<32> nonce{};
    PackedText<16> senderName{};
    // Keyed digest of the sealed text as it came, set once it opened: what a
    // later quote, which carries that sealed text, is matched by. 0 otherwise.
    quint64 sealTag = 0;

    Msg() = default;
    Msg(QString direction, QString body, std::optional<QString> stamp, MsgOptions named = {});
    Msg(const Msg &o);
    Msg &operator=(const Msg &o);
    Msg(Msg &&) noexcept = default;
    Msg &operator=(Msg &&) noexcept = default;
    ~Msg() = default;

    const std::optional<QString> &fileName() const { return _x ? _x->fileName : noText(); }
    const std::optional<QString> &fileUrl() const { return _x ? _x->fileUrl : noText(); }
    const std::optional<QString> &quoteText() const { return _x ? _x->quoteText : noText(); }
    const std::optional<QByteArray> &localBytes() const;
    const Reactions &reactions() const;
    void setFileName(std::optional<QString> v);
    void setFileUrl(std::optional<QString> v);
    void setQuoteText(std::optional<QString> v);
    void setLocalBytes(std::optional<QByteArray> v);
    // The reactions to change in place.
    Reactions &editReactions() { return extras().reactions; }

    bool isImage() const;
    bool isAudio() const;

    static Msg fromJson(const Json &j);
    // The one shared copy of a direction or sender name.
    static QString shared(const QString &text);

private:
    static const std::optional<QString> &noText();
    MsgExtras &extras();

    std::unique_ptr<MsgExtras> _x;
};
using MsgPtr = std::shared_ptr<Msg>;

struct Community {
    QString id{};   // sent back as "communityId"
    QString name{}; // "?" when missing
    QList<Chat> groups{};
    std::optional<QString> orgName{};

    static Community fromJson(const Json &j);
};

// What a note is linked to: a chat, a task or an event.
struct NoteLink {
    QString kind{};
    std::optional<QString> chatKind{}; // set when a chat is linked
    qint64 refId = 0;
    QString label{}; // display only, never sent

    // {"kind", "refId"} and "chatKind" only when set.
    Cmd toJson() const;
    static NoteLink fromJson(const Json &j);
};

struct NoteFile {
    qint64 id = 0;
    QString name{};
    QString url{}; // server path

    static NoteFile fromJson(const Json &j);
};

struct Note {
    qint64 id = 0;
    QString title{};
    QString body{};
    std::optional<QString> color{};
    bool pinned = false;
    qint64 updatedAt = 0; // epoch ms
    QStringList tags{};
    QList<NoteFile> files{};
    std::optional<NoteLink> link{};

    static Note fromJson(const Json &j);
};

struct CalEvent {
    qint64 id = 0;
    QString title{};
    QString notes{};
    QString yer{};      // place
    qint64 startAt = 0; // epoch ms
    std::optional<qint64> endAt{};
    bool allDay = false;
    std::optional<qint64> remindMin{}; // minutes before the start
    bool owner = false;
    QStringList participants{};

    static CalEvent fromJson(const Json &j);
};

struct Task {
    qint64 id = 0;
    QString title{};
    QString notes{};
    QString status = QStringLiteral("todo"); // "todo", "doing", "done"
    std::optional<qint64> dueAt{};
    bool owner = false;
    std::optional<QString> ownerName{};
    std::optional<QString> assigneeUid{};
    std::optional<QString> assigneeName{};

    static Task fromJson(const Json &j);
};

struct TimelineItem {
    QString kind{};
    std::optional<qint64> refId{};
    QString title{};
    QString subtitle{};
    bool viaQiro = false;
    qint64 ts = 0; // epoch ms

    // The item must carry an integer "id", which is not kept.
    static TimelineItem fromJson(const Json &j);
};

struct AiAgent {
    qint64 id = 0;
    QString name{};
    QString icon = QStringLiteral("🤖");
    QString persona{};

    static AiAgent fromJson(const Json &j);
};

struct PluginApp {
    QString key{}; // passed to the launch request
    QString name{};
    QString description{};
    QString icon = QStringLiteral("🧩");

    static PluginApp fromJson(const Json &j);
};

struct OrgInfo {
    qint64 id = 0;
    QString name{};
    QString role = QStringLiteral("member");

    static OrgInfo fromJson(const Json &j);
};

// One status (story).
struct StatusItem {
    qint64 id = 0;
    QString ownerUid{};
    QString ownerName = QStringLiteral("?");
    QString kind = QStringLiteral("text"); // "text" or "image"
    QString text{};
    std::optional<QString> color{}; // "#rrggbb"
    std::optional<QString> fileUrl{};
    qint64 createdAt = 0;
    bool viewedByMe = false;

    static StatusItem fromJson(const Json &j);
};

struct GraphNode {
    QString kind{}; // note, task, event, contact, group or tag
    Json id{};      // as sent: an integer, or a text for a tag
    QString title{};
    std::optional<QString> relation{};

    static GraphNode fromJson(const Json &j);
};

struct GraphResult {
    GraphNode center{};
    QList<GraphNode> neighbors{};

    // "center" is required.
    static GraphResult fromJson(const Json &j);
};

struct SearchContactHit {
    qint64 id = 0;
    QString name{};

    static SearchContactHit fromJson(const Json &j);
};

struct SearchGroupHit {
    qint64 groupId = 0;
    QString name{};
    QString tip = QStringLiteral("group"); // "group" or "channel"

    static SearchGroupHit fromJson(const Json &j);
};

struct SearchMessageHit {
    QString chatKind{};
    qint64 chatId = 0;
    QString chatName{};
    QString text{};
    std::optional<QString> fileName{};

    static SearchMessageHit fromJson(const Json &j);
};

struct UniversalSearchResults {
    QList<SearchContactHit> contacts{};
    QList<SearchGroupHit> groups{};
    QList<Task> tasks{};
    QList<CalEvent> events{};
    QList<Note> notes{};
    QList<SearchMessageHit> messages{};

    bool isEmpty() const;
    // From the event's "results" map.
    static UniversalSearchResults fromJson(const Json &j);
};

// Walkie-talkie state of one group. A default-made instance is the state of a group
// the server has said nothing about: everyone and canSpeak true, the rest empty.
struct TelsizInfo {
    QString text{}; // replaced in place by "telsizLog"
    std::optional<QString> owner{};
    bool everyone = true;
    QStringList speakers{};
    bool isOwner = false;
    bool canSpeak = true;
    QStringList members{};

    static const TelsizInfo &fallback();
    // From a "telsizData" event.
    static TelsizInfo fromJson(const Json &j);
};
using TelsizInfoPtr = std::shared_ptr<TelsizInfo>;

} // namespace tivu

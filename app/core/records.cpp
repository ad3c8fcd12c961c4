/*
 * Turns wire JSON into the app's records: chats, messages, communities, statuses and walkie-talkie
 * info. Each fromJson passes its input to object() with a label naming the record, then reads its
 * fields through the wire helpers, using a default or an empty optional where a field may be
 * missing. Contacts and a community's groups share one chat helper, and a message's reactions are
 * rebuilt one by one as small JSON objects.
 */
#include "core/records.h"

namespace tivu
{

using namespace wire;

namespace
{

// The id key depends on the source ("contactId" or "groupId"), and a missing name becomes "?".
Chat chatFrom(const Json &item, const char *idKey, const QString &kind)
{
    object(item, "chat");
    return Chat(kind, integer(item, idKey), strictText(item, "name", QStringLiteral("?")));
}

// Lower-cased file-name suffix test, exact at the end (no trailing-newline slack).
bool hasSuffix(const std::optional<QString> &name, std::initializer_list<QLatin1String> suffixes)
{
    // No file name means no media type. For names shorter than five characters, right() returns
    // the whole name, so "a.png" is still tested. "photo.JPEG" gives ".jpeg" and matches.
    if (!name)
        return false;
    // Lower-casing maps each character to one or more, so the last five characters
    // are enough to decide a suffix of at most five.
    const QString tail = name->right(5).toLower();
    for (const QLatin1String &s : suffixes) {
        if (tail.endsWith(s))
            return true;
    }
    return false;
}

// Copies the emoji as it came, or null when it is absent; count defaults to 0.
Json reactionFrom(const Json &e)
{
    object(e, "reactions");
    Json r = Json::object();
    const Json *emoji = find(e, "emoji");
    r["emoji"] = emoji ? *emoji : Json();
    r["count"] = integerOr(e, "count", 0);
    r["mine"] = flag(e, "mine");
    return r;
}

} // namespace

// Joins kind and id with a colon, so kind "group" and id 7 give "group:7".
QString Chat::makeKey(const QString &kind, qint64 id)
{
    return kind + QLatin1Char(':') + QString::number(id);
}

Chat Chat::fromContact(const Json &item)
{
    return chatFrom(item, "contactId", QStringLiteral("direct"));
}

Chat Chat::fromGroup(const Json &item)
{
    return chatFrom(item, "groupId", QStringLiteral("group"));
}

Msg::Msg(QString direction, QString body, std::optional<QString> stamp, MsgOptions named)
    : id(named.id), dir(std::move(direction)), text(std::move(body)), ts(std::move(stamp)),
      fileName(std::move(named.fileName)), fileUrl(std::move(named.fileUrl)),
      quoteText(std::move(named.quoteText)), enc(named.enc), nonce(std::move(named.nonce)),
      starred(named.starred), senderName(std::move(named.senderName)), delivered(named.delivered),
      uploading(named.uploading), pending(named.pending), localBytes(std::move(named.localBytes)),
      reactions(std::move(named.reactions))
{
}

bool Msg::isImage() const
{
    return hasSuffix(fileName, {QLatin1String(".png"), QLatin1String(".jpg"), QLatin1String(".jpeg"),
                                QLatin1String(".gif"), QLatin1String(".webp")});
}

bool Msg::isAudio() const
{
    return hasSuffix(fileName, {QLatin1String(".m4a"), QLatin1String(".aac"), QLatin1String(".mp3"),
                                QLatin1String(".ogg"), QLatin1String(".wav")});
}

// Fields not read here (uploading, pending, localBytes) keep the defaults of Msg(). The file name
// and URL are set only when a "file" object is present, and the quote text only when a "quote"
// object is present.
Msg Msg::fromJson(const Json &j)
{
    object(j, "message");
    Msg m;
    m.id = optInteger(j, "id");
    m.dir = requiredText(j, "dir");
    m.text = strictText(j, "text");
    m.ts = optText(j, "ts");
    if (const Json *file = optObject(j, "file")) {
        m.fileName = optText(*file, "name");
        m.fileUrl = optText(*file, "url");
    }
    if (const Json *quote = optObject(j, "quote"))
        m.quoteText = optText(*quote, "text");
    m.enc = flag(j, "enc");
    m.nonce = optTextForm(j, "nonce");
    m.starred = flag(j, "starred");
    m.senderName = optTextForm(j, "senderName");
    m.delivered = flag(j, "delivered");
    if (const Json *list = optArray(j, "reactions")) {
        m.reactions.reserve(list->size());
        for (const Json &e : *list)
            m.reactions.push_back(reactionFrom(e));
    }
    return m;
}

Community Community::fromJson(const Json &j)
{
    object(j, "community");
    Community c;
    c.id = requiredText(j, "id");
    c.name = strictText(j, "name", QStringLiteral("?"));
    // Each group goes through Chat::fromGroup, so it gets the kind "group" and its id from
    // "groupId".
    c.groups = mapEach(j, "groups", &Chat::fromGroup);
    c.orgName = optText(j, "orgName");
    return c;
}

StatusItem StatusItem::fromJson(const Json &j)
{
    object(j, "status");
    StatusItem s;
    s.id = integer(j, "id");
    s.ownerUid = wire::text(j, "ownerUid");
    s.ownerName = wire::text(j, "ownerName", QStringLiteral("?"));
    s.kind = wire::text(j, "kind", QStringLiteral("text"));
    s.text = wire::text(j, "text");
    s.color = optText(j, "color");
    if (const Json *file = optObject(j, "file"))
        s.fileUrl = optText(*file, "url");
    s.createdAt = integerOr(j, "createdAt", 0);
    s.viewedByMe = flag(j, "viewedByMe");
    return s;
}

const TelsizInfo &TelsizInfo::fallback()
{
    // One function-local default instance, built on first use and returned by reference to every
    // caller.
    static const TelsizInfo empty;
    return empty;
}

TelsizInfo TelsizInfo::fromJson(const Json &j)
{
    object(j, "telsizData");
    TelsizInfo t;
    t.text = strictText(j, "text");
    t.owner = optText(j, "owner");
    t.everyone = flagUnlessFalse(j, "everyone");
    t.speakers = texts(j, "speakers");
    t.isOwner = flag(j, "isOwner");
    t.canSpeak = flagUnlessFalse(j, "canSpeak");
    t.members = texts(j, "members");
    return t;
}

} // namespace tivu

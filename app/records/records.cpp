/*
 * Decodes server JSON into Chat, Msg, Community, StatusItem and TelsizInfo records through the
 * wire helpers, and holds Msg's out-of-line storage. Each decoder first checks its value with
 * object(), passing the record kind, then reads members one by one. Msg keeps rare members in a
 * MsgExtras block that its setters make only when there is a value to store. Directions and sender
 * names pass through Msg::shared, so repeated texts share one copy across messages and threads.
 */
#include "records/records.h"

#include <QMutex>
#include <QSet>

namespace tivu
{

using namespace wire;

namespace
{

// The caller chooses the kind and the id key, and a missing name reads as "?". For example, a
// contact item with "contactId": 12 gives kind "direct", id 12 and key "direct:12".
Chat chatFrom(const Json &item, const char *idKey, const QString &kind)
{
    object(item, "chat");
    return Chat(kind, integer(item, idKey), strictText(item, "name", QStringLiteral("?")));
}

// Lower-cased file-name suffix test, exact at the end (no trailing-newline slack).
bool hasSuffix(const std::optional<QString> &name, std::initializer_list<QLatin1String> suffixes)
{
    if (!name)
        return false;
    // Lower-casing maps each character to one or more, so the last five characters
    // are enough to decide a suffix of at most five.
    const QString tail = name->right(5).toLower();
    // For example, "photo.JPEG" has the tail ".JPEG", which lowers to ".jpeg" and matches.
    for (const QLatin1String &s : suffixes) {
        if (tail.endsWith(s))
            return true;
    }
    return false;
}

// Builds the reaction map stored in Reactions. The emoji is kept as sent, whatever its JSON type,
// and a missing one becomes JSON null. A missing count becomes 0.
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

// For example, ("group", 7) gives "group:7".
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

// The rare members go through their setters, not the initializer list, so a message with no file,
// quote, bytes or reactions never allocates extras.
Msg::Msg(QString direction, QString body, std::optional<QString> stamp, MsgOptions named)
    : id(named.id), enc(named.enc), starred(named.starred), delivered(named.delivered),
      uploading(named.uploading), pending(named.pending), dir(shared(direction)), text(std::move(body)),
      ts(stamp), nonce(named.nonce),
      senderName(named.senderName ? std::optional<QString>(shared(*named.senderName)) : std::nullopt)
{
    setFileName(std::move(named.fileName));
    setFileUrl(std::move(named.fileUrl));
    setQuoteText(std::move(named.quoteText));
    setLocalBytes(std::move(named.localBytes));
    if (!named.reactions.empty())
        extras().reactions = std::move(named.reactions);
}

// The unique_ptr cannot be copied, so the extras are cloned. Without the clone, two messages would
// share one block.
Msg::Msg(const Msg &o)
    : id(o.id), enc(o.enc), starred(o.starred), delivered(o.delivered), uploading(o.uploading),
      pending(o.pending), unsealed(o.unsealed), quoteUnverified(o.quoteUnverified), keyNotice(o.keyNotice),
      dir(o.dir), text(o.text), ts(o.ts), nonce(o.nonce), senderName(o.senderName), sealTag(o.sealTag),
      _x(o._x ? std::make_unique<MsgExtras>(*o._x) : nullptr)
{
}

// Copies first, then moves the copy in through the defaulted move assignment.
Msg &Msg::operator=(const Msg &o)
{
    if (this != &o) {
        Msg copy(o);
        *this = std::move(copy);
    }
    return *this;
}

// A static empty value gives the accessors something to reference when a message has no extras.
const std::optional<QString> &Msg::noText()
{
    static const std::optional<QString> none;
    return none;
}

const std::optional<QByteArray> &Msg::localBytes() const
{
    static const std::optional<QByteArray> none;
    return _x ? _x->localBytes : none;
}

const Reactions &Msg::reactions() const
{
    static const Reactions none;
    return _x ? _x->reactions : none;
}

// Makes the block on first use. Every later write goes to the same block.
MsgExtras &Msg::extras()
{
    if (!_x)
        _x = std::make_unique<MsgExtras>();
    return *_x;
}

// A none value only clears the member when extras already exist. When there are none, it allocates
// nothing.
void Msg::setFileName(std::optional<QString> v)
{
    if (v || _x)
        extras().fileName = std::move(v);
}

void Msg::setFileUrl(std::optional<QString> v)
{
    if (v || _x)
        extras().fileUrl = std::move(v);
}

void Msg::setQuoteText(std::optional<QString> v)
{
    if (v || _x)
        extras().quoteText = std::move(v);
}

void Msg::setLocalBytes(std::optional<QByteArray> v)
{
    if (v || _x)
        extras().localBytes = std::move(v);
}

// "snd" and "rcv" are answered from statics without taking the lock.
QString Msg::shared(const QString &text)
{
    static const QString snd = QStringLiteral("snd");
    static const QString rcv = QStringLiteral("rcv");
    if (text == snd)
        return snd;
    if (text == rcv)
        return rcv;
    // Sender names repeat on every message of a group. The pool is bounded:
    // past the bound a name is kept as given.
    static QMutex lock;
    static QSet<QString> pool;
    // A name already in the pool is still returned after the pool is full. Only a new name past
    // 4096 entries is returned unpooled.
    constexpr qsizetype kPoolMax = 4096;
    const QMutexLocker hold(&lock);
    if (const auto it = pool.constFind(text); it != pool.cend())
        return *it;
    if (pool.size() >= kPoolMax)
        return text;
    QString copy = text;
    // Trims spare capacity, since the pooled copy lives for the whole run.
    copy.squeeze();
    pool.insert(copy);
    return copy;
}

bool Msg::isImage() const
{
    return hasSuffix(fileName(), {QLatin1String(".png"), QLatin1String(".jpg"), QLatin1String(".jpeg"),
                                  QLatin1String(".gif"), QLatin1String(".webp")});
}

bool Msg::isAudio() const
{
    return hasSuffix(fileName(), {QLatin1String(".m4a"), QLatin1String(".aac"), QLatin1String(".mp3"),
                                  QLatin1String(".ogg"), QLatin1String(".wav")});
}

Msg Msg::fromJson(const Json &j)
{
    object(j, "message");
    Msg m;
    m.id = optInteger(j, "id");
    // Any direction other than "snd" or "rcv" is refused by requiredOneOf.
    m.dir = shared(requiredOneOf(j, "dir", {"snd", "rcv"}));
    m.text = strictText(j, "text");
    if (m.text.isEmpty())
        m.text = QString(); // no block of its own for the empty text
    else
        m.text.squeeze();
    m.ts = optText(j, "ts");
    if (const Json *file = optObject(j, "file")) {
        m.setFileName(optText(*file, "name"));
        m.setFileUrl(optText(*file, "url"));
    }
    if (const Json *quote = optObject(j, "quote"))
        m.setQuoteText(optText(*quote, "text"));
    m.enc = flag(j, "enc");
    m.nonce = optTextForm(j, "nonce");
    m.starred = flag(j, "starred");
    if (std::optional<QString> sender = optTextForm(j, "senderName"))
        m.senderName = shared(*sender);
    m.delivered = flag(j, "delivered");
    if (const Json *list = optArray(j, "reactions")) {
        // An empty list leaves the message without extras.
        if (!list->empty()) {
            Reactions &rs = m.editReactions();
            rs.reserve(list->size());
            for (const Json &e : *list)
                rs.push_back(reactionFrom(e));
        }
    }
    return m;
}

Community Community::fromJson(const Json &j)
{
    object(j, "community");
    Community c;
    // The id is required, and every group is decoded by Chat::fromGroup.
    c.id = requiredText(j, "id");
    c.name = strictText(j, "name", QStringLiteral("?"));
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

// One shared default record, returned for groups the server has said nothing about.
const TelsizInfo &TelsizInfo::fallback()
{
    static const TelsizInfo empty;
    return empty;
}

TelsizInfo TelsizInfo::fromJson(const Json &j)
{
    object(j, "telsizData");
    TelsizInfo t;
    t.text = strictText(j, "text");
    t.owner = optText(j, "owner");
    // flagUnlessFalse is used, instead of flag, for the two members whose default is true.
    t.everyone = flagUnlessFalse(j, "everyone");
    t.speakers = wire::texts(j, "speakers");
    t.isOwner = flag(j, "isOwner");
    t.canSpeak = flagUnlessFalse(j, "canSpeak");
    t.members = wire::texts(j, "members");
    return t;
}

} // namespace tivu

// Chat events: a chat's history, new messages, delivery, deletion, reactions, stars.
#include "core/service/tivu_service.h"

#include "core/app_state.h"
#include "core/core_texts.h"
#include "core/keys/chat_sealed.h"
#include "core/shown_file_name.h"

#include <algorithm>
#include <limits>

namespace tivu
{

namespace
{

// The chat key of an event, built from its members as they came; a key that
// no chat has simply matches nothing.
QString looseKey(const Json &e)
{
    const Json *kind = wire::find(e, "chatKind");
    const Json *id = wire::find(e, "chatId");
    return (kind ? wire::textForm(*kind) : QString()) + QLatin1Char(':') +
           (id ? wire::textForm(*id) : QString());
}

// The message id an event names; none when it is missing, null or not an
// integer (then it can match no message, also not a local one without id).
std::optional<qint64> namedId(const Json &e, std::string_view key)
{
    const Json *v = wire::find(e, key);
    if (!v || !(v->is_number_integer()))
        return std::nullopt;
    if (v->is_number_unsigned() &&
        v->get<std::uint64_t>() > std::uint64_t(std::numeric_limits<qint64>::max()))
        return std::nullopt;
    return v->get<qint64>();
}

} // namespace

void TivuService::_onHistory(const Json &e)
{
    const QString kind = wire::requiredText(e, "chatKind");
    const qint64 chatId = wire::integer(e, "chatId");
    QList<MsgPtr> list;
    bool quotes = false;
    if (const Json *items = wire::optArray(e, "items")) {
        list.reserve(qsizetype(items->size()));
        for (const Json &item : *items) {
            auto msg = std::make_shared<Msg>(Msg::fromJson(wire::object(item, "items")));
            _decryptMsg(*msg, kind, chatId);
            msg->text.squeeze(); // the plaintext may be shorter than its buffer
            quotes = quotes || msg->quoteText();
            list.append(std::move(msg));
        }
    }
    // A quote may name any message of the same history, earlier or later.
    if (quotes && isChatSealed(*this, kind, chatId)) {
        QHash<quint64, MsgPtr> opened;
        for (const MsgPtr &m : std::as_const(list))
            if (m->sealTag && !opened.contains(m->sealTag))
                opened.insert(m->sealTag, m);
        for (const MsgPtr &m : std::as_const(list))
            _verifyQuote(*m, opened);
    }
    const QString key = Chat::makeKey(kind, chatId);
    list.append(_pendingBubblesFor(key));
    _placeKeyNotices(kind, chatId, list);
    _replaceHistory(key, std::move(list));
}

void TivuService::_onMessage(const Json &e)
{
    const Json *kindMember = wire::find(e, "chatKind");
    if (!kindMember || !kindMember->is_string())
        wire::requiredText(e, "chatKind"); // throws
    const qint64 chatId = wire::integer(e, "chatId");
    // Messages come in bursts for one chat: keep its kind and key texts.
    const std::string &kindText = kindMember->get_ref<const std::string &>();
    if (!_lastKey.valid || _lastKey.id != chatId || _lastKey.kindText != kindText) {
        _lastKey.kindText = kindText;
        _lastKey.id = chatId;
        _lastKey.kind = toQString(kindText);
        _lastKey.key = Chat::makeKey(_lastKey.kind, chatId);
        _lastKey.valid = true;
    }
    const QString kind = _lastKey.kind;
    const QString key = _lastKey.key;

    auto msg = std::make_shared<Msg>(Msg::fromJson(wire::requiredObject(e, "item")));
    const Decrypt outcome = _decryptMsg(*msg, kind, chatId);
    if (outcome == Decrypt::Opened)
        msg->text.squeeze();
    // Held key but unreadable text: a newer key probably exists.
    if (outcome == Decrypt::Failed && kind == QLatin1String("group"))
        _send(CmdBuilder("groupKeyGet").add("chatId", chatId).cmd());

    if (msg->quoteText() && isChatSealed(*this, kind, chatId))
        _verifyQuote(*msg, _indexWith(key, &ChatIndex::byTag).firstByTag);

    const bool hasLocals = !_indexFor(key).locals.isEmpty(); // also creates the list
    if (hasLocals && msg->dir == QLatin1String("snd")) {
        if (msg->fileName()) {
            const QString &name = *msg->fileName();
            _removeFirstLocal(key, [&](const Msg &m) { return m.uploading && m.fileName() == name; });
        } else {
            const QString &text = msg->text;
            _removeFirstLocal(key, [&](const Msg &m) { return m.pending && m.text == text; });
        }
    }
    // A queued text is done once the server has it.
    if (!outbox.isEmpty() && msg->dir == QLatin1String("snd") && !msg->fileName())
        _outboxEchoed(key, msg->text);
    if (msg->id && earlyDelivered.remove(*msg->id))
        msg->delivered = true;
    _appendMsg(key, msg);
    const QString preview =
        msg->fileName() ? coretexts::attachmentPrefix() + shownFileName(*msg->fileName()) : msg->text;
    lastText[key] = msg->unsealed ? coretexts::unsealedPrefix() + preview : preview;
    if (msg->dir == QLatin1String("rcv")) {
        if (appInForeground && openChatKey == key)
            return;
        const int n = unread.value(key);
        // Counts stop at the limit instead of wrapping.
        _setUnread(key, n < std::numeric_limits<int>::max() ? n + 1 : n);
    }
}

void TivuService::_onDelivered(const Json &e)
{
    const Json *v = wire::find(e, "itemId");
    if (!v || v->is_null())
        return;
    const qint64 id = wire::toInteger(*v, "itemId");
    const QString key = looseKey(e);
    if (const MsgPtr m = _findById(key, id)) {
        if (!m->delivered) {
            m->delivered = true;
            _noteChat(key);
        }
        return;
    }
    if (earlyDelivered.contains(id))
        return;
    const auto holds = [this](qint64 k) { return earlyDelivered.contains(k); };
    if (earlyDelivered.size() >= kMaxEarlyDelivered) {
        if (const std::optional<qint64> oldest = _earlyOrder.takeOldest(holds))
            earlyDelivered.remove(*oldest);
        else
            earlyDelivered.erase(earlyDelivered.begin()); // marks made behind the service's back
    }
    earlyDelivered.insert(id);
    _earlyOrder.touch(id);
    _earlyOrder.compact(earlyDelivered.size(), holds);
}

void TivuService::_onDeleted(const Json &e)
{
    QSet<qint64> ids;
    if (const Json *list = wire::optArray(e, "itemIds")) {
        for (const Json &v : *list)
            if (v.is_number_integer())
                ids.insert(v.get<qint64>());
    }
    _removeIds(looseKey(e), ids);
}

void TivuService::_onReaction(const Json &e)
{
    const QString key = looseKey(e);
    if (!history.contains(key))
        return;
    const std::optional<qint64> id = namedId(e, "itemId");
    if (!id)
        return;
    const MsgPtr m = _findById(key, *id);
    if (!m)
        return;
    const Json *emojiMember = wire::find(e, "emoji");
    const Json emoji = emojiMember ? *emojiMember : Json();
    const bool add = wire::flag(e, "add");

    Reactions &rs = m->editReactions();
    auto it = std::find_if(rs.begin(), rs.end(), [&](const Json &r) {
        const Json *re = r.is_object() ? wire::find(r, "emoji") : nullptr;
        return (re ? *re : Json()) == emoji;
    });
    if (it == rs.end()) {
        // A message gains no more distinct reactions than a reaction bar can show.
        if (add && rs.size() < kMaxReactionsPerMsg) {
            rs.push_back(Json{{"emoji", emoji}, {"count", 1}, {"mine", true}});
            _noteChat(key);
        }
        return;
    }
    _noteChat(key);
    const Json *countMember = wire::find(*it, "count");
    qint64 count = countMember && countMember->is_number_integer() ? countMember->get<qint64>() : 0;
    // Counts come from the server: they stop at the limits instead of wrapping.
    if (add)
        count = count < std::numeric_limits<qint64>::max() ? count + 1 : count;
    else
        count = count > std::numeric_limits<qint64>::min() ? count - 1 : count;
    (*it)["count"] = count;
    (*it)["mine"] = add;
    if (count < 1)
        rs.erase(it);
}

void TivuService::_onStarred(const Json &e)
{
    const std::optional<qint64> id = namedId(e, "itemId");
    if (!id)
        return;
    const bool on = wire::flag(e, "on");
    // A rare, user-made event: a scan, rather than an id table for every chat.
    for (auto it = history.cbegin(); it != history.cend(); ++it) {
        const QString &key = it.key();
        for (const MsgPtr &m : std::as_const(it.value()))
            if (m && m->id == *id && m->starred != on) {
                m->starred = on;
                _noteChat(key);
            }
    }
}

} // namespace tivu

// Pinned keys: every "state" is checked against the contacts' pins, every
// "groupKey" against the members' pins, and a change leaves a local line in
// the conversation where it was seen.
#include "core/service/tivu_service.h"

#include <QDateTime>
#include <QTimer>

#include <algorithm>

#include "core/app_snack.h"
#include "core/clock.h"
#include "core/core_texts.h"
#include "core/service/service_texts.h"
#include "e2e/e2e.h"

namespace tivu
{

namespace
{

// A name the server made huge does not make the line a page long.
QString shortName(QString name)
{
    constexpr qsizetype kMaxName = 80;
    if (name.size() > kMaxName) {
        const qsizetype cut = name.at(kMaxName - 1).isHighSurrogate() ? kMaxName - 1 : kMaxName;
        name = name.left(cut) + QStringLiteral("…");
    }
    return name;
}

QString nowStamp()
{
    return clock().nowUtc().toString(Qt::ISODateWithMs);
}

} // namespace

bool TivuService::keyVerified(qint64 contactId) const
{
    return keyPins.isVerifiedKey(contactId, pubkeys.value(contactId));
}

void TivuService::keyChangeSeen(qint64 contactId)
{
    if (!keyPins.changeUnseen(contactId))
        return;
    keyPins.markSeen(contactId);
    _noteLists(ServiceDelta::Contacts);
    notifyListeners();
}

bool TivuService::asksBeforeSend(const Chat &chat) const
{
    return chat.chatKind == QLatin1String("direct") && keyPins.asksBeforeSend(chat.chatId);
}

void TivuService::sendConfirmed(const Chat &chat)
{
    if (!asksBeforeSend(chat))
        return;
    keyPins.sendConfirmed(chat.chatId);
    _releaseHeld();
}

void TivuService::keyLineShown(const Chat &chat)
{
    keyPins.lineShown(chat.chatKind, chat.chatId);
    _keyLineAtEnd.remove(chat.key());
}

MsgPtr TivuService::_keyLine(const QString &text, const QString &ts) const
{
    auto line = std::make_shared<Msg>(keyNoticeDir(), text, ts);
    line->keyNotice = true;
    return line;
}

QString TivuService::_contactLineText(qint64 contactId) const
{
    const KeyPin *pin = keyPins.pin(contactId);
    QString name = pin ? pin->name : QString();
    for (const Chat &c : contacts)
        if (c.chatId == contactId) {
            name = c.name;
            break;
        }
    return coretexts::keyChanged(shortName(name));
}

std::optional<qint64> TivuService::_lastArrivedId(const QString &chatKey) const
{
    const auto it = history.constFind(chatKey);
    if (it == history.cend())
        return std::nullopt;
    for (auto m = it->crbegin(); m != it->crend(); ++m)
        if (*m && (*m)->id && !(*m)->keyNotice)
            return (*m)->id;
    return std::nullopt;
}

void TivuService::_addKeyLine(const QString &chatKey, const MsgPtr &line)
{
    // A history not loaded yet gets the line when it comes.
    if (!history.contains(chatKey))
        return;
    _keyLineAtEnd.insert(chatKey, line);
    _appendMsg(chatKey, line);
}

void TivuService::_checkPins()
{
    keyPins.use(_outboxAccount());
    // Compared once protected storage answers; what is sealed for a contact
    // waits until then.
    if (keyPins.waitingForStore())
        return;
    if (keyPins.takeUnparsableNotice())
        showAppSnack(servicetexts::keyPinsUnparsable());
    // Stamped as text only when a key changed: most states change none.
    const QDateTime now = clock().nowUtc();
    const auto look = [&](qint64 id, const std::optional<QString> &key) {
        const QString chatKey = Chat::makeKey(QStringLiteral("direct"), id);
        if (!keyPins.observe(id, key, now, _lastArrivedId(chatKey)))
            return;
        _addKeyLine(chatKey, _keyLine(_contactLineText(id), keyPins.pin(id)->changes.constLast().at));
        _noteLists(ServiceDelta::Contacts);
    };
    for (auto it = pubkeys.cbegin(); it != pubkeys.cend(); ++it)
        look(it.key(), it.value());
    // A pinned contact left out of the list has no key any more.
    for (const qint64 id : keyPins.pinnedContacts())
        if (!pubkeys.contains(id))
            look(id, std::nullopt);
    // Names as listed now, for the lines of a contact left out later.
    for (const Chat &c : std::as_const(contacts))
        keyPins.rememberName(c.chatId, c.name);
    keyPins.endPass();
    keyPins.save();
}

bool TivuService::_readPinsAgain()
{
    if (!keyPins.retryRead())
        return false;
    // The keys in use are those of the last "state"; before one there is
    // nothing to compare (the next "state" does it).
    if (hadState)
        _checkPins();
    return true;
}

void TivuService::_placeKeyNotices(const QString &chatKind, qint64 chatId, QList<MsgPtr> &list)
{
    const QString key = Chat::makeKey(chatKind, chatId);
    _keyLineAtEnd.remove(key);
    const QList<KeyNoticeMark> *marks = nullptr;
    bool unseen = false;
    if (chatKind == QLatin1String("direct")) {
        if (const KeyPin *p = keyPins.pin(chatId)) {
            marks = &p->changes;
            unseen = p->lineUnseen;
        }
    } else if (chatKind == QLatin1String("group")) {
        if (const GroupKeyLines *g = keyPins.groupLines(chatId)) {
            marks = &g->lines;
            unseen = g->lineUnseen;
        }
    }
    if (!marks || marks->isEmpty())
        return;
    // Each line goes where the change was seen on this device, whatever the
    // server's time stamps say: after the message that had arrived last then
    // (at the end when the server no longer sends it), or before everything
    // when nothing of the chat had arrived.
    const qsizetype n = list.size();
    QHash<qint64, qsizetype> after;
    after.reserve(n);
    for (qsizetype i = 0; i < n; ++i)
        if (list.at(i)->id && !after.contains(*list.at(i)->id))
            after.insert(*list.at(i)->id, i + 1);
    const QString contactText = chatKind == QLatin1String("direct") ? _contactLineText(chatId) : QString();
    QList<std::pair<qsizetype, MsgPtr>> lines;
    lines.reserve(marks->size());
    for (const KeyNoticeMark &m : *marks) {
        const qsizetype pos = m.after ? after.value(*m.after, n) : 0;
        lines.append({pos, _keyLine(contactText.isEmpty() ? m.text : contactText, m.at)});
    }
    MsgPtr latest = lines.constLast().second;
    std::stable_sort(lines.begin(), lines.end(),
                     [](const auto &a, const auto &b) { return a.first < b.first; });
    QList<MsgPtr> out;
    out.reserve(n + lines.size() + 1);
    qsizetype next = 0;
    for (qsizetype i = 0; i <= n; ++i) {
        while (next < lines.size() && lines.at(next).first == i)
            out.append(lines.at(next++).second);
        if (i < n)
            out.append(list.at(i));
    }
    // Not yet in view: the latest line is also at the end, where the reader looks.
    if (unseen) {
        if (out.constLast() != latest) {
            latest = _keyLine(latest->text, latest->ts.value_or(QString()));
            out.append(latest);
        }
        _keyLineAtEnd.insert(key, latest);
    }
    list = std::move(out);
}

void TivuService::_groupKeyLine(qint64 groupId, const QString &text)
{
    const QString key = Chat::makeKey(QStringLiteral("group"), groupId);
    KeyNoticeMark mark{nowStamp(), _lastArrivedId(key), text};
    const QString at = mark.at;
    keyPins.addGroupLine(groupId, std::move(mark));
    _addKeyLine(key, _keyLine(text, at));
    _noteChat(key);
}

void TivuService::_checkMembers(qint64 groupId, const Json &members)
{
    if (!members.is_array())
        return;
    for (const Json &member : members) {
        const std::optional<MemberKey> m = _memberKey(member);
        // Only what could be sealed for is pinned, under an id of a sane length.
        constexpr qsizetype kMaxUid = 256;
        if (!m || m->uid.size() > kMaxUid || !E2E::canSeal(m->key) || !keyPins.observeMember(m->uid, m->key))
            continue;
        // Named as the contact of that user id, else by the id itself.
        QString name = m->uid;
        for (const Chat &c : std::as_const(contacts))
            if (QString::number(c.chatId) == m->uid) {
                name = c.name;
                break;
            }
        _groupKeyLine(groupId, servicetexts::memberKeyChanged(shortName(name)));
    }
    _savePinsSoon();
}

void TivuService::_savePinsSoon()
{
    if (_pinsSaveDue)
        return;
    _pinsSaveDue = true;
    QTimer::singleShot(0, this, [this] {
        _pinsSaveDue = false;
        keyPins.save();
    });
}

void TivuService::_checkKeySender(qint64 groupId, const std::optional<QString> &fromPubkey)
{
    const QString key = fromPubkey.value_or(QString());
    if (!key.isEmpty() && key == E2E::myPublicKeyB64())
        return;
    if (keyPins.pinnedForSomeone(key))
        return;
    _groupKeyLine(groupId, servicetexts::groupKeyFromNewKey());
    keyPins.save();
}

} // namespace tivu

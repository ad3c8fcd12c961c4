// Pinned contact keys: every "state" is checked against the pins, and a
// change leaves a local line in the conversation where it happened.
#include "core/tivu_service.h"

#include <QDateTime>

#include "core/clock.h"
#include "core/texts.h"

namespace tivu
{

namespace
{

QDateTime timeOf(const QString &ts)
{
    return QDateTime::fromString(ts, Qt::ISODateWithMs);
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
    if (chat.chatKind == QLatin1String("direct"))
        keyPins.sendConfirmed(chat.chatId);
}

MsgPtr TivuService::_keyNotice(qint64 contactId, const QString &ts) const
{
    QString name;
    for (const Chat &c : contacts)
        if (c.chatId == contactId) {
            name = c.name;
            break;
        }
    // A name the server made huge does not make the line a page long.
    constexpr qsizetype kMaxName = 80;
    if (name.size() > kMaxName) {
        const qsizetype cut = name.at(kMaxName - 1).isHighSurrogate() ? kMaxName - 1 : kMaxName;
        name = name.left(cut) + QStringLiteral("…");
    }
    return std::make_shared<Msg>(keyNoticeDir(), texts::keyChanged(name), ts);
}

void TivuService::_checkPins()
{
    keyPins.use(_outboxAccount());
    // Stamped as text only when a key changed: most states change none.
    const QDateTime now = clock().nowUtc();
    for (auto it = pubkeys.cbegin(); it != pubkeys.cend(); ++it) {
        if (!keyPins.observe(it.key(), it.value(), now))
            continue;
        // A history not loaded yet gets the line when it comes.
        const QString key = Chat::makeKey(QStringLiteral("direct"), it.key());
        if (history.contains(key))
            _appendMsg(key, _keyNotice(it.key(), keyPins.pin(it.key())->changes.constLast()));
    }
    keyPins.save();
}

void TivuService::_placeKeyNotices(qint64 contactId, QList<MsgPtr> &list) const
{
    const KeyPin *pin = keyPins.pin(contactId);
    if (!pin)
        return;
    for (const QString &ts : pin->changes) {
        const QDateTime at = timeOf(ts);
        // After the last message that is not later than the change.
        qsizetype pos = list.size();
        while (pos > 0 && at.isValid()) {
            const std::optional<QString> stamp = list.at(pos - 1)->ts;
            const QDateTime t = stamp ? timeOf(*stamp) : QDateTime();
            if (!t.isValid() || t <= at)
                break;
            --pos;
        }
        list.insert(pos, _keyNotice(contactId, ts));
    }
}

} // namespace tivu

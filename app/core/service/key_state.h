#pragma once
// Keys: the contacts' public keys, their pins and the lines a change leaves,
// and the safety codes asked for and verified.
#include <QHash>
#include <QString>

#include <optional>

#include "core/service/key_pins.h"
#include "records/records.h"

namespace tivu
{

struct KeyState {
    QHash<qint64, std::optional<QString>> pubkeys;
    // The first key seen for each contact and group member, and what changed since.
    KeyPins keyPins;
    // Chat key -> its latest key-change line while that has not been in view.
    QHash<QString, MsgPtr> _keyLineAtEnd;
    std::optional<qint64> secCodeChatId;
    std::optional<QString> secCode;
    // The flag of the last "secCode", for secCodeChatId.
    std::optional<bool> secVerified;
    // The last "secVerified" event, kept apart: it names no chat, so it must not
    // overwrite what a "secCode" said about a contact. secVerifiedEvents counts
    // the events, so a page can tell whether one came after its own "verifyCode".
    std::optional<bool> secVerifiedEvent;
    quint64 secVerifiedEvents = 0;
    // The chat whose "verifyCode" the last "secVerified" answered, and the
    // contact's key when each chat's last "verifyCode" went out.
    std::optional<qint64> secVerifiedChatId;
    QHash<qint64, std::optional<QString>> _verifyKeys;
};

} // namespace tivu

#pragma once
// The one answer to "is this chat sealed end to end?". What is sent and what the
// screens claim both come from it, so the two cannot disagree.
#include <QString>

#include "records/records.h"

namespace tivu
{

struct TivuState;

// A direct chat is sealed when the contact's public key is known and usable; a
// group (or channel) once its group key is here. Anything else (the assistant,
// agents) never is. Texts and files to a chat that is not sealed go out plain.
bool isChatSealed(const TivuState &state, const QString &chatKind, qint64 chatId);
inline bool isChatSealed(const TivuState &state, const Chat &chat)
{
    return isChatSealed(state, chat.chatKind, chat.chatId);
}

} // namespace tivu

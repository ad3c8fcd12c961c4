#pragma once
// How often the messages of a chat may have changed other than by new ones
// added at its end (a mark, a removal, a replaced history, a new state). A
// screen that has compared every shown message with the same count before
// need look only at the new tail when the history has grown.
#include <QString>

namespace tivu::chat_edits
{

// Chats counted one by one; past this many the table starts again, above
// every count given out so far.
inline constexpr qsizetype kMaxChats = 4096;

// Grows with every note for the chat and with every note for all chats.
quint64 count(const QString &chatKey);
void note(const QString &chatKey);
void noteAll();
// How many chats the table holds now.
qsizetype chatsCounted();

} // namespace tivu::chat_edits

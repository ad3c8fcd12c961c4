#pragma once
// Pages the conversation reaches that other screens provide. Each screen fills
// its hook when it exists; until then the button or step that would open it is
// left out.
#include <QString>

#include <functional>

#include "records/records.h"

class QWidget;

namespace tivu
{

struct ChatTargets {
    // The assistant's conversation (after the assistant menu's request).
    std::function<void(QWidget *from)> openQiro;
    // The sheet of the notes linked to a chat: kind "chat", id, label, chat kind.
    std::function<void(QWidget *from, const QString &kind, qint64 refId, const QString &label,
                       const QString &chatKind)>
        linkedNotes;
    // The knowledge graph around a node: kind "contact" or "group", its id, a title.
    std::function<void(QWidget *from, const QString &kind, qint64 refId, const QString &title)> graph;
    // Safety-code verification of a direct chat.
    std::function<void(QWidget *from, const Chat &chat)> safety;
    // An outgoing one-to-one call (on the root stack).
    std::function<void(QWidget *from, qint64 chatId, const QString &fromName, bool video,
                       const QString &callId)>
        call;
    // An outgoing group call (on the root stack), without a call id.
    std::function<void(QWidget *from, qint64 groupId, const QString &groupName, bool video)> groupCall;
    // Info pages.
    std::function<void(QWidget *from, const Chat &chat)> contactInfo;
    std::function<void(QWidget *from, const Chat &chat, bool isChannel)> groupInfo;
};

// The one table, filled at start by the screens that provide the pages.
ChatTargets &chatTargets();

} // namespace tivu

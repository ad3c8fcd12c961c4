#pragma once
// Chats as the server fed them: the lists, histories, previews and unread
// counts, the offline outbox and the answers of the chat pages' requests.
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <optional>
#include <vector>

#include "records/records.h"
#include "records/wire.h"

namespace tivu
{

struct ChatState {
    QList<Chat> contacts;
    QList<Chat> groups;
    QList<Chat> channels;
    QList<Community> communities;
    // Chat key -> messages, oldest first. Shared pointers so screens and the
    // store see the same record and in-place changes (delivered, starred) show.
    QHash<QString, QList<MsgPtr>> history;
    QHash<QString, QString> lastText;
    QHash<QString, int> unread;
    std::optional<QString> shareLinkValue;
    // The chat whose request the last link answered; none for a reply nobody asked for.
    std::optional<qint64> shareLinkChatId;
    // The serial of the request the last link answered (0: none).
    quint64 shareLinkSerial = 0;
    QSet<qint64> earlyDelivered;
    // Entries {"key","text","ts","payload"}; ordered so the payload keeps its member order.
    QList<Cmd> outbox;
    std::vector<Json> blocked;
    QList<MsgPtr> starredList;
    UniversalSearchResults searchResults;
    std::vector<Json> groupMembers;
    std::optional<QString> myRole;
    // The group whose request the last member list (and myRole) answered.
    std::optional<qint64> groupMembersChatId;
};

} // namespace tivu

#include "core/chat_edits.h"

#include <QHash>

namespace tivu::chat_edits
{

namespace
{

// GUI thread only, like the service. One table for every service of the
// process: a note from another one only costs a reader a full comparison.
struct EditTable {
    QHash<QString, quint64> perChat;
    quint64 all = 0;
};

EditTable &table()
{
    static EditTable t;
    return t;
}

} // namespace

quint64 count(const QString &chatKey)
{
    const EditTable &t = table();
    return t.all + t.perChat.value(chatKey);
}

void note(const QString &chatKey)
{
    ++table().perChat[chatKey];
}

void noteAll()
{
    ++table().all;
}

} // namespace tivu::chat_edits

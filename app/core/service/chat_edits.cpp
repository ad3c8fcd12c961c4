#include "core/service/chat_edits.h"

#include <QHash>

#include <algorithm>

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
    EditTable &t = table();
    if (t.perChat.size() >= kMaxChats && !t.perChat.contains(chatKey)) {
        // Every count after this is above every count before, so no reader
        // takes a changed chat for an unchanged one; each compares once in full.
        quint64 most = 0;
        for (const quint64 n : std::as_const(t.perChat))
            most = std::max(most, n);
        t.all += most + 1;
        t.perChat.clear();
    }
    ++t.perChat[chatKey];
}

void noteAll()
{
    ++table().all;
}

qsizetype chatsCounted()
{
    return table().perChat.size();
}

} // namespace tivu::chat_edits

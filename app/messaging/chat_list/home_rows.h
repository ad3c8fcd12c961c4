#pragma once
// What the chats, groups and status pages list, built from the service's state
// in the order the server gave (only the story groups are sorted). Pure
// functions, so tests and benchmarks can call them without widgets.
#include <QList>
#include <QSet>
#include <QString>

#include <optional>

#include "messaging/chat_list/chat_list_model.h"
#include "records/records.h"

namespace tivu
{

struct TivuState;

// The filter test: true for an empty filter, else when the name contains the
// filter, both compared in the Turkish folded form (core/text_match.h).
bool _match(const QString &filter, const QString &name);

// The stored form of what the user typed into a filter field: trimmed and folded.
QString normalizeFilter(const QString &typed);

// A conversation row. avColor and icon are optional: without a colour, blue for
// kind "group" and teal otherwise; without an icon the name's first character.
HomeRow _chatTile(const TivuState &s, const Chat &chat, const QString &keyPrefix, const QColor &avColor = {},
                  const QString &icon = {});

// assistantPreview: the last assistant message's preview, when there is one.
QList<HomeRow> chatsRows(const TivuState &s, const QString &filter,
                         const std::optional<QString> &assistantPreview = std::nullopt);
// expanded: ids of the communities shown open.
QList<HomeRow> groupsRows(const TivuState &s, const QString &filter, const QSet<QString> &expanded);
QList<HomeRow> statusRows(const TivuState &s, const QString &filter);

// The contacts' stories grouped by owner (first-story order), newest first
// story first; equal times keep that order.
QList<QList<StatusItem>> statusGroups(const QList<StatusItem> &items);

} // namespace tivu

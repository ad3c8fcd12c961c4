#pragma once
// The sheet of the notes linked to one chat, task or event.
#include <QString>

#include <optional>

class QWidget;

namespace tivu
{

// kind: "chat", "task" or "event"; chatKind ("direct" or "group") only for a
// chat. Asks the server for the notes and opens the sheet over from's window;
// a tapped note opens in the editor on from's navigator.
void openLinkedNotes(QWidget *from, const QString &kind, qint64 refId, const QString &label,
                     const std::optional<QString> &chatKind = std::nullopt);

} // namespace tivu

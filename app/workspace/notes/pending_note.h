#pragma once
// Waits for a note the editor asked the server to create: the first note of
// a later list whose id was not there before, or nothing after the wait. It
// belongs to the service, so an editor left in the meantime still hears the
// answer and its last edits can follow the new note.
#include "records/records.h"
#include "workspace/notes/notes_logic.h"

#include <QObject>
#include <QSet>
#include <QString>
#include <QTimer>

#include <functional>
#include <optional>
#include <utility>

namespace tivu
{

class PendingNote : public QObject
{
public:
    PendingNote(QSet<qint64> before, std::function<void(std::optional<Note>)> done, int waitMs);

    // The title and body the add sent; strict: only a note holding them is taken.
    std::optional<std::pair<QString, QString>> sent;
    bool strict = false;
    // What the editor held when it was left during the wait.
    std::optional<NoteDraft> leftDraft;
    // Says nothing when the note never appears (only a pin was to follow).
    bool quiet = false;

private:
    void finish(std::optional<Note> note);

    QSet<qint64> _before;
    std::function<void(std::optional<Note>)> _done;
    QTimer _timer;
};

} // namespace tivu

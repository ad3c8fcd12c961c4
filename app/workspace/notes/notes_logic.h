#pragma once
// The rules of the notes pages that need no widget: colours, which notes show,
// the columns, row texts and what the editor sends when it is left.
#include "core/service/tivu_commands.h"
#include "records/records.h"

#include <QColor>
#include <QList>
#include <QString>

#include <optional>

namespace tivu
{

struct NoteColour {
    QString name;
    QString label;
    QColor background;
};

// The six colours in menu order.
const QList<NoteColour> &noteColours();
QColor notBg(const std::optional<QString> &name);
QString renkAd(const std::optional<QString> &name);
bool isImageFile(const QString &name);

// The list the board shows: the search results while the trimmed query is not
// empty, else all notes; then only those carrying tagFilter.
QList<Note> shownNotes(const QList<Note> &notes, const QList<Note> &results, const QString &query,
                       const std::optional<QString> &tagFilter);
// Even positions left, odd positions right.
std::pair<QList<Note>, QList<Note>> splitColumns(const QList<Note> &notes);

// Whether two copies hold the same fields, link and attachments included;
// whether two lists hold the same copies in the same order.
bool sameNote(const Note &a, const Note &b);
bool sameNotes(const QList<Note> &a, const QList<Note> &b);

// The copy of note id with the latest updatedAt among the lists (in the
// order given, an earlier list winning a tie) and fallback, which loses ties.
std::optional<Note> newestCopy(qint64 id, const QList<const QList<Note> *> &lists,
                               const std::optional<Note> &fallback = std::nullopt);

// The first max characters and "…" when longer; never splits a surrogate pair.
QString cutText(const QString &text, int max = 40);

// What the editor holds when it is left.
struct NoteDraft {
    QString title;
    QString body;
    std::optional<QString> color;
    bool pinned = false;
    QStringList tags;
    std::optional<NoteLink> link;
};

// The one update that carries every field when the draft (trimmed) differs
// from the stored note; none when nothing differs.
std::optional<NoteUpdate> noteChange(const Note &stored, const NoteDraft &draft);

} // namespace tivu

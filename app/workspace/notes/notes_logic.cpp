/*
 * Holds widget-free rules for the notes pages: colour lookups, choosing and splitting the shown
 * notes, comparing note copies, picking the newest copy, and cutting text. noteChange turns the
 * editor's draft into one full update, or none when nothing differs. Two pairs of comparers differ
 * on purpose: sameLinkShown checks the label and sameLink does not, so a relabelled link counts
 * for display but not as an edit.
 */
#include "workspace/notes/notes_logic.h"

#include "workspace/notes/notes_texts.h"
#include "workspace/workspace_style.h"

namespace tivu
{

const QList<NoteColour> &noteColours()
{
    // The six note colours are defined here, each under its stored name.
    static const QList<NoteColour> colours{
        {QStringLiteral("sari"), notestexts::colourYellow(), wscolour::kNoteYellow},
        {QStringLiteral("yesil"), notestexts::colourGreen(), wscolour::kNoteGreen},
        {QStringLiteral("mavi"), notestexts::colourBlue(), wscolour::kNoteBlue},
        {QStringLiteral("mor"), notestexts::colourPurple(), wscolour::kNotePurple},
        {QStringLiteral("kirmizi"), notestexts::colourRed(), wscolour::kNoteRed},
        {QStringLiteral("turuncu"), notestexts::colourOrange(), wscolour::kNoteOrange},
    };
    return colours;
}

// A missing or unknown colour name falls back to the card colour.
QColor notBg(const std::optional<QString> &name)
{
    if (name)
        for (const NoteColour &c : noteColours())
            if (c.name == *name)
                return c.background;
    return wscolour::kCard;
}

// A missing name gives the "no colour" text; an unknown name is returned as it is.
QString renkAd(const std::optional<QString> &name)
{
    if (!name)
        return notestexts::noColour();
    for (const NoteColour &c : noteColours())
        if (c.name == *name)
            return c.label;
    return *name;
}

bool isImageFile(const QString &name)
{
    // Case-insensitive suffix test: "Foto.JPG" is an image, while "a.svg" or "a.bmp" is not.
    const QString n = name.toLower();
    for (const char *ext : {".png", ".jpg", ".jpeg", ".gif", ".webp"})
        if (n.endsWith(QLatin1String(ext)))
            return true;
    return false;
}

QList<Note> shownNotes(const QList<Note> &notes, const QList<Note> &results, const QString &query,
                       const std::optional<QString> &tagFilter)
{
    // A query of only whitespace counts as empty, so all notes are used.
    const QList<Note> &source = query.trimmed().isEmpty() ? notes : results;
    if (!tagFilter)
        return source;
    QList<Note> out;
    for (const Note &n : source)
        if (n.tags.contains(*tagFilter))
            out << n;
    return out;
}

std::pair<QList<Note>, QList<Note>> splitColumns(const QList<Note> &notes)
{
    std::pair<QList<Note>, QList<Note>> out;
    // Example: five notes go to the left at positions 0, 2 and 4, and to the right at 1 and 3.
    for (qsizetype i = 0; i < notes.size(); ++i)
        (i % 2 == 0 ? out.first : out.second) << notes[i];
    return out;
}

namespace
{

bool sameLinkShown(const std::optional<NoteLink> &a, const std::optional<NoteLink> &b)
{
    if (!a || !b)
        return !a && !b;
    // The label is compared here as well, unlike in sameLink.
    return a->kind == b->kind && a->chatKind == b->chatKind && a->refId == b->refId && a->label == b->label;
}

bool sameFiles(const QList<NoteFile> &a, const QList<NoteFile> &b)
{
    // Order matters: the same files in another order count as different.
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (a[i].id != b[i].id || a[i].name != b[i].name || a[i].url != b[i].url)
            return false;
    return true;
}

} // namespace

bool sameNote(const Note &x, const Note &y)
{
    return x.id == y.id && x.title == y.title && x.body == y.body && x.color == y.color &&
           x.pinned == y.pinned && x.updatedAt == y.updatedAt && x.tags == y.tags &&
           sameFiles(x.files, y.files) && sameLinkShown(x.link, y.link);
}

bool sameNotes(const QList<Note> &a, const QList<Note> &b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (!sameNote(a[i], b[i]))
            return false;
    return true;
}

std::optional<Note> newestCopy(qint64 id, const QList<const QList<Note> *> &lists,
                               const std::optional<Note> &fallback)
{
    std::optional<Note> best;
    auto consider = [&](const Note &n) {
        // Strictly newer replaces the current best, so on a tie the first copy seen is kept.
        if (n.id == id && (!best || n.updatedAt > best->updatedAt))
            best = n;
    };
    for (const QList<Note> *list : lists)
        if (list)
            for (const Note &n : *list)
                if (n.id == id) {
                    consider(n);
                    // Only the first copy of the id in each list is considered.
                    break;
                }
    // The fallback is considered last, so it loses every tie.
    if (fallback)
        consider(*fallback);
    return best;
}

QString cutText(const QString &text, int max)
{
    if (text.size() <= max)
        return text;
    int end = max;
    // If the last kept unit is a high surrogate, the cut moves back by one. Example: with max 40
    // and an emoji at indices 39–40, 39 units are kept plus "…".
    if (end > 0 && text.at(end - 1).isHighSurrogate())
        --end;
    return text.left(end) + QStringLiteral("…");
}

namespace
{

bool sameLink(const std::optional<NoteLink> &a, const std::optional<NoteLink> &b)
{
    if (!a || !b)
        return !a && !b;
    return a->kind == b->kind && a->chatKind == b->chatKind && a->refId == b->refId;
}

// Order-insensitive: each stored tag must appear in the edited list, and both must have the same
// length.
bool sameTags(const QStringList &stored, const QStringList &edited)
{
    if (stored.size() != edited.size())
        return false;
    for (const QString &t : stored)
        if (!edited.contains(t))
            return false;
    return true;
}

} // namespace

std::optional<NoteUpdate> noteChange(const Note &stored, const NoteDraft &draft)
{
    const QString title = draft.title.trimmed();
    const QString body = draft.body.trimmed();
    // The draft is trimmed; the stored title and body are compared as they are.
    const bool differs = title != stored.title || body != stored.body || draft.color != stored.color ||
                         draft.pinned != stored.pinned || !sameTags(stored.tags, draft.tags) ||
                         !sameLink(stored.link, draft.link);
    if (!differs)
        return std::nullopt;
    NoteUpdate u;
    u.title = title;
    u.body = body;
    // A missing colour or link is sent as an explicit clear flag, so the update always states
    // every field.
    if (draft.color)
        u.color = draft.color;
    else
        u.clearColor = true;
    u.pinned = draft.pinned;
    u.tags = draft.tags;
    if (draft.link)
        u.link = draft.link;
    else
        u.clearLink = true;
    return u;
}

} // namespace tivu

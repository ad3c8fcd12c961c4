/*
 * A flat list model over its own copy of the notes; setNotes replaces them with a full reset, and
 * data gives the title, or the body when the title is blank, for display and accessibility.
 */
#include "workspace/notes/note_card_model.h"

namespace tivu
{

int NoteCardModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(_notes.size());
}

QVariant NoteCardModel::data(const QModelIndex &index, int role) const
{
    const Note *n = noteAt(index.row());
    if (!n)
        return {};
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return n->title.trimmed().isEmpty() ? n->body : n->title;
    case Qt::AccessibleDescriptionRole:
        return n->body;
    default:
        return {};
    }
}

void NoteCardModel::setNotes(const QList<Note> &notes)
{
    beginResetModel();
    _notes = notes;
    endResetModel();
}

} // namespace tivu

#pragma once
// The notes the board shows, one row per card. The delegate reads the notes
// straight from here, so a board of thousands costs only the cards in view.
#include "records/records.h"

#include <QAbstractListModel>
#include <QList>

namespace tivu
{

class NoteCardModel : public QAbstractListModel
{
    Q_OBJECT
public:
    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;

    // Replaces every card.
    void setNotes(const QList<Note> &notes);
    const QList<Note> &notes() const { return _notes; }
    const Note *noteAt(int row) const { return row >= 0 && row < _notes.size() ? &_notes[row] : nullptr; }

private:
    QList<Note> _notes;
};

} // namespace tivu

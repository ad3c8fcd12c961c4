#pragma once
// The dialog that adds or edits a task: title, note, due time and assignee.
// Saving sends one command; the list changes with the server's next list.
#include "records/records.h"
#include "ui/scaffolds/form_dialog.h"

#include <QDateTime>

#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;

namespace tivu
{

class Overlay;

class TaskDialog : public FormDialog
{
    Q_OBJECT
public:
    explicit TaskDialog(const std::optional<Task> &existing, QWidget *parent = nullptr);

    QLineEdit *titleInput() const { return _title; }
    QPlainTextEdit *notesInput() const { return _notes; }
    QLabel *dueText() const { return _dueText; }
    QComboBox *assigneeBox() const { return _assignee; }
    std::optional<QDateTime> due() const { return _due; }

    // The "Seç" button and the clear mark of the due row.
    void pickDue();
    void clearDue();
    // A choice in the drop-down: 0 for "Kimseye atama", else the contact's id.
    void chooseAssignee(qint64 contactId);

    // Sends addTask or updateTask; false (nothing sent) when the title is
    // blank, or offline, which the dialog says and keeps its fields.
    bool save() override;
    // Whether any field differs from what the dialog opened with.
    bool hasChanges() const override;

private:
    void refresh();
    qint64 chosenAssignee() const;

    std::optional<Task> _existing;
    std::optional<QDateTime> _due;
    qint64 _initialAssignee = 0;
    bool _assigneeTouched = false;
    QLineEdit *_title = nullptr;
    QPlainTextEdit *_notes = nullptr;
    QLabel *_dueText = nullptr;
    QWidget *_dueClear = nullptr;
    QComboBox *_assignee = nullptr;
    QString _openedTitle, _openedNotes;
    qint64 _openedDue = -1; // -1: none
};

Overlay *openTaskDialog(QWidget *from, const std::optional<Task> &existing);

} // namespace tivu

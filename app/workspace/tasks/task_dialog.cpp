/*
 * Builds and runs the form that creates a task or edits an existing one. The constructor fills the
 * title, notes, due row and an assignee drop-down from the task passed in. It then records what
 * the form opened with, so hasChanges can compare against it later. pickDue chains a date picker
 * into a time picker, and each callback writes through a guarded pointer. save trims the fields
 * and sends either addTask or a partial TaskUpdate, and openTaskDialog wraps a new dialog in a
 * form overlay on the caller's host.
 */
#include "workspace/tasks/task_dialog.h"

#include "core/clock.h"
#include "core/service/tivu_service.h"
#include "ui/buttons/icon_button.h"
#include "ui/buttons/text_button.h"
#include "ui/frame/overlay_host.h"
#include "ui/scaffolds/dialogs.h"
#include "ui/style/icons.h"
#include "ui/style/palette.h"
#include "workspace/calendar/calendar_pickers.h"
#include "workspace/calendar/calendar_texts.h"
#include "workspace/notes/notes_texts.h"
#include "workspace/tasks/tasks_texts.h"
#include "workspace/turkish_dates.h"
#include "workspace/workspace_style.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QVBoxLayout>

namespace tivu
{

TaskDialog::TaskDialog(const std::optional<Task> &existing, QWidget *parent)
    : FormDialog(parent), _existing(existing)
{
    setObjectName(QStringLiteral("taskDialog"));
    // The due time is kept as a local date-time, while the task stores it as epoch milliseconds.
    if (existing && existing->dueAt)
        _due = localFromMs(*existing->dueAt);
    // The task carries only the assignee's name, so the contact is found by matching names and the
    // first match wins. When none matches, _initialAssignee stays 0.
    if (existing && existing->assigneeUid && existing->assigneeName)
        for (const Chat &c : tivu().contacts)
            if (c.name == *existing->assigneeName) {
                _initialAssignee = c.chatId;
                break;
            }

    QVBoxLayout *v = fields();
    _title = new QLineEdit(existing ? existing->title : QString());
    _title->setObjectName(QStringLiteral("taskTitle"));
    _title->setPlaceholderText(taskstexts::whatToDo());
    auto *titleLabel = new QLabel(notestexts::titleHint());
    applyTextStyle(titleLabel, wsstyle::kFieldLabel);
    v->addWidget(titleLabel);
    v->addWidget(_title);
    _notes = new QPlainTextEdit(existing ? existing->notes : QString());
    _notes->setObjectName(QStringLiteral("taskNotes"));
    _notes->setPlaceholderText(calendartexts::noteHint());
    _notes->setTabChangesFocus(true);
    // The box is three text lines plus 18 pixels: with a 16-pixel line spacing it is 66 pixels
    // high.
    _notes->setFixedHeight(_notes->fontMetrics().lineSpacing() * 3 + 18);
    v->addWidget(_notes);

    auto *dueRow = new QHBoxLayout;
    const WhenRow due =
        fillWhenRow(dueRow, QStringLiteral("event"), QStringLiteral("taskDue"), QStringLiteral("pickDue"),
                    taskstexts::removeDue(), QStringLiteral("clearDue"));
    _dueText = due.text;
    _dueClear = due.clear;
    connect(due.clear, &QAbstractButton::clicked, this, &TaskDialog::clearDue);
    connect(due.pick, &QAbstractButton::clicked, this, &TaskDialog::pickDue);
    v->addLayout(dueRow);

    auto *assigneeRow = new QHBoxLayout;
    assigneeRow->addWidget(iconLabel(QStringLiteral("person"), 20, kTeal));
    _assignee = new QComboBox;
    _assignee->setObjectName(QStringLiteral("taskAssignee"));
    _assignee->setPlaceholderText(taskstexts::assignNobody());
    // Item data 0 stands for nobody; chosenAssignee and save both read 0 as unassigned.
    _assignee->addItem(taskstexts::assignNobody(), qint64(0));
    for (const Chat &c : tivu().contacts)
        _assignee->addItem(c.name, c.chatId);
    // With no known assignee the box starts at index -1 and shows the placeholder rather than the
    // nobody item. chosenAssignee reports 0 in either case.
    _assignee->setCurrentIndex(_initialAssignee ? _assignee->findData(_initialAssignee) : -1);
    // activated fires only on a user's choice, so only a choice made here marks the assignee as
    // touched.
    connect(_assignee, &QComboBox::activated, this,
            [this](int index) { chooseAssignee(_assignee->itemData(index).toLongLong()); });
    assigneeRow->addWidget(_assignee, 1);
    v->addLayout(assigneeRow);
    // The opened values are read back from the filled widgets, so hasChanges compares like with
    // like; -1 stands for no due time.
    refresh();
    _openedTitle = _title->text();
    _openedNotes = _notes->toPlainText();
    _openedDue = _due ? _due->toMSecsSinceEpoch() : -1;
}

bool TaskDialog::hasChanges() const
{
    const qint64 due = _due ? _due->toMSecsSinceEpoch() : -1;
    // The assignee counts only once the user has chosen in the drop-down, and choosing the same
    // contact again is not a change.
    return _title->text() != _openedTitle || _notes->toPlainText() != _openedNotes || due != _openedDue ||
           (_assigneeTouched && chosenAssignee() != _initialAssignee);
}

void TaskDialog::refresh()
{
    _dueText->setText(_due ? dateTimeText(*_due) : taskstexts::noDue());
    _dueClear->setVisible(_due.has_value());
}

void TaskDialog::pickDue()
{
    // The date picker allows 1 January of last year through 1 January five years on, and starts at
    // the current due date or today. QPointer guards both callbacks because the dialog may close
    // before a picker answers.
    const QDateTime now = clock().now();
    const int y = now.date().year();
    QPointer<TaskDialog> self(this);
    pickDate(OverlayHost::of(this), taskstexts::dueDatePicker(), _due ? _due->date() : now.date(),
             QDate(y - 1, 1, 1), QDate(y + 5, 1, 1), [self](const QDate &date) {
                 if (!self)
                     return;
                 // The time picker starts at the current due time, or at the clock's present time
                 // when there is none.
                 const QTime shown = self->_due ? self->_due->time() : clock().now().time();
                 pickTime(OverlayHost::of(self), taskstexts::dueTimePicker(), shown,
                          [self, date](std::optional<QTime> t) {
                              if (!self)
                                  return;
                              // A cancelled time still sets the date, at nine in the morning.
                              self->_due = localAt(date, t ? *t : QTime(9, 0));
                              self->refresh();
                          });
             });
}

void TaskDialog::clearDue()
{
    _due.reset();
    refresh();
}

void TaskDialog::chooseAssignee(qint64 contactId)
{
    _assigneeTouched = true;
    // An id not in the box makes findData return -1, which clears the selection and so reads as no
    // assignee.
    const int at = _assignee->findData(contactId);
    _assignee->setCurrentIndex(at);
}

qint64 TaskDialog::chosenAssignee() const
{
    // Index -1 (placeholder shown) reads as 0, the same as the nobody item.
    return _assignee->currentIndex() < 0 ? 0 : _assignee->currentData().toLongLong();
}

bool TaskDialog::save()
{
    const QString title = _title->text().trimmed();
    // readyToSend handles the blank-title and offline cases; on false the dialog stays open with
    // its fields.
    if (!readyToSend(title))
        return false;
    const QString notes = _notes->toPlainText().trimmed();
    const qint64 assignee = chosenAssignee();
    if (!_existing) {
        // A new task sends the due time and the assignee only when they are present; assignee 0
        // means unassigned.
        tivu().addTask(title, notes, _due ? std::optional(_due->toMSecsSinceEpoch()) : std::nullopt,
                       assignee ? std::optional(assignee) : std::nullopt);
        return true;
    }
    TaskUpdate u;
    u.title = title;
    u.notes = notes;
    // An update always carries the title and notes, and a missing due time is sent as an explicit
    // clear rather than left out.
    if (_due)
        u.dueAt = _due->toMSecsSinceEpoch();
    else
        u.clearDue = true;
    // The assignee goes out only when the user chose one here: an assignee the
    // drop-down cannot show (not a contact) must survive an edit of the title.
    const bool unknownAssignee = _existing->assigneeUid && _initialAssignee == 0;
    // Example: a task assigned to someone outside the contacts has _initialAssignee 0. If the user
    // then picks nobody (0), the assignee equals the initial value, yet unknownAssignee still
    // sends clearAssignee.
    if (_assigneeTouched && (assignee != _initialAssignee || unknownAssignee)) {
        if (assignee)
            u.assigneeContactId = assignee;
        else
            u.clearAssignee = true;
    }
    tivu().updateTask(_existing->id, u);
    return true;
}

Overlay *openTaskDialog(QWidget *from, const std::optional<Task> &existing)
{
    OverlayHost *host = OverlayHost::of(from);
    // Without an overlay host the dialog is never created, and nullptr is returned.
    if (!host)
        return nullptr;
    auto *body = new TaskDialog(existing);
    FormDialogLook look;
    look.title = existing ? taskstexts::editTask() : taskstexts::newTask();
    // Only a new task puts focus in its title field.
    look.focus = existing ? nullptr : body->titleInput();
    return showFormDialog(host, body, look);
}

} // namespace tivu

#pragma once
// The dialog that adds or edits a calendar event. Its fields live only while
// it is open; saving sends one command and leaves the change to the server's
// next events list.
#include "records/records.h"
#include "ui/scaffolds/form_dialog.h"

#include <QDateTime>
#include <QVariantList>

#include <functional>
#include <optional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;

namespace tivu
{

class Overlay;

class EventDialog : public FormDialog
{
    Q_OBJECT
public:
    EventDialog(const std::optional<CalEvent> &existing, const QDate &selected, QWidget *parent = nullptr);

    QLineEdit *titleInput() const { return _title; }
    QLineEdit *placeInput() const { return _place; }
    QPlainTextEdit *notesInput() const { return _notes; }
    QCheckBox *allDaySwitch() const { return _allDay; }
    QComboBox *reminderBox() const { return _remind; }
    QLabel *startText() const { return _startText; }
    QLabel *endText() const { return _endText; }
    QWidget *endRow() const { return _endRow; }

    QDateTime start() const { return _start; }
    std::optional<QDateTime> end() const { return _end; }
    qint64 reminderMinutes() const;
    const QList<qint64> &participantIds() const { return _participants; }

    // The "Seç" buttons and the clear mark of the end row.
    void pickStart();
    void pickEnd();
    void clearEnd();
    void toggleParticipant(qint64 contactId);

    // Sends addEvent or updateEvent; false (nothing sent) when the title is
    // blank, or offline, which the dialog says and keeps its fields.
    bool save() override;
    // Whether any field differs from what the dialog opened with.
    bool hasChanges() const override;
    // The start's date after a save.
    std::function<void(const QDate &)> onSaved;

private:
    void refresh();
    // The fields as one comparable value.
    QVariantList snapshot() const;

    std::optional<CalEvent> _existing;
    QDateTime _start;
    std::optional<QDateTime> _end;
    QList<qint64> _participants;
    QLineEdit *_title = nullptr;
    QLineEdit *_place = nullptr;
    QPlainTextEdit *_notes = nullptr;
    QCheckBox *_allDay = nullptr;
    QLabel *_startText = nullptr;
    QLabel *_endText = nullptr;
    QWidget *_endClear = nullptr;
    QWidget *_endRow = nullptr;
    QComboBox *_remind = nullptr;
    QVariantList _opened;
};

// Opens the dialog over from's window; onSaved gets the saved start's date.
Overlay *openEventDialog(QWidget *from, const std::optional<CalEvent> &existing, const QDate &selected,
                         std::function<void(const QDate &)> onSaved);

} // namespace tivu

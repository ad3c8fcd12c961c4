/*
 * Builds and runs the form that adds or edits one calendar event. The constructor copies the
 * existing event, or a 09:00 start on the selected day, into the dialog's own _start, _end and
 * _participants state. It then builds the field widgets, calls refresh() and stores a snapshot()
 * that hasChanges() later compares against. The pick and clear handlers change that state and call
 * refresh() to redraw the start and end texts. save() turns widgets and state into a NewEvent or
 * EventUpdate, sends it through tivu() and reports the start date through onSaved, while
 * openEventDialog() puts the dialog in an overlay form.
 */
#include "workspace/calendar/event_dialog.h"

#include "core/service/tivu_service.h"
#include "ui/buttons/icon_button.h"
#include "ui/buttons/text_button.h"
#include "ui/frame/overlay_host.h"
#include "ui/scaffolds/dialogs.h"
#include "ui/scaffolds/flow_layout.h"
#include "ui/style/icons.h"
#include "ui/style/palette.h"
#include "ui/style/scale.h"
#include "workspace/calendar/calendar_logic.h"
#include "workspace/calendar/calendar_pickers.h"
#include "workspace/calendar/calendar_texts.h"
#include "workspace/notes/notes_texts.h"
#include "workspace/turkish_dates.h"
#include "workspace/workspace_style.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace tivu
{

namespace
{

// Stylesheet for the checkable participant chips: card colours when off, teal fill with white text
// when checked. The first arg call fills %1 to %4, and the next two arg calls fill the lowest
// remaining placeholders, %5 and then %6.
QString eventChipStyle()
{
    return QStringLiteral("QPushButton{background:%1;color:%2;border:1px solid %3;"
                          "border-radius:14px;padding:%5px %6px;}"
                          "QPushButton:checked{background:%4;color:white;border-color:%4;}")
        .arg(wscolour::kCard.name(), kLight.name(), kRing.name(), kTeal.name())
        .arg(kit::space::xxs)
        .arg(kit::space::m);
}

} // namespace

EventDialog::EventDialog(const std::optional<CalEvent> &existing, const QDate &selected, QWidget *parent)
    : FormDialog(parent), _existing(existing)
{
    setObjectName(QStringLiteral("eventDialog"));
    // Editing: start and end are stored epoch milliseconds converted to local time; a missing
    // endAt leaves _end empty.
    if (existing) {
        _start = localFromMs(existing->startAt);
        if (existing->endAt)
            _end = localFromMs(*existing->endAt);
        // Participants are known to the dialog by name only: every contact
        // bearing one of the names counts, in contact-list order.
        for (const Chat &c : tivu().contacts)
            if (existing->participants.contains(c.name) && !_participants.contains(c.chatId))
                _participants << c.chatId;
    } else {
        // Adding: the event starts at 09:00 on the day selected in the calendar and has no end.
        _start = localAt(selected, QTime(9, 0));
    }

    QVBoxLayout *v = fields();
    _title = new QLineEdit(existing ? existing->title : QString());
    _title->setObjectName(QStringLiteral("eventTitle"));
    _title->setPlaceholderText(notestexts::titleHint());
    v->addWidget(_title);
    _place = new QLineEdit(existing ? existing->yer : QString());
    _place->setObjectName(QStringLiteral("eventPlace"));
    _place->setPlaceholderText(calendartexts::placeHint());
    v->addWidget(_place);
    _notes = new QPlainTextEdit(existing ? existing->notes : QString());
    _notes->setObjectName(QStringLiteral("eventNotes"));
    _notes->setPlaceholderText(calendartexts::noteHint());
    _notes->setTabChangesFocus(true);
    // Two text lines tall plus a fixed 18 px.
    _notes->setFixedHeight(_notes->fontMetrics().lineSpacing() * 2 + 18);
    v->addWidget(_notes);
    _allDay = new QCheckBox(calendartexts::allDay());
    _allDay->setObjectName(QStringLiteral("eventAllDay"));
    _allDay->setChecked(existing && existing->allDay);
    // Toggling all-day redraws the start text, which then shows either the date alone or date and
    // time, and hides or shows the end row.
    connect(_allDay, &QCheckBox::toggled, this, [this] { refresh(); });
    v->addWidget(_allDay);

    auto *startRow = new QHBoxLayout;
    // fillWhenRow fills the row and returns its text label and pick button; here it is called
    // without the clear-button arguments that the end row passes.
    const WhenRow start = fillWhenRow(startRow, QStringLiteral("event"), QStringLiteral("eventStart"),
                                      QStringLiteral("pickStart"));
    _startText = start.text;
    connect(start.pick, &QAbstractButton::clicked, this, &EventDialog::pickStart);
    v->addLayout(startRow);

    // The end row is a widget of its own so refresh() can hide it as a whole when the event is
    // all-day.
    _endRow = new QWidget;
    auto *endRow = new QHBoxLayout(_endRow);
    endRow->setContentsMargins(0, 0, 0, 0);
    const WhenRow end =
        fillWhenRow(endRow, QStringLiteral("schedule"), QStringLiteral("eventEnd"), QStringLiteral("pickEnd"),
                    calendartexts::removeEnd(), QStringLiteral("clearEnd"));
    _endText = end.text;
    _endClear = end.clear;
    connect(end.clear, &QAbstractButton::clicked, this, &EventDialog::clearEnd);
    connect(end.pick, &QAbstractButton::clicked, this, &EventDialog::pickEnd);
    v->addWidget(_endRow);

    auto *remindRow = new QHBoxLayout;
    remindRow->addWidget(iconLabel(QStringLiteral("alarm"), 20, kTeal));
    _remind = new QComboBox;
    _remind->setObjectName(QStringLiteral("eventReminder"));
    for (const ReminderChoice &c : reminderChoices())
        _remind->addItem(c.label, c.minutes);
    // A missing reminder is looked up as 0, the same value save() treats as no reminder.
    const qint64 stored = existing && existing->remindMin ? *existing->remindMin : 0;
    int at = _remind->findData(stored);
    if (at < 0) {
        // A value the table lacks stays selectable, so it goes back unchanged.
        _remind->addItem(reminderLabel(stored), stored);
        at = _remind->count() - 1;
    }
    _remind->setCurrentIndex(at);
    remindRow->addWidget(_remind, 1);
    v->addLayout(remindRow);

    // With no contacts the whole section is skipped; _participants is then empty too, because it
    // is filled from this same list.
    const QList<Chat> &contacts = tivu().contacts;
    if (!contacts.isEmpty()) {
        auto *label = new QLabel(calendartexts::participants());
        applyTextStyle(label, wsstyle::kMutedText);
        v->addWidget(label);
        auto *chips = new QWidget;
        chips->setObjectName(QStringLiteral("eventParticipants"));
        auto *flow = new FlowLayout(chips, 6, FlowLayout::Wide::CapToRow);
        for (const Chat &c : contacts) {
            // "&" would mark a shortcut: a name is shown as written.
            auto *chip = new QPushButton(QString(c.name).replace(QLatin1Char('&'), QStringLiteral("&&")));
            chip->setCheckable(true);
            // Chips start checked for contacts matched by name to the existing event.
            chip->setChecked(_participants.contains(c.chatId));
            // toggleParticipant finds the chip again through this property.
            chip->setProperty("contactId", c.chatId);
            chip->setStyleSheet(eventChipStyle());
            chip->setCursor(Qt::PointingHandCursor);
            connect(chip, &QPushButton::clicked, this, [this, id = c.chatId] { toggleParticipant(id); });
            flow->addWidget(chip);
        }
        v->addWidget(chips);
    }
    // _opened is taken only after every field is filled and refreshed, so hasChanges() stays false
    // until the user changes something.
    refresh();
    _opened = snapshot();
}

// Collects every editable value in a fixed order; an absent end becomes a null QVariant, so
// clearing the end counts as a change. Participant order counts too: with ids {1, 2}, toggling 1
// off and on gives {2, 1}, which compares unequal.
QVariantList EventDialog::snapshot() const
{
    QVariantList ids;
    for (qint64 id : _participants)
        ids << id;
    return {_title->text(),
            _place->text(),
            _notes->toPlainText(),
            _allDay->isChecked(),
            _start,
            _end ? QVariant(*_end) : QVariant(),
            reminderMinutes(),
            ids};
}

bool EventDialog::hasChanges() const
{
    return snapshot() != _opened;
}

// The chosen entry's item data holds its minutes; an entry without usable data reads as 0.
qint64 EventDialog::reminderMinutes() const
{
    return _remind->currentData().toLongLong();
}

// All-day events show only the start date and hide the end row. The end text shows only hours and
// minutes from the end's epoch milliseconds, and the clear mark is visible only while an end
// exists.
void EventDialog::refresh()
{
    const bool allDay = _allDay->isChecked();
    _startText->setText(allDay ? dateText(_start.date()) : dateTimeText(_start));
    _endRow->setVisible(!allDay);
    _endText->setText(_end ? calendartexts::endPrefix() + hm(_end->toMSecsSinceEpoch())
                           : calendartexts::noEnd());
    _endClear->setVisible(_end.has_value());
}

void EventDialog::pickStart()
{
    // For a start in year Y the date picker allows January 1 of Y-1 up to January 1 of Y+5.
    const int y = _start.date().year();
    // The pickers answer later, possibly after the dialog has closed; the QPointer lets each
    // callback return when the dialog is gone.
    QPointer<EventDialog> self(this);
    pickDate(OverlayHost::of(this), calendartexts::startDatePicker(), _start.date(), QDate(y - 1, 1, 1),
             QDate(y + 5, 1, 1), [self](const QDate &date) {
                 if (!self)
                     return;
                 // All-day events take the picked date at midnight and skip the time picker.
                 if (self->_allDay->isChecked()) {
                     self->_start = localAt(date, QTime(0, 0));
                     self->refresh();
                     return;
                 }
                 pickTime(OverlayHost::of(self), calendartexts::startTimePicker(), self->_start.time(),
                          [self, date](std::optional<QTime> t) {
                              if (!self)
                                  return;
                              // A cancelled time picker still applies the picked date and keeps
                              // the previous time of day.
                              self->_start = localAt(date, t ? *t : self->_start.time());
                              self->refresh();
                          });
             });
}

void EventDialog::pickEnd()
{
    // With no end yet, the picker opens at one hour after the start.
    const QTime shown = _end ? _end->time() : _start.addSecs(3600).time();
    QPointer<EventDialog> self(this);
    pickTime(OverlayHost::of(this), calendartexts::endTimePicker(), shown, [self](std::optional<QTime> t) {
        // Cancelling leaves the end as it was; a picked time is placed on the start's date.
        if (!self || !t)
            return;
        self->_end = localAt(self->_start.date(), *t);
        self->refresh();
    });
}

// Only the dialog's value is removed; on an edit, save() then sends clearEnd.
void EventDialog::clearEnd()
{
    _end.reset();
    refresh();
}

// Removes the id if present, otherwise appends it at the end, then syncs the checked state of the
// chip carrying that contactId.
void EventDialog::toggleParticipant(qint64 contactId)
{
    if (!_participants.removeOne(contactId))
        _participants << contactId;
    for (QPushButton *chip : findChildren<QPushButton *>())
        if (chip->property("contactId").toLongLong() == contactId)
            chip->setChecked(_participants.contains(contactId));
}

bool EventDialog::save()
{
    // The trimmed title is both checked and sent, so a title of only spaces counts as blank.
    const QString title = _title->text().trimmed();
    if (!readyToSend(title))
        return false;
    const bool allDay = _allDay->isChecked();
    const qint64 startAt = _start.toMSecsSinceEpoch();
    std::optional<qint64> endAt;
    // All-day events never send an end, even if one was picked before the switch was turned on.
    if (!allDay && _end)
        endAt = _end->toMSecsSinceEpoch();
    const qint64 minutes = reminderMinutes();
    if (!_existing) {
        NewEvent e;
        e.title = title;
        e.startAt = startAt;
        e.allDay = allDay;
        e.notes = _notes->toPlainText().trimmed();
        e.yer = _place->text().trimmed();
        e.endAt = endAt;
        // New events leave remindMin unset when the choice is 0.
        if (minutes != 0)
            e.remindMin = minutes;
        e.participantContactIds = _participants;
        tivu().addEvent(e);
    } else {
        EventUpdate e;
        e.id = _existing->id;
        e.title = title;
        e.notes = _notes->toPlainText().trimmed();
        e.yer = _place->text().trimmed();
        e.startAt = startAt;
        e.endAt = endAt;
        // Updates also flag clearEnd when no end is sent and clearRemind when the reminder is 0.
        e.clearEnd = !endAt;
        e.allDay = allDay;
        if (minutes != 0)
            e.remindMin = minutes;
        e.clearRemind = minutes == 0;
        e.participantContactIds = _participants;
        tivu().updateEvent(e);
    }
    // The calendar page uses this to select the day the saved event starts on.
    if (onSaved)
        onSaved(_start.date());
    return true;
}

// Returns nullptr without building the dialog when from has no overlay host. The dialog is created
// without a parent and handed to showFormDialog, and the title input gets focus only for new
// events.
Overlay *openEventDialog(QWidget *from, const std::optional<CalEvent> &existing, const QDate &selected,
                         std::function<void(const QDate &)> onSaved)
{
    OverlayHost *host = OverlayHost::of(from);
    if (!host)
        return nullptr;
    auto *body = new EventDialog(existing, selected);
    body->onSaved = std::move(onSaved);
    FormDialogLook look;
    look.title = existing ? calendartexts::editEvent() : calendartexts::newEvent();
    look.focus = existing ? nullptr : body->titleInput();
    return showFormDialog(host, body, look);
}

} // namespace tivu

/*
 * Builds the calendar's pickers. fillWhenRow adds an icon, a text label, an optional clear button
 * and a pick button to a given row. pickDate shows a Turkish, Monday-first QCalendarWidget in an
 * in-window dialog, limited to a range widened by pickerRange. pickTime shows an HH:mm editor in a
 * dialog and reports the result exactly once, whether OK or a close ends it.
 */
#include "workspace/calendar/calendar_pickers.h"

#include "ui/buttons/icon_button.h"
#include "ui/buttons/text_button.h"
#include "ui/frame/overlay_host.h"
#include "ui/scaffolds/dialogs.h"
#include "ui/scaffolds/scaffolds_texts.h"
#include "ui/style/icons.h"
#include "ui/style/kit_style.h"
#include "ui/style/palette.h"
#include "ui/style/scale.h"
#include "ui/style/theme.h"
#include "workspace/calendar/calendar_texts.h"

#include <QCalendarWidget>
#include <QHBoxLayout>
#include <QLabel>
#include <QTextCharFormat>
#include <QTimeEdit>
#include <QToolButton>
#include <QVBoxLayout>

#include <memory>

namespace tivu
{

WhenRow fillWhenRow(QHBoxLayout *row, const QString &iconName, const QString &textName,
                    const QString &pickName, const QString &clearTip, const QString &clearName)
{
    const QColor teal = palette::primary;
    WhenRow r;
    row->addWidget(iconLabel(iconName, 20, teal));
    r.text = new QLabel;
    r.text->setObjectName(textName);
    row->addWidget(r.text, 1);
    // The clear button is created only when a tooltip is given; otherwise r.clear stays nullptr.
    if (!clearTip.isEmpty()) {
        r.clear = new IconButton(icon(QStringLiteral("close")), clearTip);
        r.clear->setObjectName(clearName);
        r.clear->setSide(32);
        r.clear->setIconPx(18);
        row->addWidget(r.clear);
    }
    r.pick = new TextButton(calendartexts::pick(), teal);
    r.pick->setObjectName(pickName);
    row->addWidget(r.pick);
    return r;
}

std::pair<QDate, QDate> pickerRange(const QDate &first, const QDate &last, const QDate &shown)
{
    // With no shown date the range is used as given.
    if (!shown.isValid())
        return {first, last};
    // If shown is ten days before first, the range starts at shown, so the stored date stays
    // selectable.
    return {qMin(first, shown), qMax(last, shown)};
}

Overlay *pickDate(OverlayHost *host, const QString &label, const QDate &shown, const QDate &first,
                  const QDate &last, std::function<void(const QDate &)> onPicked)
{
    if (!host)
        return nullptr;
    auto *body = new QWidget;
    auto *v = new QVBoxLayout(body);
    v->setContentsMargins(0, 0, 0, 0);
    auto *cal = new QCalendarWidget;
    cal->setObjectName(QStringLiteral("datePicker"));
    // Gives Turkish month and day names regardless of the system locale.
    cal->setLocale(QLocale(QLocale::Turkish, QLocale::Turkey));
    cal->setFirstDayOfWeek(Qt::Monday);
    cal->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    // Weekends in the grid's colour (the style paints them red), day names muted.
    QTextCharFormat day;
    day.setForeground(palette::onSurface);
    // Both weekend days get the same format as other days.
    for (Qt::DayOfWeek d : {Qt::Saturday, Qt::Sunday})
        cal->setWeekdayTextFormat(d, day);
    QTextCharFormat head;
    head.setForeground(theme::kMutedText);
    head.setFont(kit::font(kit::type::caption, QFont::DemiBold));
    cal->setHeaderTextFormat(head);
    // Looks up the calendar's own navigation buttons by their object names. If they are not found,
    // the default arrows stay.
    if (auto *prev = cal->findChild<QToolButton *>(QStringLiteral("qt_calendar_prevmonth")))
        prev->setIcon(icon(QStringLiteral("chevron_left"), palette::primary));
    if (auto *next = cal->findChild<QToolButton *>(QStringLiteral("qt_calendar_nextmonth")))
        next->setIcon(icon(QStringLiteral("chevron_right"), palette::primary));
    const auto [from, to] = pickerRange(first, last, shown);
    cal->setDateRange(from, to);
    // An invalid shown date selects the start of the range.
    cal->setSelectedDate(shown.isValid() ? shown : from);
    v->addWidget(cal);
    Overlay *o =
        showDialog(host, label, body,
                   {DialogButton(scaffoldstexts::formCancel()),
                    DialogButton(scaffoldstexts::okAction(), DialogButton::Role::Filled, [cal, onPicked] {
                        onPicked(cal->selectedDate());
                    }).asDefault()});
    // Focus goes to the calendar so the keyboard works at once.
    cal->setFocus();
    return o;
}

Overlay *pickTime(OverlayHost *host, const QString &label, const QTime &shown,
                  std::function<void(std::optional<QTime>)> onDone)
{
    if (!host)
        return nullptr;
    auto *body = new QWidget;
    auto *v = new QVBoxLayout(body);
    v->setContentsMargins(0, 0, 0, 0);
    // Seconds are dropped; an invalid time opens at midnight.
    auto *edit = new QTimeEdit(shown.isValid() ? QTime(shown.hour(), shown.minute()) : QTime(0, 0));
    edit->setObjectName(QStringLiteral("timePicker"));
    edit->setDisplayFormat(QStringLiteral("HH:mm"));
    // Wrapping lets 23:59 step on to 00:00 and back.
    edit->setWrapping(true);
    v->addWidget(edit);
    // Shared by the button and the close signal, so exactly one call is made.
    auto done = std::make_shared<std::function<void(std::optional<QTime>)>>(std::move(onDone));
    auto fire = [done](std::optional<QTime> t) {
        if (!*done)
            return;
        // The callback is cleared before it runs, so the close that follows, or any re-entry
        // during f, finds it empty and does nothing.
        auto f = std::exchange(*done, nullptr);
        f(t);
    };
    Overlay *o = showDialog(host, label, body,
                            {DialogButton(scaffoldstexts::formCancel()),
                             // Answers before closing: the close alone means "cancelled".
                             DialogButton(
                                 scaffoldstexts::okAction(), DialogButton::Role::Filled,
                                 [edit, fire](Overlay *dialog) {
                                     fire(edit->time());
                                     // Closing raises closed, but fire has already run and ignores
                                     // it.
                                     dialog->close();
                                 },
                                 false)
                                 .asDefault()});
    // Any other close, including cancel or dismissal, reports no time. Without an overlay nothing
    // is connected.
    if (o)
        QObject::connect(o, &Overlay::closed, o, [fire] { fire(std::nullopt); });
    edit->setFocus();
    return o;
}

} // namespace tivu

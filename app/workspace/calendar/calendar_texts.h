/*
 * Returns each user-visible string of the calendar pages as a new QString, so the event dialog and
 * the calendar page call these instead of writing literals in place.
 */
#pragma once
// Texts of the calendar pages, in one place.
#include <QString>

namespace tivu::calendartexts
{

// --- used by several workspace pages ---
inline QString calendarTitle()
{
    // Used by the calendar page as its Page title.
    return QStringLiteral("Takvim");
}
inline QString edit()
{
    return QStringLiteral("Düzenle");
}
inline QString noteHint()
{
    return QStringLiteral("Not (opsiyonel)");
}

// --- reminders and event lines ---
inline QString noReminder()
{
    return QStringLiteral("Hatırlatma yok");
}
inline QString reminder5Min()
{
    return QStringLiteral("5 dk önce");
}
inline QString reminder15Min()
{
    return QStringLiteral("15 dk önce");
}
inline QString reminder1Hour()
{
    return QStringLiteral("1 saat önce");
}
inline QString reminder1Day()
{
    return QStringLiteral("1 gün önce");
}
inline QString minutesBeforeSuffix()
{
    // Begins with a space so it can be appended straight after a number of minutes.
    return QStringLiteral(" dk önce");
}
inline QString allDay()
{
    return QStringLiteral("Tüm gün");
}

// --- date and time pickers ---
inline QString pick()
{
    return QStringLiteral("Seç");
}

// --- event dialog ---
inline QString placeHint()
{
    return QStringLiteral("Yer (opsiyonel)");
}
inline QString removeEnd()
{
    return QStringLiteral("Bitişi kaldır");
}
inline QString participants()
{
    return QStringLiteral("Katılımcılar");
}
inline QString endPrefix()
{
    // Ends with a space because the event dialog appends the end time right after it, as
    // endPrefix() + hm(...).
    return QStringLiteral("Bitiş ");
}
inline QString noEnd()
{
    return QStringLiteral("Bitiş yok");
}
inline QString editEvent()
{
    return QStringLiteral("Etkinliği düzenle");
}
inline QString newEvent()
{
    return QStringLiteral("Yeni etkinlik");
}

// --- calendar page ---
inline QString goToToday()
{
    return QStringLiteral("Bugün");
}
inline QString previousMonth()
{
    return QStringLiteral("Önceki ay");
}
inline QString nextMonth()
{
    return QStringLiteral("Sonraki ay");
}
inline QString noEventsThatDay()
{
    // The calendar page uses this as the empty label's first text and again through emptyOrOffline
    // on every rebuild.
    return QStringLiteral("Bu gün için etkinlik yok");
}
inline QString addEvent()
{
    // Passed twice to the floating add button: to its constructor and to setLabel.
    return QStringLiteral("Etkinlik");
}
inline QString eventsCountSuffix()
{
    // Begins with a space: the agenda count label is the day's event count followed by this, so a
    // count of 3 reads "3 etkinlik".
    return QStringLiteral(" etkinlik");
}

// --- picker titles ---
inline QString startDatePicker()
{
    return QStringLiteral("Başlangıç tarihi");
}
inline QString startTimePicker()
{
    return QStringLiteral("Başlangıç saati");
}
inline QString endTimePicker()
{
    return QStringLiteral("Bitiş saati");
}

} // namespace tivu::calendartexts

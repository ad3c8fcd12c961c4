#pragma once
// Shared by the calendar and task tests: the time zone pinned before the
// application starts, a clock fixed at one instant, and the pickers driven.
#include "messaging/home_test_util.h"

#include "core/clock.h"

#include <QCalendarWidget>
#include <QTimeEdit>

#include <ctime>

namespace tivu::test
{

// Europe/Berlin has a spring-forward gap (02:00 → 03:00) on 29 March 2026.
inline const bool kZonePinned = [] {
    qputenv("TZ", "Europe/Berlin");
    tzset();
    return true;
}();

class FixedClock : public Clock
{
public:
    explicit FixedClock(QDateTime at) : _at(std::move(at)) {}
    QDateTime now() const override { return _at; }
    qint64 elapsedMs() const override { return 0; }
    void set(const QDateTime &at) { _at = at; }

private:
    QDateTime _at;
};

inline qint64 localMs(int y, int m, int d, int h, int min)
{
    return QDateTime(QDate(y, m, d), QTime(h, min)).toMSecsSinceEpoch();
}

// Answers the open date picker: a date, or cancel when date is invalid.
inline bool answerDate(OverlayHost *host, const QDate &date)
{
    auto *cal =
        host->top() ? host->top()->findChild<QCalendarWidget *>(QStringLiteral("datePicker")) : nullptr;
    if (!cal)
        return false;
    if (date.isValid())
        cal->setSelectedDate(date);
    QAbstractButton *b =
        buttonWithText(host->top(), date.isValid() ? QStringLiteral("Tamam") : QStringLiteral("İptal"));
    if (!b)
        return false;
    click(b);
    settle();
    return true;
}

inline bool answerTime(OverlayHost *host, const QTime &time)
{
    auto *edit = host->top() ? host->top()->findChild<QTimeEdit *>(QStringLiteral("timePicker")) : nullptr;
    if (!edit)
        return false;
    if (time.isValid())
        edit->setTime(time);
    QAbstractButton *b =
        buttonWithText(host->top(), time.isValid() ? QStringLiteral("Tamam") : QStringLiteral("İptal"));
    if (!b)
        return false;
    click(b);
    settle();
    return true;
}

} // namespace tivu::test

#pragma once
// The dates the assistant's list shows: the day chips and each bubble's time.
#include <QDateTime>
#include <QString>

namespace tivu
{

// "Bugün", "Dün" or "5 Oca 2025", counted in calendar days from today.
QString qiroDayLabel(const QDateTime &ts);
// "14:05", in local time.
QString qiroTimeLabel(const QDateTime &ts);

} // namespace tivu

#pragma once
// The icon and colour of a timeline entry's kind, shared by the timeline and
// the dashboard.
#include <QColor>
#include <QString>

#include "ui/style/palette.h"

namespace tivu
{

struct KindLook {
    QString icon;
    QColor color;
};

inline KindLook timelineKindLook(const QString &kind)
{
    if (kind == QLatin1String("task"))
        return {QStringLiteral("task_alt"), palette::primary};
    if (kind == QLatin1String("event"))
        return {QStringLiteral("calendar_month"), palette::secondary};
    return {QStringLiteral("sticky_note_2"), palette::groupAvatar};
}

} // namespace tivu

#pragma once
// The dashboard's rules without widgets: the card keys and their looks, the
// layout read from and written to the server, the reorder step of the edit
// sheet, and what each card lists.
#include <QColor>
#include <QList>
#include <QSet>
#include <QStringList>

#include <nlohmann/json.hpp>

#include <optional>

#include "records/records.h"

namespace tivu
{

// "tasks", "events", "notes", "timeline", "agents", in the standard order.
const QStringList &dashboardKeys();

struct CardLook {
    QString title;
    QString icon;
    QColor color;
};
// The title, icon and colour of a card; an unknown key is its own title, grey.
CardLook cardLook(const QString &key);

struct DashboardLayout {
    QStringList order;
    QSet<QString> visible;

    static DashboardLayout standard();
    bool operator==(const DashboardLayout &o) const { return order == o.order && visible == o.visible; }
};

// The layout of a server configuration: items in order, a missing or empty
// key skipped, hidden only by a boolean false, the standard keys it lacks
// appended as visible. None (no change) for none or an empty list.
std::optional<DashboardLayout> layoutFromConfig(const std::optional<nlohmann::json> &items);
// What a save sends: {"key","visible"} for every key of the order.
nlohmann::json configFromLayout(const DashboardLayout &layout);

// A row dragged from old to the gap before slot `to` (0..size): a slot after
// the row counts one less once the row is taken out.
void reorderKeys(QStringList &order, int from, int to);

// Tasks not done, by due time with those without one last; at most `max`,
// with count set to the number of all of them.
QList<Task> pendingTasks(const QList<Task> &tasks, int max, int *count);
// Events starting now or later, earliest first; at most max.
QList<CalEvent> upcomingEvents(const QList<CalEvent> &events, qint64 nowMs, int max);
// Pinned notes first, each group newest first; at most max.
QList<Note> recentNotes(const QList<Note> &notes, int max);

} // namespace tivu

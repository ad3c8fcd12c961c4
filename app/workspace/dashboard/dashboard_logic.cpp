/*
 * Supplies the dashboard rules the screen and the edit sheet share. It gives each card key its
 * look, converts a layout to and from the server's list of {"key","visible"} items, performs one
 * drag reorder step, and picks the few tasks, events and notes a card lists. The functions hold no
 * state except the fixed key list, and none of them touches widgets.
 */
#include "workspace/dashboard/dashboard_logic.h"

#include "records/wire.h"
#include "ui/style/palette.h"
#include "ui/style/theme_colours.h"
#include "workspace/agents/agents_texts.h"
#include "workspace/calendar/calendar_texts.h"
#include "workspace/notes/notes_texts.h"
#include "workspace/tasks/tasks_texts.h"
#include "workspace/timeline/timeline_texts.h"

#include <algorithm>

namespace tivu
{

const QStringList &dashboardKeys()
{
    // Built once on first call and returned by reference. Its order is both the standard layout
    // and the order in which layoutFromConfig appends keys the server lacks.
    static const QStringList keys{QStringLiteral("tasks"), QStringLiteral("events"), QStringLiteral("notes"),
                                  QStringLiteral("timeline"), QStringLiteral("agents")};
    return keys;
}

CardLook cardLook(const QString &key)
{
    if (key == QLatin1String("tasks"))
        return {taskstexts::tasksTitle(), QStringLiteral("check_circle"), palette::primary};
    if (key == QLatin1String("events"))
        return {calendartexts::calendarTitle(), QStringLiteral("calendar_month"), palette::secondary};
    if (key == QLatin1String("notes"))
        return {notestexts::notesTitle(), QStringLiteral("sticky_note_2"), palette::groupAvatar};
    if (key == QLatin1String("timeline"))
        return {timelinetexts::timelineTitle(), QStringLiteral("timeline"), palette::primary};
    if (key == QLatin1String("agents"))
        return {agentstexts::agentsTitle(), QStringLiteral("smart_toy"), palette::groupAvatar};
    // The sheet can still list an unknown key the server sent, though the screen builds no card
    // for it.
    return {key, QStringLiteral("widgets"), theme::kMutedText};
}

DashboardLayout DashboardLayout::standard()
{
    DashboardLayout l;
    l.order = dashboardKeys();
    for (const QString &k : dashboardKeys())
        l.visible.insert(k);
    return l;
}

std::optional<DashboardLayout> layoutFromConfig(const std::optional<nlohmann::json> &items)
{
    // None rather than the standard layout, so the caller keeps whatever it shows. An empty array
    // counts as no configuration.
    if (!items || !items->is_array() || items->empty())
        return std::nullopt;
    DashboardLayout l;
    for (const nlohmann::json &item : *items) {
        QString key;
        bool shown = true;
        if (item.is_object()) {
            if (const auto k = item.find("key"); k != item.end() && !k->is_null())
                key = wire::textForm(*k);
            // Only a JSON boolean false hides a key. A string "false", a 0 or a missing field all
            // leave it visible.
            if (const auto v = item.find("visible"); v != item.end() && v->is_boolean() && !v->get<bool>())
                shown = false;
        }
        if (key.isEmpty())
            continue;
        l.order << key;
        if (shown)
            l.visible.insert(key);
    }
    // Example: [{"key":"notes","visible":false}] gives the order notes, tasks, events, timeline,
    // agents, with only notes hidden.
    for (const QString &k : dashboardKeys())
        if (!l.order.contains(k)) {
            l.order << k;
            l.visible.insert(k);
        }
    return l;
}

nlohmann::json configFromLayout(const DashboardLayout &layout)
{
    nlohmann::json items = nlohmann::json::array();
    for (const QString &k : layout.order)
        items.push_back({{"key", k.toStdString()}, {"visible", layout.visible.contains(k)}});
    return items;
}

void reorderKeys(QStringList &order, int from, int to)
{
    // `to` may equal size, which is the gap after the last row. Any index out of range leaves the
    // order untouched.
    if (from < 0 || from >= order.size() || to < 0 || to > order.size())
        return;
    // Example: [a,b,c,d] with from 0 and to 3 (the gap before d). Once a is taken out, that gap is
    // index 2, giving [b,c,a,d]. With from 3 and to 0 nothing is adjusted, giving [d,a,b,c].
    if (from < to)
        --to;
    const QString key = order.takeAt(from);
    order.insert(to, key);
}

QList<Task> pendingTasks(const QList<Task> &tasks, int max, int *count)
{
    QList<Task> pending;
    for (const Task &t : tasks)
        if (t.status != QLatin1String("done"))
            pending << t;
    // The count is of all pending tasks, taken before the list is cut to max. A null count is
    // allowed.
    if (count)
        *count = int(pending.size());
    // A task with a due time comes before one without. Two without compare equal. Otherwise the
    // earlier due time wins.
    const auto earlier = [](const Task &a, const Task &b) {
        if (a.dueAt.has_value() != b.dueAt.has_value())
            return a.dueAt.has_value();
        return a.dueAt && *a.dueAt < *b.dueAt;
    };
    const qsizetype n = std::min<qsizetype>(max, pending.size());
    // Only the first n places are sorted, and resize then drops the rest.
    std::partial_sort(pending.begin(), pending.begin() + n, pending.end(), earlier);
    pending.resize(n);
    return pending;
}

QList<CalEvent> upcomingEvents(const QList<CalEvent> &events, qint64 nowMs, int max)
{
    QList<CalEvent> out;
    for (const CalEvent &e : events)
        if (e.startAt >= nowMs)
            out << e;
    const qsizetype n = std::min<qsizetype>(max, out.size());
    std::partial_sort(out.begin(), out.begin() + n, out.end(),
                      [](const CalEvent &a, const CalEvent &b) { return a.startAt < b.startAt; });
    out.resize(n);
    return out;
}

QList<Note> recentNotes(const QList<Note> &notes, int max)
{
    QList<Note> out = notes;
    const qsizetype n = std::min<qsizetype>(max, out.size());
    // Pinned notes come first. Within each group a larger updatedAt comes first.
    std::partial_sort(out.begin(), out.begin() + n, out.end(), [](const Note &a, const Note &b) {
        if (a.pinned != b.pinned)
            return a.pinned;
        return a.updatedAt > b.updatedAt;
    });
    out.resize(n);
    return out;
}

} // namespace tivu

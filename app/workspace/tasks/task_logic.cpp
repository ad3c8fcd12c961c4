#include "workspace/tasks/task_logic.h"

#include "workspace/tasks/tasks_texts.h"
#include "workspace/turkish_dates.h"
#include "workspace/workspace_style.h"

namespace tivu
{

TaskStatusLook statusLook(const QString &status)
{
    if (status == QLatin1String("todo"))
        return {taskstexts::statusTodo(), QStringLiteral("radio_button_unchecked"), kGrey};
    if (status == QLatin1String("doing"))
        return {taskstexts::statusDoing(), QStringLiteral("timelapse"), kOrange};
    if (status == QLatin1String("done"))
        return {taskstexts::statusDone(), QStringLiteral("check_circle"), kTeal};
    // An unknown status gets an empty label and an invalid colour, so callers must fall back on
    // their own.
    return {QString(), QStringLiteral("radio_button_unchecked"), QColor()};
}

QString nextStatus(const QString &status)
{
    if (status == QLatin1String("todo"))
        return QStringLiteral("doing");
    if (status == QLatin1String("doing"))
        return QStringLiteral("done");
    return QStringLiteral("todo");
}

bool isOverdue(const Task &t, qint64 nowMs)
{
    // A done task is never overdue, nor is a task without a due time; the due time is compared in
    // epoch milliseconds.
    return t.status != QLatin1String("done") && t.dueAt && *t.dueAt < nowMs;
}

const QStringList &taskFilters()
{
    static const QStringList keys{QStringLiteral("all"), QStringLiteral("todo"), QStringLiteral("doing"),
                                  QStringLiteral("done")};
    return keys;
}

QString filterChipText(const QString &filter, const QList<Task> &tasks)
{
    qsizetype n = 0;
    if (filter == QLatin1String("all"))
        n = tasks.size();
    else
        for (const Task &t : tasks)
            n += t.status == filter;
    const QString label = filter == QLatin1String("all") ? taskstexts::filterAll() : statusLook(filter).label;
    return label + QStringLiteral(" (") + QString::number(n) + QLatin1Char(')');
}

QList<Task> filteredTasks(const QList<Task> &tasks, const QString &filter)
{
    if (filter == QLatin1String("all"))
        return tasks;
    QList<Task> out;
    for (const Task &t : tasks)
        if (t.status == filter)
            out << t;
    return out;
}

QString taskSubline(const Task &t)
{
    QStringList parts;
    if (t.dueAt)
        parts << QStringLiteral("🗓 ") + dateTimeText(localFromMs(*t.dueAt));
    if (t.assigneeName)
        parts << QStringLiteral("👤 ") + *t.assigneeName;
    if (!t.owner && t.ownerName)
        parts << QStringLiteral("↪ ") + *t.ownerName;
    // The parts are joined by three spaces, and the owner part appears only on tasks whose owner
    // flag is unset.
    return parts.join(QStringLiteral("   "));
}

} // namespace tivu

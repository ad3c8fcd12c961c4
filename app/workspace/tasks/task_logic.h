#pragma once
// The rules of the task list apart from widgets: statuses and their looks, the
// next status, overdue, the filter and its counts, and the row's second line.
#include "records/records.h"

#include <QColor>
#include <QList>
#include <QString>

namespace tivu
{

struct TaskStatusLook {
    QString label; // empty for an unknown status
    QString icon;  // icon-font name
    QColor color;  // invalid for an unknown status
};
TaskStatusLook statusLook(const QString &status);
QString nextStatus(const QString &status);
bool isOverdue(const Task &t, qint64 nowMs);

// The filter keys in chip order: "all", "todo", "doing", "done".
const QStringList &taskFilters();
// "Hepsi (n)", "Yapılacak (n)" …; counted over all tasks.
QString filterChipText(const QString &filter, const QList<Task> &tasks);
QList<Task> filteredTasks(const QList<Task> &tasks, const QString &filter);

// "🗓 <due>   👤 <assignee>   ↪ <owner>", the parts that apply; empty when none does.
QString taskSubline(const Task &t);

} // namespace tivu

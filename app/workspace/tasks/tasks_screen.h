#pragma once
// The task list: status filter chips with counts, a painted row per task with
// its status button and menu, and the task dialog. Tasks change only through
// commands.
#include "records/records.h"
#include "ui/frame/page.h"

#include <QTimer>

class QListView;
class QPushButton;

namespace tivu
{

class RowMenu;
class TaskListModel;

class TasksScreen : public Page
{
    Q_OBJECT
public:
    explicit TasksScreen(QWidget *parent = nullptr);
    ~TasksScreen() override;

    QString statusFilter() const { return _statusFilter; }
    void setStatusFilter(const QString &key);

    // For the tests and the benchmark.
    QListView *list() const { return _list; }
    QWidget *emptyState() const { return _empty; }
    QPushButton *chip(const QString &key) const;
    const QList<Task> &shownTasks() const;
    // The second line of a shown row and whether it is drawn red.
    QString sublineOf(int row) const;
    bool isRedRow(int row) const;
    // Where a row's status button and menu mark are, in the list's viewport.
    QRect statusButtonRect(int row) const;
    QRect menuRect(int row) const;
    void rebuild();
    void openTaskDialog(const std::optional<Task> &existing);
    RowMenu *openTaskMenu(const Task &t, const QPoint &globalPos);

private:
    QTimer _rebuildSoon;
    QString _statusFilter = QStringLiteral("all");
    QListView *_list = nullptr;
    TaskListModel *_model = nullptr;
    QWidget *_empty = nullptr;
    QList<QPushButton *> _chips;
    // What the rows were made from.
    QList<Task> _source;
    QString _builtFilter;
    bool _builtConnected = false;
    bool _built = false;
};

} // namespace tivu

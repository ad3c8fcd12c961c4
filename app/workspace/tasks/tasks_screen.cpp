/*
 * Shows the task page: filter chips, a list whose rows a delegate paints, an empty-state panel and
 * a floating add button. The service's changed signal restarts a zero-interval single-shot timer,
 * so several notifications in one pass of the event loop lead to one rebuild. rebuild filters the
 * service's tasks into TaskListModel. When the list, filter and connection are unchanged, it only
 * refreshes the overdue marks. Row clicks are split by position: the status area advances the
 * status, the menu area opens a row menu, and anywhere else opens the edit dialog.
 */
#include "workspace/tasks/tasks_screen.h"

#include "core/clock.h"
#include "core/service/tivu_service.h"
#include "messaging/messaging_texts.h"
#include "ui/buttons/floating_button.h"
#include "ui/frame/routes.h"
#include "ui/frame/window_layer.h"
#include "ui/scaffolds/empty_state.h"
#include "ui/scaffolds/flow_layout.h"
#include "ui/scaffolds/row_list.h"
#include "ui/scaffolds/scaffolds_texts.h"
#include "ui/style/icons.h"
#include "ui/style/palette.h"
#include "ui/style/scale.h"
#include "ui/style/theme.h"
#include "workspace/calendar/calendar_menu.h"
#include "workspace/calendar/calendar_texts.h"
#include "workspace/notes/linked_notes.h"
#include "workspace/tasks/task_dialog.h"
#include "workspace/tasks/task_logic.h"
#include "workspace/tasks/tasks_texts.h"
#include "workspace/workspace_style.h"

#include <QAbstractListModel>
#include <QLabel>
#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QToolTip>
#include <QVBoxLayout>

#include <optional>
#include <vector>

namespace tivu
{

namespace
{

const QColor kRed(0xE5534B);
constexpr int kStatusSide = 44;
constexpr int kMenuSide = 40;
// One height for every row, so a long list lays out without asking each row.
constexpr int kRowHeight = 60;

// Custom data roles for the row's second line and for whether the row is overdue.
enum Role { SublineRole = Qt::UserRole, RedRole };

} // namespace

// The shown tasks. A second line is formatted when its row is first painted:
// a long list is mostly off screen.
class TaskListModel : public QAbstractListModel
{
public:
    using QAbstractListModel::QAbstractListModel;
    int rowCount(const QModelIndex &parent = {}) const override
    {
        // A flat list: only the invisible root has rows.
        return parent.isValid() ? 0 : int(_tasks.size());
    }
    QVariant data(const QModelIndex &i, int role) const override
    {
        if (!i.isValid() || i.row() >= _tasks.size())
            return {};
        const Task &t = _tasks[i.row()];
        switch (role) {
        case Qt::DisplayRole:
            return t.title;
        case Qt::ToolTipRole:
            return statusLook(t.status).label;
        case SublineRole: {
            // The cache slot is filled on the first request and reused after that; set() empties
            // every slot when the list changes.
            std::optional<QString> &line = _sublines[i.row()];
            if (!line)
                line = taskSubline(t);
            return *line;
        }
        case RedRole:
            // Overdue is worked out on each request against the stored time, so setNow needs no
            // cache change.
            return isOverdue(t, _nowMs);
        default:
            return {};
        }
    }
    void set(QList<Task> tasks, qint64 nowMs)
    {
        beginResetModel();
        _tasks = std::move(tasks);
        _nowMs = nowMs;
        // Each task gets one empty cache slot, and data() fills it lazily.
        _sublines.assign(size_t(_tasks.size()), std::nullopt);
        endResetModel();
    }
    const QList<Task> &tasks() const { return _tasks; }
    // Only the overdue marks depend on the time.
    void setNow(qint64 nowMs)
    {
        // An empty list is skipped because index(size - 1) would be invalid.
        if (nowMs == _nowMs || _tasks.isEmpty())
            return;
        _nowMs = nowMs;
        // Only the red role of every row is reported as changed, so rows repaint without a reset
        // and the view keeps its scroll.
        Q_EMIT dataChanged(index(0), index(int(_tasks.size()) - 1), {RedRole});
    }

private:
    QList<Task> _tasks;
    qint64 _nowMs = 0;
    mutable std::vector<std::optional<QString>> _sublines;
};

namespace
{

class TaskDelegate : public QStyledItemDelegate
{
public:
    explicit TaskDelegate(const TaskListModel *model, QObject *parent)
        : QStyledItemDelegate(parent), _model(model)
    {
    }

    QSize sizeHint(const QStyleOptionViewItem &o, const QModelIndex &i) const override
    {
        Q_UNUSED(i);
        // The fixed height, together with setUniformItemSizes, lets the view size the whole list
        // from one row.
        return {o.rect.width(), kRowHeight};
    }

    void paint(QPainter *p, const QStyleOptionViewItem &o, const QModelIndex &i) const override
    {
        // The title and status come straight from the model; only the subline and the red mark go
        // through data() roles.
        const Task &t = _model->tasks()[i.row()];
        p->save();
        if (o.state & QStyle::State_MouseOver)
            p->fillRect(o.rect, wscolour::kRowHover);
        const TaskStatusLook look = statusLook(t.status);
        // The status area is a 44-pixel square, 6 pixels from the left and centred vertically. The
        // 24-pixel icon sits at its centre, offset by half its size.
        const QRect status(o.rect.left() + 6, o.rect.center().y() - kStatusSide / 2, kStatusSide,
                           kStatusSide);
        p->drawPixmap(status.center() - QPoint(12, 12),
                      iconPixmap(look.icon, look.color.isValid() ? look.color : kGrey, 24));
        const QRect menu(o.rect.right() - kMenuSide - 4, o.rect.center().y() - kMenuSide / 2, kMenuSide,
                         kMenuSide);
        p->drawPixmap(menu.center() - QPoint(12, 12), iconPixmap(QStringLiteral("more_vert"), kGrey, 24));
        // The text column runs from 6 pixels right of the status area to 6 pixels left of the menu
        // area; the 12 covers both gaps.
        const QRect text(status.right() + 6, o.rect.top(), menu.left() - status.right() - 12,
                         o.rect.height());
        const bool done = t.status == QLatin1String("done");
        QFont tf = o.font;
        tf.setPixelSize(15);
        tf.setWeight(QFont::Medium);
        tf.setStrikeOut(done);
        const QFontMetrics tm(tf);
        const QString sub = i.data(SublineRole).toString();
        QFont sf = o.font;
        sf.setPixelSize(12);
        const QFontMetrics sm(sf);
        // The title and subline are centred as one block. With font heights of 18 and 15, the
        // block is 18 + 3 + 15 = 36, so in a 60-pixel row it starts 12 pixels down.
        const int block = tm.height() + (sub.isEmpty() ? 0 : 3 + sm.height());
        int y = text.top() + (text.height() - block) / 2;
        p->setFont(tf);
        // Done tasks are greyed and struck through.
        p->setPen(done ? kGrey : kLight);
        p->drawText(QRect(text.left(), y, text.width(), tm.height()), Qt::AlignLeft | Qt::AlignVCenter,
                    tm.elidedText(t.title, Qt::ElideRight, text.width()));
        if (!sub.isEmpty()) {
            y += tm.height() + 3;
            p->setFont(sf);
            // Overdue rows show their second line in red.
            p->setPen(i.data(RedRole).toBool() ? kRed : kGrey);
            p->drawText(QRect(text.left(), y, text.width(), sm.height()), Qt::AlignLeft | Qt::AlignVCenter,
                        sm.elidedText(sub, Qt::ElideRight, text.width()));
        }
        p->setPen(kRing);
        // The divider begins at the text column, not at the row's left edge.
        p->drawLine(text.left(), o.rect.bottom(), o.rect.right(), o.rect.bottom());
        p->restore();
        // The focus mark is drawn after restore, on the painter's original state.
        paintRowFocus(p, o);
    }

private:
    const TaskListModel *_model;
};

class TaskView : public QListView
{
public:
    // Called on a left-button release over a valid row, with the row and the point in viewport
    // coordinates.
    std::function<void(int row, QPoint at)> onClick;
    // Room under the last row for the add button.
    TaskView() { setViewportMargins(0, 0, 0, 72); }

protected:
    void mouseReleaseEvent(QMouseEvent *e) override
    {
        // Base handling runs first; the callback acts on release rather than on press.
        QListView::mouseReleaseEvent(e);
        if (e->button() == Qt::LeftButton && onClick) {
            const QModelIndex i = indexAt(e->position().toPoint());
            if (i.isValid())
                onClick(i.row(), e->position().toPoint());
        }
    }
    bool viewportEvent(QEvent *e) override
    {
        // The status button's tooltip is its label; the rest of the row has none.
        if (e->type() == QEvent::ToolTip) {
            auto *h = static_cast<QHelpEvent *>(e);
            const QModelIndex i = indexAt(h->pos());
            const QRect r = visualRect(i);
            // The tooltip zone is the status area's width plus its 6-pixel margin.
            if (i.isValid() && h->pos().x() < r.left() + kStatusSide + 6) {
                const QString tip = i.data(Qt::ToolTipRole).toString();
                if (!tip.isEmpty())
                    QToolTip::showText(h->globalPos(), tip, viewport());
                else
                    QToolTip::hideText();
            } else {
                QToolTip::hideText();
            }
            // Every tooltip event is consumed here, so the base class never shows the model's
            // tooltip over the rest of the row.
            return true;
        }
        return QListView::viewportEvent(e);
    }
};

QString chipStyle(bool selected)
{
    // Selected chips are filled teal with white text, and the others use the card colour with a
    // ring border. Both share the 12-pixel radius and padding from the spacing scale.
    return selected ? QStringLiteral("QPushButton{background:%1;color:white;border-radius:12px;"
                                     "padding:%2px %3px;border:1px solid %1;}")
                          .arg(kTeal.name())
                          .arg(kit::space::xxs)
                          .arg(kit::space::m)
                    : QStringLiteral("QPushButton{background:%1;color:%2;border:1px solid %3;"
                                     "border-radius:12px;padding:%4px %5px;}")
                          .arg(wscolour::kCard.name(), kLight.name(), kRing.name())
                          .arg(kit::space::xxs)
                          .arg(kit::space::m);
}

} // namespace

TasksScreen::TasksScreen(QWidget *parent) : Page(taskstexts::tasksTitle(), parent)
{
    auto *v = new QVBoxLayout(body());
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    // The chips wrap to a second line in a narrow window rather than scroll
    // sideways, where the last ones would be out of sight.
    auto *chips = new QWidget;
    auto *cl = new FlowLayout(chips, 8);
    cl->setContentsMargins(kit::space::m, kit::space::s, kit::space::m, kit::space::s);
    for (const QString &key : taskFilters()) {
        auto *b = new QPushButton;
        // Each chip is named after its filter key.
        b->setObjectName(QStringLiteral("filter:") + key);
        b->setCheckable(true);
        b->setCursor(Qt::PointingHandCursor);
        // A click only sets the filter; rebuild then sets each chip's checked state.
        connect(b, &QPushButton::clicked, this, [this, key] { setStatusFilter(key); });
        cl->addWidget(b);
        _chips << b;
    }
    v->addWidget(chips);

    _model = new TaskListModel(this);
    auto *view = new TaskView;
    view->setObjectName(QStringLiteral("taskList"));
    view->setModel(_model);
    // The delegate reads tasks straight from the model and is owned by the view.
    view->setItemDelegate(new TaskDelegate(_model, view));
    setUpRowFocus(view);
    view->setFrameShape(QFrame::NoFrame);
    view->setSelectionMode(QAbstractItemView::NoSelection);
    view->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // Rows follow the width; a vertical scroll bar must not make them scroll sideways.
    view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view->setUniformItemSizes(true);
    view->setMouseTracking(true);
    view->setStyleSheet(QStringLiteral("QListView{background:transparent;}"));
    view->viewport()->setCursor(Qt::PointingHandCursor);
    // The hit zones come from statusButtonRect and menuRect, which are wider than the painted
    // icons.
    view->onClick = [this](int row, QPoint at) {
        if (row < 0 || row >= _model->tasks().size())
            return;
        // The task is copied, so the menu and the dialog get their own value.
        const Task t = _model->tasks()[row];
        if (statusButtonRect(row).contains(at)) {
            TaskUpdate u;
            u.status = nextStatus(t.status);
            // Only the next status is sent; the row changes when the service delivers a new list.
            tivu().updateTask(t.id, u);
        } else if (menuRect(row).contains(at)) {
            openTaskMenu(t, _list->viewport()->mapToGlobal(at));
        } else {
            openTaskDialog(t);
        }
    };
    _list = view;
    v->addWidget(view, 1);

    _empty = new QWidget;
    _empty->setObjectName(QStringLiteral("tasksEmpty"));
    auto *ev = new QVBoxLayout(_empty);
    ev->addStretch();
    ev->addWidget(iconLabel(QStringLiteral("checklist"), 64, kGrey), 0, Qt::AlignHCenter);
    auto *t1 = new QLabel(taskstexts::noTasks());
    applyTextStyle(t1, wsstyle::kEmptyTitle);
    ev->addWidget(t1, 0, Qt::AlignHCenter);
    auto *t2 = new QLabel(taskstexts::noTasksHint());
    applyTextStyle(t2, wsstyle::kMutedText);
    ev->addWidget(t2, 0, Qt::AlignHCenter);
    ev->addStretch();
    v->addWidget(_empty, 1);

    auto *add =
        new FloatingButton(icon(QStringLiteral("add"), palette::onFloating), body(), taskstexts::addTask());
    add->setLabel(taskstexts::addTask());
    add->setColor(kOrange);
    add->setObjectName(QStringLiteral("addTask"));
    // nullopt opens the dialog for a new task.
    connect(add, &QAbstractButton::clicked, this, [this] { openTaskDialog(std::nullopt); });

    // Changed signals that arrive before the event loop runs again each restart this timer, so
    // they end in one rebuild.
    _rebuildSoon.setSingleShot(true);
    _rebuildSoon.setInterval(0);
    connect(&_rebuildSoon, &QTimer::timeout, this, &TasksScreen::rebuild);
    connect(&tivu(), &TivuService::changed, &_rebuildSoon, qOverload<>(&QTimer::start));
    // The first callback reloads the tasks and the second rebuilds; followConnection decides when
    // each one runs.
    followConnection([] { tivu().loadTasks(); }, [this] { rebuild(); });
    // The first load and build happen at once, without waiting for a signal.
    tivu().loadTasks();
    rebuild();
}

TasksScreen::~TasksScreen() = default;

QPushButton *TasksScreen::chip(const QString &key) const
{
    const qsizetype i = taskFilters().indexOf(key);
    // An unknown key gives nullptr, and value() also returns nullptr for an index past the chips.
    return i >= 0 ? _chips.value(i) : nullptr;
}

const QList<Task> &TasksScreen::shownTasks() const
{
    return _model->tasks();
}

QString TasksScreen::sublineOf(int row) const
{
    return _model->data(_model->index(row), SublineRole).toString();
}

bool TasksScreen::isRedRow(int row) const
{
    return _model->data(_model->index(row), RedRole).toBool();
}

QRect TasksScreen::statusButtonRect(int row) const
{
    const QRect r = _list->visualRect(_model->index(row));
    // The status zone is the row's left 56 pixels, covering the 44-pixel square and its margins.
    return {r.left(), r.top(), kStatusSide + 12, r.height()};
}

QRect TasksScreen::menuRect(int row) const
{
    const QRect r = _list->visualRect(_model->index(row));
    // The menu zone is 48 pixels wide at the row's right end.
    return {r.right() - kMenuSide - 8, r.top(), kMenuSide + 8, r.height()};
}

void TasksScreen::setStatusFilter(const QString &key)
{
    // There is no check against the current filter; rebuild notices an unchanged filter by itself.
    _statusFilter = key;
    rebuild();
}

void TasksScreen::rebuild()
{
    const QList<Task> &tasks = tivu().tasks;
    const qint64 now = clock().now().toMSecsSinceEpoch();
    // sameList is true only after a first build, and only when _source.isSharedWith reports the
    // service's list as the one last built.
    const bool sameList = _built && _source.isSharedWith(tasks);
    for (int i = 0; i < _chips.size(); ++i) {
        const QString &key = taskFilters()[i];
        const bool on = key == _statusFilter;
        // Chip counts change only with the list, so the texts are reset only then.
        if (!sameList)
            _chips[i]->setText(filterChipText(key, tasks));
        // A click toggles a checkable button by itself; the filter decides.
        _chips[i]->setChecked(on);
        // The style sheet is reapplied only when the selected state flips, which the on property
        // tracks.
        if (_chips[i]->property("on") != on) {
            _chips[i]->setProperty("on", on);
            _chips[i]->setStyleSheet(chipStyle(on));
        }
    }
    // Most notifications bring no new list: keep the rows (and the scroll).
    if (sameList && _builtFilter == _statusFilter && _builtConnected == tivu().connected) {
        // Nothing that shapes the rows has changed, so only the overdue marks follow the clock.
        _model->setNow(now);
        return;
    }
    _built = true;
    _source = tasks;
    _builtFilter = _statusFilter;
    // The connection state is kept because the empty panel is shown through showEmptyOrOffline,
    // which depends on it.
    _builtConnected = tivu().connected;
    QList<Task> shown = filteredTasks(tasks, _statusFilter);
    const bool empty = shown.isEmpty();
    _model->set(std::move(shown), now);
    // The list is hidden when the filter leaves no tasks.
    _list->setVisible(!empty);
    showEmptyOrOffline(_empty, empty);
}

void TasksScreen::openTaskDialog(const std::optional<Task> &existing)
{
    // Forwards to the free function of the same name, with this page as the overlay source.
    tivu::openTaskDialog(this, existing);
}

RowMenu *TasksScreen::openTaskMenu(const Task &t, const QPoint &globalPos)
{
    auto *menu = new RowMenu(this);
    menu->setObjectName(QStringLiteral("taskMenu"));
    const qint64 id = t.id;
    // There is one entry per status, including the task's current one; these entries capture only
    // the id.
    for (const QString &status : {QStringLiteral("todo"), QStringLiteral("doing"), QStringLiteral("done")}) {
        const TaskStatusLook look = statusLook(status);
        QAction *a = menu->addEntry(look.label, [id, status] {
            TaskUpdate u;
            u.status = status;
            tivu().updateTask(id, u);
        });
        a->setIcon(icon(look.icon, look.color));
    }
    menu->addSeparator();
    // The entries below reach the page, which may be gone by the time an entry runs, so each
    // checks the guard first.
    QPointer<TasksScreen> self(this);
    menu->addEntry(calendartexts::edit(), [self, t] {
        if (self)
            self->openTaskDialog(t);
    });
    menu->addEntry(messagingtexts::linkedNotes(), [self, t] {
        if (self)
            openLinkedNotes(self, QStringLiteral("task"), t.id, t.title);
    });
    menu->addEntry(messagingtexts::knowledgeGraph(), [self, t] {
        // The graph entry does nothing when no graph route is set.
        if (self && routes().graph)
            routes().graph(self, QStringLiteral("task"), t.id, t.title);
    });
    // Deletion is offered only on tasks whose owner flag is set.
    if (t.owner)
        menu->addDangerEntry(scaffoldstexts::deleteAction(), [id] { tivu().deleteTask(id); });
    // The menu is returned so that callers can reach it.
    popupInWindow(menu, globalPos);
    return menu;
}

} // namespace tivu

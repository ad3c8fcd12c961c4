/*
 * Builds the dashboard page: a scrolling column of cards, one per visible layout key, drawn from
 * the service's task, event, note, timeline and agent lists, or a centred panel when no key is
 * visible. rebuild is the one path to the cards. It first takes in any new server layout through
 * _applyConfig, then returns early if nothing the cards depend on has changed, and otherwise
 * deletes and recreates every card. Edits from the sheet arrive through moveKey and setKeyVisible.
 * These change _layout, refresh the sheet, rebuild and save, and set _edited, which stops later
 * server layouts from replacing the user's choice. Taps on headers and rows push screens onto the
 * nearest Page that has a navigator.
 */
#include "workspace/dashboard/dashboard_screen.h"

#include "core/clock.h"
#include "core/service/tivu_service.h"
#include "ui/buttons/text_button.h"
#include "ui/frame/navigator.h"
#include "ui/frame/overlay_host.h"
#include "ui/scaffolds/dialogs.h"
#include "ui/scaffolds/empty_state.h"
#include "ui/style/icons.h"
#include "ui/style/palette.h"
#include "ui/style/scale.h"
#include "ui/style/theme_colours.h"
#include "ui/widgets/divider.h"
#include "ui/widgets/outlined_button.h"
#include "ui/widgets/plain_label.h"
#include "ui/widgets/tap_frame.h"
#include "workspace/agents/agents_screen.h"
#include "workspace/calendar/takvim_screen.h"
#include "workspace/dashboard/card_rows.h"
#include "workspace/dashboard/dashboard_sheet.h"
#include "workspace/dashboard/dashboard_style.h"
#include "workspace/dashboard/dashboard_texts.h"
#include "workspace/notes/note_editor.h"
#include "workspace/notes/notes_texts.h"
#include "workspace/notes/notlar_screen.h"
#include "workspace/tasks/tasks_screen.h"
#include "workspace/timeline/timeline_screen.h"
#include "workspace/timeline/timeline_texts.h"
#include "workspace/turkish_dates.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace tivu
{

namespace
{

// Most rows each card lists. The agents card has no limit and lists every agent.
constexpr int kTaskRows = 3;
constexpr int kEventRows = 3;
constexpr int kNoteRows = 3;
constexpr int kTimelineRows = 5;

using CardHeader = TapFrame;

// Walks up from the tapped widget to the first Page with a navigator. If there is none, the page
// is never shown, so it is deleted here because nothing else owns it.
void push(QWidget *from, Page *page)
{
    for (QWidget *w = from; w; w = w->parentWidget())
        if (auto *p = qobject_cast<Page *>(w); p && p->navigator()) {
            p->navigator()->push(page);
            return;
        }
    delete page;
}

// "05.03 09:30" in local time.
QString dayMonthTime(qint64 ms)
{
    const QDateTime t = localFromMs(ms);
    return two(t.date().day()) + QLatin1Char('.') + two(t.date().month()) + QLatin1Char(' ') +
           two(t.time().hour()) + QLatin1Char(':') + two(t.time().minute());
}

} // namespace

DashboardScreen::DashboardScreen(QWidget *parent) : Page(dashboardtexts::dashboardTitle(), parent)
{
    setObjectName(QStringLiteral("dashboardScreen"));
    // The page action and the all-hidden panel's button both open the same sheet through
    // customize.
    addAction(icon(QStringLiteral("edit")), dashboardtexts::editDashboard(), [this] { customize(); });
    auto *v = new QVBoxLayout(body());
    v->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("dashboardScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    // Card titles elide instead of widening the column, so no horizontal scrolling is needed.
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *column = new QWidget;
    _column = new QVBoxLayout(column);
    _column->setContentsMargins(kit::space::ml, kit::space::ml, kit::space::ml, kit::space::ml);
    _column->setSpacing(kit::space::m);
    // This stretch stays last. rebuild inserts cards at count() - 1 so they stack above it and
    // stay at the top.
    _column->addStretch();
    scroll->setWidget(column);
    _scroll = scroll;
    v->addWidget(scroll, 1);

    _allHidden = new QWidget;
    _allHidden->setObjectName(QStringLiteral("dashboardAllHidden"));
    auto *hv = new QVBoxLayout(_allHidden);
    hv->addStretch();
    hv->addWidget(iconLabel(QStringLiteral("dashboard"), 64, palette::divider), 0, Qt::AlignHCenter);
    hv->addWidget(styledLabel(dashboardtexts::allWidgetsHidden(), dashstyle::kAllHiddenText), 0,
                  Qt::AlignHCenter);
    hv->addSpacing(kit::space::m);
    auto *edit = outlinedPill(icon(QStringLiteral("edit"), palette::primary), dashboardtexts::editDashboard(),
                              dashstyle::kEditButtonText, dashstyle::kEditButtonBorder);
    edit->setObjectName(QStringLiteral("dashboardEdit"));
    connect(edit, &QPushButton::clicked, this, [this] { customize(); });
    hv->addWidget(edit, 0, Qt::AlignHCenter);
    hv->addStretch();
    // The panel and the scroll area share the body with equal stretch. rebuild shows exactly one
    // of them.
    v->addWidget(_allHidden, 1);

    connect(&tivu(), &TivuService::delta, this, [this](const ServiceDelta &d) {
        // Any workspace delta triggers a rebuild. rebuild's own checks keep repeats cheap when the
        // lists are unchanged.
        if (d.touchesList(ServiceDelta::Workspace))
            rebuild();
    });
    const auto load = [] {
        tivu().loadTasks();
        tivu().loadEvents();
        tivu().loadNotes();
        tivu().loadTimeline();
        tivu().loadAgents();
        tivu().loadDashboardConfig();
    };
    followConnection(load, [this] { rebuild(); });
    load();
    // Draws at once from what the service already holds, before any load has answered.
    rebuild();
}

DashboardScreen::~DashboardScreen()
{
    // The sheet's edit callbacks capture this page, so the sheet is closed along with it.
    if (_sheet)
        _sheet->close();
}

QStringList DashboardScreen::visibleKeys() const
{
    QStringList out;
    // Follows the order. A visible key that is not in the order is ignored.
    for (const QString &k : _layout.order)
        if (_layout.visible.contains(k))
            out << k;
    return out;
}

void DashboardScreen::_applyConfig()
{
    // The server's layout replaces the one shown until the user changes it
    // here; from then on the user's change is what the page and the service
    // hold.
    const TivuService &s = tivu();
    // Skips the update in three cases: the user has edited here, no configuration has loaded, or
    // this version was already handled. Each server version is therefore applied at most once.
    if (_edited || !s.dashboardLoaded || s.dashboardConfigVersion == _seenVersion)
        return;
    _seenVersion = s.dashboardConfigVersion;
    // An absent or empty configuration still marks its version as seen, but keeps the current
    // layout.
    if (std::optional<DashboardLayout> l = layoutFromConfig(s.dashboardConfig)) {
        _layout = std::move(*l);
        _configApplied = true;
        // An open sheet is redrawn so it shows the server's layout.
        if (_sheetContent)
            _sheetContent->refresh();
    }
}

void DashboardScreen::_saveConfig()
{
    _edited = true;
    tivu().setDashboardConfig(configFromLayout(_layout));
    // Records the version read after the save, so _applyConfig treats it as already seen.
    _seenVersion = tivu().dashboardConfigVersion;
}

void DashboardScreen::moveKey(int from, int to)
{
    // Marked before the redraw: a server layout that came just before must
    // not replace this change on the way.
    _edited = true;
    reorderKeys(_layout.order, from, to);
    if (_sheetContent)
        _sheetContent->refresh();
    rebuild();
    _saveConfig();
}

void DashboardScreen::setKeyVisible(const QString &key, bool visible)
{
    _edited = true;
    if (visible)
        _layout.visible.insert(key);
    else
        _layout.visible.remove(key);
    if (_sheetContent)
        _sheetContent->refresh();
    rebuild();
    _saveConfig();
}

Overlay *DashboardScreen::customize()
{
    // Only one sheet at a time. A second request returns the open one.
    if (_sheet && !_sheet->isClosed())
        return _sheet;
    OverlayHost *host = OverlayHost::of(this);
    // With no overlay host nothing is shown and null is returned.
    if (!host)
        return nullptr;
    // The layout is passed by reference through a getter, so each sheet refresh reads the page's
    // current layout rather than a copy taken here.
    DashboardEdits edits{[this]() -> const DashboardLayout & { return _layout; },
                         [this](int from, int to) { moveKey(from, to); },
                         [this](const QString &key, bool visible) { setKeyVisible(key, visible); }};
    // The host height lets the sheet turn its height fraction into pixels.
    auto *content = new DashboardSheet(this, std::move(edits), host->height());
    _sheetContent = content;
    _sheet = showSheet(host, content);
    return _sheet;
}

DashboardSheet *DashboardScreen::sheet() const
{
    return _sheetContent;
}

QWidget *DashboardScreen::cardHeader(int index) const
{
    QWidget *card = _cards.value(index);
    // Found by the object name that _card gives the header.
    return card ? card->findChild<QWidget *>(QStringLiteral("cardHeader")) : nullptr;
}

CardRows *DashboardScreen::cardRows(int index) const
{
    QWidget *card = _cards.value(index);
    return card ? card->findChild<CardRows *>() : nullptr;
}

void DashboardScreen::rebuild()
{
    _applyConfig();
    const TivuService &s = tivu();
    // Whole minutes since the epoch, so time alone forces at most one rebuild a minute. For
    // example, 125000 ms gives minute 2. This lets the events card drop events that have started.
    const qint64 minute = clock().now().toMSecsSinceEpoch() / 60000;
    // isSharedWith tests whether the data is shared, not whether it is equal. A list the service
    // replaced, even with equal contents, forces a rebuild.
    if (_built && _builtLayout == _layout && _source.tasks.isSharedWith(s.tasks) &&
        _source.events.isSharedWith(s.events) && _source.notes.isSharedWith(s.notes) &&
        _source.timeline.isSharedWith(s.timeline) && _source.agents.isSharedWith(s.agents) &&
        _source.minute == minute && _source.connected == s.connected)
        return;
    _built = true;
    _builtLayout = _layout;
    _source = {s.tasks, s.events, s.notes, s.timeline, s.agents, minute, s.connected};
    // Every card is deleted and made again. No card is updated in place.
    qDeleteAll(_cards);
    _cards.clear();
    const QStringList keys = visibleKeys();
    for (const QString &k : keys)
        if (QWidget *card = _widgetCard(k)) {
            _column->insertWidget(_column->count() - 1, card);
            _cards << card;
        }
    // Decided by the visible keys, not by the cards built. Visible keys that have no known card
    // leave an empty scroll area rather than the panel.
    _scroll->setVisible(!keys.isEmpty());
    _allHidden->setVisible(keys.isEmpty());
}

QWidget *DashboardScreen::_card(QList<CardRow> rows, std::function<void()> onTap, const QString &key,
                                const QString &empty)
{
    const CardLook look = cardLook(key);
    auto *card = new QFrame;
    card->setObjectName(QStringLiteral("dashCard"));
    card->setProperty("cardKey", key);
    card->setStyleSheet(
        QStringLiteral("QFrame#dashCard{background:%1;border:1px solid %2;border-radius:14px;}")
            .arg(dashstyle::kCardFill.name(), dashstyle::kCardBorder.name()));
    auto *v = new QVBoxLayout(card);
    // The 1 px side and top margins keep the header inside the card's 1 px border.
    v->setContentsMargins(1, 1, 1, kit::space::xs);
    v->setSpacing(0);
    auto *header = new CardHeader;
    header->setObjectName(QStringLiteral("cardHeader"));
    header->setCursor(Qt::PointingHandCursor);
    header->setFocusPolicy(Qt::TabFocus);
    header->onTap = std::move(onTap);
    auto *h = new QHBoxLayout(header);
    h->setContentsMargins(kit::space::ml, kit::space::m, kit::space::sm, kit::space::sm);
    h->setSpacing(kit::space::sm);
    h->addWidget(iconLabel(look.icon, 22, look.color));
    PlainLabel *title = styledLabel(look.title, dashstyle::kCardTitle);
    title->setObjectName(QStringLiteral("cardTitle"));
    title->setElide(Qt::ElideRight);
    h->addWidget(title, 1);
    h->addWidget(iconLabel(QStringLiteral("chevron_right"), 22, theme::kMutedText));
    v->addWidget(header);
    v->addWidget(new Divider);
    if (rows.isEmpty())
        rows << CardRow{{}, {}, {}, emptyOrOffline(empty), {}, true, {}};
    auto *list = new CardRows;
    list->setRows(std::move(rows));
    v->addWidget(list);
    return card;
}

QWidget *DashboardScreen::_widgetCard(const QString &key)
{
    const TivuService &s = tivu();
    // Stored taps check self, since the page may be gone by the time a tap runs.
    QPointer<DashboardScreen> self(this);
    QList<CardRow> rows;
    if (key == QLatin1String("tasks")) {
        int count = 0;
        const QList<Task> tasks = pendingTasks(s.tasks, kTaskRows, &count);
        // Example: with 7 pending tasks the card shows a grey "7" plus the suffix line, then the 3
        // tasks due soonest.
        if (count > 0)
            rows << CardRow{{}, {},   {}, QString::number(count) + dashboardtexts::tasksWaitingSuffix(),
                            {}, true, {}};
        for (const Task &t : tasks)
            rows << CardRow{t.status == QLatin1String("doing") ? QStringLiteral("timelapse")
                                                               : QStringLiteral("radio_button_unchecked"),
                            palette::primary,
                            {},
                            t.title,
                            {},
                            false,
                            [self] {
                                if (self)
                                    push(self, new TasksScreen);
                            }};
        return _card(
            std::move(rows),
            [self] {
                if (self)
                    push(self, new TasksScreen);
            },
            key, dashboardtexts::noWaitingTasks());
    }
    if (key == QLatin1String("events")) {
        // The current time is read again here, apart from the minute rebuild compared.
        for (const CalEvent &e : upcomingEvents(s.events, clock().now().toMSecsSinceEpoch(), kEventRows)) {
            const qint64 start = e.startAt;
            rows << CardRow{QStringLiteral("event"),
                            palette::secondary,
                            {},
                            e.title,
                            dayMonthTime(start),
                            false,
                            [self, start] {
                                if (self)
                                    push(self, new TakvimScreen(localFromMs(start)));
                            }};
        }
        return _card(
            std::move(rows),
            [self] {
                if (self)
                    push(self, new TakvimScreen);
            },
            key, dashboardtexts::noUpcomingEvents());
    }
    if (key == QLatin1String("notes")) {
        for (const Note &n : recentNotes(s.notes, kNoteRows))
            rows << CardRow{n.pinned ? QStringLiteral("push_pin") : QStringLiteral("sticky_note_2"),
                            palette::groupAvatar,
                            {},
                            n.title.isEmpty() ? n.body : n.title,
                            {},
                            false,
                            [self, n] {
                                if (self)
                                    push(self, new NoteEditorScreen(n));
                            }};
        return _card(
            std::move(rows),
            [self] {
                if (self)
                    push(self, new NotlarScreen);
            },
            key, notestexts::noNotes());
    }
    if (key == QLatin1String("timeline")) {
        // Takes the first five items in the order the service holds them. Nothing is sorted here.
        for (qsizetype i = 0; i < std::min<qsizetype>(kTimelineRows, s.timeline.size()); ++i) {
            const TimelineItem item = s.timeline[i];
            // Borrows a card's icon and colour by kind: task uses the tasks look, event uses the
            // events look, and any other kind uses the notes look.
            const CardLook style = cardLook(item.kind == QLatin1String("task")    ? QStringLiteral("tasks")
                                            : item.kind == QLatin1String("event") ? QStringLiteral("events")
                                                                                  : QStringLiteral("notes"));
            rows << CardRow{style.icon, style.color, {}, item.title, item.subtitle, false, [self, item] {
                                if (self)
                                    openTimelineItem(self, item);
                            }};
        }
        return _card(
            std::move(rows),
            [self] {
                if (self)
                    push(self, new TimelineScreen);
            },
            key, timelinetexts::noEvents());
    }
    if (key == QLatin1String("agents")) {
        for (const AiAgent &a : s.agents)
            rows << CardRow{{}, {}, a.icon, a.name, {}, false, [self, a] {
                                if (self)
                                    openAgentChat(self, a);
                            }};
        return _card(
            std::move(rows),
            [self] {
                if (self)
                    push(self, new AgentsScreen);
            },
            key, dashboardtexts::noAgentsYet());
    }
    return nullptr; // a key of no known card takes no space
}

} // namespace tivu

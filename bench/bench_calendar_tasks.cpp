// The calendar with 2,000 events in one month and the task list with 5,000
// tasks: opening, a new list arriving, and one step (another day, another
// filter), each with the repaint that follows. One frame is 16 ms.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTemporaryDir>

#include "core/service/tivu_service.h"
#include "ui/frame/app_frame.h"
#include "ui/frame/navigator.h"
#include "ui/style/theme.h"
#include "workspace/calendar/takvim_screen.h"
#include "workspace/tasks/tasks_screen.h"

using namespace tivu;

namespace
{

// The fixed month every generated item is placed in: events fall on its 31 days, and task due
// times are counted from 9:00 on its first day.
const QDate kMonth(2026, 12, 1);

// Builds count events spread over the month by i % 31, with times from i. For example, i = 40
// lands on day offset 9 at 16:40 (280 % 24 = 16, 520 % 60 = 40). salt changes only the title
// numbers, so two lists share ids and times but differ in text.
QList<CalEvent> manyEvents(int count, int salt = 0)
{
    QList<CalEvent> out;
    out.reserve(count);
    for (int i = 0; i < count; ++i) {
        CalEvent e;
        e.id = i + 1;
        e.title = QStringLiteral("Etkinlik %1").arg(i + salt);
        const QDateTime at(kMonth.addDays(i % 31), QTime((i * 7) % 24, (i * 13) % 60));
        e.startAt = at.toMSecsSinceEpoch();
        // Every third event (i % 3 == 0) has no end time; the others last one hour, 3,600,000 ms.
        if (i % 3)
            e.endAt = e.startAt + 3600000;
        // Only every fourth event (i % 4 == 0) gets a place.
        e.yer = i % 4 ? QString() : QStringLiteral("Ofis");
        if (i % 5 == 0)
            e.remindMin = 15;
        e.owner = i % 2;
        out << e;
    }
    return out;
}

// Builds count tasks whose status cycles through the three keys by i % 3. Only odd i get a due
// time, i hours after 9:00 on the first day; i = 25 is due at 10:00 on the second day. Every
// seventh task has an assignee. owner is i % 4, and only owner 0 carries an owner name.
QList<Task> manyTasks(int count, int salt = 0)
{
    static const QString statuses[] = {QStringLiteral("todo"), QStringLiteral("doing"),
                                       QStringLiteral("done")};
    QList<Task> out;
    out.reserve(count);
    const qint64 base = QDateTime(kMonth, QTime(9, 0)).toMSecsSinceEpoch();
    for (int i = 0; i < count; ++i) {
        Task t;
        t.id = i + 1;
        t.title = QStringLiteral("Görev %1").arg(i + salt);
        t.status = statuses[i % 3];
        if (i % 2)
            t.dueAt = base + qint64(i) * 3600000;
        if (i % 7 == 0)
            t.assigneeName = QStringLiteral("Ali");
        t.owner = i % 4;
        if (!t.owner)
            t.ownerName = QStringLiteral("Zeynep");
        out << t;
    }
    return out;
}

// A 420 x 760 shown frame, kept for the whole of one benchmark so that each iteration times only
// building or updating a screen and its painting.
struct Window {
    AppFrame frame;
    Window()
    {
        frame.resize(420, 760);
        frame.show();
    }
};

// The argument 0 gives the empty calendar as a baseline for 2000 events. Each iteration builds a
// new screen opened at 08:00 on the 14th and replaces the stack with it. repaint() paints at once,
// so drawing is inside the timed step.
void BM_CalendarOpen(benchmark::State &state)
{
    tivu::tivu().events = manyEvents(int(state.range(0)));
    Window w;
    for (auto _ : state) {
        auto *cal = new TakvimScreen(QDateTime(kMonth.addDays(13), QTime(8, 0)));
        w.frame.navigator()->replaceAll(cal);
        QCoreApplication::processEvents(); // the lists lay out their rows here
        w.frame.repaint();
    }
}
BENCHMARK(BM_CalendarOpen)->Arg(0)->Arg(2000)->Unit(benchmark::kMillisecond)->Iterations(10);

// Alternates two lists that differ only in titles, so each rebuild meets changed content. ++n % 2
// gives 1, 0, 1, ..., so the first iteration already swaps away from the list the screen opened
// with.
void BM_CalendarListArrives(benchmark::State &state)
{
    const QList<CalEvent> lists[] = {manyEvents(2000), manyEvents(2000, 1)};
    tivu::tivu().events = lists[0];
    Window w;
    auto *cal = new TakvimScreen(QDateTime(kMonth.addDays(13), QTime(8, 0)));
    w.frame.navigator()->replaceAll(cal);
    int n = 0;
    for (auto _ : state) {
        tivu::tivu().events = lists[++n % 2];
        cal->rebuild();
        QCoreApplication::processEvents(); // the lists lay out their rows here
        w.frame.repaint();
    }
}
BENCHMARK(BM_CalendarListArrives)->Unit(benchmark::kMillisecond)->Iterations(20);

// The screen opens on the first day, and ++d % 31 then selects offsets 1 to 30 and finally 0. The
// 31 iterations therefore visit every day once.
void BM_CalendarDayStep(benchmark::State &state)
{
    tivu::tivu().events = manyEvents(2000);
    Window w;
    auto *cal = new TakvimScreen(QDateTime(kMonth, QTime(8, 0)));
    w.frame.navigator()->replaceAll(cal);
    int d = 0;
    for (auto _ : state) {
        cal->select(kMonth.addDays(++d % 31));
        QCoreApplication::processEvents(); // the lists lay out their rows here
        w.frame.repaint();
    }
}
BENCHMARK(BM_CalendarDayStep)->Unit(benchmark::kMillisecond)->Iterations(31);

// As with the calendar, the argument 0 is the empty baseline for 5000 tasks; each iteration
// replaces the stack with a new task screen.
void BM_TasksOpen(benchmark::State &state)
{
    tivu::tivu().tasks = manyTasks(int(state.range(0)));
    Window w;
    for (auto _ : state) {
        w.frame.navigator()->replaceAll(new TasksScreen);
        QCoreApplication::processEvents(); // the lists lay out their rows here
        w.frame.repaint();
    }
}
BENCHMARK(BM_TasksOpen)->Arg(0)->Arg(5000)->Unit(benchmark::kMillisecond)->Iterations(10);

// Same alternation as the calendar's: lists[1] first, then back and forth, each followed by an
// explicit rebuild.
void BM_TasksListArrives(benchmark::State &state)
{
    const QList<Task> lists[] = {manyTasks(5000), manyTasks(5000, 1)};
    tivu::tivu().tasks = lists[0];
    Window w;
    auto *s = new TasksScreen;
    w.frame.navigator()->replaceAll(s);
    int n = 0;
    for (auto _ : state) {
        tivu::tivu().tasks = lists[++n % 2];
        s->rebuild();
        QCoreApplication::processEvents(); // the lists lay out their rows here
        w.frame.repaint();
    }
}
BENCHMARK(BM_TasksListArrives)->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_TasksFilterStep(benchmark::State &state)
{
    tivu::tivu().tasks = manyTasks(5000);
    Window w;
    auto *s = new TasksScreen;
    w.frame.navigator()->replaceAll(s);
    const QStringList keys{QStringLiteral("todo"), QStringLiteral("doing"), QStringLiteral("done"),
                           QStringLiteral("all")};
    int n = 0;
    for (auto _ : state) {
        s->setStatusFilter(keys[n++ % 4]);
        QCoreApplication::processEvents(); // the lists lay out their rows here
        w.frame.repaint();
    }
}
BENCHMARK(BM_TasksFilterStep)->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace

// Points HOME at a temporary directory for the run. It picks the offscreen platform only when none
// is set, so a visible display can still be chosen from outside. The theme is installed before any
// screen is built.
int main(int argc, char **argv)
{
    QTemporaryDir home;
    qputenv("HOME", home.path().toUtf8());
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    installTheme(app);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

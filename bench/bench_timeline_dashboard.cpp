// The timeline with 5,000 entries over 365 days and the dashboard with full
// lists (5,000 tasks, events, notes and timeline entries, 200 agents):
// opening, a new list arriving, and one step (a scroll, a card switched off),
// each with the repaint that follows. One frame is 16 ms.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QListView>
#include <QScrollBar>

#include "bench_env.h"
#include "core/service/tivu_service.h"
#include "ui/frame/app_frame.h"
#include "ui/frame/navigator.h"
#include "workspace/dashboard/dashboard_screen.h"
#include "workspace/timeline/timeline_screen.h"

using namespace tivu;

namespace
{

// A fixed instant, so the timeline and dashboard lists are identical on every run.
const qint64 kNow = QDateTime(QDate(2026, 12, 14), QTime(18, 0)).toMSecsSinceEpoch();
constexpr qint64 kDay = 86400000;

QList<TimelineItem> manyEntries(int count, int salt = 0)
{
    static const QString kinds[] = {QStringLiteral("task"), QStringLiteral("event"), QStringLiteral("note")};
    QList<TimelineItem> out;
    out.reserve(count);
    for (int i = 0; i < count; ++i) {
        TimelineItem t;
        // Kinds cycle task, event, note. Odd entries carry a subtitle, and every fifth one has
        // viaQiro set.
        t.kind = kinds[i % 3];
        t.refId = i + 1;
        t.title = QStringLiteral("Olay %1").arg(i + salt);
        t.subtitle = i % 2 ? QStringLiteral("Görev güncellendi") : QString();
        t.viaQiro = i % 5 == 0;
        // Newest first, spread over a year.
        t.ts = kNow - qint64(i) * (365 * kDay / count);
        out << t;
    }
    return out;
}

// Clears and refills the service's lists. Tasks, events, notes and the timeline each get count
// items, while agents are always 200.
void fillDashboardLists(TivuService &s, int count, int salt = 0)
{
    s.tasks.clear();
    s.events.clear();
    s.notes.clear();
    s.agents.clear();
    for (int i = 0; i < count; ++i) {
        Task t;
        t.id = i + 1;
        t.title = QStringLiteral("Görev %1").arg(i + salt);
        // Every third task is done. Odd tasks are due i hours after kNow.
        t.status = i % 3 == 0 ? QStringLiteral("done") : QStringLiteral("todo");
        if (i % 2)
            t.dueAt = kNow + qint64(i) * 3600000;
        s.tasks << t;
        CalEvent e;
        e.id = i + 1;
        e.title = QStringLiteral("Etkinlik %1").arg(i + salt);
        // Events are centred on kNow: for count 5,000, event 0 starts 2,500 hours before and event
        // 4,999 starts 2,499 hours after.
        e.startAt = kNow + qint64(i - count / 2) * 3600000;
        s.events << e;
        Note n;
        n.id = i + 1;
        n.title = QStringLiteral("Not %1").arg(i + salt);
        // Every 50th note is pinned: 100 of 5,000.
        n.pinned = i % 50 == 0;
        n.updatedAt = kNow - qint64(i) * 60000;
        s.notes << n;
    }
    // 200 agents even when count is 0, so the empty dashboard run still shows the agent card.
    for (int i = 0; i < 200; ++i) {
        AiAgent a;
        a.id = i + 1;
        a.name = QStringLiteral("Ajan %1").arg(i + salt);
        s.agents << a;
    }
    s.timeline = manyEntries(count, salt);
}

// Each benchmark shows its own frame at a phone-like 420x760, so layout and repaint do real widget
// work. The frame is destroyed when the benchmark function returns.
struct Window {
    AppFrame frame;
    Window()
    {
        frame.resize(420, 760);
        frame.show();
    }
};

void BM_TimelineOpen(benchmark::State &state)
{
    // Filled before any screen is made, so every screen built in the loop sees the same list.
    tivu::tivu().timeline = manyEntries(int(state.range(0)));
    Window w;
    for (auto _ : state) {
        // A new screen each iteration, so the time covers building it and replacing the previous
        // one.
        w.frame.navigator()->replaceAll(new TimelineScreen);
        QCoreApplication::processEvents(); // the list lays out its rows here
        w.frame.repaint();
    }
}
// Arg(0) gives the empty-list baseline to compare with 5,000 entries.
BENCHMARK(BM_TimelineOpen)->Arg(0)->Arg(5000)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_TimelineListArrives(benchmark::State &state)
{
    // Both lists are built once, outside the timed loop.
    const QList<TimelineItem> lists[] = {manyEntries(5000), manyEntries(5000, 1)};
    tivu::tivu().timeline = lists[0];
    Window w;
    auto *s = new TimelineScreen;
    w.frame.navigator()->replaceAll(s);
    int n = 0;
    for (auto _ : state) {
        // ++n % 2 gives 1, 0, 1, …, so the first iteration already switches away from lists[0],
        // which is the one shown.
        tivu::tivu().timeline = lists[++n % 2];
        s->rebuild();
        QCoreApplication::processEvents();
        w.frame.repaint();
    }
}
BENCHMARK(BM_TimelineListArrives)->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_TimelineScrollStep(benchmark::State &state)
{
    tivu::tivu().timeline = manyEntries(5000);
    Window w;
    auto *s = new TimelineScreen;
    w.frame.navigator()->replaceAll(s);
    // Lets the rows lay out, so the scroll bar's maximum covers the full list before stepping.
    QCoreApplication::processEvents();
    QScrollBar *bar = s->list()->verticalScrollBar();
    int n = 0;
    for (auto _ : state) {
        // n * 997 modulo the maximum jumps to scattered positions; with a maximum of 100,000, step
        // 3 lands at 2,991. max(1, …) avoids a modulo by zero when everything fits and the maximum
        // is 0.
        bar->setValue((++n * 997) % std::max(1, bar->maximum()));
        w.frame.repaint();
    }
}
BENCHMARK(BM_TimelineScrollStep)->Unit(benchmark::kMillisecond)->Iterations(30);

void BM_DashboardOpen(benchmark::State &state)
{
    fillDashboardLists(tivu::tivu(), int(state.range(0)));
    Window w;
    for (auto _ : state) {
        w.frame.navigator()->replaceAll(new DashboardScreen);
        QCoreApplication::processEvents();
        w.frame.repaint();
    }
}
BENCHMARK(BM_DashboardOpen)->Arg(0)->Arg(5000)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_DashboardListsArrive(benchmark::State &state)
{
    fillDashboardLists(tivu::tivu(), 5000);
    Window w;
    auto *s = new DashboardScreen;
    w.frame.navigator()->replaceAll(s);
    int n = 0;
    for (auto _ : state) {
        // Refilling four 5,000-item lists is left out of the timing. The new salt makes every
        // iteration's titles differ from the last.
        state.PauseTiming();
        fillDashboardLists(tivu::tivu(), 5000, ++n);
        state.ResumeTiming();
        s->rebuild();
        QCoreApplication::processEvents();
        w.frame.repaint();
    }
}
BENCHMARK(BM_DashboardListsArrive)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_DashboardToggleStep(benchmark::State &state)
{
    fillDashboardLists(tivu::tivu(), 5000);
    Window w;
    auto *s = new DashboardScreen;
    w.frame.navigator()->replaceAll(s);
    int n = 0;
    for (auto _ : state) {
        // Hides the events card on odd steps and shows it on even ones, so each step changes it.
        s->setKeyVisible(QStringLiteral("events"), ++n % 2 == 0);
        QCoreApplication::processEvents();
        w.frame.repaint();
    }
}
BENCHMARK(BM_DashboardToggleStep)->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace

int main(int argc, char **argv)
{
    // The bench home is set up before the application object exists and told about it once it
    // does.
    BenchHome home;
    QApplication app(argc, argv);
    home.ready(app);
    // Runs after QApplication has taken its own options out of argc/argv, so only benchmark flags
    // remain.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

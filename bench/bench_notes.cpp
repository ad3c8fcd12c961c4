// The notes board with 5,000 notes: choosing what to show, opening the board,
// a keystroke's filter and a new list, each with the repaint that follows
// (one frame is 16 ms). The CPU column is the UI thread's own time.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

#include <ctime>

#include "core/service/tivu_service.h"
#include "ui/frame/app_frame.h"
#include "ui/frame/navigator.h"
#include "ui/frame/page.h"
#include "ui/style/theme.h"
#include "workspace/notes/note_cards_view.h"
#include "workspace/notes/notes_logic.h"
#include "workspace/notes/notlar_screen.h"

using namespace tivu;

namespace
{

QList<Note> manyNotes(int count, const QString &word = QStringLiteral("Gövde"))
{
    QList<Note> out;
    out.reserve(count);
    for (int i = 0; i < count; ++i) {
        Note n;
        n.id = i + 1;
        n.title = QStringLiteral("Not %1").arg(i);
        n.body = QStringLiteral("%1 metni, satır %2 ile biraz daha uzun bir açıklama").arg(word).arg(i);
        n.tags = {i % 3 ? QStringLiteral("ev") : QStringLiteral("iş")};
        out << n;
    }
    return out;
}

void BM_FilterOnly(benchmark::State &state)
{
    const QList<Note> notes = manyNotes(5000);
    for (auto _ : state) {
        const auto [l, r] = splitColumns(shownNotes(notes, {}, {}, QStringLiteral("iş")));
        benchmark::DoNotOptimize(l.size() + r.size());
    }
}
BENCHMARK(BM_FilterOnly)->Unit(benchmark::kMillisecond);

// A board of 5,000 notes on screen, its first build done.
struct Board {
    AppFrame frame;
    NotlarScreen *board = new NotlarScreen;
    Board() : Board(manyNotes(5000), manyNotes(2500)) {}
    Board(QList<Note> notes, QList<Note> results)
    {
        tivu::tivu().notes = std::move(notes);
        tivu::tivu().noteSearchResults = std::move(results);
        frame.resize(420, 760);
        frame.navigator()->replaceAll(board);
        frame.show();
        board->rebuild();
        frame.repaint();
    }
};

// Opening the board on 5,000 notes, with its window and their teardown. The
// notes are made before the clock runs: the service holds them already.
void BM_OpenBoard(benchmark::State &state)
{
    for (auto _ : state) {
        state.PauseTiming();
        QList<Note> notes = manyNotes(5000), results = manyNotes(2500);
        state.ResumeTiming();
        Board b(std::move(notes), std::move(results));
        benchmark::DoNotOptimize(b.board);
    }
}
BENCHMARK(BM_OpenBoard)->Unit(benchmark::kMillisecond)->Iterations(3);

// A keystroke that leaves the shown list as it was (the query stays blank).
void BM_KeystrokeRepaint(benchmark::State &state)
{
    Board b;
    b.board->setSearching(true);
    bool flip = false;
    for (auto _ : state) {
        b.board->searchInput()->setText(flip ? QString() : QStringLiteral(" "));
        flip = !flip;
        b.frame.repaint();
    }
}
BENCHMARK(BM_KeystrokeRepaint)->Unit(benchmark::kMillisecond)->Iterations(5);

// A keystroke that changes what is shown: the first letter switches to the
// search results (2,500 notes), deleting it back to all 5,000.
void BM_KeystrokeFilterRepaint(benchmark::State &state)
{
    Board b;
    b.board->setSearching(true);
    bool flip = false;
    for (auto _ : state) {
        b.board->searchInput()->setText(flip ? QString() : QStringLiteral("a"));
        flip = !flip;
        b.frame.repaint();
    }
}
BENCHMARK(BM_KeystrokeFilterRepaint)->Unit(benchmark::kMillisecond)->Iterations(6);

// A new "notes" list in which one note changed.
void BM_ListChangeRepaint(benchmark::State &state)
{
    Board b;
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        QList<Note> next = manyNotes(5000);
        next[round % 50].title = QStringLiteral("Değişti %1").arg(round);
        ++round;
        tivu::tivu().notes = std::move(next);
        state.ResumeTiming();
        b.board->rebuild();
        b.frame.repaint();
    }
}
BENCHMARK(BM_ListChangeRepaint)->Unit(benchmark::kMillisecond)->Iterations(6);

// The rows below paint for real: their window is exposed first (a window
// never exposed, as the rows above use, paints nothing on repaint()).
NoteCardsView *cardsOf(NotlarScreen *board)
{
    return qobject_cast<NoteCardsView *>(board->cardsView()->parentWidget());
}

void expose(QWidget *frame)
{
    [[maybe_unused]] const bool shown = QTest::qWaitForWindowExposed(frame);
    QCoreApplication::processEvents();
}

// A board of 5,000 notes in an exposed window, every card measured.
struct ShownBoard : Board {
    ShownBoard()
    {
        expose(&frame);
        while (!cardsOf(board)->allMeasured())
            QCoreApplication::processEvents();
    }
};

// Opening the board on 5,000 notes it has never shown, pushed onto a window
// already on screen, to its first frame.
void BM_OpenShown(benchmark::State &state)
{
    AppFrame frame;
    frame.resize(420, 760);
    frame.navigator()->replaceAll(new Page(QStringLiteral("Boş")));
    frame.show();
    expose(&frame);
    tivu::tivu().notes = manyNotes(5000);
    tivu::tivu().noteSearchResults.clear();
    for (auto _ : state) {
        frame.navigator()->push(new NotlarScreen);
        frame.repaint();
        state.PauseTiming();
        frame.navigator()->popToFirst();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        frame.repaint();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_OpenShown)->Unit(benchmark::kMillisecond)->Iterations(5);

double threadCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

// After the first frame the cards below the screen are measured while the
// loop is idle: all of it, and the longest one pass of the loop takes.
void BM_MeasureWhileIdle(benchmark::State &state)
{
    double longest = 0;
    std::unique_ptr<Board> b;
    for (auto _ : state) {
        state.PauseTiming();
        b.reset();
        b = std::make_unique<Board>();
        expose(&b->frame);
        NoteCardsView *cards = cardsOf(b->board);
        state.ResumeTiming();
        while (!cards->allMeasured()) {
            const double start = threadCpuMs();
            QCoreApplication::processEvents();
            longest = std::max(longest, threadCpuMs() - start);
        }
    }
    state.counters["longest_pass_cpu_ms"] = longest;
}
BENCHMARK(BM_MeasureWhileIdle)->Unit(benchmark::kMillisecond)->Iterations(3);

// A keystroke switching to 2,500 search results the board has never shown.
void BM_FilterKeystrokeShown(benchmark::State &state)
{
    ShownBoard b;
    b.board->setSearching(true);
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        b.board->searchInput()->clear();
        b.frame.repaint();
        QList<Note> results = manyNotes(2500, QStringLiteral("Sonuç%1").arg(++round));
        for (Note &n : results)
            n.id += 10000 * round;
        tivu::tivu().noteSearchResults = std::move(results);
        state.ResumeTiming();
        b.board->searchInput()->setText(QStringLiteral("s"));
        b.frame.repaint();
    }
}
BENCHMARK(BM_FilterKeystrokeShown)->Unit(benchmark::kMillisecond)->Iterations(5);

// A new "notes" list: one note changed, or every note new.
void BM_ListChangeShown(benchmark::State &state)
{
    const bool allNew = state.range(0);
    ShownBoard b;
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        ++round;
        QList<Note> next =
            manyNotes(5000, allNew ? QStringLiteral("Yeni%1").arg(round) : QStringLiteral("Gövde"));
        next[round % 50].title = QStringLiteral("Değişti %1").arg(round);
        tivu::tivu().notes = std::move(next);
        state.ResumeTiming();
        b.board->rebuild();
        b.frame.repaint();
    }
}
BENCHMARK(BM_ListChangeShown)
    ->ArgName("all_new")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

} // namespace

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

// The notes board with 5,000 notes: choosing what to show, and a keystroke's
// filter with the repaint that follows (one frame is 16 ms).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QLineEdit>
#include <QTemporaryDir>

#include "core/tivu_service.h"
#include "ui/app_frame.h"
#include "ui/navigator.h"
#include "ui/theme.h"
#include "workspace/notes_board.h"
#include "workspace/notes_logic.h"

using namespace tivu;

namespace
{

QList<Note> manyNotes(int count)
{
    QList<Note> out;
    out.reserve(count);
    for (int i = 0; i < count; ++i) {
        Note n;
        n.id = i + 1;
        n.title = QStringLiteral("Not %1").arg(i);
        n.body = QStringLiteral("Gövde metni, satır %1 ile biraz daha uzun bir açıklama").arg(i);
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
    Board()
    {
        tivu::tivu().notes = manyNotes(5000);
        tivu::tivu().noteSearchResults = manyNotes(2500);
        frame.resize(420, 760);
        frame.navigator()->replaceAll(board);
        frame.show();
        board->rebuild();
        frame.repaint();
    }
};

// Opening the board on 5,000 notes: every card laid out once.
void BM_OpenBoard(benchmark::State &state)
{
    for (auto _ : state) {
        Board b;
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

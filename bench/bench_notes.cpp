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

void BM_KeystrokeRepaint(benchmark::State &state)
{
    tivu::tivu().notes = manyNotes(5000);
    AppFrame frame;
    frame.resize(420, 760);
    auto *board = new NotlarScreen;
    frame.navigator()->replaceAll(board);
    frame.show();
    board->setSearching(true);
    bool flip = false;
    for (auto _ : state) {
        board->searchInput()->setText(flip ? QString() : QStringLiteral(" "));
        flip = !flip;
        frame.repaint();
    }
}
BENCHMARK(BM_KeystrokeRepaint)->Unit(benchmark::kMillisecond)->Iterations(5);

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

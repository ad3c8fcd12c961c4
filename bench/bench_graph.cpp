// The knowledge graph with 2,000 neighbours: the answer arriving (laid out
// anew) and a repaint of what is shown, each against one frame of 16 ms.
#include <benchmark/benchmark.h>

#include <QApplication>

#include "bench_env.h"
#include "core/service/tivu_service.h"
#include "ui/frame/app_frame.h"
#include "ui/frame/navigator.h"
#include "workspace/graph/graph_screen.h"

using namespace tivu;

namespace
{

// The centre is a tag node. Neighbour i takes kind i % 6, a long title when i % 5 == 0, and a
// relation when i % 3 == 0. For example, i=0 gives a long "note" that has a relation. salt shifts
// the numbers in the titles, so two results with the same count still differ.
GraphResult manyNeighbours(int count, int salt)
{
    static const QString kinds[] = {QStringLiteral("note"),  QStringLiteral("task"),
                                    QStringLiteral("event"), QStringLiteral("contact"),
                                    QStringLiteral("group"), QStringLiteral("tag")};
    GraphResult r;
    r.center.kind = QStringLiteral("tag");
    r.center.id = Json("iş");
    r.center.title = QStringLiteral("iş");
    r.neighbors.reserve(count);
    for (int i = 0; i < count; ++i) {
        GraphNode n;
        n.kind = kinds[i % 6];
        n.id = Json(i + 1);
        // Some titles need two lines, most fit on one.
        n.title = i % 5 ? QStringLiteral("Düğüm %1").arg(i + salt)
                        : QStringLiteral("Uzun bir başlık, iki satıra bölünen %1").arg(i + salt);
        if (i % 3 == 0)
            n.relation = QStringLiteral("etiket");
        r.neighbors << n;
    }
    return r;
}

// A shown frame of 420×760, so every repaint really paints, on the offscreen platform unless
// another one is named.
struct Window {
    AppFrame frame;
    Window()
    {
        frame.resize(420, 760);
        frame.show();
    }
};

void BM_GraphAnswerArrives(benchmark::State &state)
{
    const int n = int(state.range(0));
    // Two results alternate, so each iteration assigns an answer different from the one before.
    const GraphResult results[] = {manyNeighbours(n, 0), manyNeighbours(n, 1)};
    Window w;
    auto *g = new GraphScreen(QStringLiteral("tag"), Json("iş"), QStringLiteral("iş"));
    w.frame.navigator()->replaceAll(g);
    QCoreApplication::processEvents();
    int k = 0;
    for (auto _ : state) {
        // The first iteration has k=1 and takes results[1], then results[0], and so on.
        tivu::tivu().graphResult = results[++k % 2];
        // processEvents delivers the layout work that was posted, and repaint paints at once, so
        // the measured time covers everything up to a finished frame.
        g->rebuild();
        QCoreApplication::processEvents();
        w.frame.repaint();
    }
}
// The case with 5 neighbours is a reference for 2,000. Twenty fixed iterations keep the run short.
BENCHMARK(BM_GraphAnswerArrives)->Arg(5)->Arg(2000)->Unit(benchmark::kMillisecond)->Iterations(20);

// The graph is built and laid out once before the loop, so only the painting is measured.
void BM_GraphRepaint(benchmark::State &state)
{
    Window w;
    auto *g = new GraphScreen(QStringLiteral("tag"), Json("iş"), QStringLiteral("iş"));
    w.frame.navigator()->replaceAll(g);
    tivu::tivu().graphResult = manyNeighbours(int(state.range(0)), 0);
    g->rebuild();
    QCoreApplication::processEvents();
    for (auto _ : state)
        w.frame.repaint();
}
BENCHMARK(BM_GraphRepaint)->Arg(2000)->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace

int main(int argc, char **argv)
{
    BenchHome env;
    QApplication app(argc, argv);
    env.ready(app);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

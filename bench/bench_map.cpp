// The map under load, in an offscreen window: cached tiles and 1,000 markers,
// each pan or zoom step painted at once. Target: every step repaints within
// one frame (16 ms); the slowest step is reported as maxMs (wall clock) and
// maxCpuMs (this thread's processor time, which a loaded machine does not
// inflate). TIVU_BENCH_TRACE=1 prints every step.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <memory>
#include <random>

#include "calls/map/tile_map_view.h"
#include "calls/map/tile_math.h"
#include "calls/map/tile_source.h"
#include "ui/style/palette.h"
#include "ui/style/theme.h"

using namespace tivu;

namespace
{

constexpr int kMarkers = 1000;
constexpr double kLat = 41.015;
constexpr double kLon = 28.979;

struct Fixture {
    QImage target{420, 760, QImage::Format_ARGB32_Premultiplied};
    std::unique_ptr<TileSource> source;
    std::unique_ptr<TileMapView> view;
};
Fixture *fx = nullptr;

constexpr int kTileRadius = 3; // 7 x 7 tiles a level: more than the view needs

// Tiles as the server sends them (palette PNG), in the disk cache, then loaded
// into memory the way the map loads them: read and decoded by the worker.
// Levels 11 to 15 fit the memory cache together.
bool fillTiles(TileSource &src, const QString &dir)
{
    QImage img(256, 256, QImage::Format_RGB32);
    img.fill(QColor(0xCF, 0xE8, 0xD0));
    QPainter p(&img);
    p.setPen(QColor(0x88, 0x99, 0xAA));
    p.drawLine(0, 0, 255, 255);
    p.drawRect(20, 40, 120, 60);
    p.end();
    const QImage palette = img.convertToFormat(QImage::Format_Indexed8);
    std::vector<TileKey> keys;
    for (int z = 11; z <= 15; ++z) {
        const QPointF c = tiles::project(kLat, kLon, z);
        const int cx = int(c.x() / 256), cy = int(c.y() / 256);
        for (int x = cx - kTileRadius; x <= cx + kTileRadius; ++x) {
            QDir().mkpath(dir + QStringLiteral("/%1/%2").arg(z).arg(x));
            for (int y = cy - kTileRadius; y <= cy + kTileRadius; ++y) {
                if (!palette.save(dir + QStringLiteral("/%1/%2/%3.png").arg(z).arg(x).arg(y), "PNG"))
                    return false;
                keys.push_back({z, x, y});
            }
        }
    }
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 60'000) {
        std::size_t held = 0;
        for (const TileKey &k : keys)
            held += src.tile(k) ? 1 : 0;
        if (held == keys.size())
            return true;
        src.flushDisk();
        QCoreApplication::processEvents();
    }
    return false;
}

std::vector<MapMarker> markers()
{
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> d(-0.05, 0.05);
    std::vector<MapMarker> out;
    for (int i = 0; i < kMarkers; ++i)
        out.push_back({kLat + d(rng), kLon + d(rng), QStringLiteral("Kişi %1 uzun bir ad").arg(i),
                       palette::primary, QStringLiteral("person_pin_circle"), true});
    return out;
}

// Processor time of this thread: on a loaded machine the wall clock also counts
// the time other processes had the core.
double threadCpuMs()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

template <typename Step> void measure(benchmark::State &state, Step step)
{
    double maxMs = 0;
    double maxCpuMs = 0;
    int over = 0;
    int overCpu = 0;
    int i = 0;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        const double cpu0 = threadCpuMs();
        step(i++);
        // The whole widget painted, as a frame on screen would be.
        fx->view->render(&fx->target);
        const double ms = double(t.nsecsElapsed()) / 1e6;
        const double cpuMs = threadCpuMs() - cpu0;
        maxMs = std::max(maxMs, ms);
        maxCpuMs = std::max(maxCpuMs, cpuMs);
        if (ms > 16.0)
            ++over;
        if (cpuMs > 16.0)
            ++overCpu;
        if (qEnvironmentVariableIsSet("TIVU_BENCH_TRACE"))
            fprintf(stderr, "step %d: %.2f ms (cpu %.2f)\n", i - 1, ms, cpuMs);
    }
    state.counters["maxMs"] = maxMs;
    state.counters["overFrame"] = over;
    state.counters["maxCpuMs"] = maxCpuMs;
    state.counters["overFrameCpu"] = overCpu;
}

void BM_PanStep(benchmark::State &state)
{
    fx->view->moveTo(kLat, kLon, 13);
    measure(state, [](int i) { fx->view->panBy(QPointF((i / 20) % 2 ? -6 : 6, (i / 10) % 2 ? -4 : 4)); });
}
BENCHMARK(BM_PanStep)->Unit(benchmark::kMillisecond)->Iterations(200);

void BM_ZoomStep(benchmark::State &state)
{
    fx->view->moveTo(kLat, kLon, 12);
    // Wheel steps in and out between zoom 12 and 14, fractional levels included.
    measure(state, [](int i) {
        const double step = (i / 8) % 2 ? -0.25 : 0.25;
        fx->view->zoomAround(QPointF(210, 380), step);
    });
}
BENCHMARK(BM_ZoomStep)->Unit(benchmark::kMillisecond)->Iterations(200);

// The page sets the same markers again on every change of the service.
void BM_MarkersSetAgain(benchmark::State &state)
{
    fx->view->moveTo(kLat, kLon, 12.5);
    const std::vector<MapMarker> all = markers();
    measure(state, [&all](int) { fx->view->setMarkers(all); });
}
BENCHMARK(BM_MarkersSetAgain)->Unit(benchmark::kMillisecond)->Iterations(50);

} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir home;
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_CACHE_HOME", (home.path() + QStringLiteral("/cache")).toUtf8());
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    installTheme(app);
    // A tile that is not cached is asked for on loopback only.
    TileSource::setTileUrlTemplate(QStringLiteral("http://127.0.0.1:9/{z}/{x}/{y}.png"));

    Fixture f;
    fx = &f;
    f.source = std::make_unique<TileSource>(nullptr, home.path() + QStringLiteral("/tiles"));
    if (!fillTiles(*f.source, home.path() + QStringLiteral("/tiles"))) {
        fprintf(stderr, "tiles did not load\n");
        return 1;
    }
    f.view = std::make_unique<TileMapView>(f.source.get());
    f.view->resize(420, 760);
    f.view->setMarkers(markers());
    f.view->show();
    // Warm up: the first frames draw the markers' sprites, a few milliseconds' worth a frame.
    for (int i = 0; i < 100; ++i)
        f.view->render(&f.target);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    f.view.reset();
    f.source.reset();
    return 0;
}

// The map under load, in an offscreen window: cached tiles and 1,000 markers,
// each pan or zoom step painted at once. Target: every step repaints within
// one frame (16 ms); the slowest step is reported as maxMs.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>

#include "calls/tile_map_view.h"
#include "calls/tile_math.h"
#include "calls/tile_source.h"
#include "ui/palette.h"
#include "ui/theme.h"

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

void fillTiles(TileSource &src)
{
    QImage img(256, 256, QImage::Format_RGB32);
    img.fill(QColor(0xCF, 0xE8, 0xD0));
    QPainter p(&img);
    p.drawLine(0, 0, 255, 255);
    p.end();
    for (int z = 10; z <= 15; ++z) {
        const QPointF c = tiles::project(kLat, kLon, z);
        const int cx = int(c.x() / 256), cy = int(c.y() / 256);
        for (int x = cx - 5; x <= cx + 5; ++x)
            for (int y = cy - 5; y <= cy + 5; ++y)
                src.insertForTest({z, x, y}, img);
    }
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

template <typename Step> void measure(benchmark::State &state, Step step)
{
    double maxMs = 0;
    int over = 0;
    int i = 0;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        step(i++);
        // The whole widget painted, as a frame on screen would be.
        fx->view->render(&fx->target);
        const double ms = double(t.nsecsElapsed()) / 1e6;
        maxMs = std::max(maxMs, ms);
        if (ms > 16.0)
            ++over;
    }
    state.counters["maxMs"] = maxMs;
    state.counters["overFrame"] = over;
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
    fillTiles(*f.source);
    f.view = std::make_unique<TileMapView>(f.source.get());
    f.view->resize(420, 760);
    f.view->setMarkers(markers());
    f.view->show();
    f.view->render(&f.target);

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    f.view.reset();
    f.source.reset();
    return 0;
}

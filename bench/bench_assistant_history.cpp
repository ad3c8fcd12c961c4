// The assistant screen over a full stored history: the store's 300 messages,
// each with a photo (1600 x 1200 JPEG) from a loopback picture server and a
// line of text, opened in a 1280 x 800 window and scrolled from the newest
// message to the oldest and back, a step of 120 pixels per frame.
//  - peak_mb: the process's peak memory from opening to the end of the
//    scrolling, above the empty assistant screen;
//  - stall_ms: the longest the UI thread was busy at a time while scrolling
//    (one pass of the event loop: events, layout, painting, pictures arriving),
//    by the wall clock; stall_cpu_ms the same in the thread's own CPU time,
//    which a loaded machine does not inflate;
//  - open_ms: loading the history and laying the screen out, once;
//  - fetched: pictures requested from the server (each comes into view at least once).
// Targets: peak_mb at most 150; stall_ms within one frame (16.7 ms).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QRandomGenerator>
#include <QScrollArea>
#include <QScrollBar>

#include <algorithm>
#include <memory>

#include <time.h>

#include "assistant/engine/chat_controller.h"
#include "assistant/engine/message_manager.h"
#include "assistant/engine/tivu_qiro_transport.h"
#include "assistant/screen/qiro_chat_screen.h"
#include "assistant/screen/qiro_image_view.h"
#include "bench_env.h"
#include "core/service/tivu_service.h"
#include "support/fake_server.h"
#include "ui/frame/app_frame.h"
#include "ui/frame/navigator.h"
#include "ui/frame/page.h"

using namespace tivu;
using tivu::test::FakeServer;
using tivu::test::HttpRequest;
using tivu::test::HttpResponse;

namespace
{

// A field of /proc/self/status in MiB.
double statusMb(const char *field)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : f.readAll().split('\n')) {
        if (line.startsWith(field)) {
            const QByteArray kb = line.mid(qsizetype(qstrlen(field))).trimmed().split(' ').value(0);
            return kb.toDouble() / 1024.0;
        }
    }
    return 0;
}

// Starts measuring the peak afresh from the memory in use now.
void resetPeak()
{
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    if (f.open(QIODevice::WriteOnly))
        f.write("5");
}

// Something like a photo: gradients and noise, so the JPEG is of a realistic size.
QByteArray photoJpeg()
{
    QImage img(1600, 1200, QImage::Format_RGB32);
    QPainter p(&img);
    QLinearGradient g(0, 0, 1600, 1200);
    g.setColorAt(0, QColor(0x2F, 0x6F, 0x9A));
    g.setColorAt(1, QColor(0xE5, 0x9A, 0x55));
    p.fillRect(img.rect(), g);
    QRandomGenerator rng(42);
    for (int i = 0; i < 4000; ++i) {
        p.setPen(QColor::fromRgb(rng.generate() | 0xFF000000u));
        p.drawEllipse(QPoint(int(rng.bounded(1600)), int(rng.bounded(1200))), 3 + int(rng.bounded(20)),
                      3 + int(rng.bounded(20)));
    }
    p.end();
    QByteArray out;
    QBuffer buf(&out);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "JPEG", 85);
    return out;
}

// CPU time of the calling thread: what it spent itself, without the time the
// shared machine gave to other programs.
qint64 threadCpuNs()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return qint64(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

void settle(int ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

void BM_FullHistoryWithPictures(benchmark::State &state)
{
    FakeServer server;
    const QByteArray photo = photoJpeg();
    int fetched = 0;
    server.onHttp(QStringLiteral("/img/photo"), [&](const HttpRequest &) {
        ++fetched;
        return HttpResponse::text(photo, 200, "image/jpeg");
    });

    for (auto _ : state) {
        state.PauseTiming();
        QiroImageView::clearCache();
        fetched = 0;
        TivuService svc;
        MemoryPrefStore prefs;
        {
            // The stored history of a last run.
            MessageManager last(&prefs);
            const QDateTime start = QDateTime::currentDateTime().addDays(-3);
            for (int i = 0; i < MessageManager::kMaxStored; ++i) {
                auto m = std::make_shared<QiroMessage>();
                m->id = QStringLiteral("r%1").arg(i);
                m->role = QStringLiteral("qiro");
                m->status = QiroSendStatus::received;
                m->ts = start.addSecs(i * 600);
                const std::string url =
                    server.httpUrl(QStringLiteral("/img/photo?n=%1").arg(i)).toStdString();
                m->blocks = QiroBlock::parse(QiroJson::array(
                    {QiroJson("Fotoğraf " + std::to_string(i) + ": istediğin yerin bugünkü görüntüsü."),
                     QiroJson{{"type", "image"}, {"url", url}}}));
                last.add(m);
            }
            last._flushPersist();
        }
        MessageManager manager(&prefs);
        _TivuQiroTransport transport(svc);
        QiroConnector connector(transport);
        ChatController controller(connector, manager);

        AppFrame frame;
        frame.resize(1280, 800);
        frame.navigator()->push(new Page(QStringLiteral("Sohbetler")));
        auto *screen = new QiroChatScreen(controller);
        frame.navigator()->push(screen);
        frame.show();
        settle(300);
        const double empty = statusMb("VmRSS:");
        resetPeak();
        state.ResumeTiming();

        // Opening: the history read, its rows built, laid out and first drawn.
        QElapsedTimer open;
        open.start();
        manager.load();
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        const double openMs = double(open.nsecsElapsed()) / 1e6;
        settle(500);

        // Scrolling, one step a frame, newest to oldest and back.
        QScrollBar *bar = screen->list()->verticalScrollBar();
        qint64 longest = 0;
        qint64 longestCpu = 0;
        const auto frameStep = [&](int value) {
            bar->setValue(value);
            QElapsedTimer frameTime;
            frameTime.start();
            while (frameTime.elapsed() < 16) {
                QElapsedTimer busy;
                busy.start();
                const qint64 cpu0 = threadCpuNs();
                QCoreApplication::processEvents(QEventLoop::AllEvents);
                longest = std::max(longest, busy.nsecsElapsed());
                longestCpu = std::max(longestCpu, threadCpuNs() - cpu0);
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 2);
            }
        };
        for (int v = bar->maximum(); v > 0; v -= 120)
            frameStep(v);
        for (int v = 0; v < bar->maximum(); v += 120)
            frameStep(v);

        state.PauseTiming();
        state.counters["peak_mb"] = statusMb("VmHWM:") - empty;
        state.counters["stall_ms"] = double(longest) / 1e6;
        state.counters["stall_cpu_ms"] = double(longestCpu) / 1e6;
        state.counters["open_ms"] = openMs;
        state.counters["fetched"] = fetched;
        state.counters["cache_mb"] = double(QiroImageView::cachedBytes()) / (1024.0 * 1024.0);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_FullHistoryWithPictures)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    BenchHome home;
    QApplication app(argc, argv);
    home.ready(app);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

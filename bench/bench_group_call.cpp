// CPU and memory of an audio group call held by 2, 3 and 4 participants in one
// process (each with its own service, page and test microphone) over the real
// WebRTC stack and the fake server. Each participant holds one connection per
// other participant, so its share should grow linearly with the peers.
#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QThread>

#include <benchmark/benchmark.h>

#include "bench_env.h"
#include <malloc.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "calls/call/group_call_screen.h"
#include "core/app_settings.h"
#include "core/service/tivu_service.h"
#include "platform/media.h"
#include "platform/media/webrtc_gst.h"
#include "platform/pref_store.h"
#include "platform/secrets/secret_store.h"
#include "platform/webrtc.h"
#include "support/call_media.h"
#include "support/fake_server.h"
#include "ui/frame/app_frame.h"
#include "ui/frame/navigator.h"
#include "ui/frame/page.h"
#include "ui/style/theme.h"

using namespace tivu;
using nlohmann::json;

namespace
{

// Length of the measured window. It is also reported as the manual time of each iteration.
constexpr int kWindowMs = 3000;

// One participant. The page is held through a QPointer, which becomes null when the page is
// deleted; the wait after hang-up relies on that.
struct Party {
    std::unique_ptr<TivuService> svc;
    std::unique_ptr<AppFrame> frame;
    QPointer<GroupCallScreen> page;
};

// CPU time of the whole process, across all threads and therefore all participants.
double cpuSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

// The second field of statm is the number of resident pages. It is scaled by the page size and is
// 0 when the file cannot be read.
double residentMiB()
{
    long pages = 0, resident = 0;
    if (FILE *f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(f);
    }
    return double(resident) * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// uordblks from glibc's mallinfo2 is the number of bytes malloc currently has handed out.
double heapMiB()
{
    return double(mallinfo2().uordblks) / (1024.0 * 1024.0);
}

// Polls done while spinning the event loop. Deferred deletes are sent explicitly because this loop
// is not exec(), so objects released with deleteLater are really freed and QPointers clear.
// Returns false once ms has passed.
bool waitUntil(const std::function<bool()> &done, int ms)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QThread::msleep(2);
    }
    return true;
}

void runFor(int ms)
{
    waitUntil([] { return false; }, ms);
}

// Set in main before any call is held.
test::FakeServer *g_server = nullptr;
struct Figures {
    double cpuPerParty = 0, rssPerParty = 0, heapPerParty = 0;
};
// Figures by participant count, read after the runs for the growth line.
std::map<int, Figures> g_figures;

// Holds an n-party call for windowMs once everyone hears everyone; none when it could not be set up.
std::optional<Figures> holdCall(int n, int windowMs, QString *error);

// One iteration per participant count. The manual time is the window itself, so the setup before
// it stays out of the reported time.
void BM_GroupCallAudio(benchmark::State &state)
{
    const int n = int(state.range(0));
    for (auto _ : state) {
        QString error;
        const std::optional<Figures> f = holdCall(n, kWindowMs, &error);
        if (!f) {
            // On failure nothing is stored for n, so the growth line does not print.
            state.SkipWithError(error.toUtf8().constData());
            return;
        }
        g_figures[n] = *f;
        state.SetIterationTime(kWindowMs / 1000.0);
        state.counters["peersPerParty"] = n - 1;
        state.counters["cpuMsPerSPerParty"] = f->cpuPerParty;
        state.counters["rssMiBPerParty"] = f->rssPerParty;
        state.counters["heapMiBPerParty"] = f->heapPerParty;
    }
}
BENCHMARK(BM_GroupCallAudio)
    ->Arg(2)
    ->Arg(3)
    ->Arg(4)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

std::optional<Figures> holdCall(int n, int windowMs, QString *error)
{
    {
        // Baselines taken before any participant exists, so the growth covers all n participants
        // together.
        const double rss0 = residentMiB(), heap0 = heapMiB();
        std::vector<std::unique_ptr<Party>> parties;
        for (int i = 0; i < n; ++i) {
            auto p = std::make_unique<Party>();
            p->svc = std::make_unique<TivuService>();
            p->svc->host = g_server->host();
            // Each participant gets its own token: 201, 202, and so on.
            p->svc->token = QString::number(201 + i);
            p->svc->connect();
            p->frame = std::make_unique<AppFrame>();
            p->frame->resize(360, 560);
            p->frame->navigator()->replaceAll(new Page(QStringLiteral("Ana")));
            p->frame->show();
            parties.push_back(std::move(p));
        }
        if (!waitUntil(
                [&] {
                    for (auto &p : parties)
                        if (!p->svc->connected || !p->svc->hadState)
                            return false;
                    return true;
                },
                10000)) {
            *error = QStringLiteral("no connection to the fake server");
            return std::nullopt;
        }
        Party &first = *parties.front();
        first.page = new GroupCallScreen({true, 5, QStringLiteral("Proje"), false, {}}, first.svc.get());
        first.frame->navigator()->push(first.page);
        waitUntil([&] { return first.page->callId().has_value(); }, 10000);
        for (int i = 1; i < n; ++i) {
            Party &p = *parties[i];
            // The others join with the first page's callId and accept at once.
            p.page = new GroupCallScreen({false, 5, QStringLiteral("Proje"), false, *first.page->callId()},
                                         p.svc.get());
            p.frame->navigator()->push(p.page);
            p.page->_accept();
        }
        // Holds only when every page has n−1 peers, and each connection is "connected" and has
        // decoded at least 20 audio frames, within 60 s.
        const bool connected = waitUntil(
            [&] {
                for (auto &p : parties) {
                    if (!p->page || p->page->peerIds().size() != n - 1)
                        return false;
                    for (const QString &uid : p->page->peerIds()) {
                        RtcPeerConnection *pc = p->page->peerConnection(uid);
                        if (!pc || pc->connectionState() != u"connected" || pc->decodedAudioFrames() < 20)
                            return false;
                    }
                }
                return true;
            },
            60000);
        if (!connected) {
            *error = QStringLiteral("the participants did not all connect:");
            for (auto &p : parties) {
                *error += QStringLiteral(" [%1:").arg(p->svc->token.value_or(QString()));
                if (p->page)
                    for (const QString &uid : p->page->peerIds()) {
                        RtcPeerConnection *pc = p->page->peerConnection(uid);
                        *error += QStringLiteral(" %1=%2/%3")
                                      .arg(uid, pc ? pc->connectionState() : QStringLiteral("-"))
                                      .arg(pc ? pc->decodedAudioFrames() : 0);
                    }
                *error += QLatin1Char(']');
            }
            return std::nullopt;
        }
        runFor(500); // past the start-up burst
        const double cpu0 = cpuSeconds();
        QElapsedTimer wall;
        wall.start();
        runFor(windowMs);
        const double seconds = wall.elapsed() / 1000.0;
        // CPU seconds per wall second, turned into ms per second for each participant. For
        // example, 0.24 s of CPU in 3.0 s with n=3 gives 80 ms/s, which is 26.7 per participant.
        const double cpuPerS = (cpuSeconds() - cpu0) / seconds;
        Figures f;
        f.cpuPerParty = 1000.0 * cpuPerS / n;
        f.rssPerParty = (residentMiB() - rss0) / n;
        f.heapPerParty = (heapMiB() - heap0) / n;

        for (auto &p : parties)
            if (p->page)
                p->page->_hangUp();
        // Waits until every page is deleted and its QPointer is null, before the services and
        // frames are destroyed.
        waitUntil(
            [&] {
                for (auto &p : parties)
                    if (p->page)
                        return false;
                return true;
            },
            10000);
        parties.clear();
        // Lets whatever teardown is still pending run before the next call.
        runFor(300);
        return f;
    }
}

} // namespace

int main(int argc, char **argv)
{
    BenchHome env;
    QApplication app(argc, argv);
    env.ready(app);
    // The silent player, the live sine test source and the fake sink let audio flow without any
    // sound hardware. Both factories are set before any call is made.
    AudioPlayer::setFactory([](QObject *parent) { return std::make_unique<test::SilentPlayer>(parent); });
    GstRtcDevices d;
    d.audioSource = QStringLiteral("audiotestsrc is-live=true wave=sine");
    d.audioSink = QStringLiteral("fakesink sync=false async=false");
    RtcFactory::setInstance(std::make_unique<GstRtcFactory>(d));
    test::FakeServer server;
    g_server = &server;
    // The server answers "init" with a state frame that lists one STUN server at a local address.
    server.onFrame(QStringLiteral("init"), [](const test::WsFrame &) {
        return std::vector<json>{
            {{"t", "state"}, {"iceServers", json::array({{{"urls", "stun:127.0.0.1:3478"}}})}}};
    });
    server.relayGroupCalls();

    // Plug-ins, codecs and caches load during the first call; keep them out of the figures.
    QString error;
    // A short 2-participant call whose figures are thrown away.
    holdCall(2, 200, &error);

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    // Growth per added peer: linear when the second step is not larger than the first (with slack).
    if (g_figures.count(2) && g_figures.count(3) && g_figures.count(4)) {
        // Each step is the difference between neighbouring counts. For example, 30, 45 and 61 ms/s
        // print as +15.0 then +16.0.
        const auto step = [](double a, double b, double c) { return std::pair(b - a, c - b); };
        const auto [c1, c2] =
            step(g_figures[2].cpuPerParty, g_figures[3].cpuPerParty, g_figures[4].cpuPerParty);
        const auto [h1, h2] =
            step(g_figures[2].heapPerParty, g_figures[3].heapPerParty, g_figures[4].heapPerParty);
        std::printf("per participant, one more peer: cpu +%.1f then +%.1f ms/s; heap +%.2f then +%.2f MiB\n",
                    c1, c2, h1, h2);
    }
    return 0;
}

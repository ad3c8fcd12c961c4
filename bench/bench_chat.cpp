// The conversation page under load, in an offscreen window, with a history of
// 10,000 and of 100,000 encrypted messages in one chat (the argument):
//  - the "history" decoded and stored with no page open, and the same history
//    arriving for the open page until its first screen is painted (target: at
//    most 1.5 times the decode alone); the heap each message holds, in the
//    service alone and with the page showing it;
//  - one appended message until the page is painted again (target: 16 ms);
//  - scrolling the history page by page, each step painted (16 ms).
#include <benchmark/benchmark.h>

#include "bench_env.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDateTime>
#include <QScrollBar>
#include <QTemporaryDir>

#include <malloc.h>

#include <map>
#include <memory>
#include <string>

#include "core/app_settings.h"
#include "core/app_state.h"
#include "core/service/tivu_service.h"
#include "e2e/e2e.h"
#include "messaging/chat/chat_history_model.h"
#include "messaging/chat/chat_history_view.h"
#include "messaging/chat/chat_screen.h"
#include "platform/pref_store.h"
#include "platform/secrets/secret_store.h"
#include "records/wire.h"
#include "ui/frame/app_frame.h"
#include "ui/frame/navigator.h"
#include "ui/frame/page.h"
#include "ui/style/theme.h"

using namespace tivu;

namespace
{

// The two history lengths; each becomes the argument of all four benchmarks.
constexpr int kSizes[] = {10000, 100000};
// The peer's chat id, which also keys its public key in the service. emptyHistory writes the same
// 12 literally.
constexpr qint64 kPeer = 12;

// State shared by all benchmarks. screen is null while no page is open. historyFrames are built
// once in main, keyed by message count. nextItem starts above every history id, so each appended
// message is new.
struct Fixture {
    std::unique_ptr<AppFrame> frame;
    ChatScreen *screen = nullptr;
    std::map<int, QString> historyFrames; // by number of messages
    QString emptyHistory;
    qint64 nextItem = 1'000'000;
};

Fixture *fx = nullptr;

TivuService &svc()
{
    return ::tivu::tivu();
}

// Bytes currently allocated through malloc, after malloc_trim has returned free memory.
double heapBytes()
{
    malloc_trim(0);
    return double(mallinfo2().uordblks);
}

const QString &historyOf(const benchmark::State &state)
{
    return fx->historyFrames.at(int(state.range(0)));
}

// Two passes, so that events posted while the first pass runs are handled too.
void settle()
{
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
}

// What the user sees: the queued changes applied, the list laid out and painted.
void showFrame()
{
    settle();
    ChatHistoryView *v = fx->screen->view();
    v->viewport()->repaint();
}

// The longer history has short texts: one frame of it must stay under the
// client's frame limit.
QString historyFrame(E2EEngine &peer, const QString &myPub, int n)
{
    Json items = Json::array();
    const QDateTime start = QDateTime::currentDateTime().addSecs(-qint64(n) * 250);
    for (int i = 0; i < n; ++i) {
        const QString text =
            n > 10000
                ? QStringLiteral("Mesaj %1").arg(i)
                : QStringLiteral("Mesaj %1: toplantı notları ve yarınki plan üzerine birkaç satır").arg(i);
        const E2ECipher c = *peer.encrypt(text, myPub);
        const bool mine = i % 3 == 0;
        items.push_back({{"id", i + 1},
                         {"dir", mine ? "snd" : "rcv"},
                         {"text", c.cipher.toStdString()},
                         {"nonce", c.nonce.toStdString()},
                         {"enc", true},
                         {"ts", start.addSecs(qint64(i) * 250).toString(Qt::ISODate).toStdString()}});
    }
    const Json e = {{"t", "history"}, {"chatKind", "direct"}, {"chatId", kPeer}, {"items", items}};
    return QString::fromStdString(e.dump());
}

// Pops the chat page so that only the service's decoding and storing is timed. Each iteration
// first loads an empty history, untimed, then measures the heap around the full load. For example,
// 50 MB held over 100,000 messages is 500 bytes each.
void BM_HistoryDecodeAlone(benchmark::State &state)
{
    if (fx->screen) {
        fx->frame->navigator()->pop(); // no page open
        fx->screen = nullptr;
    }
    settle();
    double held = 0;
    for (auto _ : state) {
        state.PauseTiming();
        svc()._onData(fx->emptyHistory);
        settle();
        const double before = heapBytes();
        state.ResumeTiming();
        svc()._onData(historyOf(state));
        settle();
        state.PauseTiming();
        held = heapBytes() - before;
        state.ResumeTiming();
    }
    state.counters["heapBytesPerMsg"] = held / double(state.range(0));
    state.counters["frameMChars"] = double(historyOf(state).size()) / 1e6;
}

// Pushes the chat page only if none is open, so the later benchmarks reuse one page.
void openPage()
{
    if (!fx->screen) {
        fx->screen = new ChatScreen(Chat(QStringLiteral("direct"), kPeer, QStringLiteral("Zeynep")));
        fx->frame->navigator()->push(fx->screen);
    }
    settle();
}

// Same load as decoding alone, but with the page open and its first screen painted. rows is the
// model's row count after the last load.
void BM_HistoryFirstScreen(benchmark::State &state)
{
    openPage();
    double held = 0;
    for (auto _ : state) {
        state.PauseTiming();
        svc()._onData(fx->emptyHistory);
        showFrame();
        const double before = heapBytes();
        state.ResumeTiming();
        svc()._onData(historyOf(state));
        showFrame();
        state.PauseTiming();
        held = heapBytes() - before;
        state.ResumeTiming();
    }
    state.counters["rows"] = double(fx->screen->model()->rowCount());
    state.counters["heapBytesPerMsg"] = held / double(state.range(0));
}

// Loads the history once, then each iteration times one received plain-text message until it is
// painted. Rows inserted, removed and changed, as the model last reports them, are averaged per
// iteration.
void BM_AppendOne(benchmark::State &state)
{
    openPage();
    svc()._onData(historyOf(state));
    showFrame();
    int changedRows = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const Json e = {{"t", "message"},
                        {"chatKind", "direct"},
                        {"chatId", kPeer},
                        {"item", {{"id", fx->nextItem++}, {"dir", "rcv"}, {"text", "yeni mesaj"}}}};
        const QString frame = QString::fromStdString(e.dump());
        state.ResumeTiming();
        svc()._onData(frame);
        showFrame();
        state.PauseTiming();
        const auto st = fx->screen->model()->lastStats();
        changedRows += st.inserted + st.removed + st.changed;
        state.ResumeTiming();
    }
    state.counters["rowsTouchedPerMsg"] = benchmark::Counter(changedRows, benchmark::Counter::kAvgIterations);
}

// Starts at the top and moves one page step per iteration, painting each. At the bottom it jumps
// back to the top outside the timing.
void BM_ScrollPageByPage(benchmark::State &state)
{
    openPage();
    svc()._onData(historyOf(state));
    showFrame();
    QScrollBar *bar = fx->screen->view()->verticalScrollBar();
    bar->setValue(0);
    showFrame();
    int steps = 0;
    for (auto _ : state) {
        if (bar->value() >= bar->maximum()) {
            state.PauseTiming();
            bar->setValue(0);
            showFrame();
            state.ResumeTiming();
        }
        bar->setValue(bar->value() + bar->pageStep());
        fx->screen->view()->viewport()->repaint();
        ++steps;
    }
    state.counters["steps"] = double(steps);
}

} // namespace

// The peer's engine keeps its keys in memory, and its public key is registered with the service.
// All history frames are encrypted and built before any timing starts.
int main(int argc, char **argv)
{
    BenchHome env;
    QApplication app(argc, argv);
    env.ready(app);
    appInForeground = true;
    E2E::init();
    MemorySecretStore peerStore;
    E2EEngine peer(&peerStore);
    peer.init();
    svc().pubkeys.insert(kPeer, peer.myPublicKeyB64());

    Fixture f;
    fx = &f;
    for (int n : kSizes)
        f.historyFrames[n] = historyFrame(peer, *E2E::myPublicKeyB64(), n);
    f.emptyHistory = QStringLiteral("{\"t\":\"history\",\"chatKind\":\"direct\",\"chatId\":12,\"items\":[]}");
    f.frame = std::make_unique<AppFrame>();
    f.frame->resize(420, 760);
    f.frame->navigator()->replaceAll(new Page(QStringLiteral("base")));
    f.frame->show();
    settle();

    // Each size in turn: its decode, then its page.
    for (int n : kSizes) {
        // The 100,000-message history gets 3 loads instead of 10.
        const int loads = n > 10000 ? 3 : 10;
        benchmark::RegisterBenchmark("BM_HistoryDecodeAlone", BM_HistoryDecodeAlone)
            ->Arg(n)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(loads);
        benchmark::RegisterBenchmark("BM_HistoryFirstScreen", BM_HistoryFirstScreen)
            ->Arg(n)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(loads);
        benchmark::RegisterBenchmark("BM_AppendOne", BM_AppendOne)
            ->Arg(n)
            ->Unit(benchmark::kMicrosecond)
            ->Iterations(200);
        benchmark::RegisterBenchmark("BM_ScrollPageByPage", BM_ScrollPageByPage)
            ->Arg(n)
            ->Unit(benchmark::kMicrosecond)
            ->Iterations(900);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    f.frame.reset();
    return 0;
}

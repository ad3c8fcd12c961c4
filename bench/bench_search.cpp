// The universal search page under a large result, shown in an offscreen window:
//  - a result of 5,000 hits of every kind arrives and is drawn;
//  - the list scrolls page by page, each page drawn.
// Target: every step within one frame (16 ms): only the rows in view are
// painted, and laying out the list measures no text.
#include <benchmark/benchmark.h>

#include "bench_env.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QScrollBar>

#include <memory>
#include <string>

#include "core/app_state.h"
#include "core/service/tivu_service.h"
#include "messaging/search/result_list_model.h"
#include "messaging/search/result_list_view.h"
#include "messaging/search/universal_search_screen.h"
#include "records/wire.h"
#include "support/fake_server.h"
#include "ui/frame/app_frame.h"
#include "ui/frame/navigator.h"
#include "ui/frame/page.h"

using namespace tivu;

namespace
{

// The six counts add up to 5,000 hits: 800 + 700 + 1500 + 700 + 600 + 700.
constexpr int kContacts = 800, kGroups = 700, kMessages = 1500, kTasks = 700, kEvents = 600, kNotes = 700;

// Builds a universalSearchResult frame; with empty set, all six arrays stay empty but their keys
// are still sent, so the page gets a result with zero rows rather than no result.
QString resultFrame(bool empty)
{
    Json r = Json::object();
    Json c = Json::array(), g = Json::array(), m = Json::array(), t = Json::array(), e = Json::array(),
         n = Json::array();
    if (!empty) {
        for (int i = 0; i < kContacts; ++i)
            c.push_back({{"id", 10000 + i}, {"name", "Kişi " + std::to_string(i)}});
        // Every third group (i % 3 == 0) is sent with tip "channel", the rest as "group".
        for (int i = 0; i < kGroups; ++i)
            g.push_back({{"groupId", 50000 + i},
                         {"name", "Grup " + std::to_string(i)},
                         {"tip", i % 3 == 0 ? "channel" : "group"}});
        // Message hits alternate direct and group chats, and chatId wraps over the contacts: i =
        // 850 gives 10000 + 850 % 800 = 10050.
        for (int i = 0; i < kMessages; ++i) {
            Json hit = {
                {"chatKind", i % 2 ? "direct" : "group"},
                {"chatId", 10000 + i % kContacts},
                {"chatName", "Sohbet " + std::to_string(i)},
                {"text", "Aranan kelimeyi içeren uzunca bir mesaj metni, numara " + std::to_string(i)}};
            // Only every seventh hit carries a file name: i = 0, 7, …, 1498, which is 215 of the
            // 1,500.
            if (i % 7 == 0)
                hit["fileName"] = "belge-" + std::to_string(i) + ".pdf";
            m.push_back(hit);
        }
        for (int i = 0; i < kTasks; ++i)
            t.push_back({{"id", i}, {"title", "Görev " + std::to_string(i)}, {"notes", i % 2 ? "not" : ""}});
        for (int i = 0; i < kEvents; ++i)
            e.push_back(
                {{"id", i}, {"title", "Etkinlik " + std::to_string(i)}, {"startAt", 1767261600000LL}});
        for (int i = 0; i < kNotes; ++i)
            n.push_back({{"id", i}, {"title", i % 4 ? "Not " + std::to_string(i) : ""}, {"body", "gövde"}});
    }
    r = {{"contacts", c}, {"groups", g}, {"messages", m}, {"tasks", t}, {"events", e}, {"notes", n}};
    return QString::fromStdString(Json{{"t", "universalSearchResult"}, {"results", r}}.dump());
}

struct Fixture {
    std::unique_ptr<AppFrame> frame;
    UniversalSearchScreen *page = nullptr;
    // Both frames are serialized once, when the fixture is built, so no benchmark times the JSON
    // building.
    QString big = resultFrame(false);
    QString none = resultFrame(true);
};

Fixture *fx = nullptr;

// Two passes, so that events posted while the first pass runs are handled by the second.
void settle()
{
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
}

// What the user sees after a step: queued updates done and the visible rows painted.
void showFrame()
{
    settle();
    fx->page->list()->viewport()->repaint();
}

// Each iteration first shows the empty result, untimed, so the timed 5,000-hit result always
// replaces an empty list.
void BM_ResultArrives(benchmark::State &state)
{
    double worst = 0, decode = 0;
    for (auto _ : state) {
        state.PauseTiming();
        ::tivu::tivu()._onData(fx->none);
        showFrame();
        state.ResumeTiming();
        QElapsedTimer t;
        t.start();
        ::tivu::tivu()._onData(fx->big);
        // decode stops when _onData returns; worst reads the same timer after the repaint, so it
        // includes decode.
        decode += t.nsecsElapsed() / 1e6;
        showFrame();
        worst = qMax(worst, t.nsecsElapsed() / 1e6);
    }
    // Of each step: reading the frame into the service; the rest is the page.
    state.counters["decodeMs"] = decode / double(state.iterations());
    state.counters["rows"] = double(fx->page->list()->listModel()->rowCount());
    state.counters["worstMs"] = worst;
}
BENCHMARK(BM_ResultArrives)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_ScrollPage(benchmark::State &state)
{
    ::tivu::tivu()._onData(fx->big);
    showFrame();
    QScrollBar *bar = fx->page->list()->verticalScrollBar();
    bar->setValue(0);
    showFrame();
    double worst = 0;
    int pages = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // Advances one page step, and jumps back to the top once the bar has reached its maximum,
        // so 400 iterations keep scrolling through the list.
        const int next = bar->value() >= bar->maximum() ? 0 : bar->value() + bar->pageStep();
        state.ResumeTiming();
        QElapsedTimer t;
        t.start();
        bar->setValue(next);
        showFrame();
        worst = qMax(worst, t.nsecsElapsed() / 1e6);
        ++pages;
    }
    state.counters["pages"] = pages;
    state.counters["worstMs"] = worst;
}
BENCHMARK(BM_ScrollPage)->Unit(benchmark::kMicrosecond)->Iterations(400);

} // namespace

int main(int argc, char **argv)
{
    BenchHome env;
    QApplication app(argc, argv);
    env.ready(app);
    appInForeground = true;

    // A local server, never a real one; it answers the opening so the client
    // counts as connected and the query goes out.
    test::FakeServer server;
    // Answering init with a state frame is what lets the client count as connected.
    server.onFrame(QStringLiteral("init"), [](const test::WsFrame &) {
        return std::vector<Json>{{{"t", "state"}, {"contacts", Json::array()}}};
    });
    ::tivu::tivu().host = server.host();
    ::tivu::tivu().setReconnectDelayMs(3600 * 1000);
    ::tivu::tivu().connect();

    Fixture f;
    fx = &f;
    f.frame = std::make_unique<AppFrame>();
    f.frame->resize(420, 760);
    // A base page sits beneath the search screen, which is pushed on top of it.
    f.frame->navigator()->replaceAll(new Page(QStringLiteral("base")));
    f.page = new UniversalSearchScreen;
    f.frame->navigator()->push(f.page);
    f.frame->show();
    QElapsedTimer wait;
    wait.start();
    // Waits up to 20 s for the connection, handling events in slices of at most 50 ms.
    while (!::tivu::tivu().connected && wait.elapsed() < 20000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    // Typing a query sends universalSearch; the loop below polls for it in 100 ms steps until 30 s
    // have passed on the same timer that started before the connect wait. If the query never
    // arrives, the benchmarks run anyway.
    f.page->field()->setText(QStringLiteral("ara"));
    while (!server.waitForFrame(QStringLiteral("universalSearch"), 100) && wait.elapsed() < 30000) {
    }
    settle();

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    f.frame.reset();
    return 0;
}

// The home screen's lists under load, shown in an offscreen window:
//  - a "state" of 5,000 contacts and 1,000 groups shown on the chats page;
//  - single "message" events into that list (apart from each other, not a
//    burst), each until the visible rows are painted again (chats page, and
//    groups page);
//  - a burst of 20 messages in one event-loop turn (one rebuild for all).
// Target: one message updates the visible list within one frame (16 ms), by
// changing rows rather than rebuilding the list.
#include <benchmark/benchmark.h>

#include "bench_env.h"

#include <QApplication>
#include <QListView>
#include <QTemporaryDir>

#include <memory>
#include <string>

#include "core/app_settings.h"
#include "core/app_state.h"
#include "core/service/tivu_service.h"
#include "messaging/chat_list/chat_list_view.h"
#include "messaging/chat_list/home_list_page.h"
#include "messaging/home/home_screen.h"
#include "platform/pref_store.h"
#include "platform/secrets/secret_store.h"
#include "records/wire.h"
#include "support/fake_server.h"
#include "ui/frame/app_frame.h"
#include "ui/frame/navigator.h"
#include "ui/style/theme.h"

using namespace tivu;

namespace
{

constexpr int kContacts = 5000;
constexpr int kGroups = 1000;

QString stateFrame(int contacts, int groups)
{
    Json c = Json::array();
    for (int i = 0; i < contacts; ++i)
        c.push_back({{"contactId", 10000 + i}, {"name", "Kişi " + std::to_string(i)}});
    Json g = Json::array();
    for (int i = 0; i < groups; ++i)
        g.push_back({{"groupId", 50000 + i}, {"name", "Grup " + std::to_string(i)}});
    const Json e = {{"t", "state"},
                    {"profile", {{"displayName", "ayse"}}},
                    {"contacts", c},
                    {"groups", g},
                    {"channels", Json::array()},
                    {"communities", Json::array()}};
    return QString::fromStdString(e.dump());
}

QString messageFrame(const char *kind, qint64 chatId, qint64 itemId)
{
    const Json e = {
        {"t", "message"},
        {"chatKind", kind},
        {"chatId", chatId},
        {"item", {{"id", itemId}, {"dir", "rcv"}, {"text", "Merhaba " + std::to_string(itemId)}}}};
    return QString::fromStdString(e.dump());
}

struct Fixture {
    std::unique_ptr<AppFrame> frame;
    HomeScreen *home = nullptr;
    QString bigState = stateFrame(kContacts, kGroups);
    QString emptyState = stateFrame(0, 0);
    qint64 nextItem = 1;

    HomeListPage *page(HomeTab t) const { return qobject_cast<HomeListPage *>(home->tabPage(t)); }
};

Fixture *fx = nullptr;

TivuService &svc()
{
    return ::tivu::tivu();
}

void settle()
{
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
}

// What the user sees after an event: queued rebuilds done and the visible rows painted.
void showFrame(HomeListPage *p)
{
    settle();
    p->list()->viewport()->repaint();
}

void BM_StateShown(benchmark::State &state)
{
    HomeListPage *chats = fx->page(HomeTab::Chats);
    fx->home->showTab(HomeTab::Chats);
    for (auto _ : state) {
        state.PauseTiming();
        svc()._onData(fx->emptyState);
        showFrame(chats);
        state.ResumeTiming();
        svc()._onData(fx->bigState);
        showFrame(chats);
    }
    state.counters["rows"] = double(chats->model()->rowCount());
}
BENCHMARK(BM_StateShown)->Unit(benchmark::kMillisecond)->Iterations(10);

void messageInto(benchmark::State &state, HomeTab tab, const char *kind, qint64 firstId, int count)
{
    svc()._onData(fx->bigState);
    fx->home->showTab(tab);
    HomeListPage *p = fx->page(tab);
    showFrame(p);
    int changed = 0, inserted = 0, i = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // A single message, not part of a burst: the page's frame of gathered
        // updates from the last one is over.
        while (p->frameOpen())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        const QString frame = messageFrame(kind, firstId + (i++ * 37) % count, fx->nextItem++);
        state.ResumeTiming();
        svc()._onData(frame);
        showFrame(p);
        changed += p->model()->lastStats().changed;
        inserted += p->model()->lastStats().inserted + p->model()->lastStats().removed;
    }
    state.counters["changedRowsPerMsg"] = benchmark::Counter(changed, benchmark::Counter::kAvgIterations);
    state.counters["insertedOrRemoved"] = double(inserted);
}

void BM_MessageChatsPage(benchmark::State &state)
{
    messageInto(state, HomeTab::Chats, "direct", 10000, kContacts);
}
BENCHMARK(BM_MessageChatsPage)->Unit(benchmark::kMicrosecond)->Iterations(500);

void BM_MessageGroupsPage(benchmark::State &state)
{
    messageInto(state, HomeTab::Groups, "group", 50000, kGroups);
}
BENCHMARK(BM_MessageGroupsPage)->Unit(benchmark::kMicrosecond)->Iterations(500);

// Twenty messages inside one turn of the event loop: the page rebuilds once.
void BM_MessageBurst20(benchmark::State &state)
{
    svc()._onData(fx->bigState);
    fx->home->showTab(HomeTab::Chats);
    HomeListPage *p = fx->page(HomeTab::Chats);
    showFrame(p);
    int rebuilds = 0;
    for (auto _ : state) {
        state.PauseTiming();
        QStringList frames;
        for (int k = 0; k < 20; ++k) {
            const qint64 item = fx->nextItem++;
            frames << messageFrame("direct", 10000 + (item * 53) % kContacts, item);
        }
        const int before = p->refreshCount();
        state.ResumeTiming();
        for (const QString &f : frames)
            svc()._onData(f);
        showFrame(p);
        rebuilds += p->refreshCount() - before;
    }
    state.counters["rebuildsPerBurst"] = benchmark::Counter(rebuilds, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_MessageBurst20)->Unit(benchmark::kMicrosecond)->Iterations(200);

} // namespace

int main(int argc, char **argv)
{
    BenchHome env;
    QApplication app(argc, argv);
    env.ready(app);
    appInForeground = true;

    // The screen connects when it starts: a local server, never a real one.
    test::FakeServer server;
    svc().host = server.host();
    svc().setReconnectDelayMs(3600 * 1000);

    Fixture f;
    fx = &f;
    f.frame = std::make_unique<AppFrame>();
    f.frame->resize(420, 760);
    f.home = new HomeScreen;
    f.frame->navigator()->replaceAll(f.home);
    f.frame->show();
    server.waitForClients(1);
    settle();

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    f.frame.reset();
    return 0;
}

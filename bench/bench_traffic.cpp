// Live traffic on a big account: "message" events spread over many direct
// chats (half of them sealed), each handled in its own turn of the event loop.
//  - memory: resident and heap growth over 100,000 short messages into 1,000
//    chats, with the home screen shown (target: at most 25 MiB resident);
//  - live: the same 100,000 messages sent by a loopback server on a thread of
//    its own through the client's real socket, in bursts (of 50, and of 2,000
//    read at once) the client handles before the next leaves: resident growth
//    (target: 25 MiB) and the client thread's CPU per message (target: at most
//    2x "home shown" over 1,000 chats); once more into 10,000 chats, to tell
//    what each chat costs from what each message costs. Every run fills chats
//    of its own that start as the in-process run's do (two messages each), so
//    the histories' growth steps fall where they fell there;
//  - time: one event handled by the service with the home screen shown
//    (offscreen), next to a second service with no screen on the same events,
//    over 1,000 and over 10,000 chats.
// Targets: shown <= 3x the dispatcher alone; 10,000 chats <= 1.2x 1,000 chats.
// A plain timed program: the figures are per event, from CPU time (steadier on
// a busy machine) and wall time.
#include "bench_env.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QThread>

#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "core/app_settings.h"
#include "core/app_state.h"
#include "core/service/tivu_service.h"
#include "core/service/ws_channel.h"
#include "e2e/e2e.h"
#include "messaging/chat_list/chat_list_view.h"
#include "messaging/chat_list/home_list_page.h"
#include "messaging/home/home_screen.h"
#include "platform/pref_store.h"
#include "platform/secrets/secret_store.h"
#include "records/records.h"
#include "records/wire.h"
#include "support/fake_server.h"
#include "ui/frame/app_frame.h"
#include "ui/frame/navigator.h"
#include "ui/style/theme.h"

using namespace tivu;

namespace
{

constexpr qint64 kFirstContact = 10000;
constexpr int kMemoryMessages = 100000;
constexpr int kMemoryChats = 1000;
constexpr int kTimedEvents = 20000;
constexpr int kWarmUp = 2000;

struct Peer {
    std::unique_ptr<MemorySecretStore> store = std::make_unique<MemorySecretStore>();
    std::unique_ptr<E2EEngine> engine = std::make_unique<E2EEngine>(store.get());
    QString pub;
};

Peer &peer()
{
    static Peer p = [] {
        Peer x;
        x.engine->init();
        x.pub = *x.engine->myPublicKeyB64();
        return x;
    }();
    return p;
}

// Contacts kFirstContact .. kFirstContact + contacts - 1.
QString stateFrame(int contacts)
{
    Json c = Json::array();
    for (int i = 0; i < contacts; ++i)
        c.push_back({{"contactId", kFirstContact + i},
                     {"name", "Kişi " + std::to_string(i)},
                     {"pubkey", toStd(peer().pub)}});
    const Json e = {{"t", "state"},
                    {"profile", {{"displayName", "ayse"}}},
                    {"myPubkey", toStd(E2E::myPublicKeyB64().value_or(QString()))},
                    {"contacts", c},
                    {"groups", Json::array()},
                    {"channels", Json::array()},
                    {"communities", Json::array()}};
    return QString::fromStdString(e.dump());
}

// The chat of event i of a run over `chats` chats from contact kFirstContact + first.
qint64 chatOf(int i, int chats, int first)
{
    return kFirstContact + first + (qint64(i) * 7919) % chats;
}

// Event i of a run over `chats` chats: a short received text, every other one sealed.
QString messageFrame(int i, int chats, qint64 itemId, int first = 0)
{
    const qint64 chatId = chatOf(i, chats, first);
    const std::string text = "Merhaba " + std::to_string(i % 1000);
    Json item = {{"id", itemId}, {"dir", "rcv"}, {"ts", "2026-05-01T10:00:00.000Z"}};
    if (i % 2) {
        const E2ECipher c = *peer().engine->encrypt(toQString(text), E2E::myPublicKeyB64());
        item["text"] = toStd(c.cipher);
        item["nonce"] = toStd(c.nonce);
        item["enc"] = true;
    } else {
        item["text"] = text;
    }
    const Json e = {{"t", "message"}, {"chatKind", "direct"}, {"chatId", chatId}, {"item", item}};
    return QString::fromStdString(e.dump());
}

double cpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

double threadCpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

double wallSeconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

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

double heapBytes()
{
    return double(mallinfo2().uordblks);
}

// Bytes in use in the first allocator arena, the client thread's (the server
// thread allocates from an arena of its own): what the arena holds from the
// system less its free chunks.
double clientArenaBytes()
{
    char *text = nullptr;
    size_t size = 0;
    FILE *f = open_memstream(&text, &size);
    if (!f)
        return 0;
    malloc_info(0, f);
    std::fclose(f);
    const std::string xml(text, size);
    std::free(text);
    const size_t from = xml.find("<heap nr=\"0\">");
    const size_t to = xml.find("</heap>", from);
    if (from == std::string::npos || to == std::string::npos)
        return 0;
    const std::string heap = xml.substr(from, to - from);
    const auto sizeAfter = [&](const std::string &tag) {
        const size_t at = heap.find(tag);
        if (at == std::string::npos)
            return 0.0;
        const size_t v = heap.find("size=\"", at);
        return v == std::string::npos ? 0.0 : std::atof(heap.c_str() + v + 6);
    };
    return sizeAfter("<system type=\"current\"") - sizeAfter("<total type=\"fast\"") -
           sizeAfter("<total type=\"rest\"");
}

// One turn: the frame, then whatever it queued (change set, row updates, paint).
void turn(TivuService &s, const QString &frame)
{
    s._onData(frame);
    QCoreApplication::processEvents();
}

struct Timing {
    double cpuUs = 0;
    double wallUs = 0;
};

Timing timeEvents(TivuService &s, const std::vector<QString> &frames)
{
    for (int i = 0; i < kWarmUp; ++i)
        turn(s, frames[size_t(i)]);
    const double c0 = cpuSeconds(), w0 = wallSeconds();
    for (size_t i = kWarmUp; i < frames.size(); ++i)
        turn(s, frames[i]);
    const double n = double(frames.size() - kWarmUp);
    return {(cpuSeconds() - c0) / n * 1e6, (wallSeconds() - w0) / n * 1e6};
}

// The server on a thread of its own, so its work is not the client's.
class ServerThread
{
public:
    ServerThread()
    {
        _thread.start();
        _home.moveToThread(&_thread);
        QMetaObject::invokeMethod(
            &_home, [this] { _server = new test::FakeServer(0, &_home); }, Qt::BlockingQueuedConnection);
    }
    ~ServerThread()
    {
        QMetaObject::invokeMethod(
            &_home, [this] { delete _server; }, Qt::BlockingQueuedConnection);
        _thread.quit();
        _thread.wait();
    }
    QString host() const { return _server->host(); }
    // Sent in order from the server's thread.
    void send(std::vector<QString> frames)
    {
        QMetaObject::invokeMethod(
            &_home,
            [this, frames = std::move(frames)] {
                for (const QString &f : frames)
                    _server->sendText(f);
            },
            Qt::QueuedConnection);
    }

private:
    QThread _thread;
    QObject _home;
    test::FakeServer *_server = nullptr;
};

struct Live {
    bool arrived = true;
    double cpuUs = 0;
    double rssMiB = 0;
    double heapMiB = 0;
    double clientArenaMiB = 0;
};

// Messages i = 0..count-1 into the chats from contact kFirstContact + firstChat
// through the socket, `burst` at a time: each burst is written by the server
// and handled by the client before the next is made.
Live liveRun(TivuService &s, ServerThread &server, int count, int chats, int firstChat, qint64 &item,
             int burst)
{
    malloc_trim(0);
    const double rss0 = residentMiB(), heap0 = heapBytes(), arena0 = clientArenaBytes();
    double cpu = 0;
    for (int first = 0; first < count; first += burst) {
        const int n = std::min(burst, count - first);
        std::vector<QString> frames;
        frames.reserve(size_t(n));
        for (int i = first; i < first + n; ++i)
            frames.push_back(messageFrame(i, chats, item++, firstChat));
        const qint64 lastId = item - 1;
        const QString lastKey =
            Chat::makeKey(QStringLiteral("direct"), chatOf(first + n - 1, chats, firstChat));
        const auto arrived = [&] {
            const auto it = s.history.constFind(lastKey);
            return it != s.history.cend() && !it->isEmpty() && it->last()->id == lastId;
        };
        const double c0 = threadCpuSeconds();
        server.send(std::move(frames));
        const double deadline = wallSeconds() + 30;
        while (!arrived() && wallSeconds() < deadline)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        QCoreApplication::processEvents(); // what the last frame queued
        cpu += threadCpuSeconds() - c0;
        if (!arrived()) {
            std::printf("live: burst at %d never arrived\n", first);
            return {false};
        }
    }
    malloc_trim(0);
    return {true, cpu / count * 1e6, residentMiB() - rss0, (heapBytes() - heap0) / (1024.0 * 1024.0),
            (clientArenaBytes() - arena0) / (1024.0 * 1024.0)};
}

} // namespace

int main(int argc, char **argv)
{
    BenchHome env;
    QApplication app(argc, argv);
    env.ready(app);
    E2E::reset();
    E2E::init();
    appInForeground = true;
    std::printf("sizeof(Msg) = %zu bytes\n", sizeof(Msg));

    // The screen connects when it starts: a local server, never a real one.
    ServerThread server;
    TivuService &shown = ::tivu::tivu();
    shown.host = server.host();
    shown.setReconnectDelayMs(3600 * 1000);
    auto frame = std::make_unique<AppFrame>();
    frame->resize(420, 760);
    auto *screen = new HomeScreen;
    frame->navigator()->replaceAll(screen);
    frame->show();
    for (const double until = wallSeconds() + 20;
         !(shown._channel && shown._channel->isOpen()) && wallSeconds() < until;)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
    screen->showTab(HomeTab::Chats);
    auto *chats = qobject_cast<HomeListPage *>(screen->tabPage(HomeTab::Chats));
    const auto settle = [] {
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    };
    settle();

    // --- memory: 100,000 short messages into 1,000 chats ---
    turn(shown, stateFrame(kMemoryChats));
    settle();
    // Warm the paths once (fonts, caches, the decryption keys) before measuring.
    qint64 item = 1;
    for (int i = 0; i < 2 * kMemoryChats; ++i)
        turn(shown, messageFrame(i, kMemoryChats, item++));
    malloc_trim(0);
    const double rss0 = residentMiB(), heap0 = heapBytes();
    for (int i = 0; i < kMemoryMessages; ++i)
        turn(shown, messageFrame(i, kMemoryChats, item++));
    settle();
    malloc_trim(0);
    const double rss1 = residentMiB(), heap1 = heapBytes();
    std::printf("memory: %d messages into %d chats: resident +%.1f MiB (target <= 25), heap +%.1f MiB, "
                "%.0f heap bytes per message\n",
                kMemoryMessages, kMemoryChats, rss1 - rss0, (heap1 - heap0) / (1024.0 * 1024.0),
                (heap1 - heap0) / kMemoryMessages);

    // --- live: as many messages again, through the socket, each run into chats of its own ---
    struct LiveRow {
        int burst;
        int chats;
    };
    const LiveRow rows[3] = {{50, kMemoryChats}, {2000, kMemoryChats}, {2000, 10 * kMemoryChats}};
    Live live[3];
    int firstChat = kMemoryChats;
    for (int k = 0; k < 3; ++k) {
        const int chatCount = rows[k].chats;
        turn(shown, stateFrame(firstChat + chatCount));
        settle();
        for (int i = 0; i < 2 * chatCount; ++i)
            turn(shown, messageFrame(i, chatCount, item++, firstChat));
        settle();
        live[k] = liveRun(shown, server, kMemoryMessages, chatCount, firstChat, item, rows[k].burst);
        firstChat += chatCount;
    }

    // --- time: the same events, with the screen and without ---
    Timing shownAt[2], aloneAt[2];
    const int sizes[2] = {1000, 10000};
    for (int k = 0; k < 2; ++k) {
        const int n = sizes[k];
        std::vector<QString> frames;
        frames.reserve(kTimedEvents);
        for (int i = 0; i < kTimedEvents; ++i)
            frames.push_back(messageFrame(i, n, item++));
        const QString state = stateFrame(n);

        TivuService alone;
        turn(alone, state);
        aloneAt[k] = timeEvents(alone, frames);

        turn(shown, state);
        settle();
        shownAt[k] = timeEvents(shown, frames);
        std::printf(
            "%5d chats: dispatcher alone %.1f us cpu (%.1f wall), home shown %.1f us cpu (%.1f wall), "
            "%d rows, %d rebuilds, %d rows updated\n",
            n, aloneAt[k].cpuUs, aloneAt[k].wallUs, shownAt[k].cpuUs, shownAt[k].wallUs,
            chats->model()->rowCount(), chats->refreshCount(), chats->rowUpdateCount());
    }
    for (int k = 0; k < 2; ++k)
        std::printf("%5d chats: shown / alone = %.2f cpu, %.2f wall (target <= 3.00)\n", sizes[k],
                    shownAt[k].cpuUs / aloneAt[k].cpuUs, shownAt[k].wallUs / aloneAt[k].wallUs);
    for (int k = 0; k < 3 && live[k].arrived; ++k)
        std::printf(
            "live: %d messages into %d chats through the socket, bursts of %d: resident +%.1f MiB "
            "(target <= 25), heap +%.1f MiB (client thread's arena +%.1f MiB), %.1f us client cpu per "
            "message = %.2f x home shown (target <= 2.00)\n",
            kMemoryMessages, rows[k].chats, rows[k].burst, live[k].rssMiB, live[k].heapMiB,
            live[k].clientArenaMiB, live[k].cpuUs, live[k].cpuUs / shownAt[0].cpuUs);
    std::printf("shown, 10,000 / 1,000 chats = %.2f cpu, %.2f wall (target <= 1.20)\n",
                shownAt[1].cpuUs / shownAt[0].cpuUs, shownAt[1].wallUs / shownAt[0].wallUs);
    frame.reset();
    return live[0].arrived && live[1].arrived && live[2].arrived ? 0 : 1;
}

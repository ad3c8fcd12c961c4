// The dispatcher's hot paths next to the JSON parsing they cannot avoid:
//  - 100,000 "message" events into one chat, against parsing the same frames;
//  - one "history" of 10,000 encrypted direct messages, against parsing it.
// Targets: dispatch at least half the parse rate; history at most 3x the parse time.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QString>
#include <QTemporaryDir>

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/app_settings.h"
#include "core/service/tivu_service.h"
#include "e2e/e2e.h"
#include "platform/pref_store.h"
#include "platform/secrets/secret_store.h"
#include "records/wire.h"

using namespace tivu;

namespace
{

// Number of frames in the message benchmarks; the dispatch check also expects exactly this many
// entries in "direct:1", and both benchmarks multiply it into items processed.
constexpr int kMessages = 100000;
constexpr int kHistory = 10000;

// Builds the frames once, on first use, as a function-local static, so neither benchmark pays for
// making them. Ids run from 1 to 100,000 so no two frames share an id, and the index in the text
// makes every body differ. Every third frame (i % 3 == 0) is "snd" and the rest are "rcv": i=0
// gives id 1 "snd", i=1 gives id 2 "rcv".
const std::vector<QString> &messageFrames()
{
    static const std::vector<QString> frames = [] {
        std::vector<QString> out;
        out.reserve(kMessages);
        for (int i = 0; i < kMessages; ++i) {
            const Json e = {{"t", "message"},
                            {"chatKind", "direct"},
                            {"chatId", 1},
                            {"item",
                             {{"id", i + 1},
                              {"dir", i % 3 ? "rcv" : "snd"},
                              {"text", "Merhaba, bugün nasılsın? Akşam görüşelim mi " + std::to_string(i)},
                              {"ts", "2024-05-01T10:00:00.000Z"},
                              {"delivered", true}}}};
            out.push_back(QString::fromStdString(e.dump()));
        }
        return out;
    }();
    return frames;
}

// The other side of the direct chat, with its own engine and in-memory secret store. The store is
// declared first so that store.get() is valid when the engine is built. Moving a Peer moves only
// the unique_ptrs, so the engine's store pointer stays valid.
struct Peer {
    std::unique_ptr<MemorySecretStore> store = std::make_unique<MemorySecretStore>();
    std::unique_ptr<E2EEngine> engine = std::make_unique<E2EEngine>(store.get());
};

Peer &peer()
{
    // The engine is initialised exactly once, before either frame builder or serviceWithPeer reads
    // its key.
    static Peer p = [] {
        Peer x;
        x.engine->init();
        return x;
    }();
    return p;
}

const QString &historyFrame()
{
    // Built once: the peer encrypts 10,000 texts to the process's own key from E2E. That key
    // exists only after main has run E2E::init, and the benchmarks start after that, so the
    // dereferences hold. The whole cost, including the encryption, falls in the first benchmark
    // that asks for the frame, outside its timed loop.
    static const QString frame = [] {
        const QString myPub = *E2E::myPublicKeyB64();
        Json items = Json::array();
        for (int i = 0; i < kHistory; ++i) {
            const QString text = QStringLiteral("Eski mesaj numarası %1, biraz da uzun olsun diye 👋").arg(i);
            const E2ECipher c = *peer().engine->encrypt(text, myPub);
            // Even indexes are "snd" and odd are "rcv". Each item carries its cipher and nonce as
            // text and sets "enc" to true.
            items.push_back({{"id", i + 1},
                             {"dir", i % 2 ? "rcv" : "snd"},
                             {"text", toStd(c.cipher)},
                             {"nonce", toStd(c.nonce)},
                             {"enc", true},
                             {"ts", "2024-05-01T10:00:00.000Z"}});
        }
        const Json e = {{"t", "history"}, {"chatKind", "direct"}, {"chatId", 1}, {"items", items}};
        return QString::fromStdString(e.dump());
    }();
    return frame;
}

// A fresh service that holds the peer's public key under 1, the same chatId that both frames
// carry.
std::unique_ptr<TivuService> serviceWithPeer()
{
    auto s = std::make_unique<TivuService>();
    s->pubkeys.insert(1, peer().engine->myPublicKeyB64());
    return s;
}

// The parsing baseline. DoNotOptimize keeps the parsed object so that the parse cannot be dropped.
void BM_ParseMessages(benchmark::State &state)
{
    const auto &frames = messageFrames();
    for (auto _ : state)
        for (const QString &f : frames)
            benchmark::DoNotOptimize(parseObject(f));
    // Items are frames. With the same items figure in the dispatch benchmark, the two rates
    // compare directly.
    state.SetItemsProcessed(state.iterations() * kMessages);
}

// Each iteration starts from a new service, so its history begins empty and the count check is
// exact. Building the service, checking it and destroying it happen while timing is paused, so
// only the _onData calls are measured.
void BM_DispatchMessages(benchmark::State &state)
{
    const auto &frames = messageFrames();
    for (auto _ : state) {
        state.PauseTiming();
        auto s = serviceWithPeer();
        state.ResumeTiming();
        for (const QString &f : frames)
            s->_onData(f);
        state.PauseTiming();
        // Any count other than 100,000 after one pass means frames were dropped or doubled, and
        // the run is marked as failed.
        if (s->history.value(QStringLiteral("direct:1")).size() != kMessages)
            state.SkipWithError("messages missing");
        // The reset happens while timing is still paused, so freeing 100,000 stored messages is
        // not counted.
        s.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kMessages);
}

void BM_ParseHistory(benchmark::State &state)
{
    const QString &frame = historyFrame();
    for (auto _ : state)
        benchmark::DoNotOptimize(parseObject(frame));
}

// One service serves every iteration, so from the second pass on the same frame arrives at a
// service that already holds it. The check requires the list to stay at 10,000, so a history that
// grew on repeats would be flagged.
void BM_DispatchHistory(benchmark::State &state)
{
    const QString &frame = historyFrame();
    auto s = serviceWithPeer();
    for (auto _ : state) {
        s->_onData(frame);
        state.PauseTiming();
        const auto &list = s->history.value(QStringLiteral("direct:1"));
        // A first text that still starts with the lock sign means the items were stored without
        // being opened.
        if (list.size() != kHistory || list.first()->text.startsWith(QStringLiteral("🔒")))
            state.SkipWithError("history not opened");
        state.ResumeTiming();
    }
}

BENCHMARK(BM_ParseMessages)->Unit(benchmark::kMillisecond)->MinTime(1.0);
// The warm-up keeps the one-time growth of the heap (the first 100,000 stored
// messages fault in fresh pages) out of the steady-state figure.
BENCHMARK(BM_DispatchMessages)->Unit(benchmark::kMillisecond)->MinWarmUpTime(1.0)->MinTime(2.0);
BENCHMARK(BM_ParseHistory)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_DispatchHistory)->Unit(benchmark::kMillisecond)->MinTime(1.0);

// Prints the usual table, then the two ratios against their targets.
class RatioReporter : public benchmark::ConsoleReporter
{
public:
    // For each plain iteration run without an error, the per-iteration real and CPU times in the
    // chosen unit are stored under the function name. Aggregate rows are skipped, and a later run
    // with the same name overwrites an earlier one.
    void ReportRuns(const std::vector<Run> &runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run &r : runs)
            if (r.run_type == Run::RT_Iteration && !r.error_occurred) {
                m_wall[r.run_name.function_name] = r.GetAdjustedRealTime();
                m_cpu[r.run_name.function_name] = r.GetAdjustedCPUTime();
            }
    }
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        // Wall and CPU time: on a busy machine the CPU figures are the steadier ones.
        for (const auto *times : {&m_wall, &m_cpu}) {
            const auto ratio = [&](const char *x, const char *y) {
                // Gives -1 when either benchmark has no figure, for example when it was filtered
                // out or failed.
                return times->count(x) && times->count(y) ? times->at(x) / times->at(y) : -1.0;
            };
            const char *what = times == &m_wall ? "wall" : "cpu";
            const double msg = ratio("BM_DispatchMessages", "BM_ParseMessages");
            const double hist = ratio("BM_DispatchHistory", "BM_ParseHistory");
            // Both times cover the same 100,000 frames, so the rate ratio is the inverse of the
            // time ratio. For example, parse at 50 ms and dispatch at 80 ms give msg = 1.6, which
            // prints 0.63 and meets the 0.50 target. A missing figure prints -1.
            std::printf("\n[%s] messages: dispatch rate = %.2f of parse rate (target >= 0.50)\n", what,
                        msg > 0 ? 1.0 / msg : -1.0);
            // Printed as it stands: dispatch at 50 ms against a parse at 20 ms gives 2.50x.
            std::printf("[%s] history:  dispatch time = %.2fx parse time (target <= 3.00)\n", what, hist);
        }
    }

private:
    std::map<std::string, double> m_wall;
    std::map<std::string, double> m_cpu;
};

} // namespace

// HOME and XDG_DATA_HOME point into a temporary directory before the application exists. The
// directory is removed when home goes out of scope as main returns.
int main(int argc, char **argv)
{
    QTemporaryDir home;
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_DATA_HOME", (home.path() + QStringLiteral("/data")).toUtf8());
    QCoreApplication app(argc, argv);
    // Settings and secrets move into memory before E2E is reset and initialised, so the process
    // key that historyFrame encrypts to comes from this setup.
    settings().load(std::make_unique<MemoryPrefStore>());
    SecretStore::setInstance(std::make_unique<MemorySecretStore>());
    E2E::reset();
    E2E::init();

    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    // The custom reporter takes the place of the default console output, and its Finalize prints
    // the ratios after every run has been reported.
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}

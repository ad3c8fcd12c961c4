// The assistant's stored conversation at its full size (300 messages with
// rich blocks: cards with actions, hotels, maps, texts):
//  - loading it into records, against a bare JSON parse of the same text;
//  - one save after a change, into the preference file on disk: the time the
//    UI thread spends on the change and on copying the messages for the
//    worker that turns them into text, the slowest as max_ms; the time until
//    the file is on disk (text made, handed to the store, written by the
//    store's writer thread) as write_ms. Handing the text to the store is
//    BM_PrefFileWrite.
// Targets: loading takes at most twice the bare parse; no save holds the UI
// thread longer than one frame (16 ms).
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>

#include "assistant/engine/message_manager.h"
#include "platform/pref_store.h"

using namespace tivu;

namespace
{

const QString kKey = QStringLiteral("qiro_history_qiro");

QiroMessagePtr richMessage(int i)
{
    auto m = std::make_shared<QiroMessage>();
    m->id = QStringLiteral("m17180000000%1_%2").arg(i, 5, 10, QLatin1Char('0')).arg(i);
    m->ts = QDateTime::currentDateTime().addSecs(i);
    if (i % 2 == 0) {
        *m = QiroMessage::text(m->id,
                               QStringLiteral("Bu akşam İstanbul'da kalacak, denize yakın bir otel önerir "
                                              "misin? Bütçem orta, kahvaltı dahil olsun. Soru ") +
                                   QString::number(i),
                               m->ts, QStringLiteral("m0_%1").arg(i), QStringLiteral("Önceki cevap"));
        m->status = QiroSendStatus::sent;
        return m;
    }
    m->role = QStringLiteral("qiro");
    m->status = QiroSendStatus::received;
    const std::string n = std::to_string(i);
    const QiroJson reply = {
        {"blocks",
         {{{"type", "text"},
           {"text", "İşte size uygun birkaç seçenek buldum, fiyatlar gecelik ve vergiler dahil " + n}},
          {{"type", "Hotel"},
           {"title", "Deniz Manzaralı Otel " + n},
           {"subtitle", "Beşiktaş, İstanbul"},
           {"score", 4.26},
           {"distance", "1,2 km"},
           {"status", "Müsait"},
           {"image", "https://ornek.test/otel/" + n + ".jpg"},
           {"lat", 41.0422},
           {"lng", 29.0083},
           {"price", {{"amount", 3450}, {"currency", "TRY"}}},
           {"actions",
            {{{"label", "Yol tarifi"},
              {"action", "navigate"},
              {"data", {{"lat", 41.0422}, {"lng", 29.0083}}}},
             {{"label", "Web sitesi"}, {"action", "link"}, {"data", {{"url", "https://ornek.test/" + n}}}}}}},
          {{"type", "weather"}, {"title", "Yarın"}, {"temp", 18.5}, {"desc", "Parçalı bulutlu"}},
          {{"type", "map"}, {"lat", "41.0082"}, {"lon", 28.9784}, {"title", "Sultanahmet"}}}}};
    m->blocks = QiroBlock::parse(reply);
    return m;
}

std::string fullHistory()
{
    MemoryPrefStore prefs;
    MessageManager mm(&prefs);
    for (int i = 0; i < MessageManager::kMaxStored; ++i)
        mm.add(richMessage(i));
    return mm._storedText();
}

void BM_BareParse(benchmark::State &state)
{
    const std::string text = fullHistory();
    for (auto _ : state) {
        nlohmann::json j = nlohmann::json::parse(text);
        benchmark::DoNotOptimize(j);
    }
    state.counters["KiB"] = double(text.size()) / 1024.0;
}
BENCHMARK(BM_BareParse)->Unit(benchmark::kMillisecond);

void BM_Load(benchmark::State &state)
{
    const std::string text = fullHistory();
    MemoryPrefStore prefs;
    prefs.setString(kKey, QString::fromStdString(text));
    for (auto _ : state) {
        MessageManager mm(&prefs);
        mm.load();
        if (mm.items.size() != MessageManager::kMaxStored)
            state.SkipWithError("not every message loaded");
        benchmark::DoNotOptimize(mm.items);
    }
}
BENCHMARK(BM_Load)->Unit(benchmark::kMillisecond);

// Serialising alone, the part of a save that is the store's own.
void BM_Serialise(benchmark::State &state)
{
    MemoryPrefStore prefs;
    MessageManager mm(&prefs);
    for (int i = 0; i < MessageManager::kMaxStored; ++i)
        mm.add(richMessage(i));
    for (auto _ : state)
        benchmark::DoNotOptimize(mm._storedText());
}
BENCHMARK(BM_Serialise)->Unit(benchmark::kMillisecond);

// One change and its save into the preference file, as the UI thread does it.
void BM_SaveToFile(benchmark::State &state)
{
    QTemporaryDir dir;
    JsonFilePrefStore prefs(dir.filePath(QStringLiteral("prefs.json")));
    MessageManager mm(&prefs);
    for (int i = 0; i < MessageManager::kMaxStored; ++i)
        mm.add(richMessage(i));
    mm._flushPersist();
    const QString id = mm.items.first()->id;
    double maxMs = 0;
    double writeMs = 0;
    int n = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        mm.markStatus(id, n++ % 2 ? QiroSendStatus::sent : QiroSendStatus::failed);
        QCoreApplication::processEvents(); // the end of the turn: the copies go to the worker
        const auto t1 = std::chrono::steady_clock::now();
        maxMs = std::max(maxMs, std::chrono::duration<double, std::milli>(t1 - t0).count());
        // Saves are far apart in use: each starts with the previous one on disk.
        state.PauseTiming();
        while (mm._persistUnderWay())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        prefs.flush();
        writeMs += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t1).count();
        state.ResumeTiming();
    }
    state.counters["max_ms"] = maxMs;
    state.counters["write_ms"] = writeMs / double(std::max(n, 1));
}
BENCHMARK(BM_SaveToFile)->Unit(benchmark::kMillisecond)->Iterations(100);

// The preference file's own part of a save on the UI thread: the same text
// handed over without the store's serialising (the writer thread rewrites the
// whole file and flushes it to disk).
void BM_PrefFileWrite(benchmark::State &state)
{
    QTemporaryDir dir;
    JsonFilePrefStore prefs(dir.filePath(QStringLiteral("prefs.json")));
    const QString text = QString::fromStdString(fullHistory());
    const QString other = text + QLatin1Char(' ');
    double maxMs = 0;
    int n = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        prefs.setString(kKey, n++ % 2 ? text : other);
        const auto t1 = std::chrono::steady_clock::now();
        maxMs = std::max(maxMs, std::chrono::duration<double, std::milli>(t1 - t0).count());
        state.PauseTiming();
        prefs.flush();
        state.ResumeTiming();
    }
    state.counters["max_ms"] = maxMs;
}
BENCHMARK(BM_PrefFileWrite)->Unit(benchmark::kMillisecond)->Iterations(100);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

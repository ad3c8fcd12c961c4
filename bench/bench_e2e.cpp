// Opening received texts: the module's calls next to libsodium's bare open of
// the same boxes, per message.
#include "e2e/e2e.h"
#include "platform/secrets/secret_store.h"

#include <benchmark/benchmark.h>
#include <sodium.h>

#include <vector>

using namespace tivu;

namespace
{

// Number of boxes in each list. One iteration opens all of them.
constexpr int kMessages = 10000;
// The id under which both engines file the same group key.
constexpr qint64 kGroup = 42;

// One box held twice: as the base64 text that the engine calls take, and as raw bytes for
// libsodium. The raw bytes are decoded during setup, so the bare benchmarks do not time base64
// decoding.
struct Sealed {
    QString cipher;
    QString nonce;
    QByteArray rawCipher;
    QByteArray rawNonce;
};

// Alice seals and Bob opens. The stores are declared before the engines, so each engine's store
// pointer is valid during its construction.
struct Fixture {
    MemorySecretStore aliceStore;
    MemorySecretStore bobStore;
    E2EEngine alice{&aliceStore};
    E2EEngine bob{&bobStore};
    QString alicePub;
    QByteArray aliceSk;
    QByteArray bobSk;
    QByteArray groupKey;
    std::vector<Sealed> direct;
    std::vector<Sealed> group;

    Fixture()
    {
        // Raw libsodium calls need sodium_init to succeed first, so a failure aborts.
        if (sodium_init() < 0)
            abort();
        alice.init();
        bob.init();
        alicePub = *alice.myPublicKeyB64();
        // The bare benchmarks use the bytes stored under "e2e_seed" directly as each side's box
        // secret key.
        aliceSk = QByteArray::fromBase64(aliceStore.entries().value(QStringLiteral("e2e_seed")).toLatin1());
        bobSk = QByteArray::fromBase64(bobStore.entries().value(QStringLiteral("e2e_seed")).toLatin1());
        // Alice creates one group key and both engines get the same bytes under kGroup, so Bob can
        // open what Alice sealed.
        groupKey = alice.newGroupKey();
        alice.addGroupKey(kGroup, groupKey, 1);
        bob.addGroupKey(kGroup, groupKey, 1);

        // A typical chat line, about 100 UTF-8 bytes, a little different each time.
        const QString base =
            QStringLiteral("Yarın akşam toplantı saat kaçta? Çiçekleri ben getiririm 🌷 — görüşürüz #");
        for (int i = 0; i < kMessages; ++i) {
            const QString text = base + QString::number(i);
            // Every text is sealed twice: once to Bob's public key, and once with the group key.
            const auto d = alice.encrypt(text, bob.myPublicKeyB64());
            const auto g = alice.encGroup(kGroup, text);
            direct.push_back({d->cipher, d->nonce, QByteArray::fromBase64(d->cipher.toLatin1()),
                              QByteArray::fromBase64(d->nonce.toLatin1())});
            group.push_back({g->cipher, g->nonce, QByteArray::fromBase64(g->cipher.toLatin1()),
                             QByteArray::fromBase64(g->nonce.toLatin1())});
        }
    }
};

// The fixture is built on first use. That first call comes before each benchmark's timed loop, and
// all five benchmarks share the result.
Fixture &fixture()
{
    static Fixture f;
    return f;
}

const unsigned char *u(const QByteArray &b)
{
    return reinterpret_cast<const unsigned char *>(b.constData());
}

// Items are messages. The per_msg counter divides the message count by the time, then inverts it,
// so it reads as time per message: 10,000 messages in 20 ms give 2 µs.
void perMessage(benchmark::State &state)
{
    state.SetItemsProcessed(state.iterations() * kMessages);
    state.counters["per_msg"] = benchmark::Counter(kMessages, benchmark::Counter::kIsIterationInvariantRate |
                                                                  benchmark::Counter::kInvert);
}

void BM_DirectDecrypt(benchmark::State &state)
{
    Fixture &f = fixture();
    // The optional is built once, outside the loop, so each decrypt call takes no conversion cost.
    const std::optional<QString> peer = f.alicePub;
    for (auto _ : state) {
        for (const Sealed &s : f.direct) {
            auto text = f.bob.decrypt(s.cipher, s.nonce, peer);
            if (!text)
                state.SkipWithError("did not open");
            benchmark::DoNotOptimize(text);
        }
    }
    perMessage(state);
}

// The bare open from scratch, one key agreement per message.
void BM_DirectBareOpen(benchmark::State &state)
{
    Fixture &f = fixture();
    // Alice's public key is derived from her secret key, so the bare open uses the same key pair
    // as the engine.
    unsigned char pk[crypto_box_PUBLICKEYBYTES];
    if (crypto_scalarmult_base(pk, u(f.aliceSk)) != 0)
        state.SkipWithError("no public key");
    // The texts are about 100 bytes, far below 4096, and the open writes the cipher length minus
    // the MAC.
    std::vector<unsigned char> plain(4096);
    for (auto _ : state) {
        for (const Sealed &s : f.direct) {
            if (crypto_box_open_easy(plain.data(), u(s.rawCipher), size_t(s.rawCipher.size()), u(s.rawNonce),
                                     pk, u(f.bobSk)) != 0)
                state.SkipWithError("did not open");
            benchmark::DoNotOptimize(plain.data());
        }
    }
    perMessage(state);
}

// The bare open with the box key computed once.
void BM_DirectBareOpenAfternm(benchmark::State &state)
{
    Fixture &f = fixture();
    unsigned char pk[crypto_box_PUBLICKEYBYTES];
    // beforenm computes the shared key once, so each open does only the symmetric step. The gap to
    // BM_DirectBareOpen is the cost of the key agreement per message.
    unsigned char k[crypto_box_BEFORENMBYTES];
    if (crypto_scalarmult_base(pk, u(f.aliceSk)) != 0 || crypto_box_beforenm(k, pk, u(f.bobSk)) != 0)
        state.SkipWithError("no box key");
    std::vector<unsigned char> plain(4096);
    for (auto _ : state) {
        for (const Sealed &s : f.direct) {
            if (crypto_box_open_easy_afternm(plain.data(), u(s.rawCipher), size_t(s.rawCipher.size()),
                                             u(s.rawNonce), k) != 0)
                state.SkipWithError("did not open");
            benchmark::DoNotOptimize(plain.data());
        }
    }
    perMessage(state);
}

void BM_GroupDecrypt(benchmark::State &state)
{
    Fixture &f = fixture();
    for (auto _ : state) {
        for (const Sealed &s : f.group) {
            auto text = f.bob.decGroup(kGroup, s.cipher, s.nonce);
            if (!text)
                state.SkipWithError("did not open");
            benchmark::DoNotOptimize(text);
        }
    }
    perMessage(state);
}

void BM_GroupBareOpen(benchmark::State &state)
{
    Fixture &f = fixture();
    std::vector<unsigned char> plain(4096);
    for (auto _ : state) {
        for (const Sealed &s : f.group) {
            // Opens with the group key's bytes used directly as the secretbox key.
            if (crypto_secretbox_open_easy(plain.data(), u(s.rawCipher), size_t(s.rawCipher.size()),
                                           u(s.rawNonce), u(f.groupKey)) != 0)
                state.SkipWithError("did not open");
            benchmark::DoNotOptimize(plain.data());
        }
    }
    perMessage(state);
}

} // namespace

BENCHMARK(BM_DirectDecrypt)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DirectBareOpen)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DirectBareOpenAfternm)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GroupDecrypt)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GroupBareOpen)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();

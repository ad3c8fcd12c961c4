// Key envelopes and group texts from the server. The input's lines are the
// envelope's "encKey", "nonce", "fromPubkey" and version, then a group text's
// cipher and nonce; a line "@" stands for the matching part of a genuine
// envelope (or text), so the corpus reaches the paths behind a valid seal.
#include "fuzz/fuzz_target.h"

using namespace tivu;

namespace
{

constexpr qint64 kGroup = 7;

struct Genuine {
    QString encKey, nonce, fromPubkey, textCipher, textNonce;
};

Genuine *genuine = nullptr;
fuzz::Device *receiver = nullptr;

QString field(const QList<QByteArray> &parts, int i, const QString &real)
{
    if (i >= parts.size())
        return QString();
    return parts[i] == "@" ? real : QString::fromUtf8(parts[i]);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    static fuzz::Device sender(0x40);
    static fuzz::Device theReceiver(0x10);
    receiver = &theReceiver;
    static Genuine g;
    sender.engine->addGroupKey(kGroup, fuzz::groupKey('k'), 3);
    const std::optional<E2ECipher> env = sender.engine->sealGroupKey(kGroup, receiver->pub());
    const std::optional<E2ECipher> text = sender.engine->encGroup(kGroup, QStringLiteral("merhaba"));
    if (!env || !text)
        std::abort();
    g = {env->cipher, env->nonce, sender.pub(), text->cipher, text->nonce};
    genuine = &g;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QList<QByteArray> parts = fuzz::lines(fuzz::input(data, size), 6);
    // One receiver for the run (making a device costs more than an input);
    // opening an envelope adds a key, so each input starts with none.
    E2EEngine &e = *receiver->engine;
    e.forgetGroupKeys();
    if (size % 2 == 0)
        e.addGroupKey(kGroup, fuzz::groupKey('o'), 2); // an older key is held
    bool versionOk = false;
    qint64 version = parts.size() > 3 ? parts[3].toLongLong(&versionOk) : 1;
    if (!versionOk)
        version = 1;
    const QString from = field(parts, 2, genuine->fromPubkey);
    const bool opened =
        e.openGroupKey(kGroup, field(parts, 0, genuine->encKey), field(parts, 1, genuine->nonce),
                       parts.size() > 2 ? std::optional<QString>(from) : std::nullopt, version);
    if (opened && !e.hasGroupKey(kGroup))
        std::abort();
    const QString nonce = field(parts, 5, genuine->textNonce);
    (void)e.decGroup(kGroup, field(parts, 4, genuine->textCipher),
                     parts.size() > 5 ? std::optional<QString>(nonce) : std::nullopt);
    return 0;
}

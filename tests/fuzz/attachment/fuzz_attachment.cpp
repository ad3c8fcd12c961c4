// Downloaded attachment bytes. The first line is "d" (from a contact) or "g"
// (of a group) followed by the nonce; the rest is the body. A nonce or body of
// "@" stands for the genuine one, so the corpus reaches the paths behind a
// valid seal.
#include "fuzz/fuzz_target.h"

using namespace tivu;

namespace
{

constexpr qint64 kGroup = 7;

struct World {
    fuzz::Device sender{0x40};
    fuzz::Device receiver{0x10};
    E2EBytes direct, group;
};

World *world = nullptr;

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    static World w;
    const QByteArray file = QByteArrayLiteral("%PDF-1.4 a small file\n");
    w.sender.engine->addGroupKey(kGroup, fuzz::groupKey('k'), 1);
    w.receiver.engine->addGroupKey(kGroup, fuzz::groupKey('o'), 1);
    w.receiver.engine->addGroupKey(kGroup, fuzz::groupKey('k'), 2);
    const std::optional<E2EBytes> d = w.sender.engine->encryptBytes(file, w.receiver.pub());
    const std::optional<E2EBytes> g = w.sender.engine->encGroupBytes(kGroup, file);
    if (!d || !g)
        std::abort();
    w.direct = *d;
    w.group = *g;
    world = &w;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QList<QByteArray> parts = fuzz::lines(fuzz::input(data, size), 2);
    if (parts.size() < 2 || parts[0].isEmpty())
        return 0;
    const bool group = parts[0].front() == 'g';
    const E2EBytes &real = group ? world->group : world->direct;
    const QByteArray nonceText = parts[0].mid(1);
    const std::optional<QString> nonce = nonceText == "@" ? std::optional<QString>(real.nonce)
                                         : nonceText == "-"
                                             ? std::nullopt
                                             : std::optional<QString>(QString::fromUtf8(nonceText));
    const QByteArray body = parts[1] == "@" ? real.cipher : parts[1];
    E2EEngine &e = *world->receiver.engine;
    const std::optional<QByteArray> plain =
        group ? e.decGroupBytes(kGroup, body, nonce) : e.decryptBytes(body, nonce, world->sender.pub());
    // An opened body is always the sealed length less the tag.
    if (plain && plain->size() != body.size() - 16)
        std::abort();
    return 0;
}

// The event dispatcher after a realistic "state": contacts with keys, groups,
// a channel and a community, histories with reactions and encrypted messages,
// and a held group key. Each line of the input is one frame, handled in order.
#include "core/app_settings.h"
#include "core/tivu_service.h"
#include "fuzz/fuzz_target.h"
#include "platform/pref_store.h"

#include <QCoreApplication>

using namespace tivu;

namespace
{

constexpr qint64 kGroup = 7;
constexpr int kMaxFrames = 256;

QList<QString> *opening = nullptr;

Json member(const char *uid, const QString &pub)
{
    return {{"uid", uid}, {"pubkey", toStd(pub)}};
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    static QCoreApplication app(*argc, *argv);
    settings().load(std::make_unique<MemoryPrefStore>());
    SecretStore::setInstance(std::make_unique<MemorySecretStore>());

    static fuzz::Device peer(0x40);
    static fuzz::Device me(0x10);
    peer.engine->addGroupKey(kGroup, fuzz::groupKey('k'), 2);
    const std::optional<E2ECipher> direct = peer.engine->encrypt(QStringLiteral("selam"), me.pub());
    const std::optional<E2ECipher> group = peer.engine->encGroup(kGroup, QStringLiteral("toplantı 3'te"));
    if (!direct || !group)
        std::abort();

    const Json state = {
        {"t", "state"},
        {"profile", {{"displayName", "Ada"}}},
        {"address", "ada@tivu"},
        {"myPubkey", toStd(me.pub())},
        {"contacts",
         {{{"contactId", 1}, {"name", "Bora"}, {"pubkey", toStd(peer.pub())}, {"online", true}},
          {{"contactId", 2}, {"name", "Cem"}}}},
        {"groups", {{{"groupId", kGroup}, {"name", "Ekip"}}, {{"groupId", 8}, {"name", "Aile"}}}},
        {"channels", {{{"groupId", 9}, {"name", "Duyurular"}}}},
        {"communities", {{{"id", "c1"}, {"name", "Mahalle"}, {"groups", Json::array()}}}},
        {"iceServers", Json::array()},
    };
    const Json directHistory = {
        {"t", "history"},
        {"chatKind", "direct"},
        {"chatId", 1},
        {"items",
         {{{"id", 100}, {"dir", "rcv"}, {"text", "merhaba"}, {"reactions", {{{"emoji", "👍"}, {"count", 2}}}}},
          {{"id", 101},
           {"dir", "rcv"},
           {"text", toStd(direct->cipher)},
           {"nonce", toStd(direct->nonce)},
           {"enc", true}},
          {{"id", 102},
           {"dir", "snd"},
           {"text", "görüşürüz"},
           {"file", {{"name", "a.png"}, {"url", "/f/1"}}}}}},
    };
    const Json groupHistory = {
        {"t", "history"},
        {"chatKind", "group"},
        {"chatId", kGroup},
        {"items",
         {{{"id", 200},
           {"dir", "rcv"},
           {"text", toStd(group->cipher)},
           {"nonce", toStd(group->nonce)},
           {"enc", true},
           {"senderName", "Bora"}},
          {{"id", 201}, {"dir", "rcv"}, {"text", "düz metin"}}}},
    };
    const Json telsiz = {{"t", "telsizData"},
                         {"group", "7"},
                         {"owner", "u1"},
                         {"members", {"u1", "u2"}},
                         {"speakers", Json::array()}};
    const Json keyEvent = {{"t", "groupKey"},
                           {"groupId", 8},
                           {"isOwner", true},
                           {"keyExists", false},
                           {"needProvision", {member("u2", peer.pub())}}};
    static QList<QString> frames;
    for (const Json &j : {state, directHistory, groupHistory, telsiz, keyEvent})
        frames.append(QString::fromStdString(j.dump()));
    opening = &frames;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    // A fresh device and service for every input, so one input cannot change
    // what the next one meets.
    fuzz::Device me(0x10);
    me.engine->addGroupKey(kGroup, fuzz::groupKey('k'), 2);
    E2E::reset(std::move(me.engine));
    {
        TivuService svc;
        for (const QString &frame : std::as_const(*opening))
            svc._onData(frame);
        for (const QByteArray &frame : fuzz::lines(fuzz::input(data, size), kMaxFrames))
            svc._onData(QString::fromUtf8(frame));
    }
    E2E::reset();
    return 0;
}

// The E2E facade, the device key and the box primitives shared by texts,
// envelopes and attachments.
#include "e2e/e2e.h"

#include "platform/secrets/secret_store.h"

#include <sodium.h>

#include <array>
#include <cstring>
#include <memory>

namespace tivu
{

namespace
{

const QString kSeedEntry = QStringLiteral("e2e_seed");

std::unique_ptr<E2EEngine> &currentEngine()
{
    static std::unique_ptr<E2EEngine> engine;
    return engine;
}

} // namespace

E2EEngine &E2E::engine()
{
    auto &engine = currentEngine();
    if (!engine)
        engine = std::make_unique<E2EEngine>();
    return *engine;
}

void E2E::reset(std::unique_ptr<E2EEngine> engine)
{
    currentEngine() = engine ? std::move(engine) : std::make_unique<E2EEngine>();
}

namespace
{

std::function<void(qint64)> &sealHook()
{
    static std::function<void(qint64)> hook;
    return hook;
}

} // namespace

void E2E::setBeforeGroupSeal(std::function<void(qint64 groupId)> hook)
{
    sealHook() = std::move(hook);
}

void E2E::_beforeGroupSeal(qint64 groupId)
{
    // A copy: the hook may replace itself while it runs.
    if (const std::function<void(qint64)> hook = sealHook())
        hook(groupId);
}

quint64 E2E::sealedTextTag(QStringView sealedB64)
{
    static const auto key = [] {
        std::array<unsigned char, crypto_shorthash_KEYBYTES> k{};
        if (sodium_init() >= 0)
            randombytes_buf(k.data(), k.size());
        return k;
    }();
    unsigned char out[crypto_shorthash_BYTES];
    crypto_shorthash(out, reinterpret_cast<const unsigned char *>(sealedB64.utf16()),
                     static_cast<unsigned long long>(sealedB64.size()) * sizeof(char16_t), key.data());
    quint64 tag = 0;
    std::memcpy(&tag, out, sizeof tag);
    return tag ? tag : 1;
}

E2EEngine::E2EEngine(SecretStore *store, RandomSource random) : m_store(store), m_random(std::move(random))
{
    // Safe to call repeatedly; without it the random source is not ready.
    if (sodium_init() < 0)
        m_initDone = true; // no usable library: stay without a key for the run
}

E2EEngine::~E2EEngine()
{
    clearBoxKeys();
}

SecretStore &E2EEngine::store() const
{
    return m_store ? *m_store : SecretStore::instance();
}

void E2EEngine::random(unsigned char *buf, size_t len)
{
    if (m_random)
        m_random(buf, len);
    else
        randombytes_buf(buf, len);
}

void E2EEngine::init()
{
    // The key is settled once per run; an unreadable seed is read again only
    // through reloadKey().
    if (m_initDone)
        return;
    m_initDone = true;
    m_seedUnreadable = false;

    SecureBytes key(crypto_box_SECRETKEYBYTES);
    const SecretRead seed = store().read(kSeedEntry);
    if (seed.status == SecretStatus::Absent) {
        random(key.data(), key.size());
        // Held only once stored: a key that is not kept would be a new
        // identity on every start. Until it is, what would be sealed waits.
        if (!store().write(kSeedEntry, cryptoutil::base64Encode(key.data(), key.size()))) {
            m_seedUnreadable = true;
            return;
        }
    } else if (seed.status == SecretStatus::Ok) {
        size_t len = 0;
        // A damaged seed is kept as it is; nothing goes out in clear instead.
        if (!cryptoutil::base64DecodeSecretTo(seed.value, key.data(), key.size(), len) || len != key.size()) {
            m_seedUnreadable = true;
            return;
        }
    } else {
        m_seedUnreadable = true;
        return;
    }

    SecureBytes pub(crypto_box_PUBLICKEYBYTES);
    // The stored bytes are the private key itself; clamping happens inside
    // the multiplication.
    if (crypto_scalarmult_base(pub.data(), key.data()) != 0)
        return;
    m_myKey = std::move(key);
    m_myPub = std::move(pub);
}

bool E2EEngine::reloadKey()
{
    if (!m_seedUnreadable)
        return ready();
    m_initDone = false;
    init();
    return ready();
}

std::optional<QString> E2EEngine::myPublicKeyB64() const
{
    if (m_myPub.empty())
        return std::nullopt;
    return cryptoutil::base64Encode(m_myPub.data(), m_myPub.size());
}

// The box key (X25519 then HSalsa20) for a peer, from the cache when it is
// there. Strict Base64 gives one text per key, so the text is the cache key.
const unsigned char *E2EEngine::boxKey(const std::optional<QString> &peerPubB64)
{
    if (m_myKey.empty() || !peerPubB64 || peerPubB64->isEmpty())
        return nullptr;
    const QString &peer = *peerPubB64;
    const auto hit = m_boxCache.constFind(peer);
    if (hit != m_boxCache.constEnd()) {
        m_boxKeys.splice(m_boxKeys.begin(), m_boxKeys, *hit);
        return m_boxKeys.front().key.data();
    }

    unsigned char pk[crypto_box_PUBLICKEYBYTES];
    size_t len = 0;
    if (!cryptoutil::base64DecodeTo(peer, pk, sizeof pk, len) || len != sizeof pk)
        return nullptr;
    SecureBytes k(crypto_box_BEFORENMBYTES);
    // Fails for low-order peer keys, whose shared point is all zeros.
    if (crypto_box_beforenm(k.data(), pk, m_myKey.data()) != 0)
        return nullptr;

    if (m_boxCache.size() >= qsizetype(kBoxKeyCacheCapacity)) {
        m_boxCache.remove(m_boxKeys.back().peer);
        m_boxKeys.pop_back(); // the key is wiped with its slot
    }
    m_boxKeys.push_front(BoxKeySlot{peer, std::move(k)});
    m_boxCache.insert(peer, m_boxKeys.begin());
    return m_boxKeys.front().key.data();
}

void E2EEngine::clearBoxKeys()
{
    m_boxCache.clear();
    m_boxKeys.clear();
}

std::optional<E2EBytes> E2EEngine::sealBox(const unsigned char *msg, size_t len,
                                           const std::optional<QString> &peer)
{
    const unsigned char *key = boxKey(peer);
    if (!key)
        return std::nullopt;
    unsigned char nonce[crypto_box_NONCEBYTES];
    random(nonce, sizeof nonce);
    E2EBytes out;
    out.cipher.resize(qsizetype(len + crypto_box_MACBYTES));
    if (crypto_box_easy_afternm(reinterpret_cast<unsigned char *>(out.cipher.data()), msg, len, nonce, key) !=
        0)
        return std::nullopt;
    out.nonce = cryptoutil::base64Encode(nonce, sizeof nonce);
    return out;
}

// Opens tag-then-ciphertext from a peer. The nonce is the first 24 bytes of
// nonce followed by cipher, so a nonce of another length shifts the split.
bool E2EEngine::openBox(const unsigned char *cipher, size_t cipherLen, const std::optional<QString> &nonceB64,
                        const std::optional<QString> &peer, ScratchBytes &plain)
{
    if (m_myKey.empty() || !nonceB64 || !peer || peer->isEmpty())
        return false;
    ScratchBytes nonce(cryptoutil::base64DecodedMax(size_t(nonceB64->size())));
    size_t nonceLen = 0;
    if (!cryptoutil::base64DecodeTo(*nonceB64, nonce.data(), nonce.size(), nonceLen))
        return false;
    const unsigned char *key = boxKey(peer);
    if (!key)
        return false;

    const unsigned char *n = nonce.data();
    const unsigned char *box = cipher;
    size_t boxLen = cipherLen;
    ScratchBytes joined;
    if (nonceLen != crypto_box_NONCEBYTES) {
        joined.resize(nonceLen + cipherLen);
        memcpy(joined.data(), nonce.data(), nonceLen);
        if (cipherLen)
            memcpy(joined.data() + nonceLen, cipher, cipherLen);
        if (joined.size() < crypto_box_NONCEBYTES)
            return false;
        n = joined.data();
        box = joined.data() + crypto_box_NONCEBYTES;
        boxLen = joined.size() - crypto_box_NONCEBYTES;
    }
    if (boxLen < crypto_box_MACBYTES)
        return false;
    plain.resize(boxLen - crypto_box_MACBYTES);
    return crypto_box_open_easy_afternm(plain.data(), box, boxLen, n, key) == 0;
}

} // namespace tivu

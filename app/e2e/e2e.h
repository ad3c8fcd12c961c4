#pragma once
// End-to-end encryption: the device key, direct texts (public-key box), group
// keys and group texts (secret box), key envelopes and attachment bytes.
// Every operation yields none (or false) on any failure and never throws.
#include "e2e/crypto_util.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringView>

#include <cstddef>
#include <functional>
#include <list>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

namespace tivu
{

class SecretStore;

// A sealed text: "cipher" = Base64 of tag followed by ciphertext, "nonce" =
// Base64 of the 24-byte nonce.
struct E2ECipher {
    QString cipher;
    QString nonce;
};

// Sealed attachment bytes: the raw box (tag followed by ciphertext) and the
// Base64 nonce that travels apart.
struct E2EBytes {
    QByteArray cipher;
    QString nonce;
};

// Fills buf with len random bytes. Tests inject fixed bytes for known answers.
using RandomSource = std::function<void(unsigned char *buf, size_t len)>;

// The state and operations behind the static E2E facade; tests make their own
// instances (two devices talking to each other) or reset the facade's.
class E2EEngine
{
public:
    // store: where "e2e_seed" and "gk_<id>" live; null means
    // SecretStore::instance() at each use. random: null means the system's
    // secure random source.
    explicit E2EEngine(SecretStore *store = nullptr, RandomSource random = {});
    ~E2EEngine();
    E2EEngine(const E2EEngine &) = delete;
    E2EEngine &operator=(const E2EEngine &) = delete;

    // Device key and direct texts.
    void init();
    bool ready() const { return !m_myKey.empty(); }
    // No device key although one is needed: protected storage could not be
    // read, the seed is damaged, or a new one could not be stored. What would
    // be sealed with it waits instead of going out in plain.
    bool keyUnreadable() const { return m_seedUnreadable; }
    // Reads a key that was unreadable again (protected storage may answer
    // now); true when a key is held afterwards.
    bool reloadKey();
    std::optional<QString> myPublicKeyB64() const;
    std::optional<E2ECipher> encrypt(const QString &text, const std::optional<QString> &peerPubB64);
    // Whether a box to this peer key can be made (an own key and a usable peer key).
    bool canSeal(const std::optional<QString> &peerPubB64) { return boxKey(peerPubB64) != nullptr; }
    std::optional<QString> decrypt(const QString &cipherB64, const std::optional<QString> &nonceB64,
                                   const std::optional<QString> &peerPubB64);

    // Group keys and group texts.
    void loadGroupKeys();
    bool hasGroupKey(qint64 groupId) const;
    qint64 groupKeyVer(qint64 groupId) const;
    QByteArray newGroupKey();
    void addGroupKey(qint64 groupId, const QByteArray &key, qint64 version);
    void _persistGroupKeys(qint64 groupId);
    // Drops every group key, held and stored (the account is gone); the device
    // key stays. False when a stored key could not be removed.
    bool forgetGroupKeys();
    std::optional<E2ECipher> encGroup(qint64 groupId, const QString &text);
    std::optional<QString> decGroup(qint64 groupId, const QString &cipherB64,
                                    const std::optional<QString> &nonceB64);

    // Key envelopes.
    std::optional<E2ECipher> sealGroupKey(qint64 groupId, const QString &memberPubB64);
    bool openGroupKey(qint64 groupId, const QString &encKey, const QString &nonce,
                      const std::optional<QString> &fromPubkey, qint64 version);

    // Attachment bytes.
    std::optional<E2EBytes> encryptBytes(const QByteArray &bytes, const std::optional<QString> &peerPubB64);
    std::optional<E2EBytes> encGroupBytes(qint64 groupId, const QByteArray &bytes);
    std::optional<QByteArray> decryptBytes(const QByteArray &cipher, const std::optional<QString> &nonceB64,
                                           const std::optional<QString> &peerPubB64);
    std::optional<QByteArray> decGroupBytes(qint64 groupId, const QByteArray &cipher,
                                            const std::optional<QString> &nonceB64);

    // For tests: the group's keys, newest first.
    QList<QByteArray> _groupKeyList(qint64 groupId) const;
    // Box keys of at most this many peers are kept; the least recently used
    // goes first.
    static constexpr size_t kBoxKeyCacheCapacity = 4096;
    size_t boxKeyCacheSize() const { return m_boxCache.size(); }

private:
    struct BoxKeySlot {
        QString peer;
        SecureBytes key;
    };
    using BoxKeyList = std::list<BoxKeySlot>;

    SecretStore &store() const;
    void random(unsigned char *buf, size_t len);
    const unsigned char *boxKey(const std::optional<QString> &peerPubB64);
    void clearBoxKeys();
    std::optional<E2EBytes> sealBox(const unsigned char *msg, size_t len, const std::optional<QString> &peer);
    bool openBox(const unsigned char *cipher, size_t cipherLen, const std::optional<QString> &nonceB64,
                 const std::optional<QString> &peer, ScratchBytes &plain);
    std::optional<E2EBytes> sealSecret(qint64 groupId, const unsigned char *msg, size_t len);
    const std::vector<SecureBytes> *groupKeys(qint64 groupId) const;
    void addKey(qint64 groupId, SecureBytes key, qint64 version);
    // The group's keys (newest first) and its nonce decoded into nonce (24
    // bytes); null when there is no key or the nonce is missing or malformed.
    const std::vector<SecureBytes> *keysForOpening(qint64 groupId, const std::optional<QString> &nonceB64,
                                                   unsigned char *nonce) const;

    SecretStore *m_store;
    RandomSource m_random;
    bool m_initDone = false;
    bool m_seedUnreadable = false;
    SecureBytes m_myKey; // X25519 private key, 32 bytes, or empty
    SecureBytes m_myPub;
    std::unordered_map<qint64, std::vector<SecureBytes>> m_groupKeyList; // newest first
    std::unordered_map<qint64, qint64> m_groupKeyVer;
    BoxKeyList m_boxKeys; // most recently used first
    QHash<QString, BoxKeyList::iterator> m_boxCache;
};

// The application's encryption module: static calls over one engine that lives
// for the run. Runs on the UI thread.
class E2E
{
public:
    static void init() { engine().init(); }
    static bool ready() { return engine().ready(); }
    static bool keyUnreadable() { return engine().keyUnreadable(); }
    static bool reloadKey() { return engine().reloadKey(); }
    static std::optional<QString> myPublicKeyB64() { return engine().myPublicKeyB64(); }
    static bool canSeal(const std::optional<QString> &peerPubB64) { return engine().canSeal(peerPubB64); }
    static std::optional<E2ECipher> encrypt(const QString &text, const std::optional<QString> &peerPubB64)
    {
        return engine().encrypt(text, peerPubB64);
    }
    static std::optional<QString> decrypt(const QString &cipherB64, const std::optional<QString> &nonceB64,
                                          const std::optional<QString> &peerPubB64)
    {
        return engine().decrypt(cipherB64, nonceB64, peerPubB64);
    }

    static void loadGroupKeys() { engine().loadGroupKeys(); }
    static bool hasGroupKey(qint64 groupId) { return engine().hasGroupKey(groupId); }
    static qint64 groupKeyVer(qint64 groupId) { return engine().groupKeyVer(groupId); }
    static QByteArray newGroupKey() { return engine().newGroupKey(); }
    static void addGroupKey(qint64 groupId, const QByteArray &key, qint64 version)
    {
        engine().addGroupKey(groupId, key, version);
    }
    static void _persistGroupKeys(qint64 groupId) { engine()._persistGroupKeys(groupId); }
    static bool forgetGroupKeys() { return engine().forgetGroupKeys(); }
    static std::optional<E2ECipher> encGroup(qint64 groupId, const QString &text)
    {
        _beforeGroupSeal(groupId);
        return engine().encGroup(groupId, text);
    }
    static std::optional<QString> decGroup(qint64 groupId, const QString &cipherB64,
                                           const std::optional<QString> &nonceB64)
    {
        return engine().decGroup(groupId, cipherB64, nonceB64);
    }

    static std::optional<E2ECipher> sealGroupKey(qint64 groupId, const QString &memberPubB64)
    {
        return engine().sealGroupKey(groupId, memberPubB64);
    }
    static bool openGroupKey(qint64 groupId, const QString &encKey, const QString &nonce,
                             const std::optional<QString> &fromPubkey, qint64 version)
    {
        return engine().openGroupKey(groupId, encKey, nonce, fromPubkey, version);
    }

    static std::optional<E2EBytes> encryptBytes(const QByteArray &bytes,
                                                const std::optional<QString> &peerPubB64)
    {
        return engine().encryptBytes(bytes, peerPubB64);
    }
    static std::optional<E2EBytes> encGroupBytes(qint64 groupId, const QByteArray &bytes)
    {
        _beforeGroupSeal(groupId);
        return engine().encGroupBytes(groupId, bytes);
    }
    static std::optional<QByteArray> decryptBytes(const QByteArray &cipher,
                                                  const std::optional<QString> &nonceB64,
                                                  const std::optional<QString> &peerPubB64)
    {
        return engine().decryptBytes(cipher, nonceB64, peerPubB64);
    }
    static std::optional<QByteArray> decGroupBytes(qint64 groupId, const QByteArray &cipher,
                                                   const std::optional<QString> &nonceB64)
    {
        return engine().decGroupBytes(groupId, cipher, nonceB64);
    }

    // A keyed 64-bit digest of a sealed text as it travels (never 0): equal
    // texts give equal tags within a run. The key lives only in memory, so the
    // server cannot make a text of its own share the tag of a sealed one.
    static quint64 sealedTextTag(QStringView sealedB64);

    // Runs before a group text or file is sealed through these calls, so that
    // work which must come first (a rotation still waiting) is done; one hook
    // at a time, an empty one removes it.
    static void setBeforeGroupSeal(std::function<void(qint64 groupId)> hook);
    static void _beforeGroupSeal(qint64 groupId);

    // The engine behind the calls, made on first use over SecretStore::instance().
    static E2EEngine &engine();
    // Replaces the engine (a fresh default one when null), dropping all key
    // state; for tests.
    static void reset(std::unique_ptr<E2EEngine> engine = nullptr);
};

} // namespace tivu

// Group keys (stored as "gk_<id>"), group texts (secret box) and the key
// envelopes that carry a group key from one device to another.
#include "e2e/e2e.h"

#include "platform/secrets/secret_store.h"

#include <nlohmann/json.hpp>
#include <sodium.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace tivu
{

namespace
{

// Prefix of each stored group entry's name; the rest is the group id in decimal, e.g. "gk_42" for
// group 42.
const QString kGroupPrefix = QStringLiteral("gk_");

// Stored versions are ours, but a damaged number must not overflow later
// version arithmetic.
qint64 clampVersion(double v)
{
    // Clamps into the qint32 range and then drops any fraction: 1e12 becomes 2147483647 and -3.7
    // becomes -3.
    constexpr double lo = std::numeric_limits<qint32>::min();
    constexpr double hi = std::numeric_limits<qint32>::max();
    return qint64(std::trunc(std::clamp(v, lo, hi)));
}

void wipe(std::string &s)
{
    // Zeroes the bytes in place; the string keeps its size, so it then holds zero bytes rather
    // than being empty.
    sodium_memzero(s.data(), s.size());
}

// The current stored form: {"ver": n, "keys": [Base64, ...]}, newest first.
bool parseCurrentForm(const QString &value, std::vector<SecureBytes> &keys, qint64 &ver)
{
    std::string text = value.toStdString();
    // Exceptions are off, so bad JSON yields a discarded value that the is_object check rejects
    // instead of a throw; the secret text copy is wiped right after.
    nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
    wipe(text);
    bool ok = j.is_object();
    const auto keysIt = ok ? j.find("keys") : j.end();
    ok = ok && keysIt != j.end() && keysIt->is_array();
    if (ok) {
        const auto verIt = j.find("ver");
        // A missing or null "ver" counts as 1; unsigned, signed and float numbers all pass through
        // clampVersion, and any other type, such as a string, fails the whole value.
        if (verIt == j.end() || verIt->is_null())
            ver = 1;
        else if (verIt->is_number_unsigned())
            ver = clampVersion(double(verIt->get<quint64>()));
        else if (verIt->is_number_integer())
            ver = clampVersion(double(verIt->get<qint64>()));
        else if (verIt->is_number_float())
            ver = clampVersion(verIt->get<double>());
        else
            ok = false;
    }
    if (ok) {
        // Every element must be a Base64 string; the first non-string or undecodable one stops the
        // loop and fails the form, and each key text is wiped in the tree as soon as it is
        // decoded.
        for (auto &element : *keysIt) {
            if (!element.is_string()) {
                ok = false;
                break;
            }
            std::string &b64 = element.get_ref<std::string &>();
            SecureBytes key;
            const bool decoded =
                cryptoutil::base64DecodeSecret(QString::fromLatin1(b64.data(), qsizetype(b64.size())), key);
            wipe(b64);
            if (!decoded) {
                ok = false;
                break;
            }
            keys.push_back(std::move(key));
        }
    }
    // Wipe whatever key texts are left in the parsed tree.
    if (j.is_object() && keysIt != j.end() && keysIt->is_array()) {
        for (auto &element : *keysIt) {
            if (element.is_string())
                wipe(element.get_ref<std::string &>());
        }
    }
    // On failure no partial list is handed back, so the caller's fallback starts from an empty
    // vector.
    if (!ok)
        keys.clear();
    return ok;
}

} // namespace

void E2EEngine::loadGroupKeys()
{
    // A store that cannot list leaves everything unchanged, so a later call can try again.
    const auto names = store().list(kGroupPrefix);
    if (!names)
        return;
    for (const QString &name : *names) {
        // The name with its prefix dropped; for example "gk_007" parses to 7, but since "7"
        // differs from "007" it is skipped below.
        const QStringView idText = QStringView(name).mid(kGroupPrefix.size());
        bool isNumber = false;
        const qint64 groupId = idText.toLongLong(&isNumber);
        // Only the decimal form that is written counts, so two names can never
        // claim the same group.
        if (!isNumber || QString::number(groupId) != idText)
            continue;
        // Loaded again once an unreadable store answers: keys gained in this
        // run are newer than what could not be read.
        if (m_groupKeyList.count(groupId))
            continue;
        // An entry that cannot be read or is empty is skipped; the other groups still load.
        const SecretRead entry = store().read(name);
        if (!entry.ok() || entry.value.isEmpty())
            continue;

        std::vector<SecureBytes> keys;
        qint64 ver = 1;
        // parseCurrentForm leaves keys empty when it fails, so the older-form fallback pushes onto
        // an empty vector.
        if (!parseCurrentForm(entry.value, keys, ver)) {
            // The older form: the whole value is one key, version 1.
            SecureBytes key;
            if (!cryptoutil::base64DecodeSecret(entry.value, key))
                continue;
            keys.push_back(std::move(key));
            ver = 1;
        }
        // Lengths are not checked here: a key of another length never opens
        // anything and is never used for sealing.
        m_groupKeyList[groupId] = std::move(keys);
        m_groupKeyVer[groupId] = ver;
    }
}

bool E2EEngine::forgetGroupKeys()
{
    // Memory is cleared first, so even when the store cannot be listed no group key stays usable
    // for the run.
    m_groupKeyList.clear();
    m_groupKeyVer.clear();
    const auto names = store().list(kGroupPrefix);
    if (!names)
        return false;
    bool ok = true;
    for (const QString &name : *names)
        ok = store().remove(name) && ok;
    return ok;
}

const std::vector<SecureBytes> *E2EEngine::groupKeys(qint64 groupId) const
{
    const auto it = m_groupKeyList.find(groupId);
    // An unknown group and a group with an empty list both give null, so callers may use front()
    // on any non-null result.
    if (it == m_groupKeyList.end() || it->second.empty())
        return nullptr;
    return &it->second;
}

bool E2EEngine::hasGroupKey(qint64 groupId) const
{
    return groupKeys(groupId) != nullptr;
}

qint64 E2EEngine::groupKeyVer(qint64 groupId) const
{
    const auto it = m_groupKeyVer.find(groupId);
    // 0 for a group that was never given a version.
    return it == m_groupKeyVer.end() ? 0 : it->second;
}

QByteArray E2EEngine::newGroupKey()
{
    QByteArray key(crypto_secretbox_KEYBYTES, Qt::Uninitialized);
    // 32 bytes from the engine's random source, which tests may replace with fixed bytes.
    random(reinterpret_cast<unsigned char *>(key.data()), size_t(key.size()));
    return key;
}

void E2EEngine::addGroupKey(qint64 groupId, const QByteArray &key, qint64 version)
{
    // The key is taken into secure storage; addKey silently drops it when it has the wrong length
    // or is not newer.
    addKey(groupId, SecureBytes(key), version);
}

void E2EEngine::addKey(qint64 groupId, SecureBytes key, qint64 version)
{
    // A key that cannot seal would turn group texts into plain ones.
    if (key.size() != crypto_secretbox_KEYBYTES)
        return;
    // Once a key is held, only a strictly newer version is taken: with version 3 held, 3 or 2 is
    // ignored and 4 goes in front; with no key held, any version is accepted.
    if (hasGroupKey(groupId) && groupKeyVer(groupId) >= version)
        return;
    auto &keys = m_groupKeyList[groupId];
    // The new key goes in front, so sealing uses it and opening tries it first; older keys stay
    // for texts sealed with them.
    keys.insert(keys.begin(), std::move(key));
    m_groupKeyVer[groupId] = version;
    _persistGroupKeys(groupId);
}

void E2EEngine::_persistGroupKeys(qint64 groupId)
{
    const auto verIt = m_groupKeyVer.find(groupId);
    nlohmann::ordered_json j;
    // A group with keys but no recorded version is written as version 1, which is what loading
    // assumes when "ver" is missing.
    j["ver"] = verIt == m_groupKeyVer.end() ? qint64(1) : verIt->second;
    auto &arr = j["keys"] = nlohmann::ordered_json::array();
    const auto listIt = m_groupKeyList.find(groupId);
    if (listIt != m_groupKeyList.end()) {
        for (const SecureBytes &key : listIt->second)
            arr.push_back(cryptoutil::base64Encode(key.data(), key.size()).toStdString());
    }
    std::string text = j.dump();
    // After the dump, the tree's Base64 copies of the keys are wiped; the dumped string is wiped
    // once it has been converted.
    for (auto &element : arr)
        wipe(element.get_ref<std::string &>());
    const QString value = QString::fromStdString(text);
    wipe(text);
    // A failed write leaves the keys in memory for the run.
    store().write(kGroupPrefix + QString::number(groupId), value);
}

std::optional<E2EBytes> E2EEngine::sealSecret(qint64 groupId, const unsigned char *msg, size_t len)
{
    const auto *keys = groupKeys(groupId);
    // Only the newest key seals, and only when it has the secret-box length; older keys are kept
    // for opening alone.
    if (!keys || keys->front().size() != crypto_secretbox_KEYBYTES)
        return std::nullopt;
    unsigned char nonce[crypto_secretbox_NONCEBYTES];
    // Each message gets a fresh random 24-byte nonce, since one key seals many messages.
    random(nonce, sizeof nonce);
    E2EBytes out;
    // The output is the 16-byte tag followed by the ciphertext, so a 5-byte text gives 21 bytes.
    out.cipher.resize(qsizetype(len + crypto_secretbox_MACBYTES));
    if (crypto_secretbox_easy(reinterpret_cast<unsigned char *>(out.cipher.data()), msg, len, nonce,
                              keys->front().data()) != 0)
        return std::nullopt;
    out.nonce = cryptoutil::base64Encode(nonce, sizeof nonce);
    return out;
}

const std::vector<SecureBytes> *
E2EEngine::keysForOpening(qint64 groupId, const std::optional<QString> &nonceB64, unsigned char *nonce) const
{
    const auto *keys = groupKeys(groupId);
    size_t nonceLen = 0;
    // The nonce must decode to exactly 24 bytes; any other decoded length gives null.
    if (!keys || !nonceB64 ||
        !cryptoutil::base64DecodeTo(*nonceB64, nonce, crypto_secretbox_NONCEBYTES, nonceLen) ||
        nonceLen != crypto_secretbox_NONCEBYTES)
        return nullptr;
    return keys;
}

std::optional<E2ECipher> E2EEngine::encGroup(qint64 groupId, const QString &text)
{
    QByteArray utf8 = text.toUtf8();
    const auto sealed =
        sealSecret(groupId, reinterpret_cast<const unsigned char *>(utf8.constData()), size_t(utf8.size()));
    // The UTF-8 copy of the text is wiped whether or not sealing succeeded.
    sodium_memzero(utf8.data(), size_t(utf8.size()));
    if (!sealed)
        return std::nullopt;
    return E2ECipher{cryptoutil::base64Encode(sealed->cipher), sealed->nonce};
}

std::optional<QString> E2EEngine::decGroup(qint64 groupId, const QString &cipherB64,
                                           const std::optional<QString> &nonceB64)
{
    unsigned char nonce[crypto_secretbox_NONCEBYTES];
    const auto *keys = keysForOpening(groupId, nonceB64, nonce);
    if (!keys)
        return std::nullopt;
    // Ciphertext is not secret: no need to wipe it.
    QVarLengthArray<unsigned char, 2048> cipher(
        qsizetype(cryptoutil::base64DecodedMax(size_t(cipherB64.size()))));
    size_t cipherLen = 0;
    if (!cryptoutil::base64DecodeTo(cipherB64, cipher.data(), size_t(cipher.size()), cipherLen) ||
        cipherLen < crypto_secretbox_MACBYTES)
        return std::nullopt;
    // The plaintext is the box length less the tag: 21 bytes give 5.
    ScratchBytes plain(cipherLen - crypto_secretbox_MACBYTES);
    for (const SecureBytes &key : *keys) {
        if (key.size() != crypto_secretbox_KEYBYTES ||
            crypto_secretbox_open_easy(plain.data(), cipher.data(), cipherLen, nonce, key.data()) != 0)
            continue;
        // A key whose plaintext is not UTF-8 did not really fit; the next may.
        if (auto text = cryptoutil::utf8DecodeStrict(plain.data(), plain.size()))
            return text;
    }
    return std::nullopt;
}

std::optional<E2ECipher> E2EEngine::sealGroupKey(qint64 groupId, const QString &memberPubB64)
{
    const auto *keys = groupKeys(groupId);
    // The own device key is needed as well, since the envelope is a public-key box from this
    // device; only the newest group key is ever sent.
    if (!keys || !ready() || memberPubB64.isEmpty() || keys->front().size() != crypto_secretbox_KEYBYTES)
        return std::nullopt;
    // The envelope's plaintext is the raw 32-byte group key.
    const auto sealed = sealBox(keys->front().data(), keys->front().size(), memberPubB64);
    if (!sealed)
        return std::nullopt;
    return E2ECipher{cryptoutil::base64Encode(sealed->cipher), sealed->nonce};
}

bool E2EEngine::openGroupKey(qint64 groupId, const QString &encKey, const QString &nonce,
                             const std::optional<QString> &fromPubkey, qint64 version)
{
    // Without an own key or the sender's public key, the envelope cannot be opened.
    if (!ready() || !fromPubkey || fromPubkey->isEmpty())
        return false;
    // Ciphertext is not secret: no need to wipe it.
    QVarLengthArray<unsigned char, 2048> cipher(
        qsizetype(cryptoutil::base64DecodedMax(size_t(encKey.size()))));
    size_t cipherLen = 0;
    if (!cryptoutil::base64DecodeTo(encKey, cipher.data(), size_t(cipher.size()), cipherLen))
        return false;
    ScratchBytes plain;
    // A box that opens but does not hold exactly 32 bytes is rejected before it can reach addKey.
    if (!openBox(cipher.data(), cipherLen, nonce, fromPubkey, plain) ||
        plain.size() != crypto_secretbox_KEYBYTES)
        return false;
    // True also when an equal or newer version is already held.
    addKey(groupId, SecureBytes(plain.data(), plain.size()), version);
    return true;
}

QList<QByteArray> E2EEngine::_groupKeyList(qint64 groupId) const
{
    // Copies each key out of secure storage into plain byte arrays, newest first; an unknown group
    // gives an empty list.
    QList<QByteArray> out;
    const auto it = m_groupKeyList.find(groupId);
    if (it != m_groupKeyList.end()) {
        for (const SecureBytes &key : it->second)
            out.append(key.toByteArray());
    }
    return out;
}

} // namespace tivu

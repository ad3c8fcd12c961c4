// Attachment bytes: the same boxes as texts, as raw bytes without Base64 and
// without the UTF-8 check.
#include "e2e/e2e.h"

#include <sodium.h>

namespace tivu
{

namespace
{
// Views the array's storage as the unsigned bytes libsodium takes; the pointer stays valid only
// while the array is not changed.
const unsigned char *bytesOf(const QByteArray &b)
{
    return reinterpret_cast<const unsigned char *>(b.constData());
}
} // namespace

std::optional<E2EBytes> E2EEngine::encryptBytes(const QByteArray &bytes,
                                                const std::optional<QString> &peerPubB64)
{
    // sealBox does all the work; its cipher is the raw tag-then-ciphertext box, kept as bytes
    // rather than Base64 as texts are.
    return sealBox(bytesOf(bytes), size_t(bytes.size()), peerPubB64);
}

std::optional<E2EBytes> E2EEngine::encGroupBytes(qint64 groupId, const QByteArray &bytes)
{
    // Seals with the group's newest key through sealSecret; none when the group has no key or its
    // newest key has the wrong length.
    return sealSecret(groupId, bytesOf(bytes), size_t(bytes.size()));
}

std::optional<QByteArray> E2EEngine::decryptBytes(const QByteArray &cipher,
                                                  const std::optional<QString> &nonceB64,
                                                  const std::optional<QString> &peerPubB64)
{
    ScratchBytes plain;
    if (!openBox(bytesOf(cipher), size_t(cipher.size()), nonceB64, peerPubB64, plain))
        return std::nullopt;
    // Copies the plaintext out of the scratch buffer; there is no UTF-8 check, so any
    // authenticated bytes come back.
    return QByteArray(reinterpret_cast<const char *>(plain.data()), qsizetype(plain.size()));
}

std::optional<QByteArray> E2EEngine::decGroupBytes(qint64 groupId, const QByteArray &cipher,
                                                   const std::optional<QString> &nonceB64)
{
    unsigned char nonce[crypto_secretbox_NONCEBYTES];
    const auto *keys = keysForOpening(groupId, nonceB64, nonce);
    // A box shorter than the 16-byte tag cannot hold even an empty message; the check also keeps
    // the size subtraction below from going negative.
    if (!keys || size_t(cipher.size()) < crypto_secretbox_MACBYTES)
        return std::nullopt;
    QByteArray plain(cipher.size() - qsizetype(crypto_secretbox_MACBYTES), Qt::Uninitialized);
    // Keys are tried newest first, so a file sealed before a rotation still opens with an older
    // key; the first key whose tag verifies wins.
    for (const SecureBytes &key : *keys) {
        if (key.size() == crypto_secretbox_KEYBYTES &&
            crypto_secretbox_open_easy(reinterpret_cast<unsigned char *>(plain.data()), bytesOf(cipher),
                                       size_t(cipher.size()), nonce, key.data()) == 0)
            return plain;
    }
    return std::nullopt;
}

} // namespace tivu

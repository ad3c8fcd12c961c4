// Direct texts: public-key box from this device to a contact's device.
#include "e2e/e2e.h"

#include <sodium.h>

namespace tivu
{

std::optional<E2ECipher> E2EEngine::encrypt(const QString &text, const std::optional<QString> &peerPubB64)
{
    QByteArray utf8 = text.toUtf8();
    const auto sealed =
        sealBox(reinterpret_cast<const unsigned char *>(utf8.constData()), size_t(utf8.size()), peerPubB64);
    // The plaintext copy is wiped whether or not sealing succeeded.
    sodium_memzero(utf8.data(), size_t(utf8.size()));
    if (!sealed)
        return std::nullopt;
    // The box is Base64-encoded for the text channel; sealBox already gives the nonce as Base64.
    return E2ECipher{cryptoutil::base64Encode(sealed->cipher), sealed->nonce};
}

std::optional<QString> E2EEngine::decrypt(const QString &cipherB64, const std::optional<QString> &nonceB64,
                                          const std::optional<QString> &peerPubB64)
{
    // Fails before any decoding without an own key, a nonce, or a non-empty peer key.
    if (m_myKey.empty() || !nonceB64 || !peerPubB64 || peerPubB64->isEmpty())
        return std::nullopt;
    // Ciphertext is not secret: no need to wipe it.
    QVarLengthArray<unsigned char, 2048> cipher(
        qsizetype(cryptoutil::base64DecodedMax(size_t(cipherB64.size()))));
    size_t cipherLen = 0;
    // The buffer holds the most bytes this Base64 length can decode to; malformed Base64 gives
    // none.
    if (!cryptoutil::base64DecodeTo(cipherB64, cipher.data(), size_t(cipher.size()), cipherLen))
        return std::nullopt;
    ScratchBytes plain;
    if (!openBox(cipher.data(), cipherLen, nonceB64, peerPubB64, plain))
        return std::nullopt;
    // Authenticated plaintext that is not valid UTF-8 is still rejected, so the result is none
    // rather than a damaged string.
    return cryptoutil::utf8DecodeStrict(plain.data(), plain.size());
}

} // namespace tivu

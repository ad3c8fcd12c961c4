#pragma once
// Strict codecs and wiped buffers for the encryption module. Everything that
// comes from the server is decoded strictly: anything odd is a failure.
#include <QByteArray>
#include <QString>
#include <QStringView>
#include <QVarLengthArray>

#include <cstddef>
#include <memory>
#include <optional>

namespace tivu
{

namespace cryptoutil
{

// Standard Base64 (RFC 4648 alphabet, "=" padding).
QString base64Encode(const unsigned char *data, size_t len);
QString base64Encode(const QByteArray &bytes);

// Strict decoding: padding required, no whitespace or other characters, no
// trailing garbage, canonical trailing bits. False (or none) on any deviation
// or when the result does not fit outCap bytes.
bool base64DecodeTo(QStringView text, unsigned char *out, size_t outCap, size_t &outLen);
// The same rules in constant time, for keys and seeds.
bool base64DecodeSecretTo(QStringView text, unsigned char *out, size_t outCap, size_t &outLen);
std::optional<QByteArray> base64Decode(QStringView text);
// Upper bound of the decoded size of a text of this many characters.
constexpr size_t base64DecodedMax(size_t chars)
{
    return chars / 4 * 3 + 3;
}

// Well-formed UTF-8 (RFC 3629) only: no overlong forms, surrogates, values
// above U+10FFFF or cut-off sequences. A leading byte-order mark is kept.
std::optional<QString> utf8DecodeStrict(const unsigned char *data, size_t len);
std::optional<QString> utf8DecodeStrict(const QByteArray &bytes);

} // namespace cryptoutil

// Heap bytes for key material, wiped when released or overwritten.
class SecureBytes
{
public:
    SecureBytes() = default;
    explicit SecureBytes(size_t size); // zero-filled
    SecureBytes(const unsigned char *data, size_t size);
    explicit SecureBytes(const QByteArray &bytes);
    SecureBytes(const SecureBytes &other);
    SecureBytes(SecureBytes &&other) noexcept;
    SecureBytes &operator=(const SecureBytes &other);
    SecureBytes &operator=(SecureBytes &&other) noexcept;
    ~SecureBytes();

    unsigned char *data() { return m_data.get(); }
    const unsigned char *data() const { return m_data.get(); }
    size_t size() const { return m_size; }
    bool empty() const { return m_size == 0; }
    QByteArray toByteArray() const;
    bool operator==(const SecureBytes &other) const;

private:
    void wipe();

    std::unique_ptr<unsigned char[]> m_data;
    size_t m_size = 0;
};

namespace cryptoutil
{
// Constant-time strict decoding straight into wiped memory.
bool base64DecodeSecret(QStringView text, SecureBytes &out);
} // namespace cryptoutil

// Scratch space for plaintext and decoded input, wiped when released; small
// sizes stay on the stack.
class ScratchBytes
{
public:
    explicit ScratchBytes(size_t size = 0) { resize(size); }
    ~ScratchBytes();
    ScratchBytes(const ScratchBytes &) = delete;
    ScratchBytes &operator=(const ScratchBytes &) = delete;

    // Grows or shrinks; the contents are not kept.
    void resize(size_t size);
    unsigned char *data() { return m_buf.data(); }
    const unsigned char *data() const { return m_buf.data(); }
    size_t size() const { return m_size; }

private:
    QVarLengthArray<unsigned char, 1024> m_buf;
    size_t m_size = 0;
};

} // namespace tivu

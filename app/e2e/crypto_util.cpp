/*
 * Provides Base64 encoding through libsodium, two strict Base64 decoders (a table-driven one for
 * ordinary text, a libsodium one for secrets), a strict UTF-8 to UTF-16 decoder, and the two wiped
 * buffers. SecureBytes owns a heap array that wipe() zeroes before freeing, on destruction and
 * before a move overwrites it. ScratchBytes keeps its bytes in a QVarLengthArray and zeroes the
 * old contents before every resize and at destruction. base64DecodeSecret decodes into an
 * oversized SecureBytes and then copies out only the decoded length.
 */
#include "e2e/crypto_util.h"

#include <QVarLengthArray>

#include <sodium.h>

#include <array>
#include <cstring>

namespace tivu
{

namespace cryptoutil
{

QString base64Encode(const unsigned char *data, size_t len)
{
    // The encoded length counts a terminating NUL, which the returned text drops; 4 input bytes
    // give 9, so 8 characters.
    const size_t encodedLen = sodium_base64_ENCODED_LEN(len, sodium_base64_VARIANT_ORIGINAL);
    QVarLengthArray<char, 512> buf(static_cast<qsizetype>(encodedLen));
    sodium_bin2base64(buf.data(), encodedLen, data, len, sodium_base64_VARIANT_ORIGINAL);
    return QString::fromLatin1(buf.data(), qsizetype(encodedLen - 1));
}

QString base64Encode(const QByteArray &bytes)
{
    return base64Encode(reinterpret_cast<const unsigned char *>(bytes.constData()), size_t(bytes.size()));
}

namespace
{

constexpr quint32 kBad = 0x01000000; // above any 24-bit group

// One table per position in a group of four, each giving the sextet already
// shifted into place, so a group decodes with four loads and three ORs.
struct DecodeTables {
    std::array<quint32, 256> t[4];
};

// Every entry starts as kBad and only the 64 alphabet characters are set, so '=', whitespace and
// all other bytes stay kBad. 'B' (value 1) is 1<<18 at position 0 and just 1 at position 3.
constexpr DecodeTables kTables = [] {
    DecodeTables d{};
    for (auto &table : d.t) {
        for (auto &v : table)
            v = kBad;
    }
    auto set = [&d](int c, quint32 v) {
        for (int pos = 0; pos < 4; ++pos)
            d.t[pos][size_t(c)] = v << (18 - 6 * pos);
    };
    for (int i = 0; i < 26; ++i) {
        set('A' + i, quint32(i));
        set('a' + i, quint32(26 + i));
    }
    for (int i = 0; i < 10; ++i)
        set('0' + i, quint32(52 + i));
    set('+', 62);
    set('/', 63);
    return d;
}();

inline quint32 lookup(int pos, char16_t c)
{
    // Units above 255 would index past the tables, so they count as invalid.
    return c < 256 ? kTables.t[pos][c] : kBad;
}

} // namespace

// Table-driven: fast for the texts of every message. Not constant-time, so
// secret material goes through base64DecodeSecretTo.
bool base64DecodeTo(QStringView text, unsigned char *out, size_t outCap, size_t &outLen)
{
    outLen = 0;
    const size_t n = size_t(text.size());
    // Unpadded or cut-off text fails at once; empty text decodes to zero bytes.
    if (n % 4 != 0)
        return false;
    if (n == 0)
        return true;
    const char16_t *s = text.utf16();
    // Only the last two characters are checked for '='; an '=' anywhere else is kBad and fails its
    // group. "TWE=" gives pad 1 and total 4/4*3-1 = 2 bytes.
    const size_t pad = s[n - 1] == u'=' ? (s[n - 2] == u'=' ? 2 : 1) : 0;
    const size_t total = n / 4 * 3 - pad;
    if (total > outCap)
        return false;
    // A padded last group is decoded apart below, so the loop sees only groups of four real
    // characters.
    const size_t fullQuads = n / 4 - (pad ? 1 : 0);
    unsigned char *o = out;
    for (size_t q = 0; q < fullQuads; ++q, s += 4) {
        // The OR of the four units is 256 or more exactly when one of them is, which keeps the
        // table indexes in range.
        if ((s[0] | s[1] | s[2] | s[3]) >= 256)
            return false;
        const quint32 v = kTables.t[0][s[0]] | kTables.t[1][s[1]] | kTables.t[2][s[2]] | kTables.t[3][s[3]];
        // An invalid character brings in kBad, whose bit lies above the 24 data bits, so a single
        // compare catches it.
        if (v >= kBad)
            return false;
        o[0] = static_cast<unsigned char>(v >> 16);
        o[1] = static_cast<unsigned char>(v >> 8);
        o[2] = static_cast<unsigned char>(v);
        o += 3;
    }
    if (pad) {
        // The bits beyond the last byte must be zero (canonical form).
        if (pad == 2) {
            // Two pads leave 12 bits for one byte, so the low 16 bits of v must be zero; with one
            // pad, 18 bits for two bytes, the low 8 must be. The '=' characters are never looked
            // up.
            const quint32 v = lookup(0, s[0]) | lookup(1, s[1]);
            if (v >= kBad || (v & 0xffff))
                return false;
            o[0] = static_cast<unsigned char>(v >> 16);
        } else {
            const quint32 v = lookup(0, s[0]) | lookup(1, s[1]) | lookup(2, s[2]);
            if (v >= kBad || (v & 0xff))
                return false;
            o[0] = static_cast<unsigned char>(v >> 16);
            o[1] = static_cast<unsigned char>(v >> 8);
        }
    }
    outLen = total;
    return true;
}

bool base64DecodeSecretTo(QStringView text, unsigned char *out, size_t outCap, size_t &outLen)
{
    outLen = 0;
    const size_t n = size_t(text.size());
    // The text is narrowed into wiped scratch memory because libsodium reads bytes; any non-ASCII
    // unit fails.
    ScratchBytes ascii(n);
    const char16_t *src = text.utf16();
    for (size_t i = 0; i < n; ++i) {
        if (src[i] > 0x7f)
            return false;
        ascii.data()[i] = static_cast<unsigned char>(src[i]);
    }
    const char *begin = reinterpret_cast<const char *>(ascii.data());
    const char *end = nullptr;
    // No characters are ignored, and since libsodium stops at the first character it cannot use,
    // requiring end to reach begin+n rejects trailing text.
    if (sodium_base642bin(out, outCap, begin, n, nullptr, &outLen, &end, sodium_base64_VARIANT_ORIGINAL) != 0)
        return false;
    return end == begin + n;
}

std::optional<QByteArray> base64Decode(QStringView text)
{
    // Sized by base64DecodedMax, then cut to the real length: 8 characters allocate 9 bytes and
    // use at most 6.
    QByteArray out(qsizetype(base64DecodedMax(size_t(text.size()))), Qt::Uninitialized);
    size_t len = 0;
    if (!base64DecodeTo(text, reinterpret_cast<unsigned char *>(out.data()), size_t(out.size()), len))
        return std::nullopt;
    out.truncate(qsizetype(len));
    return out;
}

std::optional<QString> utf8DecodeStrict(const unsigned char *s, size_t n)
{
    // Checks and converts in one pass. Unlike QString::fromUtf8 it keeps a
    // leading byte-order mark and fails instead of substituting.
    QString out(qsizetype(n), Qt::Uninitialized); // never more units than bytes
    char16_t *const begin = reinterpret_cast<char16_t *>(out.data());
    char16_t *d = begin;
    size_t i = 0;
    while (i < n) {
        // Runs of ASCII, eight bytes at a time.
        while (i + 8 <= n) {
            quint64 w;
            memcpy(&w, s + i, 8);
            // Any byte with its top bit set ends the fast path; the byte-wise code below takes
            // over from there.
            if (w & 0x8080808080808080ULL)
                break;
            for (int k = 0; k < 8; ++k)
                d[k] = s[i + size_t(k)];
            d += 8;
            i += 8;
        }
        if (i >= n)
            break;
        const unsigned char c = s[i];
        if (c < 0x80) {
            *d++ = c;
            ++i;
            continue;
        }
        size_t need;
        unsigned char lo = 0x80, hi = 0xbf; // allowed range of the second byte
        quint32 cp;
        // 0x80 to 0xbf are continuation bytes, and 0xc0 or 0xc1 could only encode values below
        // 0x80.
        if (c < 0xc2) {
            return std::nullopt; // stray continuation byte or overlong two-byte form
        } else if (c < 0xe0) {
            need = 1;
            cp = c & 0x1f;
        } else if (c < 0xf0) {
            need = 2;
            cp = c & 0x0f;
            if (c == 0xe0)
                lo = 0xa0; // overlong
            else if (c == 0xed)
                hi = 0x9f; // surrogates
        } else if (c < 0xf5) {
            need = 3;
            cp = c & 0x07;
            if (c == 0xf0)
                lo = 0x90; // overlong
            else if (c == 0xf4)
                hi = 0x8f; // above U+10FFFF
        } else {
            return std::nullopt;
        }
        // n - i <= need means fewer than need bytes follow the lead. The lo..hi range on the
        // second byte rejects overlong, surrogate and above-range values: ED A0 80, a surrogate,
        // fails because A0 exceeds 9F.
        if (n - i <= need || s[i + 1] < lo || s[i + 1] > hi)
            return std::nullopt;
        cp = (cp << 6) | (s[i + 1] & 0x3f);
        for (size_t k = 2; k <= need; ++k) {
            if ((s[i + k] & 0xc0) != 0x80)
                return std::nullopt;
            cp = (cp << 6) | (s[i + k] & 0x3f);
        }
        // Values from U+10000 become a surrogate pair: U+1F600 leaves 0xF600, giving 0xD83D and
        // 0xDE00.
        if (cp >= 0x10000) {
            *d++ = char16_t(0xd800 + ((cp - 0x10000) >> 10));
            *d++ = char16_t(0xdc00 + ((cp - 0x10000) & 0x3ff));
        } else {
            *d++ = char16_t(cp);
        }
        i += need + 1;
    }
    // Only the units written are kept; multi-byte sequences yield fewer units than bytes.
    out.truncate(d - begin);
    return out;
}

std::optional<QString> utf8DecodeStrict(const QByteArray &bytes)
{
    return utf8DecodeStrict(reinterpret_cast<const unsigned char *>(bytes.constData()), size_t(bytes.size()));
}

bool base64DecodeSecret(QStringView text, SecureBytes &out)
{
    SecureBytes buf(base64DecodedMax(size_t(text.size())));
    size_t len = 0;
    if (!base64DecodeSecretTo(text, buf.data(), buf.size(), len))
        return false;
    // The move-assignment wipes out's old bytes, and buf's oversized array is wiped by its
    // destructor.
    out = SecureBytes(buf.data(), len);
    return true;
}

} // namespace cryptoutil

// The () value-initialises, so a new array is zero-filled; size 0 allocates nothing.
SecureBytes::SecureBytes(size_t size) : m_data(size ? new unsigned char[size]() : nullptr), m_size(size) {}

SecureBytes::SecureBytes(const unsigned char *data, size_t size) : SecureBytes(size)
{
    if (size)
        memcpy(m_data.get(), data, size);
}

SecureBytes::SecureBytes(const QByteArray &bytes)
    : SecureBytes(reinterpret_cast<const unsigned char *>(bytes.constData()), size_t(bytes.size()))
{
}

SecureBytes::SecureBytes(const SecureBytes &other) : SecureBytes(other.data(), other.size()) {}

// The source keeps no array and reports size 0.
SecureBytes::SecureBytes(SecureBytes &&other) noexcept : m_data(std::move(other.m_data)), m_size(other.m_size)
{
    other.m_size = 0;
}

SecureBytes &SecureBytes::operator=(const SecureBytes &other)
{
    if (this != &other) {
        // Copy first, then move-assign: the old bytes are wiped on replacement, and a failed
        // allocation leaves *this unchanged.
        SecureBytes copy(other);
        *this = std::move(copy);
    }
    return *this;
}

SecureBytes &SecureBytes::operator=(SecureBytes &&other) noexcept
{
    if (this != &other) {
        // This object's old bytes are zeroed before it takes over the other's array.
        wipe();
        m_data = std::move(other.m_data);
        m_size = other.m_size;
        other.m_size = 0;
    }
    return *this;
}

SecureBytes::~SecureBytes()
{
    wipe();
}

void SecureBytes::wipe()
{
    if (m_data)
        sodium_memzero(m_data.get(), m_size);
    m_data.reset();
    m_size = 0;
}

ScratchBytes::~ScratchBytes()
{
    sodium_memzero(m_buf.data(), size_t(m_buf.size()));
}

void ScratchBytes::resize(size_t size)
{
    // The old contents are zeroed first, since the resize may move or free them without wiping.
    sodium_memzero(m_buf.data(), size_t(m_buf.size()));
    // Never empty, so data() is a valid pointer for zero-length work.
    m_buf.resize(qsizetype(size ? size : 1));
    m_size = size;
}

QByteArray SecureBytes::toByteArray() const
{
    // The returned QByteArray is an ordinary copy and is not wiped when released.
    return QByteArray(reinterpret_cast<const char *>(data()), qsizetype(m_size));
}

bool SecureBytes::operator==(const SecureBytes &other) const
{
    // Sizes are compared first, and two empty buffers are equal; sodium_memcmp takes the same time
    // wherever the bytes differ.
    return m_size == other.m_size && (m_size == 0 || sodium_memcmp(data(), other.data(), m_size) == 0);
}

} // namespace tivu

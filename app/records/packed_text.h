#pragma once
// An optional text in N bytes, for the members of stored messages that are
// short ASCII on almost every message (time stamps, nonces, sender names):
// such a text is packed seven bits a character inside the object, so it costs
// no heap block; any other text is kept in a QString beside it. Reads like a
// std::optional<QString>: test it, take *it or ->, compare it with a text, or
// convert it; reading a packed text makes a new QString each time.
#include <QString>

#include <cstring>
#include <optional>
#include <utility>

namespace tivu
{

template <int N> class PackedText
{
    static_assert(N >= 16 && N % 8 == 0, "room for a tag and a pointer");

public:
    // Longest packed text: the bytes after the tag and the length, 7 bits each.
    static constexpr int kPackedChars = (N - 2) * 8 / 7;

    PackedText() = default;
    PackedText(std::nullopt_t) {}
    PackedText(const QString &text) { _set(text); }
    PackedText(const std::optional<QString> &text)
    {
        if (text)
            _set(*text);
    }
    PackedText(const PackedText &o) { _copy(o); }
    PackedText(PackedText &&o) noexcept
    {
        std::memcpy(_b, o._b, N);
        o._b[0] = kNone;
    }
    PackedText &operator=(const PackedText &o)
    {
        if (this != &o) {
            reset();
            _copy(o);
        }
        return *this;
    }
    PackedText &operator=(PackedText &&o) noexcept
    {
        if (this != &o) {
            reset();
            std::memcpy(_b, o._b, N);
            o._b[0] = kNone;
        }
        return *this;
    }
    ~PackedText() { reset(); }

    bool has_value() const { return _b[0] != kNone; }
    explicit operator bool() const { return has_value(); }
    // The text; empty when there is none.
    QString value() const
    {
        if (_b[0] == kHeap)
            return *_heap();
        if (_b[0] == kPacked)
            return _unpack();
        return QString();
    }
    QString operator*() const { return value(); }
    QString value_or(const QString &fallback) const { return has_value() ? value() : fallback; }
    // A text read through -> lives as long as the expression.
    struct Arrow {
        QString text;
        const QString *operator->() const { return &text; }
    };
    Arrow operator->() const { return Arrow{value()}; }
    operator std::optional<QString>() const
    {
        return has_value() ? std::optional<QString>(value()) : std::nullopt;
    }
    void reset()
    {
        if (_b[0] == kHeap)
            delete _heap();
        _b[0] = kNone;
    }
    // True when the text costs no heap block of its own.
    bool isPacked() const { return _b[0] != kHeap; }

    friend bool operator==(const PackedText &a, const QString &b) { return a.has_value() && a.value() == b; }
    friend bool operator==(const PackedText &a, std::nullopt_t) { return !a.has_value(); }
    friend bool operator==(const PackedText &a, const std::optional<QString> &b)
    {
        return b ? a == *b : !a.has_value();
    }
    friend bool operator==(const PackedText &a, const PackedText &b)
    {
        return a.has_value() == b.has_value() && (!a.has_value() || a.value() == b.value());
    }

private:
    enum : unsigned char { kNone, kPacked, kHeap };

    QString *_heap() const
    {
        QString *p = nullptr;
        std::memcpy(&p, _b + 8, sizeof p);
        return p;
    }

    // Out of line: the compiler folds this step of the widths together, and
    // inlined it would then be checked against the wrong width.
    Q_NEVER_INLINE void _setHeap(QString *p)
    {
        std::memcpy(_b + 8, &p, sizeof p);
        _b[0] = kHeap;
    }

    void _set(const QString &text)
    {
        const qsizetype n = text.size();
        bool ascii = n <= kPackedChars;
        for (qsizetype i = 0; ascii && i < n; ++i)
            ascii = text.at(i).unicode() < 0x80;
        if (!ascii) {
            _setHeap(new QString(text));
            return;
        }
        std::memset(_b + 1, 0, N - 1);
        _b[1] = static_cast<unsigned char>(n);
        unsigned int bit = 0;
        for (qsizetype i = 0; i < n; ++i, bit += 7) {
            const unsigned int c = text.at(i).unicode();
            const unsigned int at = 2 + bit / 8, shift = bit % 8;
            _b[at] |= static_cast<unsigned char>(c << shift);
            if (shift > 1)
                _b[at + 1] |= static_cast<unsigned char>(c >> (8 - shift));
        }
        _b[0] = kPacked;
    }

    QString _unpack() const
    {
        const int n = _b[1];
        QString out(n, Qt::Uninitialized);
        QChar *d = out.data();
        unsigned int bit = 0;
        for (int i = 0; i < n; ++i, bit += 7) {
            const unsigned int at = 2 + bit / 8, shift = bit % 8;
            unsigned int c = unsigned(_b[at]) >> shift;
            if (shift > 1)
                c |= unsigned(_b[at + 1]) << (8 - shift);
            d[i] = QChar(char16_t(c & 0x7f));
        }
        return out;
    }

    void _copy(const PackedText &o)
    {
        if (o._b[0] == kHeap) {
            _setHeap(new QString(*o._heap()));
        } else {
            std::memcpy(_b, o._b, N);
        }
    }

    alignas(8) unsigned char _b[N] = {kNone};
};

} // namespace tivu

// Frames come from the socket as text. They are read straight from it into
// JSON values: the JSON library would need a UTF-8 copy of every frame first,
// and it puts an error text together for every frame it refuses. What is made
// here is exactly what the library makes of the text's UTF-8, the same value
// or the same refusal (the records test and the wire fuzz target compare the
// two); the rare text whose UTF-8 form is not plain (an unpaired surrogate in
// a string, a number beyond double range) goes to the library instead.
#include "records/wire.h"

#include <charconv>
#include <limits>

namespace tivu
{

namespace
{

class FrameText
{
public:
    enum class Verdict { Value, Refused, AskLibrary };

    FrameText(const char16_t *p, const char16_t *end) : m_p(p), m_end(end) {}

    Verdict read(Json &root)
    {
        if (m_p < m_end && *m_p == 0xFEFF)
            ++m_p; // a byte order mark, skipped at the start only
        skipSpace();
        // Any other value is refused as a frame, valid or not.
        if (peek() != '{' || !readObject(root, 1))
            return m_askLibrary ? Verdict::AskLibrary : Verdict::Refused;
        skipSpace();
        return peek() == 0 ? Verdict::Value : Verdict::Refused;
    }

private:
    // The end and a NUL outside a string are one: the library stops at a NUL.
    char16_t peek() const { return m_p < m_end ? *m_p : u'\0'; }

    void skipSpace()
    {
        while (m_p < m_end && (*m_p == ' ' || *m_p == '\n' || *m_p == '\r' || *m_p == '\t'))
            ++m_p;
    }

    static bool isDigit(char16_t c) { return c >= '0' && c <= '9'; }

    bool readValue(Json &out, int depth)
    {
        switch (peek()) {
        case '{':
            return readObject(out, depth + 1);
        case '[':
            return readArray(out, depth + 1);
        case '"': {
            std::string s;
            if (!readString(s))
                return false;
            out = std::move(s);
            return true;
        }
        case 't':
            return readWord(u"true", 4) && (out = true, true);
        case 'f':
            return readWord(u"false", 5) && (out = false, true);
        case 'n':
            return readWord(u"null", 4) && (out = nullptr, true);
        default:
            return readNumber(out);
        }
    }

    bool readWord(const char16_t *word, qsizetype n)
    {
        if (m_end - m_p < n)
            return false;
        for (qsizetype i = 0; i < n; ++i)
            if (m_p[i] != word[i])
                return false;
        m_p += n;
        return true;
    }

    // The items of an object or a list up to `close`, each read by `item`.
    template <class ReadItem> bool readItems(char16_t close, int depth, ReadItem &&item)
    {
        if (depth > kMaxDepth)
            return false;
        ++m_p;
        skipSpace();
        if (peek() == close) {
            ++m_p;
            return true;
        }
        for (;;) {
            skipSpace();
            if (!item())
                return false;
            skipSpace();
            const char16_t c = peek();
            if (c != ',' && c != close)
                return false;
            ++m_p;
            if (c == close)
                return true;
        }
    }

    bool readObject(Json &out, int depth)
    {
        out = Json::object();
        Json::object_t &members = out.get_ref<Json::object_t &>();
        return readItems('}', depth, [&] {
            if (peek() != '"')
                return false;
            std::string name;
            if (!readString(name))
                return false;
            skipSpace();
            if (peek() != ':')
                return false;
            ++m_p;
            skipSpace();
            // A repeated name keeps the last value, as the library does.
            return readValue(members[std::move(name)], depth);
        });
    }

    bool readArray(Json &out, int depth)
    {
        out = Json::array();
        Json::array_t &items = out.get_ref<Json::array_t &>();
        return readItems(']', depth, [&] { return readValue(items.emplace_back(), depth); });
    }

    static void appendUtf8(std::string &s, char32_t c)
    {
        if (c < 0x80) {
            s += char(c);
        } else if (c < 0x800) {
            s += char(0xC0 | (c >> 6));
            s += char(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            s += char(0xE0 | (c >> 12));
            s += char(0x80 | ((c >> 6) & 0x3F));
            s += char(0x80 | (c & 0x3F));
        } else {
            s += char(0xF0 | (c >> 18));
            s += char(0x80 | ((c >> 12) & 0x3F));
            s += char(0x80 | ((c >> 6) & 0x3F));
            s += char(0x80 | (c & 0x3F));
        }
    }

    static bool isHigh(char32_t c) { return QChar::isHighSurrogate(c); }
    static bool isLow(char32_t c) { return QChar::isLowSurrogate(c); }

    // Four hex digits after "\u"; -1 when they are not.
    int hex4()
    {
        if (m_end - m_p < 4)
            return -1;
        int v = 0;
        for (int i = 0; i < 4; ++i) {
            const char16_t c = *m_p++;
            v <<= 4;
            if (c >= '0' && c <= '9')
                v |= c - '0';
            else if (c >= 'a' && c <= 'f')
                v |= c - 'a' + 10;
            else if (c >= 'A' && c <= 'F')
                v |= c - 'A' + 10;
            else
                return -1;
        }
        return v;
    }

    bool readEscape(std::string &s)
    {
        if (m_p == m_end)
            return false;
        switch (*m_p++) {
        case '"':
            s += '"';
            return true;
        case '\\':
            s += '\\';
            return true;
        case '/':
            s += '/';
            return true;
        case 'b':
            s += '\b';
            return true;
        case 'f':
            s += '\f';
            return true;
        case 'n':
            s += '\n';
            return true;
        case 'r':
            s += '\r';
            return true;
        case 't':
            s += '\t';
            return true;
        case 'u':
            break;
        default:
            return false;
        }
        const int first = hex4();
        if (first < 0 || isLow(char32_t(first)))
            return false;
        char32_t c = char32_t(first);
        if (isHigh(c)) {
            // Escaped surrogates come in pairs.
            if (m_end - m_p < 2 || m_p[0] != '\\' || m_p[1] != 'u')
                return false;
            m_p += 2;
            const int second = hex4();
            if (second < 0 || !isLow(char32_t(second)))
                return false;
            c = QChar::surrogateToUcs4(char16_t(c), char16_t(second));
        }
        appendUtf8(s, c);
        return true;
    }

    bool readString(std::string &s)
    {
        ++m_p;
        for (;;) {
            // A run of plain ASCII in one go.
            const char16_t *run = m_p;
            while (m_p < m_end && *m_p >= 0x20 && *m_p < 0x80 && *m_p != '"' && *m_p != '\\')
                ++m_p;
            if (m_p > run) {
                const std::size_t at = s.size();
                s.resize(at + std::size_t(m_p - run));
                for (char *o = s.data() + at; run < m_p; ++run)
                    *o++ = char(*run);
            }
            if (m_p == m_end)
                return false;
            const char32_t c = *m_p++;
            if (c == '"')
                return true;
            if (c == '\\') {
                if (!readEscape(s))
                    return false;
            } else if (c < 0x20) {
                return false; // control characters are escaped in JSON
            } else if (isHigh(c) && m_p < m_end && isLow(*m_p)) {
                appendUtf8(s, QChar::surrogateToUcs4(char16_t(c), *m_p++));
            } else if (isHigh(c) || isLow(c)) {
                m_askLibrary = true; // its UTF-8 form is the converter's choice
                return false;
            } else {
                appendUtf8(s, c);
            }
        }
    }

    // One digit or more.
    bool readDigits()
    {
        const char16_t *from = m_p;
        while (isDigit(peek()))
            ++m_p;
        return m_p > from;
    }

    bool readNumber(Json &out)
    {
        const char16_t *start = m_p;
        const bool negative = peek() == '-';
        if (negative)
            ++m_p;
        if (peek() == '0')
            ++m_p;
        else if (!readDigits())
            return false;
        bool whole = true;
        if (peek() == '.') {
            ++m_p;
            if (!readDigits())
                return false;
            whole = false;
        }
        if (peek() == 'e' || peek() == 'E') {
            ++m_p;
            if (peek() == '+' || peek() == '-')
                ++m_p;
            if (!readDigits())
                return false;
            whole = false;
        }
        if (whole) {
            // Like the library: an integer that fits is kept as one, a
            // positive one as unsigned; a larger one becomes a double.
            std::uint64_t v = 0;
            bool fits = true;
            for (const char16_t *d = start + (negative ? 1 : 0); d < m_p && fits; ++d) {
                const unsigned digit = unsigned(*d - '0');
                fits = v <= (std::numeric_limits<std::uint64_t>::max() - digit) / 10;
                v = v * 10 + digit;
            }
            if (fits && !negative) {
                out = v;
                return true;
            }
            constexpr std::uint64_t kMostNegative =
                std::uint64_t(std::numeric_limits<std::int64_t>::max()) + 1;
            if (fits && v <= kMostNegative) {
                out = v == kMostNegative ? std::numeric_limits<std::int64_t>::min() : -std::int64_t(v);
                return true;
            }
        }
        std::string text(std::size_t(m_p - start), '\0');
        for (std::size_t i = 0; i < text.size(); ++i)
            text[i] = char(start[i]);
        double d = 0;
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), d);
        if (error != std::errc() || end != text.data() + text.size()) {
            m_askLibrary = true; // out of double range: the library's rounding decides
            return false;
        }
        out = d;
        return true;
    }

    const char16_t *m_p;
    const char16_t *const m_end;
    bool m_askLibrary = false;
};

} // namespace

std::optional<Json> parseObject(const QString &text)
{
    const auto *p = reinterpret_cast<const char16_t *>(text.constData());
    FrameText reader(p, p + text.size());
    Json root;
    switch (reader.read(root)) {
    case FrameText::Verdict::Value:
        return root;
    case FrameText::Verdict::Refused:
        return std::nullopt;
    case FrameText::Verdict::AskLibrary:
        break;
    }
    return parseObject(text.toUtf8());
}

} // namespace tivu

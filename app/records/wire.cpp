/*
 * Turns frames of bytes into JSON objects and reads typed members out of them, and turns commands
 * back into compact bytes. parseObject runs a cheap byte scan that rejects texts the parser would
 * surely refuse. Only then does it run the depth-limited parser, and finally it checks that the
 * top level is an object. The member readers look a key up with find() and convert the value
 * through toInteger, toText or textForm. Every type mismatch goes through fail(), which throws a
 * MemberError whose message is built only when what() is first called.
 */
#include "records/wire.h"

#include <limits>

namespace tivu
{

namespace
{

// Most decoding failures are caught and dropped unread at the frame boundary,
// so the text is only put together when asked for.
class MemberError final : public DecodeError
{
public:
    // The base gets an empty string so that nothing is formatted at throw time. m_member copies
    // the key because a string_view into the caller's data may dangle by the time what() runs.
    MemberError(std::string_view member, const char *expected)
        : DecodeError(std::string()), m_member(member), m_expected(expected)
    {
    }
    // The message is built once and cached. For example, key "refId" with expected "integer"
    // gives: member "refId": expected integer. Because what() is noexcept, an allocation failure
    // clears the cache and returns a fixed text, and the next call tries again.
    const char *what() const noexcept override
    {
        if (m_text.empty()) {
            try {
                m_text = "member \"";
                m_text.append(m_member);
                m_text.append("\": expected ");
                m_text.append(m_expected);
            } catch (...) {
                m_text.clear();
                return "a member has the wrong type";
            }
        }
        return m_text.c_str();
    }

private:
    std::string m_member; // a copy: the caller's key may be gone by then
    // Every caller in this file passes a string literal, so keeping the pointer is enough.
    const char *m_expected;
    // This is mutable so the const what() can fill it. An empty value means the message has not
    // been built yet.
    mutable std::string m_text;
};

// Being noreturn lets readers such as requiredOneOf end on fail() without a return statement.
[[noreturn]] void fail(std::string_view key, const char *expected)
{
    throw MemberError(key, expected);
}

// True when the parser would refuse the text as an object, found without
// building anything: the JSON library puts its error text together for every
// text it refuses, which costs more than reading the text. Only what the parser
// refuses is caught here; anything less clear is left to it.
bool cannotBeObject(const char *p, const char *end)
{
    if (end - p >= 3 && p[0] == '\xEF' && p[1] == '\xBB' && p[2] == '\xBF')
        p += 3; // the parser skips a byte order mark at the start
    // Holds one entry per open level, true for '{' and false for '['. The depth check keeps the
    // index below kMaxDepth, and only entries below depth are ever read.
    bool isObject[kMaxDepth];
    int depth = 0;
    // Set once the top-level object has closed. Any later byte other than whitespace is trailing
    // content, and the text is refused.
    bool closed = false;
    for (; p < end; ++p) {
        const auto c = static_cast<unsigned char>(*p);
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r')
            continue;
        if (c == '\0')
            return false; // the parser takes a NUL outside a text for the end
        // The first byte other than whitespace must be '{'. Because of this, depth is never 0 when
        // a closer reaches the decrement below.
        if (closed || (depth == 0 && c != '{'))
            return true;
        switch (c) {
        case '"':
            // Strings are skipped without checking escapes. A backslash just skips the next byte,
            // while an unterminated string or a raw control byte below 0x20 refuses the text.
            for (++p;; ++p) {
                if (p == end)
                    return true;
                const auto s = static_cast<unsigned char>(*p);
                if (s == '"')
                    break;
                if (s < 0x20 || (s == '\\' && ++p == end))
                    return true;
            }
            break;
        case '{':
        case '[':
            if (depth == kMaxDepth)
                return true;
            isObject[depth++] = c == '{';
            break;
        case '}':
        case ']':
            // A closer that does not match its opener, as in "{]", is refused here without
            // involving the parser.
            if (isObject[--depth] != (c == '}'))
                return true;
            closed = depth == 0;
            break;
        // Punctuation, the letters of true, false and null, and number signs pass without any
        // check on their order. So "nul" gets through here and is left for the parser to refuse.
        case ',':
        case ':':
        case '-':
        case '+':
        case '.':
        case 'E':
        case 'e':
        case 'a':
        case 'f':
        case 'l':
        case 'n':
        case 'r':
        case 's':
        case 't':
        case 'u':
            break;
        default:
            // Digits pass. Any other byte outside a string, such as 'x' or a non-ASCII byte,
            // refuses the text.
            if (c < '0' || c > '9')
                return true;
        }
    }
    // An empty text, or one like "{" that ends before the top level closes, is refused.
    return !closed;
}

std::optional<Json> parseBytes(const char *begin, const char *end)
{
    if (cannotBeObject(begin, end))
        return std::nullopt;
    // The scan does not check token order, so the full parse is still needed. The object check
    // below does not lean on the scan.
    std::optional<Json> root = wire::parseLimited<Json>(begin, end);
    if (!root || !root->is_object())
        return std::nullopt;
    return root;
}

} // namespace

QString toQString(const std::string &s)
{
    // Passing an explicit length keeps embedded NUL bytes instead of stopping at the first one.
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

std::string toStd(const QString &s)
{
    const QByteArray u = s.toUtf8();
    return std::string(u.constData(), std::size_t(u.size()));
}

std::optional<Json> parseObject(const QByteArray &utf8)
{
    return parseBytes(utf8.constData(), utf8.constData() + utf8.size());
}

QByteArray dump(const Cmd &cmd)
{
    // Indent -1 gives one compact line, ensure_ascii false keeps non-ASCII bytes as they are, and
    // replace substitutes invalid UTF-8 instead of throwing.
    const std::string s = cmd.dump(-1, ' ', false, Cmd::error_handler_t::replace);
    return QByteArray(s.data(), qsizetype(s.size()));
}

QByteArray dump(const Json &value)
{
    const std::string s = value.dump(-1, ' ', false, Json::error_handler_t::replace);
    return QByteArray(s.data(), qsizetype(s.size()));
}

Cmd command(const char *t)
{
    Cmd c = Cmd::object();
    // Since Cmd keeps insertion order, "t" stays the first member whatever is put afterwards.
    c["t"] = t;
    return c;
}

namespace wire
{

const Json &object(const Json &v, std::string_view what)
{
    // The record name is reported as the member, so a bad note reads: member "note": expected map.
    if (!v.is_object())
        fail(what, "map");
    return v;
}

QString textForm(const Json &v)
{
    switch (v.type()) {
    case Json::value_t::string:
        return toQString(v.get_ref<const std::string &>());
    case Json::value_t::number_integer:
        return QString::number(v.get<std::int64_t>());
    case Json::value_t::number_unsigned:
        return QString::number(v.get<std::uint64_t>());
    case Json::value_t::boolean:
        return v.get<bool>() ? QStringLiteral("true") : QStringLiteral("false");
    case Json::value_t::null:
    case Json::value_t::discarded:
        return QString();
    default:
        // Floats in their shortest round-trip form; lists and maps as compact JSON.
        return QString::fromUtf8(dump(v));
    }
}

qint64 toInteger(const Json &v, std::string_view key)
{
    // The library stores non-negative integers as unsigned. A value such as 2^63 is above
    // INT64_MAX and fails, and floats fail at the next check.
    if (v.is_number_unsigned()) {
        const auto u = v.get<std::uint64_t>();
        if (u > std::uint64_t(std::numeric_limits<std::int64_t>::max()))
            fail(key, "integer within 64 bits");
        return qint64(u);
    }
    if (!v.is_number_integer())
        fail(key, "integer");
    return v.get<std::int64_t>();
}

QString toText(const Json &v, std::string_view key)
{
    if (!v.is_string())
        fail(key, "text");
    return toQString(v.get_ref<const std::string &>());
}

QString text(const Json &obj, std::string_view key, const QString &def)
{
    const Json *m = find(obj, key);
    // Unlike strictText, this never throws, because textForm accepts every type.
    if (!m || m->is_null())
        return def;
    return textForm(*m);
}

QString strictText(const Json &obj, std::string_view key, const QString &def)
{
    const Json *m = find(obj, key);
    if (!m || m->is_null())
        return def;
    return toText(*m, key);
}

QString requiredText(const Json &obj, std::string_view key)
{
    const Json *m = find(obj, key);
    // Null counts as present here, so toText rejects it as not being a text.
    if (!m)
        fail(key, "text");
    return toText(*m, key);
}

QString requiredOneOf(const Json &obj, std::string_view key, std::initializer_list<std::string_view> allowed)
{
    const Json *m = find(obj, key);
    // The comparison is exact and byte for byte. With allowed values {"in","out"}, the value "In"
    // fails as "a known value".
    if (!m || !m->is_string())
        fail(key, "text");
    const std::string &v = m->get_ref<const std::string &>();
    for (const std::string_view a : allowed)
        if (v == a)
            return toQString(v);
    fail(key, "a known value");
}

std::optional<QString> optText(const Json &obj, std::string_view key)
{
    const Json *m = find(obj, key);
    if (!m || m->is_null())
        return std::nullopt;
    return toText(*m, key);
}

std::optional<QString> optTextForm(const Json &obj, std::string_view key)
{
    const Json *m = find(obj, key);
    if (!m || m->is_null())
        return std::nullopt;
    return textForm(*m);
}

qint64 integer(const Json &obj, std::string_view key)
{
    const Json *m = find(obj, key);
    // Null counts as present, so toInteger rejects it as not an integer.
    if (!m)
        fail(key, "integer");
    return toInteger(*m, key);
}

qint64 integerOr(const Json &obj, std::string_view key, qint64 def)
{
    const Json *m = find(obj, key);
    if (!m || m->is_null())
        return def;
    return toInteger(*m, key);
}

std::optional<qint64> optInteger(const Json &obj, std::string_view key)
{
    const Json *m = find(obj, key);
    if (!m || m->is_null())
        return std::nullopt;
    return toInteger(*m, key);
}

bool flag(const Json &obj, std::string_view key)
{
    const Json *m = find(obj, key);
    return m && m->is_boolean() && m->get<bool>();
}

bool flagUnlessFalse(const Json &obj, std::string_view key)
{
    const Json *m = find(obj, key);
    // A missing, null or non-boolean member gives true. Only the boolean false gives false.
    return !(m && m->is_boolean() && !m->get<bool>());
}

const Json *optObject(const Json &obj, std::string_view key)
{
    const Json *m = find(obj, key);
    if (!m || m->is_null())
        return nullptr;
    // Null is treated the same as missing. Any other type that is not a map throws.
    if (!m->is_object())
        fail(key, "map");
    return m;
}

const Json &requiredObject(const Json &obj, std::string_view key)
{
    const Json *m = find(obj, key);
    if (!m || !m->is_object())
        fail(key, "map");
    return *m;
}

const Json *optArray(const Json &obj, std::string_view key)
{
    const Json *m = find(obj, key);
    if (!m || m->is_null())
        return nullptr;
    if (!m->is_array())
        fail(key, "list");
    return m;
}

QStringList texts(const Json &obj, std::string_view key)
{
    QStringList out;
    const Json *arr = optArray(obj, key);
    if (!arr)
        return out;
    // Each element must be a text. The error names the list's key, not the index of the bad
    // element.
    out.reserve(qsizetype(arr->size()));
    for (const Json &e : *arr)
        out.push_back(toText(e, key));
    return out;
}

std::vector<Json> maps(const Json &obj, std::string_view key)
{
    std::vector<Json> out;
    const Json *arr = optArray(obj, key);
    if (!arr)
        return out;
    out.reserve(arr->size());
    // Each element is copied out of the tree. One non-map element throws, and the whole list is
    // lost.
    for (const Json &e : *arr)
        out.push_back(object(e, key));
    return out;
}

} // namespace wire
} // namespace tivu

#pragma once
// The wire layer: the one place where server JSON becomes typed values and where
// commands become bytes.
//
// Decoding is lenient about missing members (fixed defaults) and strict about types:
// every reader below throws DecodeError when a member has the wrong type, and the
// dispatcher catches it at the frame boundary. Readers take the object that holds the
// member and look the member up once; nothing is copied except the value returned.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace tivu
{

using Json = nlohmann::json;
// Commands keep their members in the order they were written.
using Cmd = nlohmann::ordered_json;

// A server value had the wrong type for the record or event being decoded.
class DecodeError : public std::runtime_error
{
public:
    explicit DecodeError(const std::string &what) : std::runtime_error(what) {}
};

QString toQString(const std::string &s);
std::string toStd(const QString &s);

// Parses one frame; none unless it is valid JSON whose top level is an object.
// Nesting deeper than kMaxDepth is refused: copying and dumping JSON recurse, so a
// hostile frame must not be able to exhaust the stack later.
inline constexpr int kMaxDepth = 256;
std::optional<Json> parseObject(const QByteArray &utf8);
std::optional<Json> parseObject(const QString &text);

namespace wire
{

// The standard DOM builder with a nesting limit; parsing stops at the first level too deep.
template <class J> class DepthLimitedDom : public nlohmann::detail::json_sax_dom_parser<J>
{
    using Base = nlohmann::detail::json_sax_dom_parser<J>;

public:
    explicit DepthLimitedDom(J &root) : Base(root, false) {}

    bool start_object(std::size_t n) { return enter() && Base::start_object(n); }
    bool end_object()
    {
        --m_depth;
        return Base::end_object();
    }
    bool start_array(std::size_t n) { return enter() && Base::start_array(n); }
    bool end_array()
    {
        --m_depth;
        return Base::end_array();
    }

private:
    bool enter() { return ++m_depth <= kMaxDepth; }
    int m_depth = 0;
};

// Any JSON value of the type J (plain or member-ordered); none when the text is
// not valid JSON or nests deeper than kMaxDepth.
template <class J> std::optional<J> parseLimited(const char *begin, const char *end)
{
    J root;
    DepthLimitedDom<J> sax(root);
    if (!J::sax_parse(begin, end, &sax) || root.is_discarded())
        return std::nullopt;
    return root;
}

} // namespace wire

// Compact UTF-8 (non-ASCII kept as is); invalid UTF-8 is replaced, never thrown.
QByteArray dump(const Cmd &cmd);
QByteArray dump(const Json &value);

namespace wire
{

// The object itself; throws unless `v` is a JSON object. `what` names it in the error.
const Json &object(const Json &v, std::string_view what);

// The member, or nullptr when missing. `obj` must be an object (see object()).
inline const Json *find(const Json &obj, std::string_view key)
{
    const auto it = obj.find(key);
    return it == obj.end() ? nullptr : &*it;
}

// --- value-level conversions (for a member already found) ---

// Usual text form: a text as is, an integer without decimal point, true/false;
// lists and maps as compact JSON.
QString textForm(const Json &v);
// Must be an integer (not a float, not an unsigned above INT64_MAX).
qint64 toInteger(const Json &v, std::string_view key);
// Must be a text.
QString toText(const Json &v, std::string_view key);

// --- member readers ---

// *text*: text form of the member; `def` when missing or null.
QString text(const Json &obj, std::string_view key, const QString &def = QString());
// Must be a text; `def` when missing or null (e.g. Msg.text, Chat.name).
QString strictText(const Json &obj, std::string_view key, const QString &def = QString());
// Must be a text and present (e.g. Community.id).
QString requiredText(const Json &obj, std::string_view key);
// A closed set (e.g. Msg.dir): must be a text, present, and exactly one of
// `allowed`; any other value fails like a wrong type.
QString requiredOneOf(const Json &obj, std::string_view key, std::initializer_list<std::string_view> allowed);
// *optional text*: a text or null, stored unchanged; none when missing or null.
std::optional<QString> optText(const Json &obj, std::string_view key);
// Text form of the member; none when missing or null (Msg.nonce, Msg.senderName).
std::optional<QString> optTextForm(const Json &obj, std::string_view key);

// *integer*, required: missing, null or non-integer fails.
qint64 integer(const Json &obj, std::string_view key);
// *integer* with a default: `def` when missing or null, any other non-integer fails.
qint64 integerOr(const Json &obj, std::string_view key, qint64 def);
// *optional integer*: an integer or null; none when missing or null.
std::optional<qint64> optInteger(const Json &obj, std::string_view key);

// *flag*: true only for the boolean true.
bool flag(const Json &obj, std::string_view key);
// *flag, true unless false*: false only for the boolean false.
bool flagUnlessFalse(const Json &obj, std::string_view key);

// A member that must be a map: nullptr when missing or null, throws for anything else.
const Json *optObject(const Json &obj, std::string_view key);
// A member that must be a map and present.
const Json &requiredObject(const Json &obj, std::string_view key);
// A member that must be a list: nullptr when missing or null, throws for anything else.
const Json *optArray(const Json &obj, std::string_view key);

// List of texts: empty when missing or null; each element must be a text.
QStringList texts(const Json &obj, std::string_view key);
// List of maps kept as JSON (copies): empty when missing or null; each element a map.
std::vector<Json> maps(const Json &obj, std::string_view key);

// List of records: empty when missing or null; each element must be a map and is
// turned into a value by `decode(const Json &element)`.
template <class F> auto mapEach(const Json &obj, std::string_view key, F &&decode)
{
    using T = std::decay_t<std::invoke_result_t<F &, const Json &>>;
    QList<T> out;
    const Json *arr = optArray(obj, key);
    if (!arr)
        return out;
    out.reserve(qsizetype(arr->size()));
    for (const Json &e : *arr)
        out.push_back(decode(object(e, key)));
    return out;
}

// List of records decoded by T::fromJson.
template <class T> QList<T> records(const Json &obj, std::string_view key)
{
    return mapEach(obj, key, [](const Json &e) { return T::fromJson(e); });
}

} // namespace wire

// --- command builder ---

// A new command object whose first member is "t".
Cmd command(const char *t);

namespace wire
{

template <class> inline constexpr bool kAlwaysFalse = false;

// Converts a C++ value to its wire form: QString → UTF-8 text, integers stay integers,
// lists element by element; JSON values pass through as given.
template <class T> Cmd toWire(const T &v)
{
    if constexpr (std::is_same_v<T, QString>) {
        return toStd(v);
    } else if constexpr (std::is_same_v<T, bool>) {
        return v;
    } else if constexpr (std::is_integral_v<T> && std::is_signed_v<T>) {
        return static_cast<std::int64_t>(v);
    } else if constexpr (std::is_integral_v<T>) {
        return static_cast<std::uint64_t>(v);
    } else if constexpr (std::is_floating_point_v<T>) {
        return static_cast<double>(v);
    } else if constexpr (std::is_same_v<T, std::string> || std::is_same_v<T, const char *> ||
                         std::is_same_v<T, char *>) {
        return std::string(v);
    } else if constexpr (std::is_same_v<T, Cmd>) {
        return v;
    } else if constexpr (std::is_same_v<T, Json>) {
        return Cmd(v);
    } else if constexpr (std::is_same_v<T, std::nullptr_t>) {
        return nullptr;
    } else if constexpr (std::is_same_v<T, QByteArray>) {
        static_assert(kAlwaysFalse<T>, "bytes have no implicit wire form; encode them first");
    } else if constexpr (requires {
                             v.begin();
                             v.end();
                             typename T::value_type;
                         }) {
        Cmd arr = Cmd::array();
        for (const auto &e : v)
            arr.push_back(toWire(e));
        return arr;
    } else {
        static_assert(kAlwaysFalse<T>, "no wire form for this type");
    }
}

} // namespace wire

// Appends a member; a later put of the same key overwrites it in place.
template <class T> void put(Cmd &cmd, const char *key, const T &value)
{
    if constexpr (std::is_array_v<T>)
        cmd[key] = std::string(value);
    else
        cmd[key] = wire::toWire(value);
}
// An optional that is none is left out.
template <class T> void put(Cmd &cmd, const char *key, const std::optional<T> &value)
{
    if (value)
        put(cmd, key, *value);
}
// An explicit null, for the commands that clear a value.
inline void putNull(Cmd &cmd, const char *key)
{
    cmd[key] = nullptr;
}

// Fluent form: CmdBuilder("send").add("chatKind", kind).add("chatId", id).cmd()
class CmdBuilder
{
public:
    explicit CmdBuilder(const char *t) : m_cmd(command(t)) {}
    template <class T> CmdBuilder &add(const char *key, const T &value)
    {
        put(m_cmd, key, value);
        return *this;
    }
    // Written only when `cond` holds.
    template <class T> CmdBuilder &addIf(bool cond, const char *key, const T &value)
    {
        if (cond)
            put(m_cmd, key, value);
        return *this;
    }
    CmdBuilder &addNull(const char *key)
    {
        putNull(m_cmd, key);
        return *this;
    }
    const Cmd &cmd() const & { return m_cmd; }
    Cmd cmd() && { return std::move(m_cmd); }
    QByteArray bytes() const { return dump(m_cmd); }

private:
    Cmd m_cmd;
};

} // namespace tivu

/*
 * Parses assistant JSON under the shared nesting limit and a tighter reply depth, and renders
 * values as text. qiroTextForm dispatches by value type and sends reals to qiroRealText, which
 * prints the shortest round-trip decimals with no exponent. qiroFixed instead rounds on the exact
 * decimal expansion. qiroParseReply adds a qiroDepth check so a reply stays loadable once wrapped
 * in the stored history.
 */
#include "assistant/engine/qiro_text.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <string>

#include "records/wire.h"

namespace tivu
{

std::optional<QiroJson> qiroParseJson(const char *begin, const char *end)
{
    return wire::parseLimited<QiroJson>(begin, end);
}

std::optional<QiroJson> qiroParseJson(const QByteArray &utf8)
{
    return qiroParseJson(utf8.constData(), utf8.constData() + utf8.size());
}

int qiroMaxReplyDepth()
{
    // The levels the history adds above a reply are subtracted, so a reply at this depth still
    // fits within kMaxDepth once stored.
    return kMaxDepth - kQiroStoreLevels;
}

int qiroDepth(const QiroJson &value)
{
    // Parsed values nest at most kMaxDepth deep, so the recursion is bounded.
    if (!value.is_structured())
        return 0;
    int deepest = 0;
    for (const QiroJson &child : value)
        deepest = std::max(deepest, qiroDepth(child));
    return deepest + 1;
}

std::optional<QiroJson> qiroParseReply(const QByteArray &utf8)
{
    std::optional<QiroJson> v = qiroParseJson(utf8);
    // A successful parse that nests too deeply also gives none, the same as invalid JSON.
    if (v && qiroDepth(*v) > qiroMaxReplyDepth())
        return std::nullopt;
    return v;
}

std::string qiroDump(const QiroJson &value)
{
    // Indent -1 gives compact output; replace substitutes invalid UTF-8 instead of throwing.
    return value.dump(-1, ' ', false, QiroJson::error_handler_t::replace);
}

QString qiroRealText(double value)
{
    if (!std::isfinite(value))
        return std::isnan(value) ? QStringLiteral("NaN")
               : value > 0       ? QStringLiteral("Infinity")
                                 : QStringLiteral("-Infinity");
    // Plain decimals, never an exponent: 100000.0 and 0.0001. The fixed form
    // of the largest doubles has some 310 digits.
    std::array<char, 400> buf{};
    // With no precision, the fixed format gives the shortest digits that read back as the same
    // double: 0.1 -> "0.1", 1e5 -> "100000".
    const auto r = std::to_chars(buf.data(), buf.data() + buf.size(), value, std::chars_format::fixed);
    std::string s(buf.data(), r.ptr);
    // Whole values get ".0" so a real never reads as an integer: 4 -> "4.0".
    if (s.find('.') == std::string::npos)
        s += ".0";
    return QString::fromLatin1(s.data(), qsizetype(s.size()));
}

QString qiroFixed(double value, int decimals)
{
    if (!std::isfinite(value))
        return qiroRealText(value);
    if (decimals < 0)
        decimals = 0;
    const bool negative = std::signbit(value);
    // Every double has a finite decimal expansion of at most 1074 decimals, so
    // this prints the exact value; rounding is then done on its digits.
    static constexpr int kExact = 1074;
    std::string buf(std::size_t(kExact + 400), '\0');
    const auto r = std::to_chars(buf.data(), buf.data() + buf.size(), std::fabs(value),
                                 std::chars_format::fixed, kExact);
    std::string digits(buf.data(), r.ptr);
    const std::size_t point = digits.find('.');
    std::string whole = digits.substr(0, point);
    std::string frac = digits.substr(point + 1);
    // A half is judged on the first dropped digit of the exact value, so 4.35, held as 4.3499…,
    // gives "4.3".
    const bool up = std::size_t(decimals) < frac.size() && frac[std::size_t(decimals)] >= '5';
    std::string kept = whole + frac.substr(0, std::size_t(decimals));
    bool carry = up;
    // Carries ripple through nines: 9.96 at one decimal keeps "99", the carry makes it "00", and
    // the leading "1" gives "100", that is "10.0".
    for (std::size_t i = kept.size(); carry && i > 0;) {
        --i;
        if (kept[i] == '9') {
            kept[i] = '0';
        } else {
            ++kept[i];
            carry = false;
        }
    }
    if (carry)
        kept.insert(kept.begin(), '1');
    // Taken after the carry, so an added leading digit lands in the whole part.
    const std::size_t wholeLen = kept.size() - std::size_t(decimals);
    std::string out = kept.substr(0, wholeLen);
    if (decimals > 0)
        out += '.' + kept.substr(wholeLen);
    // The sign is kept only when a digit is non-zero, so -0.04 at one decimal prints "0.0".
    if (negative && kept.find_first_not_of('0') != std::string::npos)
        out.insert(out.begin(), '-');
    return QString::fromLatin1(out.data(), qsizetype(out.size()));
}

QString qiroTextForm(const QiroJson &value)
{
    switch (value.type()) {
    case QiroJson::value_t::string: {
        const std::string &s = value.get_ref<const std::string &>();
        return QString::fromUtf8(s.data(), qsizetype(s.size()));
    }
    case QiroJson::value_t::number_integer:
        return QString::number(value.get<std::int64_t>());
    case QiroJson::value_t::number_unsigned:
        return QString::number(value.get<std::uint64_t>());
    case QiroJson::value_t::number_float:
        return qiroRealText(value.get<double>());
    case QiroJson::value_t::boolean:
        return value.get<bool>() ? QStringLiteral("true") : QStringLiteral("false");
    case QiroJson::value_t::null:
        return QStringLiteral("null");
    default: {
        const std::string s = qiroDump(value);
        return QString::fromUtf8(s.data(), qsizetype(s.size()));
    }
    }
}

} // namespace tivu

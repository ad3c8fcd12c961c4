#pragma once
// JSON of the assistant (member order kept) and the text forms of its values.
#include <QByteArray>
#include <QString>

#include <nlohmann/json.hpp>

#include <optional>

namespace tivu
{

// Blocks keep every member of their source object in the order received.
using QiroJson = nlohmann::ordered_json;

// Parses a whole text as JSON; none when it is not valid JSON or nests too deeply
// (copying and writing JSON recurse, so a hostile reply must not exhaust the stack).
std::optional<QiroJson> qiroParseJson(const char *begin, const char *end);
std::optional<QiroJson> qiroParseJson(const QByteArray &utf8);

// The stored history puts up to three levels above a reply's own (the list,
// the message and its "blocks"; a reply object is itself one block), and it
// is read back with the same nesting limit. A reply nesting deeper than this
// could be shown once and would then make the whole history unreadable.
inline constexpr int kQiroStoreLevels = 3;
int qiroMaxReplyDepth();
// A reply text as JSON, within qiroMaxReplyDepth(); none otherwise.
std::optional<QiroJson> qiroParseReply(const QByteArray &utf8);
// How deeply lists and objects nest in value: 0 for a scalar, 1 for [] or {}.
int qiroDepth(const QiroJson &value);

// Integers as decimal digits, reals by qiroRealText, booleans as true or false,
// texts as they are, lists and maps as compact JSON; null as "null".
QString qiroTextForm(const QiroJson &value);
// The shortest text that reads back as the same real, with at least one
// decimal and never an exponent: 4.0, 0.1, 41.01, 100000.0, 0.0001.
QString qiroRealText(double value);
// Exactly `decimals` decimals, halves rounded away from zero on the exact
// value held (4.25 -> 4.3, 4.26 -> 4.3); "-" only on a non-zero result.
QString qiroFixed(double value, int decimals);
// Compact UTF-8 JSON; invalid UTF-8 in texts is replaced, never thrown.
std::string qiroDump(const QiroJson &value);

} // namespace tivu

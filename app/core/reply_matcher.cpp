#include "core/reply_matcher.h"

namespace tivu
{

void ReplyMatcher::sent(const std::string &kind, qint64 target)
{
    _open[kind].sent(target);
}

std::optional<qint64> ReplyMatcher::answer(const std::string &kind)
{
    const auto it = _open.find(kind);
    return it == _open.end() ? std::nullopt : it->second.answer();
}

bool ReplyMatcher::isOpen(const std::string &kind, qint64 target) const
{
    const auto it = _open.find(kind);
    return it != _open.end() && it->second.contains(target);
}

size_t ReplyMatcher::openCount(const std::string &kind) const
{
    const auto it = _open.find(kind);
    return it == _open.end() ? 0 : it->second.openCount();
}

} // namespace tivu

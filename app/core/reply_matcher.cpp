#include "core/reply_matcher.h"

#include <algorithm>

namespace tivu
{

void ReplyMatcher::sent(const std::string &kind, qint64 target)
{
    std::deque<qint64> &open = _open[kind];
    open.push_back(target);
    while (open.size() > kMaxOpen)
        open.pop_front();
}

std::optional<qint64> ReplyMatcher::answer(const std::string &kind)
{
    const auto it = _open.find(kind);
    if (it == _open.end() || it->second.empty())
        return std::nullopt;
    const qint64 target = it->second.front();
    it->second.pop_front();
    return target;
}

bool ReplyMatcher::isOpen(const std::string &kind, qint64 target) const
{
    const auto it = _open.find(kind);
    return it != _open.end() && std::find(it->second.begin(), it->second.end(), target) != it->second.end();
}

size_t ReplyMatcher::openCount(const std::string &kind) const
{
    const auto it = _open.find(kind);
    return it == _open.end() ? 0 : it->second.size();
}

} // namespace tivu

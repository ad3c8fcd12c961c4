/*
 * Keeps one reply queue per request kind, created on the first request of that kind, and matches
 * each reply to the oldest open request of its kind.
 */
#include "core/reply_matcher.h"

namespace tivu
{

quint64 ReplyMatcher::sent(const std::string &kind, qint64 target)
{
    auto it = _open.find(kind);
    if (it == _open.end())
        it = _open.emplace(kind, ReplyQueue<qint64>(_expiryMs)).first;
    // The serial counter is shared by all kinds and pre-incremented, so the first request gets 1.
    return it->second.sent(target, ++_serial);
}

std::optional<ReplyMatcher::Answered> ReplyMatcher::answerRequest(const std::string &kind)
{
    const auto it = _open.find(kind);
    if (it == _open.end())
        return std::nullopt;
    const auto open = it->second.answerOpen();
    if (!open)
        return std::nullopt;
    return Answered{open->request, open->serial};
}

std::optional<qint64> ReplyMatcher::answer(const std::string &kind)
{
    const std::optional<Answered> a = answerRequest(kind);
    return a ? std::optional<qint64>(a->target) : std::nullopt;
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

void ReplyMatcher::setExpiryMs(qint64 ms)
{
    _expiryMs = ms;
    // Existing queues take the new limit too; queues made later get it from _expiryMs.
    for (auto &[kind, queue] : _open)
        queue.setExpiryMs(ms);
}

} // namespace tivu

#include "core/service/reply_matcher.h"

namespace tivu
{

quint64 ReplyMatcher::sent(const std::string &kind, qint64 target)
{
    return _open.sent(Request{kind, target, _written}, ++_serial);
}

std::optional<ReplyMatcher::Answered> ReplyMatcher::answerRequest(const std::string &kind,
                                                                  std::optional<qint64> named)
{
    const auto open = _open.take(
        [&](const Request &r) { return r.kind == kind && (named ? r.target == *named : !r.namedOnly); });
    if (!open)
        return std::nullopt;
    settle(open->request.command);
    return Answered{open->request.target, open->serial};
}

std::optional<qint64> ReplyMatcher::answer(const std::string &kind, std::optional<qint64> named)
{
    const std::optional<Answered> a = answerRequest(kind, named);
    return a ? std::optional<qint64>(a->target) : std::nullopt;
}

std::optional<ReplyMatcher::Refused> ReplyMatcher::refuse()
{
    const auto oldest = _open.answerOpen();
    if (!oldest)
        return std::nullopt;
    const Request &r = oldest->request;
    // A command between the last one known answered and this request may be
    // the one refused; then this request's own reply may still come, and would
    // answer the next request of its kind.
    if (r.command > _settled + 1)
        _open.forEach([&](Request &o) {
            if (o.kind == r.kind)
                o.namedOnly = true;
        });
    settle(r.command);
    return Refused{r.kind, r.target, oldest->serial};
}

bool ReplyMatcher::isOpen(const std::string &kind, qint64 target) const
{
    return _open.count([&](const Request &r) { return r.kind == kind && r.target == target; }) > 0;
}

bool ReplyMatcher::isOpenSerial(quint64 serial) const
{
    return _open.hasSerial(serial);
}

size_t ReplyMatcher::openCount(const std::string &kind) const
{
    return _open.count([&](const Request &r) { return r.kind == kind; });
}

} // namespace tivu

#pragma once
// Requests whose replies name nothing to match them by: each request that went
// out is remembered in order, and a reply is taken as the answer to the oldest
// one still open. A new connection forgets them all, as no reply to a request
// sent on the old one can come any more.
#include <QtGlobal>

#include <algorithm>
#include <deque>
#include <optional>

namespace tivu
{

template <typename T> class ReplyQueue
{
public:
    // A client never has this many requests of one kind open; a server that
    // leaves them unanswered must not grow the queue without end (past it the
    // oldest is forgotten, and its reply then answers the next one).
    static constexpr size_t kMaxOpen = 256;

    void sent(const T &request)
    {
        if (_open.size() >= kMaxOpen)
            _open.pop_front();
        _open.push_back(request);
    }
    // The request a reply answers; none when no request is open.
    std::optional<T> answer()
    {
        if (_open.empty())
            return std::nullopt;
        T front = _open.front();
        _open.pop_front();
        return front;
    }
    bool contains(const T &request) const
    {
        return std::find(_open.begin(), _open.end(), request) != _open.end();
    }
    void clear() { _open.clear(); }
    size_t openCount() const { return _open.size(); }

private:
    std::deque<T> _open;
};

} // namespace tivu

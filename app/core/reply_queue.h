#pragma once
// Requests whose replies name nothing to match them by: each request that went
// out is remembered in order, and a reply is taken as the answer to the oldest
// one still open. A new connection forgets them all, as no reply to a request
// sent on the old one can come any more.
#include <QtGlobal>

#include <deque>
#include <optional>

namespace tivu
{

template <typename T> class ReplyQueue
{
public:
    // A client never has this many requests of one kind open; a server that
    // leaves them unanswered must not grow the queue without end.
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
    void clear() { _open.clear(); }
    size_t openCount() const { return _open.size(); }

private:
    std::deque<T> _open;
};

} // namespace tivu

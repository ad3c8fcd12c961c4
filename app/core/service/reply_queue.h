#pragma once
// Requests whose replies name nothing to match them by: each request that went
// out is remembered in order, and a reply is taken as the answer to the oldest
// open one it can answer. A new connection forgets them all, as no reply to a
// request sent on the old one can come any more. A queue may give requests up
// after a time limit, for servers that leave some unanswered.
#include <QtGlobal>

#include <algorithm>
#include <deque>
#include <optional>

#include "core/clock.h"

namespace tivu
{

template <typename T> class ReplyQueue
{
public:
    // A client never has this many requests open; a server that leaves them
    // unanswered must not grow the queue without end (past it the oldest is
    // forgotten).
    static constexpr size_t kMaxOpen = 256;

    struct Open {
        T request;
        quint64 serial = 0;
        qint64 sentAtMs = 0;
    };

    // 0 or less keeps requests until answered.
    explicit ReplyQueue(qint64 expiryMs = 0) : _expiryMs(expiryMs) {}

    // Requests older than ms are given up; 0 or less keeps them until answered.
    void setExpiryMs(qint64 ms) { _expiryMs = ms; }
    qint64 expiryMs() const { return _expiryMs; }

    // Remembers a request; the serial tells later requests from earlier ones.
    quint64 sent(const T &request, quint64 serial = 0)
    {
        if (_open.size() >= kMaxOpen)
            _open.pop_front();
        _open.push_back(Open{request, serial, clock().elapsedMs()});
        return serial;
    }
    // The oldest open request for which answers(request) holds, now taken off;
    // none when there is none.
    template <typename Pred> std::optional<Open> take(Pred answers)
    {
        expire();
        const auto it = std::find_if(_open.begin(), _open.end(),
                                     [&](const Open &o) { return !expired(o) && answers(o.request); });
        if (it == _open.end())
            return std::nullopt;
        Open found = *it;
        _open.erase(it);
        return found;
    }
    template <typename F> void forEach(F change)
    {
        for (Open &o : _open)
            change(o.request);
    }
    // The open request a reply answers, now taken off; none when none is open.
    std::optional<Open> answerOpen()
    {
        return take([](const T &) { return true; });
    }
    std::optional<T> answer()
    {
        const std::optional<Open> o = answerOpen();
        return o ? std::optional<T>(o->request) : std::nullopt;
    }
    template <typename Pred> size_t count(Pred pred) const
    {
        return size_t(std::count_if(_open.begin(), _open.end(),
                                    [&](const Open &o) { return !expired(o) && pred(o.request); }));
    }
    // Whether the request sent with this serial is still open.
    bool hasSerial(quint64 serial) const
    {
        return std::any_of(_open.begin(), _open.end(),
                           [&](const Open &o) { return !expired(o) && o.serial == serial; });
    }
    size_t openCount() const
    {
        return count([](const T &) { return true; });
    }
    void clear() { _open.clear(); }

private:
    bool expired(const Open &o) const
    {
        return _expiryMs > 0 && clock().elapsedMs() - o.sentAtMs >= _expiryMs;
    }
    void expire()
    {
        _open.erase(std::remove_if(_open.begin(), _open.end(), [this](const Open &o) { return expired(o); }),
                    _open.end());
    }

    std::deque<Open> _open;
    qint64 _expiryMs;
};

} // namespace tivu

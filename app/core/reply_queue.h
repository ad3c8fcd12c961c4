#pragma once
// Requests whose replies name nothing to match them by: each request that went
// out is remembered in order, and a reply is taken as the answer to the oldest
// one still open. A new connection forgets them all, as no reply to a request
// sent on the old one can come any more. A refused request is never answered
// (the server's "error" names no request), so an open request expires after a
// time limit: otherwise every later reply would answer one request late.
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
    // A client never has this many requests of one kind open; a server that
    // leaves them unanswered must not grow the queue without end (past it the
    // oldest is forgotten, and its reply then answers the next one).
    static constexpr size_t kMaxOpen = 256;
    static constexpr qint64 kDefaultExpiryMs = 15000;

    struct Open {
        T request;
        quint64 serial = 0;
        qint64 sentAtMs = 0;
    };

    explicit ReplyQueue(qint64 expiryMs = kDefaultExpiryMs) : _expiryMs(expiryMs) {}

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
    // The open request a reply answers, now taken off; none when none is open.
    std::optional<Open> answerOpen()
    {
        expire();
        if (_open.empty())
            return std::nullopt;
        Open front = _open.front();
        _open.pop_front();
        return front;
    }
    std::optional<T> answer()
    {
        const std::optional<Open> o = answerOpen();
        return o ? std::optional<T>(o->request) : std::nullopt;
    }
    bool contains(const T &request) const
    {
        return std::any_of(_open.begin(), _open.end(),
                           [&](const Open &o) { return o.request == request && !expired(o); });
    }
    void clear() { _open.clear(); }
    size_t openCount() const
    {
        return size_t(
            std::count_if(_open.begin(), _open.end(), [this](const Open &o) { return !expired(o); }));
    }

private:
    bool expired(const Open &o) const
    {
        return _expiryMs > 0 && clock().elapsedMs() - o.sentAtMs >= _expiryMs;
    }
    void expire()
    {
        while (!_open.empty() && expired(_open.front()))
            _open.pop_front();
    }

    std::deque<Open> _open;
    qint64 _expiryMs;
};

} // namespace tivu

#pragma once
// Replies that carry no request id ("groupLink", "channelLink", "groupMembers",
// "orgInviteLink", "secVerified" for "verifyCode"). The server answers commands
// in the order they came, so:
// - a reply that names its target (a group, channel, organisation or contact)
//   answers the oldest open request of its kind for that target;
// - a reply that names none answers the oldest open request of its kind;
// - an "error" names nothing at all: while requests are open it is taken as
//   the refusal of the oldest of them, whatever its kind. When a command sent
//   before that request may still be unanswered, the error may be that
//   command's instead, and that request's own reply may still come: the other
//   open requests of its kind then take only replies that name them, so a
//   refusal costs a retry, never another request's answer.
// A new connection answers none of the old requests: the service clears them
// whenever it connects again. A request still unanswered after the limit (what
// the page that asked waits for it) is given up.
#include <QtGlobal>

#include <optional>
#include <string>

#include "core/service/reply_queue.h"

namespace tivu
{

class ReplyMatcher
{
public:
    // How long a request waits for its reply; a dialog that asked waits as long.
    static constexpr qint64 kLimitMs = 5000;

    struct Answered {
        qint64 target = 0;
        // The serial of the request answered; serials grow with every request.
        quint64 serial = 0;
    };
    struct Refused {
        std::string kind;
        qint64 target = 0;
        quint64 serial = 0;
    };

    explicit ReplyMatcher(qint64 limitMs = kLimitMs) : _open(limitMs) {}

    // Any command was written to the connection (requests included), in order.
    void wrote() { ++_written; }
    // The request of kind for target (a group, organisation or contact id) that
    // was just written; its serial.
    quint64 sent(const std::string &kind, qint64 target);
    // A reply of kind arrived, naming its target or not: the request it
    // answers, now taken off; none when it answers no open request.
    std::optional<Answered> answerRequest(const std::string &kind,
                                          std::optional<qint64> named = std::nullopt);
    std::optional<qint64> answer(const std::string &kind, std::optional<qint64> named = std::nullopt);
    // An "error" arrived: the request it refuses, now taken off; none when no
    // request is open.
    std::optional<Refused> refuse();
    // Whether a request of kind for target still waits for its reply.
    bool isOpen(const std::string &kind, qint64 target) const;
    // Whether the request with this serial still waits for its reply.
    bool isOpenSerial(quint64 serial) const;
    size_t openCount(const std::string &kind) const;
    // The serial the next request will get.
    quint64 nextSerial() const { return _serial + 1; }
    void setExpiryMs(qint64 ms) { _open.setExpiryMs(ms); }
    qint64 expiryMs() const { return _open.expiryMs(); }
    // Forgets every open request: none of the commands written so far is
    // answered any more.
    void clear()
    {
        _open.clear();
        _settled = _written;
    }

private:
    struct Request {
        std::string kind;
        qint64 target = 0;
        quint64 command = 0;    // its place among every command written
        bool namedOnly = false; // order no longer tells which reply is its own
    };
    void settle(quint64 command) { _settled = std::max(_settled, command); }

    ReplyQueue<Request> _open;
    quint64 _serial = 0;
    quint64 _written = 0;
    // Every command up to this one has been answered (or never will be).
    quint64 _settled = 0;
};

} // namespace tivu

#pragma once
// Replies that name no request ("groupLink", "channelLink", "groupMembers",
// "orgInviteLink"). The server answers the requests of one kind in the order
// they came, so each reply is the answer to the oldest request of its kind that
// is still open. A new connection answers none of the old requests: the service
// clears the open ones whenever it connects again. A refused request is never
// answered, so open requests expire after a time limit.
#include <QtGlobal>

#include <optional>
#include <string>
#include <unordered_map>

#include "core/reply_queue.h"

namespace tivu
{

class ReplyMatcher
{
public:
    struct Answered {
        qint64 target = 0;
        // The serial of the request answered; serials grow with every request.
        quint64 serial = 0;
    };

    explicit ReplyMatcher(qint64 expiryMs = ReplyQueue<qint64>::kDefaultExpiryMs) : _expiryMs(expiryMs) {}

    // A request of kind for target (a group or organisation id) went out; its serial.
    quint64 sent(const std::string &kind, qint64 target);
    // A reply of kind arrived: the target of the oldest open request, which is
    // now answered; none when no request of that kind is open.
    std::optional<qint64> answer(const std::string &kind);
    std::optional<Answered> answerRequest(const std::string &kind);
    // Whether a request of kind for target still waits for its reply.
    bool isOpen(const std::string &kind, qint64 target) const;
    size_t openCount(const std::string &kind) const;
    // The serial the next request will get.
    quint64 nextSerial() const { return _serial + 1; }
    void setExpiryMs(qint64 ms);
    qint64 expiryMs() const { return _expiryMs; }
    // Forgets every open request.
    void clear() { _open.clear(); }

private:
    std::unordered_map<std::string, ReplyQueue<qint64>> _open;
    qint64 _expiryMs;
    quint64 _serial = 0;
};

} // namespace tivu

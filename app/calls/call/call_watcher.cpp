/*
 * Turns the service's pending one-to-one and group call records into call pages. The checks run on
 * service changes and wait until the host's window has a navigator. Each check takes the record's
 * call id and skips it if this watcher last handled it or if it is remembered for this service in
 * a bounded set. Otherwise it parses the record with the member helpers and then opens a page,
 * sends a busy reply or drops the record. The group check runs first, inside the one-to-one check.
 * The seen-id sets are process-wide statics keyed by the service's address.
 */
#include "calls/call/call_watcher.h"

#include "calls/call/call_pages.h"
#include "calls/call/call_screen.h"
#include "calls/calls_texts.h"
#include "core/app_state.h"
#include "core/call_ids.h"
#include "core/core_texts.h"
#include "core/service/tivu_service.h"
#include "ui/frame/app_frame.h"
#include "ui/frame/routes.h"

#include <QHash>
#include <QSet>
#include <QStringList>

#include <cmath>

namespace tivu
{

namespace
{

// A text member: missing gives fallback; another type or a huge text gives none.
std::optional<QString> textMember(const nlohmann::json &o, const char *key, const QString &fallback,
                                  qsizetype maxChars)
{
    const auto it = o.find(key);
    if (it == o.end() || it->is_null())
        return fallback;
    // A UTF-8 byte count above four times the limit cannot fit maxChars UTF-16 units, so it is
    // refused before conversion; the exact length is checked afterwards.
    if (!it->is_string() || it->get_ref<const std::string &>().size() > size_t(maxChars) * 4)
        return std::nullopt;
    const QString s = QString::fromStdString(it->get<std::string>());
    if (s.size() > maxChars)
        return std::nullopt;
    return s;
}

std::optional<bool> boolMember(const nlohmann::json &o, const char *key)
{
    const auto it = o.find(key);
    // A missing or null flag reads as false; any non-boolean, including 0 or 1, is refused.
    if (it == o.end() || it->is_null())
        return false;
    if (!it->is_boolean())
        return std::nullopt;
    return it->get<bool>();
}

// A whole number within the id range; a number with a fraction is refused.
std::optional<qint64> idMember(const nlohmann::json &v)
{
    // Floats are taken only as whole numbers up to 9e15 in magnitude, which stays inside the range
    // where doubles hold integers exactly. For example, 42.0 gives 42 and 42.5 gives none.
    constexpr double kLimit = 9.0e15;
    if (v.is_number_integer()) {
        if (v.is_number_unsigned() && v.get<quint64>() > quint64(std::numeric_limits<qint64>::max()))
            return std::nullopt;
        return v.get<qint64>();
    }
    if (v.is_number_float()) {
        const double d = v.get<double>();
        if (!std::isfinite(d) || std::floor(d) != d || std::fabs(d) > kLimit)
            return std::nullopt;
        return qint64(d);
    }
    return std::nullopt;
}

// Call ids seen in this run, the oldest forgotten first.
class SeenIds
{
public:
    bool contains(const QString &id) const { return _set.contains(id); }
    void insert(const QString &id)
    {
        if (_set.contains(id))
            return;
        _set.insert(id);
        _order.append(id);
        // With 256 ids held, a new id pushes the oldest out of the set. Inserting a known id again
        // does not refresh its place.
        while (_order.size() > CallWatcher::kSeenCallIds)
            _set.remove(_order.takeFirst());
    }
    void clear()
    {
        _set.clear();
        _order.clear();
    }

private:
    QSet<QString> _set;
    QStringList _order;
};

// Per server client: a test may run several client sides in one process.
QHash<const TivuService *, SeenIds> &seenCallsBy()
{
    // Function-local statics keep the sets for the life of the process, shared by every watcher of
    // the same service.
    static QHash<const TivuService *, SeenIds> s;
    return s;
}

QHash<const TivuService *, SeenIds> &seenGroupCallsBy()
{
    static QHash<const TivuService *, SeenIds> s;
    return s;
}

} // namespace

void CallWatcher::forgetSeenCallIds()
{
    seenCallsBy().clear();
    seenGroupCallsBy().clear();
}

std::optional<QString> pendingCallId(const nlohmann::json &record)
{
    const auto id = callIdOf(record);
    // callIdOf's result is kept only when its length is within kMaxIdChars; anything else gives
    // none.
    if (!id || id->size() > CallWatcher::kMaxIdChars)
        return std::nullopt;
    return id;
}

std::optional<CallArgs> incomingCallArgs(const nlohmann::json &offer)
{
    const auto callId = pendingCallId(offer);
    if (!callId)
        return std::nullopt;
    const auto chat = offer.find("chatId");
    // The chat id must be a JSON integer here, so a float such as 5.0 is refused before idMember.
    // An unsigned value above the qint64 range still fails inside idMember.
    if (chat == offer.end() || !chat->is_number_integer())
        return std::nullopt;
    const auto chatId = idMember(*chat);
    const auto name = textMember(offer, "fromName", callstexts::unknownName(), CallWatcher::kMaxNameChars);
    const auto video = boolMember(offer, "video");
    if (!chatId || !name || !video)
        return std::nullopt;
    CallArgs a;
    a.outgoing = false;
    a.chatId = *chatId;
    a.fromName = *name;
    a.video = *video;
    a.callId = *callId;
    // A missing or null sdp leaves a.sdp at its default; an sdp that is not an object drops the
    // whole offer.
    if (const auto sdp = offer.find("sdp"); sdp != offer.end() && !sdp->is_null()) {
        if (!sdp->is_object())
            return std::nullopt;
        // The page checks the members; a description far beyond any real one is refused here.
        const auto text = sdp->find("sdp");
        if (text != sdp->end() && text->is_string() &&
            text->get_ref<const std::string &>().size() > size_t(CallScreen::kMaxSdpChars) * 4)
            return std::nullopt;
        a.sdp = *sdp;
    }
    return a;
}

std::optional<GroupCallArgs> incomingGroupCallArgs(const nlohmann::json &ring)
{
    const auto callId = pendingCallId(ring);
    if (!callId)
        return std::nullopt;
    GroupCallArgs a;
    a.outgoing = false;
    a.callId = *callId;
    // Unlike chatId, a group id may be absent, in which case a.groupId keeps its default, and it
    // may be a whole float.
    if (const auto g = ring.find("groupId"); g != ring.end() && !g->is_null()) {
        const auto id = idMember(*g);
        if (!id)
            return std::nullopt;
        a.groupId = *id;
    }
    const auto name =
        textMember(ring, "groupName", coretexts::groupFallbackName(), CallWatcher::kMaxNameChars);
    const auto video = boolMember(ring, "video");
    if (!name || !video)
        return std::nullopt;
    a.groupName = *name;
    a.video = *video;
    return a;
}

CallWatcher::CallWatcher(QWidget *host, TivuService *service)
    : QObject(host), _host(host), _service(service ? *service : tivu()),
      _busy([] { return inCall || inGroupCall; })
{
}

bool CallWatcher::_canShow() const
{
    // _host is a QPointer, so a deleted host also leaves nowhere to show a page.
    AppFrame *frame = _host ? AppFrame::of(_host) : nullptr;
    return frame && frame->navigator();
}

void CallWatcher::_checkIncomingCall()
{
    // Until the home screen is in a window nothing is handled, so no record is
    // marked as seen without its page.
    if (!_canShow())
        return;
    _checkIncomingGroupCall();
    if (!_service.pendingCall)
        return;
    const nlohmann::json &offer = *_service.pendingCall;
    // An offer without a usable call id opens nothing and gets no reply.
    const auto callId = pendingCallId(offer);
    SeenIds &seen = seenCallsBy()[&_service];
    // The id is marked seen before the record is parsed, so a malformed offer is skipped for good
    // rather than retried on every change.
    if (!callId || callId == _lastCallId || seen.contains(*callId))
        return;
    _lastCallId = callId;
    seen.insert(*callId);
    const auto args = incomingCallArgs(offer);
    if (!args)
        return;
    // A busy reply goes only to offers that parsed, and no page opens for them.
    if (_busy()) {
        _service.callBusy(args->chatId, args->callId);
        return;
    }
    openCallScreen(_host, *args, &_service);
}

void CallWatcher::_checkIncomingGroupCall()
{
    if (!_canShow() || !_service.pendingGroupCall)
        return;
    const nlohmann::json &ring = *_service.pendingGroupCall;
    const auto callId = pendingCallId(ring);
    SeenIds &seen = seenGroupCallsBy()[&_service];
    if (!callId || callId == _lastGroupCallId || seen.contains(*callId))
        return;
    _lastGroupCallId = callId;
    seen.insert(*callId);
    // A ring during any call is ignored: nothing sent, nothing shown.
    if (_busy())
        return;
    // Because parsing comes after the busy check, a ring that arrives during a call is marked seen
    // and is never shown later.
    const auto args = incomingGroupCallArgs(ring);
    if (!args)
        return;
    // Without a registered group call route, the ring is used up without anything being shown.
    if (routes().groupCallPage)
        routes().groupCallPage(_host, *args);
}

} // namespace tivu

// Replies that replace one field or one list, call signalling and server notices.
// Every list is decoded completely before it is assigned, so a bad element
// leaves the field as it was.
#include "core/service/tivu_service.h"

#include <limits>
#include <string_view>
#include <unordered_map>

#include "core/app_snack.h"
#include "core/service/service_texts.h"

namespace tivu
{

namespace
{

using Fn = void (*)(TivuService &, const Json &);

// A reply that replaces one field or one list: its name, the lists of the
// change set it changes (noted once the handler has run, also when it kept
// what it was sent) and the handler.
struct ListEvent {
    std::string_view event;
    quint32 lists;
    Fn handler;
};
using Index = std::unordered_map<std::string_view, const ListEvent *>;

QList<MsgPtr> msgList(const Json &e, std::string_view key)
{
    return wire::mapEach(e, key, [](const Json &item) { return std::make_shared<Msg>(Msg::fromJson(item)); });
}

// The target a reply names in key (a group, organisation or contact id), when
// it names one; a member of another type names none, and fails the reply when
// it is decoded after its request was taken off.
std::optional<qint64> namedTarget(const Json &e, std::string_view key)
{
    const Json *v = wire::find(e, key);
    if (!v || v->is_null())
        return std::nullopt;
    try {
        return wire::toInteger(*v, key);
    } catch (const DecodeError &) {
        return std::nullopt;
    }
}

// A group's or channel's link: the request is taken off before decoding, so a
// bad reply still ends it; a reply that answers nothing is dropped.
void takeLink(TivuService &s, const Json &e, const std::string &kind)
{
    const auto asked = s._replies.answerRequest(kind, namedTarget(e, "chatId"));
    if (!asked)
        return;
    wire::optInteger(e, "chatId");
    std::optional<QString> link = wire::optText(e, "link");
    s.shareLinkValue = std::move(link);
    s.shareLinkChatId = asked->target;
    s.shareLinkSerial = asked->serial;
}

template <std::size_t N> Index indexOf(const ListEvent (&events)[N])
{
    Index index;
    for (const ListEvent &event : events)
        index.emplace(event.event, &event);
    return index;
}

} // namespace

bool TivuService::_dispatchLists(const std::string &t, const Json &e)
{
    using D = ServiceDelta;
    static const ListEvent events[] = {
        {"locations", D::Locations,
         [](TivuService &s, const Json &e) { s.locations = wire::maps(e, "items"); }},
        {"blocked", D::Blocked, [](TivuService &s, const Json &e) { s.blocked = wire::maps(e, "items"); }},
        // Shown as stored: encrypted ones stay encrypted.
        {"starredList", D::Starred,
         [](TivuService &s, const Json &e) { s.starredList = msgList(e, "items"); }},
        {"tasks", D::Workspace,
         [](TivuService &s, const Json &e) { s.tasks = wire::records<Task>(e, "items"); }},
        {"events", D::Workspace,
         [](TivuService &s, const Json &e) { s.events = wire::records<CalEvent>(e, "items"); }},
        {"notes", D::Workspace,
         [](TivuService &s, const Json &e) { s.notes = wire::records<Note>(e, "items"); }},
        {"statuses", D::Statuses,
         [](TivuService &s, const Json &e) {
             QList<StatusItem> mine = wire::records<StatusItem>(e, "mine");
             QList<StatusItem> others = wire::records<StatusItem>(e, "contacts");
             s.myStatuses = std::move(mine);
             s.contactStatuses = std::move(others);
         }},
        {"statusViewers", D::Statuses,
         [](TivuService &s, const Json &e) {
             // An answer for a status nobody is looking at any more is dropped.
             const Json *id = wire::find(e, "id");
             if (!s.statusViewersId || !id || !id->is_number_integer() ||
                 id->get<qint64>() != *s.statusViewersId)
                 return;
             s.statusViewers = wire::maps(e, "items");
         }},
        {"noteSearchResult", D::Workspace,
         [](TivuService &s, const Json &e) { s.noteSearchResults = wire::records<Note>(e, "items"); }},
        {"noteTags", D::Workspace,
         [](TivuService &s, const Json &e) { s.noteTagPool = wire::texts(e, "items"); }},
        {"timeline", D::Workspace,
         [](TivuService &s, const Json &e) { s.timeline = wire::records<TimelineItem>(e, "items"); }},
        {"orgs", D::Workspace,
         [](TivuService &s, const Json &e) { s.orgs = wire::records<OrgInfo>(e, "items"); }},
        {"linkedNotes", D::Workspace,
         [](TivuService &s, const Json &e) { s.linkedNotes = wire::records<Note>(e, "items"); }},
        {"agents", D::Workspace,
         [](TivuService &s, const Json &e) { s.agents = wire::records<AiAgent>(e, "items"); }},
        {"groupMembers", D::Members,
         [](TivuService &s, const Json &e) {
             // Answered before decoding: a bad reply still ends its request,
             // and one that answers nothing is not shown anywhere.
             const std::optional<qint64> chat = s._replies.answer("groupMembers", namedTarget(e, "chatId"));
             if (!chat)
                 return;
             wire::optInteger(e, "chatId");
             std::optional<QString> role = wire::optText(e, "myRole");
             std::vector<Json> members = wire::maps(e, "members");
             s.myRole = std::move(role);
             s.groupMembers = std::move(members);
             s.groupMembersChatId = chat;
         }},
        {"orgMembers", D::Workspace,
         [](TivuService &s, const Json &e) {
             std::optional<qint64> org = wire::optInteger(e, "orgId");
             std::vector<Json> members = wire::maps(e, "members");
             s.orgMembersOrgId = org;
             s.orgMembers = std::move(members);
         }},
        {"universalSearchResult", D::Search,
         [](TivuService &s, const Json &e) {
             const Json *results = wire::optObject(e, "results");
             s.searchResults =
                 results ? UniversalSearchResults::fromJson(*results) : UniversalSearchResults();
         }},
        {"graphResult", D::Workspace,
         [](TivuService &s, const Json &e) { s.graphResult = GraphResult::fromJson(e); }},
        {"dashboardConfig", D::Workspace,
         [](TivuService &s, const Json &e) {
             // Taken off before decoding, so a bad reply still ends its request.
             const std::optional<quint64> asked = s._dashboardAsked.answer();
             // A reply to a request sent before the last save would undo it; one
             // that answers no request may be that late.
             if (asked ? *asked != s._dashboardSaves : s._dashboardSaves > 0)
                 return;
             const Json *items = wire::optArray(e, "items");
             s.dashboardConfig = items ? std::optional<Json>(*items) : std::nullopt;
             s.dashboardLoaded = true;
             ++s.dashboardConfigVersion;
         }},
        {"groupLink", D::Other, [](TivuService &s, const Json &e) { takeLink(s, e, "groupLink"); }},
        {"channelLink", D::Other, [](TivuService &s, const Json &e) { takeLink(s, e, "channelLink"); }},
        {"secCode", D::Other,
         [](TivuService &s, const Json &e) {
             const std::optional<qint64> chatId = wire::optInteger(e, "chatId");
             std::optional<QString> code = wire::optText(e, "code");
             s.secCodeChatId = chatId;
             s.secCode = std::move(code);
             s.secVerified = wire::flag(e, "verified");
         }},
        {"secVerified", D::Other,
         [](TivuService &s, const Json &e) {
             // Only the answer to a contact's own request marks that contact.
             const std::optional<qint64> chat = s._replies.answer("verifyCode", namedTarget(e, "chatId"));
             wire::optInteger(e, "chatId");
             s.secVerifiedChatId = chat;
             s.secVerifiedEvent = wire::flag(e, "verified");
             ++s.secVerifiedEvents;
             if (s.secVerifiedChatId && *s.secVerifiedEvent) {
                 const bool asked = s.keyPins.asksBeforeSend(*s.secVerifiedChatId);
                 if (!s.keyPins.recordVerified(*s.secVerifiedChatId,
                                               s._verifyKeys.value(*s.secVerifiedChatId)))
                     showAppSnack(servicetexts::verifiedNotSaved());
                 // The key in use was compared: what waited for an answer about it goes.
                 if (asked && !s.keyPins.asksBeforeSend(*s.secVerifiedChatId))
                     s._releaseHeld();
             }
         }},
        {"telsizData", D::Telsiz,
         [](TivuService &s, const Json &e) {
             const QString group = wire::requiredText(e, "group");
             auto info = std::make_shared<TelsizInfo>(TelsizInfo::fromJson(e));
             // The group heard from longest ago makes room.
             const auto holds = [&s](const QString &k) { return s.telsiz.contains(k); };
             if (!s.telsiz.contains(group) && s.telsiz.size() >= TivuService::kMaxTelsizGroups) {
                 if (const std::optional<QString> oldest = s._telsizOrder.takeOldest(holds))
                     s.telsiz.remove(*oldest);
                 else
                     s.telsiz.erase(s.telsiz.begin());
             }
             s.telsiz.insert(group, std::move(info));
             s._telsizOrder.touch(group);
             s._telsizOrder.compact(s.telsiz.size(), holds);
         }},
        {"telsizLog", D::Telsiz,
         [](TivuService &s, const Json &e) {
             const Json *g = wire::find(e, "group");
             if (!g || !g->is_string())
                 return;
             const auto it = s.telsiz.find(toQString(g->get_ref<const std::string &>()));
             if (it == s.telsiz.end() || !it.value())
                 return;
             it.value()->text = wire::strictText(e, "text");
         }},
        {"info", 0,
         [](TivuService &, const Json &e) {
             const Json *text = wire::find(e, "text");
             if (!text || text->is_null() || wire::textForm(*text).isEmpty())
                 return;
             showAppSnack(wire::toText(*text, "text"));
         }},
        {"orgInviteLink", D::Workspace,
         [](TivuService &s, const Json &e) {
             // Matched to its request by the organisation it names, else by
             // order (taken off before decoding, so a bad reply still ends it);
             // one that answers nothing is not shown anywhere.
             const auto org = s._replies.answerRequest("orgInviteLink", namedTarget(e, "orgId"));
             if (!org)
                 return;
             wire::optInteger(e, "orgId");
             std::optional<QString> link = wire::optText(e, "link");
             s.orgInviteLink = std::move(link);
             s.orgInviteLinkOrgId = org->target;
             s.orgInviteLinkSerial = org->serial;
         }},
    };
    static const Index index = indexOf(events);
    const auto it = index.find(t);
    if (it == index.end())
        return false;
    it->second->handler(*this, e);
    if (it->second->lists)
        _noteLists(it->second->lists);
    return true;
}

bool TivuService::_dispatchFields(const std::string &t, const Json &e)
{
    if (t == "error") {
        // The refusal of the oldest open request: the server answers in order.
        _replies.refuse();
        return _dispatchLists("info", e);
    }
    _onCallEvent(e, t);
    return true;
}

void TivuService::_onCallEvent(const Json &e, const std::string &t)
{
    static const std::unordered_map<std::string_view, int> calls = {
        {"callOffer", 1},         {"groupCallRing", 2},   {"callAnswer", 0},
        {"callIceCandidate", 0},  {"callEnd", 0},         {"callReject", 0},
        {"callBusy", 0},          {"groupCallState", 0},  {"groupCallPeerJoined", 0},
        {"groupCallPeerLeft", 0}, {"groupCallSignal", 0}, {"groupCallEnded", 0},
    };
    const auto it = calls.find(t);
    if (it == calls.end())
        return; // unknown event: nothing but the liveness fields
    if (it->second == 1) {
        pendingCall = e;
        missedCalls = missedCalls < std::numeric_limits<int>::max() ? missedCalls + 1 : missedCalls;
        _noteLists(ServiceDelta::Calls);
    } else if (it->second == 2) {
        pendingGroupCall = e;
        missedCalls = missedCalls < std::numeric_limits<int>::max() ? missedCalls + 1 : missedCalls;
        _noteLists(ServiceDelta::Calls);
    }
    Q_EMIT callEvent(e);
}

} // namespace tivu

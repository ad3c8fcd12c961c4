// Chats, messages, contacts, groups, communities and stories.
#include "core/service/tivu_commands.h"
#include "core/service/tivu_service.h"

#include <QObject>

namespace tivu
{

TivuCommands::TivuCommands() : _httpContext(std::make_unique<QObject>()) {}

TivuCommands::~TivuCommands() = default;

// --- chats and messages ---

void TivuCommands::react(const Chat &chat, qint64 itemId, const QString &emoji, bool on)
{
    _send(CmdBuilder("react")
              .add("chatKind", chat.chatKind)
              .add("chatId", chat.chatId)
              .add("itemId", itemId)
              .add("emoji", emoji)
              .add("on", on)
              .cmd());
}

void TivuCommands::deleteMsg(const Chat &chat, qint64 itemId, bool everyone)
{
    _send(CmdBuilder("deleteMsg")
              .add("chatKind", chat.chatKind)
              .add("chatId", chat.chatId)
              .add("itemId", itemId)
              .add("mode", everyone ? "broadcast" : "internal")
              .cmd());
}

void TivuCommands::star(qint64 itemId, bool on)
{
    _send(CmdBuilder("star").add("itemId", itemId).add("on", on).cmd());
}

void TivuCommands::loadStarred()
{
    _send(command("getStarred"));
}

void TivuCommands::setDisappear(qint64 chatId, qint64 seconds, bool silent)
{
    _send(CmdBuilder("setDisappear")
              .add("chatId", chatId)
              .add("seconds", seconds)
              .addIf(silent, "silent", true)
              .cmd());
}

void TivuCommands::blockContact(qint64 chatId)
{
    _send(CmdBuilder("blockContact").add("chatId", chatId).cmd());
}

void TivuCommands::unblockContact(const std::optional<QString> &uid)
{
    _send(CmdBuilder("unblockContact").add("uid", uid).cmd());
}

void TivuCommands::loadBlocked()
{
    _send(command("blockedList"));
}

quint64 TivuCommands::shareLink(const QString &command, qint64 chatId)
{
    // The reply names no chat: it is matched to this request by order.
    const std::string t = toStd(command);
    _send(CmdBuilder(t.c_str()).add("chatId", chatId).cmd());
    return _hasChannel() ? _replies.sent(t, chatId) : 0;
}

void TivuCommands::addContact(const QString &query)
{
    _send(CmdBuilder("addContact").add("query", query).cmd());
}

void TivuCommands::setName(const QString &name)
{
    _send(CmdBuilder("setName").add("name", name).cmd());
}

void TivuCommands::setNoAdd(bool noAdd)
{
    _send(CmdBuilder("setPrivacy").add("noAdd", noAdd).cmd());
}

void TivuCommands::universalSearch(const QString &query)
{
    _send(CmdBuilder("universalSearch").add("query", query).cmd());
}

void TivuCommands::getCode(qint64 chatId)
{
    secCodeChatId = chatId;
    secCode.reset();
    secVerified.reset();
    _noteLists(ServiceDelta::Other);
    notifyListeners();
    _send(CmdBuilder("getCode").add("chatId", chatId).cmd());
}

void TivuCommands::verifyContact(qint64 chatId)
{
    // The answer names no chat: it is matched to this request by order, and
    // binds the mark to the key the user compared.
    _send(CmdBuilder("verifyCode").add("chatId", chatId).cmd());
    if (_hasChannel()) {
        _replies.sent("verifyCode", chatId);
        _verifyKeys.insert(chatId, pubkeys.value(chatId));
    }
}

void TivuCommands::qiroSummarize(const QString &chatKind, qint64 chatId)
{
    _send(CmdBuilder("qiroSummarize").add("chatKind", chatKind).add("chatId", chatId).cmd());
}

void TivuCommands::qiroMeetingNotes(const QString &chatKind, qint64 chatId)
{
    _send(CmdBuilder("qiroMeeting").add("chatKind", chatKind).add("chatId", chatId).cmd());
}

// --- groups, channels and communities ---

void TivuCommands::newGroup(const QString &name)
{
    _send(CmdBuilder("newGroup").add("name", name).cmd());
}

void TivuCommands::newChannel(const QString &name)
{
    _send(CmdBuilder("newChannel").add("name", name).cmd());
}

void TivuCommands::newCommunity(const QString &name, std::optional<qint64> orgId)
{
    _send(CmdBuilder("newCommunity").add("name", name).add("orgId", orgId).cmd());
}

void TivuCommands::deleteCommunity(const QString &communityId)
{
    communities.removeIf([&](const Community &c) { return c.id == communityId; });
    _noteLists(ServiceDelta::Communities);
    notifyListeners();
    _send(CmdBuilder("deleteCommunity").add("communityId", communityId).cmd());
}

void TivuCommands::addToCommunity(const QString &communityId, qint64 groupId)
{
    _send(CmdBuilder("addToCommunity").add("communityId", communityId).add("groupId", groupId).cmd());
}

void TivuCommands::loadMembers(const Chat &chat)
{
    groupMembers = {};
    _noteLists(ServiceDelta::Members);
    notifyListeners();
    _send(CmdBuilder("groupMembers").add("chatId", chat.chatId).cmd());
    if (_hasChannel())
        _replies.sent("groupMembers", chat.chatId);
}

void TivuCommands::removeMember(qint64 chatId, qint64 memberId, const QString &memberName)
{
    _send(CmdBuilder("removeMember")
              .add("chatId", chatId)
              .add("memberId", memberId)
              .add("memberName", memberName)
              .cmd());
}

// --- stories ---

void TivuCommands::addTextStatus(const QString &text, const QString &color)
{
    _send(CmdBuilder("statusAdd").add("text", text).add("color", color).cmd());
}

void TivuCommands::deleteStatus(qint64 id)
{
    _send(CmdBuilder("statusDelete").add("id", id).cmd());
}

void TivuCommands::loadStatuses()
{
    _send(command("statusList"));
}

void TivuCommands::viewStatus(qint64 id)
{
    _send(CmdBuilder("statusView").add("id", id).cmd());
}

void TivuCommands::loadStatusViewers(qint64 id)
{
    statusViewersId = id;
    statusViewers = {};
    _noteLists(ServiceDelta::Statuses);
    notifyListeners();
    _send(CmdBuilder("statusViewers").add("id", id).cmd());
}

} // namespace tivu

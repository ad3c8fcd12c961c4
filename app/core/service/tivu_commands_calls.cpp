// Call signalling, the walkie-talkie and the map.
#include "core/service/tivu_commands.h"
#include "core/service/tivu_service.h"

namespace tivu
{

void TivuCommands::callOffer(qint64 chatId, const QString &callId, const nlohmann::json &sdp, bool video)
{
    _send(CmdBuilder("callOffer")
              .add("chatId", chatId)
              .add("video", video)
              .add("sdp", sdp)
              .add("callId", callId)
              .cmd());
}

void TivuCommands::callAnswer(qint64 chatId, const QString &callId, const nlohmann::json &sdp)
{
    _send(CmdBuilder("callAnswer").add("chatId", chatId).add("callId", callId).add("sdp", sdp).cmd());
}

void TivuCommands::callIceCandidate(qint64 chatId, const QString &callId, const nlohmann::json &candidate)
{
    _send(CmdBuilder("callIceCandidate")
              .add("chatId", chatId)
              .add("callId", callId)
              .add("candidate", candidate)
              .cmd());
}

void TivuCommands::callEnd(qint64 chatId, const QString &callId)
{
    _send(CmdBuilder("callEnd").add("chatId", chatId).add("callId", callId).cmd());
}

void TivuCommands::callReject(qint64 chatId, const QString &callId)
{
    _send(CmdBuilder("callReject").add("chatId", chatId).add("callId", callId).cmd());
}

void TivuCommands::callBusy(qint64 chatId, const QString &callId)
{
    _send(CmdBuilder("callBusy").add("chatId", chatId).add("callId", callId).cmd());
}

void TivuCommands::groupCallStart(qint64 groupId, bool video)
{
    _send(CmdBuilder("groupCallStart").add("groupId", groupId).add("video", video).cmd());
}

void TivuCommands::groupCallJoin(const QString &callId)
{
    _send(CmdBuilder("groupCallJoin").add("callId", callId).cmd());
}

void TivuCommands::groupCallLeave(const QString &callId)
{
    _send(CmdBuilder("groupCallLeave").add("callId", callId).cmd());
}

void TivuCommands::groupCallSignal(const QString &callId, const QString &to, const QString &kind,
                                   const nlohmann::json &data)
{
    _send(CmdBuilder("groupCallSignal")
              .add("callId", callId)
              .add("to", to)
              .add("kind", kind)
              .add("data", data)
              .cmd());
}

// --- walkie-talkie and map ---

void TivuCommands::telsizGet(const Chat &chat)
{
    _send(CmdBuilder("telsizGet").add("group", chat.name).add("chatId", chat.chatId).cmd());
}

void TivuCommands::telsizClear(const QString &group)
{
    _send(CmdBuilder("telsizClear").add("group", group).cmd());
}

void TivuCommands::telsizSetPerms(const QString &group, bool everyone, const QStringList &speakers,
                                  const QStringList &members)
{
    _send(CmdBuilder("telsizPerms")
              .add("group", group)
              .add("everyone", everyone)
              .add("speakers", speakers)
              .add("members", members)
              .cmd());
}

void TivuCommands::setLocation(double lat, double lng)
{
    _send(CmdBuilder("setLocation").add("lat", lat).add("lng", lng).cmd());
}

void TivuCommands::clearLocation()
{
    _noteLists(ServiceDelta::Locations);
    notifyListeners();
    _send(command("clearLocation"));
}

void TivuCommands::loadLocations()
{
    _send(command("getLocations"));
}

} // namespace tivu

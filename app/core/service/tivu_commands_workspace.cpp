// Tasks, calendar, notes, timeline, graph, dashboard, agents and organisations.
#include "core/service/tivu_commands.h"
#include "core/service/tivu_service.h"

namespace tivu
{

namespace
{

// A clear flag sends 0, which the server takes as "no value".
std::optional<qint64> valueOrCleared(const std::optional<qint64> &value, bool clear)
{
    // The clear flag wins over any value given: clear with a value of 5 still sends 0, while no
    // clear and no value leaves the optional empty.
    if (clear)
        return qint64(0);
    return value;
}

} // namespace

// --- tasks ---

void TivuCommands::loadTasks()
{
    _send(command("taskList"));
}

void TivuCommands::addTask(const QString &title, const QString &notes, std::optional<qint64> dueAt,
                           std::optional<qint64> assigneeContactId)
{
    // Notes go out only when non-empty, so an empty notes text and no notes are the same request;
    // dueAt and the assignee are passed on as the caller gave them.
    _send(CmdBuilder("taskAdd")
              .add("title", title)
              .addIf(!notes.isEmpty(), "notes", notes)
              .add("dueAt", dueAt)
              .add("assigneeContactId", assigneeContactId)
              .cmd());
}

void TivuCommands::updateTask(qint64 id, const TaskUpdate &change)
{
    // Every TaskUpdate field is passed on; the due time and assignee go through valueOrCleared, so
    // clearDue set with dueAt 1700 sends 0, not 1700.
    _send(CmdBuilder("taskUpdate")
              .add("id", id)
              .add("title", change.title)
              .add("notes", change.notes)
              .add("status", change.status)
              .add("dueAt", valueOrCleared(change.dueAt, change.clearDue))
              .add("assigneeContactId", valueOrCleared(change.assigneeContactId, change.clearAssignee))
              .cmd());
}

void TivuCommands::deleteTask(qint64 id)
{
    _send(CmdBuilder("taskDelete").add("id", id).cmd());
}

// --- calendar ---

void TivuCommands::loadEvents()
{
    _send(command("eventList"));
}

void TivuCommands::addEvent(const NewEvent &e)
{
    // Like tasks, notes and yer are added only when non-empty; the optional end, reminder and
    // participants are passed on unchanged.
    _send(CmdBuilder("eventAdd")
              .add("title", e.title)
              .add("startAt", e.startAt)
              .add("allDay", e.allDay)
              .addIf(!e.notes.isEmpty(), "notes", e.notes)
              .addIf(!e.yer.isEmpty(), "yer", e.yer)
              .add("endAt", e.endAt)
              .add("remindMin", e.remindMin)
              .add("participantContactIds", e.participantContactIds)
              .cmd());
}

void TivuCommands::updateEvent(const EventUpdate &e)
{
    // Unlike addEvent, notes and yer are passed on without an emptiness check; the end and
    // reminder can be cleared with 0 through their clear flags.
    _send(CmdBuilder("eventUpdate")
              .add("id", e.id)
              .add("title", e.title)
              .add("notes", e.notes)
              .add("yer", e.yer)
              .add("startAt", e.startAt)
              .add("endAt", valueOrCleared(e.endAt, e.clearEnd))
              .add("allDay", e.allDay)
              .add("remindMin", valueOrCleared(e.remindMin, e.clearRemind))
              .add("participantContactIds", e.participantContactIds)
              .cmd());
}

void TivuCommands::deleteEvent(qint64 id)
{
    _send(CmdBuilder("eventDelete").add("id", id).cmd());
}

// --- notes ---

void TivuCommands::loadNotes()
{
    _send(command("noteList"));
}

void TivuCommands::addNote(const QString &title, const QString &body, const QStringList &tags,
                           const std::optional<QString> &color, const std::optional<NoteLink> &link)
{
    // A named builder, because the link member is added conditionally.
    CmdBuilder b("noteAdd");
    b.add("title", title).add("body", body).add("color", color).add("tags", tags);
    // Without a link the command carries no link member at all.
    if (link)
        b.add("link", link->toJson());
    _send(b.cmd());
}

void TivuCommands::updateNote(qint64 id, const NoteUpdate &change)
{
    CmdBuilder b("noteUpdate");
    b.add("id", id).add("title", change.title).add("body", change.body);
    // Clearing the colour sends an empty string rather than 0, and it takes precedence over any
    // colour also set in the change.
    if (change.clearColor)
        b.add("color", QString());
    else
        b.add("color", change.color);
    b.add("pinned", change.pinned).add("tags", change.tags);
    // Three cases: clearLink sends an explicit null, a given link sends its JSON, and neither
    // leaves the member out.
    if (change.clearLink)
        b.addNull("link");
    else if (change.link)
        b.add("link", change.link->toJson());
    _send(b.cmd());
}

void TivuCommands::deleteNote(qint64 id)
{
    _send(CmdBuilder("noteDelete").add("id", id).cmd());
}

void TivuCommands::deleteNoteFile(qint64 noteId, qint64 fileId)
{
    _send(CmdBuilder("noteDeleteFile").add("noteId", noteId).add("fileId", fileId).cmd());
}

void TivuCommands::loadNoteTagPool()
{
    _send(command("noteTagList"));
}

void TivuCommands::searchNotes(const QString &query)
{
    _send(CmdBuilder("noteSearch").add("query", query).cmd());
}

void TivuCommands::loadLinkedNotes(const std::optional<QString> &chatKind, const QString &kind, qint64 refId)
{
    // refId is always sent; chatKind is passed on as an optional.
    _send(
        CmdBuilder("noteListForLink").add("kind", kind).add("chatKind", chatKind).add("refId", refId).cmd());
}

// --- timeline, graph, dashboard ---

void TivuCommands::loadTimeline()
{
    _send(command("timelineList"));
}

void TivuCommands::loadGraph(const QString &kind, const nlohmann::json &refId)
{
    // refId is forwarded as raw JSON, so it keeps whatever type the caller gave.
    _send(CmdBuilder("graphNeighbors").add("kind", kind).add("refId", refId).cmd());
}

void TivuCommands::loadDashboardConfig()
{
    // Without a socket the request is dropped and no reply can come for it.
    _send(command("dashboardGet"));
    // The request records the current save count; the dashboardConfig reply is applied only when
    // that count still equals _dashboardSaves. Sent at 2 and followed by a save that makes it 3,
    // the reply is dropped.
    if (_channel)
        _dashboardAsked.sent(_dashboardSaves);
}

void TivuCommands::setDashboardConfig(const nlohmann::json &items)
{
    // No reply confirms a save: what was sent is the layout from now on, and a
    // reply to a request that went out before it no longer counts.
    ++_dashboardSaves;
    // The local layout and its version change before sending, so listeners see the new layout
    // without waiting for the server.
    dashboardConfig = items;
    dashboardLoaded = true;
    ++dashboardConfigVersion;
    _noteLists(ServiceDelta::Workspace);
    // Offline the command is dropped: the layout waits for the connection.
    if (connected)
        _dashboardPending.reset();
    else
        _dashboardPending = items;
    _send(CmdBuilder("dashboardSet").add("items", items).cmd());
}

void TivuCommands::_flushDashboard()
{
    // Nothing held means nothing to resend.
    if (!_dashboardPending)
        return;
    const Json items = std::move(*_dashboardPending);
    // Taken and reset before sending, so a later flush cannot send the same layout twice.
    _dashboardPending.reset();
    // A request that went out before the held layout (during the handshake)
    // is answered with the server's older one: it counts as before the save.
    ++_dashboardSaves;
    _send(CmdBuilder("dashboardSet").add("items", items).cmd());
}

// --- agents ---

void TivuCommands::loadAgents()
{
    _send(command("agentList"));
}

void TivuCommands::createAgent(const QString &name, const QString &icon, const QString &persona)
{
    // Persona is optional on create but always sent on update, where an empty text goes out as is.
    _send(CmdBuilder("agentCreate")
              .add("name", name)
              .add("icon", icon)
              .addIf(!persona.isEmpty(), "persona", persona)
              .cmd());
}

void TivuCommands::updateAgent(qint64 id, const QString &name, const QString &icon, const QString &persona)
{
    _send(CmdBuilder("agentUpdate")
              .add("id", id)
              .add("name", name)
              .add("icon", icon)
              .add("persona", persona)
              .cmd());
}

void TivuCommands::deleteAgent(qint64 id)
{
    _send(CmdBuilder("agentDelete").add("id", id).cmd());
}

// --- organisations ---

void TivuCommands::loadOrgs()
{
    _send(command("orgList"));
}

void TivuCommands::createOrg(const QString &name)
{
    _send(CmdBuilder("orgCreate").add("name", name).cmd());
}

void TivuCommands::joinOrg(const QString &token)
{
    _send(CmdBuilder("orgJoin").add("token", token).cmd());
}

void TivuCommands::leaveOrg(qint64 orgId)
{
    _send(CmdBuilder("orgLeave").add("orgId", orgId).cmd());
}

void TivuCommands::removeOrgMember(qint64 orgId, const QString &memberUid)
{
    _send(CmdBuilder("orgRemoveMember").add("orgId", orgId).add("memberUid", memberUid).cmd());
}

quint64 TivuCommands::loadOrgInviteLink(qint64 orgId)
{
    _send(CmdBuilder("orgInviteLink").add("orgId", orgId).cmd());
    // Returns the serial the reply registry gave the request, or 0 when there is no channel and
    // nothing was recorded; the orgInviteLink reply stores the matching serial in
    // orgInviteLinkSerial.
    return _hasChannel() ? _replies.sent("orgInviteLink", orgId) : 0;
}

void TivuCommands::loadOrgMembers(qint64 orgId)
{
    // The old list is emptied and listeners told before asking, so members of a previously shown
    // organisation do not stay visible while the reply is pending.
    orgMembers = {};
    _noteLists(ServiceDelta::Workspace);
    notifyListeners();
    _send(CmdBuilder("orgMembers").add("orgId", orgId).cmd());
}

} // namespace tivu

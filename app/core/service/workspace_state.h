#pragma once
// The workspace: tasks, calendar, notes, timeline, plug-ins, organisations,
// the graph, agents and the dashboard layout.
#include <QList>
#include <QStringList>

#include <optional>
#include <vector>

#include "core/service/reply_queue.h"
#include "records/records.h"
#include "records/wire.h"

namespace tivu
{

struct WorkspaceState {
    QList<Task> tasks;
    QList<CalEvent> events;
    QList<Note> notes;
    QList<Note> noteSearchResults;
    QStringList noteTagPool;
    QList<Note> linkedNotes;
    QList<TimelineItem> timeline;
    QList<PluginApp> plugins;
    QList<OrgInfo> orgs;
    std::optional<QString> orgInviteLink;
    // The organisation orgInviteLink belongs to: the one whose request the
    // reply answered (the reply itself names none).
    std::optional<qint64> orgInviteLinkOrgId;
    quint64 orgInviteLinkSerial = 0;
    std::optional<qint64> orgMembersOrgId;
    std::vector<Json> orgMembers;
    std::optional<GraphResult> graphResult;
    QList<AiAgent> agents;
    std::optional<Json> dashboardConfig;
    bool dashboardLoaded = false;
    // Grows whenever dashboardConfig is replaced (by a reply taken or a save),
    // so a page can tell a fresh configuration from one it has seen.
    quint64 dashboardConfigVersion = 0;
    quint64 _dashboardSaves = 0;
    ReplyQueue<quint64> _dashboardAsked; // _dashboardSaves when each "dashboardGet" went out
    // A layout saved while offline: sent after the next "state", so the edit
    // is not lost to the server's older layout.
    std::optional<Json> _dashboardPending;
};

} // namespace tivu

#pragma once
// One method per server command. Each writes its members in a fixed order and
// hands the command to _send; none waits for a reply (the reply, if any, is an
// event that replaces a field). Also the HTTP addresses the client builds and
// the plug-in list and launch requests.
#include <QString>
#include <QStringList>
#include <QUrl>

#include <nlohmann/json.hpp>

#include <functional>
#include <memory>
#include <optional>

#include "core/service/tivu_state.h"
#include "records/records.h"

class QObject;

namespace tivu
{

// Named options of uploadUrl.
struct UploadOptions {
    bool enc = false;
    std::optional<QString> nonce{};
};

// Named arguments of updateTask: each member is sent only when given; a clear
// flag sends 0 and wins over the value.
struct TaskUpdate {
    std::optional<QString> title{};
    std::optional<QString> notes{};
    std::optional<QString> status{};
    std::optional<qint64> dueAt{};
    bool clearDue = false;
    std::optional<qint64> assigneeContactId{};
    bool clearAssignee = false;
};

// Arguments of addEvent: notes and yer are sent only when not empty, endAt and
// remindMin only when given.
struct NewEvent {
    QString title{};
    qint64 startAt = 0;
    bool allDay = false;
    QString notes{};
    QString yer{};
    std::optional<qint64> endAt{};
    std::optional<qint64> remindMin{};
    QList<qint64> participantContactIds{};
};

// Arguments of updateEvent: every text is always sent; endAt and remindMin are 0
// when their clear flag is set, else the given value, else left out.
struct EventUpdate {
    qint64 id = 0;
    QString title{};
    QString notes{};
    QString yer{};
    qint64 startAt = 0;
    std::optional<qint64> endAt{};
    bool clearEnd = false;
    bool allDay = false;
    std::optional<qint64> remindMin{};
    bool clearRemind = false;
    QList<qint64> participantContactIds{};
};

// Named arguments of updateNote: each member only when given; clearColor sends
// the empty colour, clearLink sends "link" as null.
struct NoteUpdate {
    std::optional<QString> title{};
    std::optional<QString> body{};
    std::optional<QString> color{};
    bool clearColor = false;
    std::optional<bool> pinned{};
    std::optional<QStringList> tags{};
    std::optional<NoteLink> link{};
    bool clearLink = false;
};

class TivuCommands : public TivuState
{
public:
    TivuCommands();
    ~TivuCommands() override;

    // Records which lists (ServiceDelta::List flags) a local change touched;
    // the service merges them into its next change set.
    virtual void _noteLists(quint32 listFlags) { Q_UNUSED(listFlags); }

    // --- chats and messages ---
    void react(const Chat &chat, qint64 itemId, const QString &emoji, bool on);
    // everyone: delete for everybody ("broadcast"), else only for this user ("internal").
    void deleteMsg(const Chat &chat, qint64 itemId, bool everyone = false);
    void star(qint64 itemId, bool on);
    void loadStarred();
    void setDisappear(qint64 chatId, qint64 seconds, bool silent = false);
    void blockContact(qint64 chatId);
    void unblockContact(const std::optional<QString> &uid = std::nullopt);
    void loadBlocked();
    // command: "groupLink" or "channelLink".
    // The serial of the request, 0 when it could not go out.
    quint64 shareLink(const QString &command, qint64 chatId);
    void addContact(const QString &query);
    void setName(const QString &name);
    void setNoAdd(bool noAdd);
    void universalSearch(const QString &query);
    // Forgets the previous code (and notifies) before asking for this chat's.
    void getCode(qint64 chatId);
    void verifyContact(qint64 chatId);
    void qiroSummarize(const QString &chatKind, qint64 chatId);
    void qiroMeetingNotes(const QString &chatKind, qint64 chatId);

    // --- groups, channels and communities ---
    void newGroup(const QString &name);
    void newChannel(const QString &name);
    void newCommunity(const QString &name, std::optional<qint64> orgId = std::nullopt);
    // Removes the community locally (and notifies) before asking the server.
    void deleteCommunity(const QString &communityId);
    void addToCommunity(const QString &communityId, qint64 groupId);
    // Empties groupMembers (and notifies) before asking.
    void loadMembers(const Chat &chat);
    void removeMember(qint64 chatId, qint64 memberId, const QString &memberName);

    // --- stories ---
    // color: "#rrggbb".
    void addTextStatus(const QString &text, const QString &color);
    void deleteStatus(qint64 id);
    void loadStatuses();
    void viewStatus(qint64 id);
    // Sets statusViewersId, empties statusViewers (and notifies) before asking.
    void loadStatusViewers(qint64 id);

    // --- calls; sdp, candidate and data pass through as given ---
    void callOffer(qint64 chatId, const QString &callId, const nlohmann::json &sdp, bool video);
    void callAnswer(qint64 chatId, const QString &callId, const nlohmann::json &sdp);
    void callIceCandidate(qint64 chatId, const QString &callId, const nlohmann::json &candidate);
    void callEnd(qint64 chatId, const QString &callId);
    void callReject(qint64 chatId, const QString &callId);
    void callBusy(qint64 chatId, const QString &callId);
    void groupCallStart(qint64 groupId, bool video);
    void groupCallJoin(const QString &callId);
    void groupCallLeave(const QString &callId);
    // to: the participant id as text; kind: "offer", "answer" or "ice".
    void groupCallSignal(const QString &callId, const QString &to, const QString &kind,
                         const nlohmann::json &data);

    // --- walkie-talkie and map ---
    // The walkie-talkie state is keyed by the group's name.
    void telsizGet(const Chat &chat);
    void telsizClear(const QString &group);
    void telsizSetPerms(const QString &group, bool everyone, const QStringList &speakers,
                        const QStringList &members);
    void setLocation(double lat, double lng);
    // Notifies before sending.
    void clearLocation();
    void loadLocations();

    // --- workspace ---
    void loadTasks();
    void addTask(const QString &title, const QString &notes = {}, std::optional<qint64> dueAt = std::nullopt,
                 std::optional<qint64> assigneeContactId = std::nullopt);
    void updateTask(qint64 id, const TaskUpdate &change = {});
    void deleteTask(qint64 id);
    void loadEvents();
    void addEvent(const NewEvent &event);
    void updateEvent(const EventUpdate &event);
    void deleteEvent(qint64 id);
    void loadNotes();
    void addNote(const QString &title, const QString &body, const QStringList &tags,
                 const std::optional<QString> &color = std::nullopt,
                 const std::optional<NoteLink> &link = std::nullopt);
    void updateNote(qint64 id, const NoteUpdate &change = {});
    void deleteNote(qint64 id);
    void deleteNoteFile(qint64 noteId, qint64 fileId);
    void loadNoteTagPool();
    void searchNotes(const QString &query);
    // chatKind only for links to chats.
    void loadLinkedNotes(const std::optional<QString> &chatKind, const QString &kind, qint64 refId);
    void loadTimeline();
    // refId: the node's id as sent (an integer, or a text for a tag).
    void loadGraph(const QString &kind, const nlohmann::json &refId);
    void loadDashboardConfig();
    void setDashboardConfig(const nlohmann::json &items);
    // Sends a layout saved while offline (after a "state").
    void _flushDashboard();
    void loadAgents();
    void createAgent(const QString &name, const QString &icon, const QString &persona = {});
    void updateAgent(qint64 id, const QString &name, const QString &icon, const QString &persona);
    void deleteAgent(qint64 id);
    void loadOrgs();
    void createOrg(const QString &name);
    // token: the invitation token of an organisation link.
    void joinOrg(const QString &token);
    void leaveOrg(qint64 orgId);
    void removeOrgMember(qint64 orgId, const QString &memberUid);
    quint64 loadOrgInviteLink(qint64 orgId);
    // Empties orgMembers (and notifies) before asking.
    void loadOrgMembers(qint64 orgId);

    // --- HTTP addresses, built from httpBase on every call ---
    // Every query value is percent-encoded; an unusable host gives an empty QUrl.
    QUrl uploadUrl(const QString &kind, qint64 id, const QString &name,
                   const UploadOptions &options = {}) const;
    QUrl statusUploadUrl(const QString &name) const;
    QUrl noteUploadUrl(qint64 noteId, const QString &name) const;
    // The download address of a server path, with the token. Only a path on this
    // host ("/..." but not "//...") is accepted, so the token never goes elsewhere;
    // anything else gives an empty QUrl, which callers treat as a failed download.
    QUrl fileFull(const QString &path) const;

    // --- plug-in apps over HTTP ---
    // Replaces plugins and notifies on a good reply; any failure changes nothing.
    void loadPlugins();
    // done(url or none) is called once, later, while `context` lives; a null
    // context binds the call to this service, so it runs even after a page has gone.
    void pluginLaunchUrl(const QString &key, QObject *context,
                         std::function<void(std::optional<QString>)> done);

private:
    // The plug-in requests die with the service.
    std::unique_ptr<QObject> _httpContext;
};

} // namespace tivu

#pragma once
// The pages one screen opens that another family provides, one typed route
// each, so that no screen includes a screen of a family above it or a screen
// that includes it. The start-up fills every route in one place
// (app/install_routes.h); a test fills a route with a fake the same way. A
// route left empty leaves out the button, entry or step that would open its page.
#include <QDateTime>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

#include "records/records.h"

class QWidget;

namespace tivu
{

class Page;

struct GroupCallArgs {
    bool outgoing = false;
    qint64 groupId = 0;
    QString groupName;
    bool video = false;
    // Empty for an outgoing call (the server makes the id).
    QString callId;
};

// A page the home screen's menus list: its icon and label there, and how it opens.
struct MenuRoute {
    QString icon; // icon-font name
    QString label;
    std::function<void(QWidget *from)> open;

    explicit operator bool() const { return bool(open); }
};

struct Routes {
    // The page signing in leads to, made inside parent (the navigator's page
    // parent) so it is styled once; empty, or a null page: an empty page
    // titled "Tivu" (makeHomeScreen).
    std::function<Page *(QWidget *parent)> home;

    // Messaging: info pages, safety code, stories, and the menus' pages.
    std::function<void(QWidget *from, const Chat &chat)> contactInfo;
    std::function<void(QWidget *from, const Chat &chat, bool isChannel)> groupInfo;
    std::function<void(QWidget *from, const Chat &chat)> safetyCode;
    // The viewer of a contact's stories, or of the own ones.
    std::function<void(QWidget *from, const QList<StatusItem> &items, bool mine)> storyViewer;
    // The own story row: its viewer, or the add sheet (longPress: a press-and-hold).
    std::function<void(QWidget *from, bool longPress)> ownStories;
    MenuRoute search;
    MenuRoute starred;
    MenuRoute broadcast;
    MenuRoute contacts;
    MenuRoute invite;
    MenuRoute addByQr;

    // The assistant's conversation.
    std::function<void(QWidget *from)> assistant;

    // Calls: the two tab pages (made by the home screen, which owns them), an
    // outgoing one-to-one call, a group call started from a chat, the group
    // call page, and the map.
    std::function<QWidget *()> telsizTab;
    std::function<QWidget *()> callsTab;
    std::function<void(QWidget *from, qint64 chatId, const QString &fromName, bool video,
                       const QString &callId)>
        call;
    std::function<void(QWidget *from, qint64 groupId, const QString &groupName, bool video)> startGroupCall;
    std::function<void(QWidget *from, const GroupCallArgs &args)> groupCallPage;
    MenuRoute map;

    // Workspace.
    MenuRoute dashboard;
    MenuRoute tasks; // the whole list, no task selected
    MenuRoute calendar;
    MenuRoute notes;
    MenuRoute timeline;
    MenuRoute apps;
    MenuRoute organizations;
    MenuRoute agents;
    // The calendar on a day; none: today.
    std::function<void(QWidget *from, const std::optional<QDateTime> &day)> calendarDay;
    // The note editor of note noteId on its newest copy, else on fallback;
    // whether it opened (false: the note is known nowhere).
    std::function<bool(QWidget *from, qint64 noteId, const std::optional<Note> &fallback)> note;
    // The sheet of the notes linked to a chat: kind "chat", id, label, chat kind.
    std::function<void(QWidget *from, const QString &kind, qint64 refId, const QString &label,
                       const QString &chatKind)>
        linkedNotes;
    // The knowledge graph around a node ("contact", "group", "task", "event"): its id, a title.
    std::function<void(QWidget *from, const QString &kind, qint64 refId, const QString &title)> graph;

    // Settings.
    MenuRoute desktopLink;
    MenuRoute settings;
};

// The one table.
Routes &routes();

} // namespace tivu

// Records of the workspace, the graph and universal search.
#include "records/records.h"

namespace tivu
{

using namespace wire;

// Members are written in this order because Cmd keeps insertion order, and put() leaves chatKind
// out entirely when it is none. The label member is not written.
Cmd NoteLink::toJson() const
{
    Cmd j = Cmd::object();
    put(j, "kind", kind);
    put(j, "refId", refId);
    put(j, "chatKind", chatKind);
    return j;
}

NoteLink NoteLink::fromJson(const Json &j)
{
    // object() throws a DecodeError naming "link" when j is not a map. Every find() below relies
    // on j being an object, so this check comes first.
    object(j, "link");
    NoteLink l;
    // wire::text takes the text form, so a numeric kind such as 3 becomes "3". A missing or null
    // kind gives an empty text.
    l.kind = wire::text(j, "kind");
    l.chatKind = optText(j, "chatKind");
    // refId is required: if it is missing, null, a float or an unsigned above INT64_MAX, the whole
    // link fails to decode.
    l.refId = integer(j, "refId");
    l.label = wire::text(j, "label");
    return l;
}

NoteFile NoteFile::fromJson(const Json &j)
{
    object(j, "file");
    NoteFile f;
    f.id = integer(j, "id");
    f.name = wire::text(j, "name");
    f.url = wire::text(j, "url");
    return f;
}

Note Note::fromJson(const Json &j)
{
    object(j, "note");
    Note n;
    n.id = integer(j, "id");
    n.title = wire::text(j, "title");
    n.body = wire::text(j, "body");
    n.color = optText(j, "color");
    n.pinned = flag(j, "pinned");
    // updatedAt falls back to 0 only when it is missing or null. A text value still throws.
    n.updatedAt = integerOr(j, "updatedAt", 0);
    n.tags = wire::texts(j, "tags");
    // Each element goes through NoteFile::fromJson, so one non-map element throws and the whole
    // note is lost, not just that file.
    n.files = records<NoteFile>(j, "files");
    // The link keeps its default value when it is missing or null. A link that is present but not
    // a map throws.
    if (const Json *link = optObject(j, "link"))
        n.link = NoteLink::fromJson(*link);
    return n;
}

CalEvent CalEvent::fromJson(const Json &j)
{
    object(j, "event");
    CalEvent e;
    e.id = integer(j, "id");
    e.title = wire::text(j, "title");
    e.notes = wire::text(j, "notes");
    e.yer = wire::text(j, "yer");
    e.startAt = integer(j, "startAt");
    // endAt and remindMin are none when missing or null, which keeps "no end" apart from an end at
    // 0.
    e.endAt = optInteger(j, "endAt");
    e.allDay = flag(j, "allDay");
    e.remindMin = optInteger(j, "remindMin");
    e.owner = flag(j, "owner");
    e.participants = wire::texts(j, "participants");
    return e;
}

Task Task::fromJson(const Json &j)
{
    object(j, "task");
    Task t;
    t.id = integer(j, "id");
    t.title = wire::text(j, "title");
    t.notes = wire::text(j, "notes");
    t.status = wire::text(j, "status", QStringLiteral("todo"));
    t.dueAt = optInteger(j, "dueAt");
    t.owner = flag(j, "owner");
    t.ownerName = optText(j, "ownerName");
    t.assigneeUid = optText(j, "assigneeUid");
    t.assigneeName = optText(j, "assigneeName");
    return t;
}

TimelineItem TimelineItem::fromJson(const Json &j)
{
    object(j, "timeline item");
    // The id is read only to be checked and then discarded: an item whose id is missing or not an
    // integer still throws, even though nothing stores the id.
    integer(j, "id");
    TimelineItem t;
    t.kind = wire::text(j, "kind");
    t.refId = optInteger(j, "refId");
    t.title = wire::text(j, "title");
    t.subtitle = wire::text(j, "subtitle");
    // flag() is true only for the boolean true, so 1 or "true" both give false.
    t.viaQiro = flag(j, "viaQiro");
    t.ts = integerOr(j, "ts", 0);
    return t;
}

AiAgent AiAgent::fromJson(const Json &j)
{
    object(j, "agent");
    AiAgent a;
    a.id = integer(j, "id");
    a.name = wire::text(j, "name");
    // The robot icon is used only when icon is missing or null. An empty text stays empty.
    a.icon = wire::text(j, "icon", QStringLiteral("🤖"));
    a.persona = wire::text(j, "persona");
    return a;
}

PluginApp PluginApp::fromJson(const Json &j)
{
    object(j, "app");
    PluginApp p;
    p.key = wire::text(j, "key");
    p.name = wire::text(j, "name");
    p.description = wire::text(j, "description");
    p.icon = wire::text(j, "icon", QStringLiteral("🧩"));
    return p;
}

OrgInfo OrgInfo::fromJson(const Json &j)
{
    object(j, "org");
    OrgInfo o;
    o.id = integer(j, "id");
    o.name = wire::text(j, "name");
    o.role = wire::text(j, "role", QStringLiteral("member"));
    return o;
}

GraphNode GraphNode::fromJson(const Json &j)
{
    object(j, "node");
    GraphNode n;
    n.kind = wire::text(j, "kind");
    // The id is copied as raw JSON of whatever type it has, so node ids may be numbers or texts.
    // When id is absent, n.id keeps its default.
    if (const Json *id = find(j, "id"))
        n.id = *id;
    n.title = wire::text(j, "title");
    n.relation = optText(j, "relation");
    return n;
}

GraphResult GraphResult::fromJson(const Json &j)
{
    object(j, "graphResult");
    GraphResult g;
    // The center is required: if it is missing, null or not a map, decoding throws before any
    // neighbor is read.
    g.center = GraphNode::fromJson(requiredObject(j, "center"));
    g.neighbors = records<GraphNode>(j, "neighbors");
    return g;
}

SearchContactHit SearchContactHit::fromJson(const Json &j)
{
    object(j, "contact hit");
    SearchContactHit h;
    h.id = integer(j, "id");
    h.name = wire::text(j, "name");
    return h;
}

SearchGroupHit SearchGroupHit::fromJson(const Json &j)
{
    object(j, "group hit");
    SearchGroupHit h;
    h.groupId = integer(j, "groupId");
    h.name = wire::text(j, "name");
    h.tip = wire::text(j, "tip", QStringLiteral("group"));
    return h;
}

SearchMessageHit SearchMessageHit::fromJson(const Json &j)
{
    object(j, "message hit");
    SearchMessageHit h;
    h.chatKind = wire::text(j, "chatKind");
    h.chatId = integer(j, "chatId");
    h.chatName = wire::text(j, "chatName");
    h.text = wire::text(j, "text");
    h.fileName = optText(j, "fileName");
    return h;
}

bool UniversalSearchResults::isEmpty() const
{
    // This is true only when all six lists are empty, meaning the search matched nothing of any
    // kind.
    return contacts.isEmpty() && groups.isEmpty() && tasks.isEmpty() && events.isEmpty() && notes.isEmpty() &&
           messages.isEmpty();
}

UniversalSearchResults UniversalSearchResults::fromJson(const Json &j)
{
    // A bad hit in any of the six lists throws out of here, so the whole result set is lost, not
    // just that list.
    object(j, "results");
    UniversalSearchResults r;
    r.contacts = records<SearchContactHit>(j, "contacts");
    r.groups = records<SearchGroupHit>(j, "groups");
    r.tasks = records<Task>(j, "tasks");
    r.events = records<CalEvent>(j, "events");
    r.notes = records<Note>(j, "notes");
    r.messages = records<SearchMessageHit>(j, "messages");
    return r;
}

} // namespace tivu

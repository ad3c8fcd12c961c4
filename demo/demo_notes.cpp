// The demo's notes, kept as the client changes them: adding, editing (link,
// pin, colour and tags included), deleting, search, the notes of a link and
// the tag pool. Every change answers with the whole list, as the server does.
#include "demo/demo_account.h"

#include <QDateTime>

#include <algorithm>
#include <functional>
#include <memory>

namespace tivu::test
{

using nlohmann::json;

namespace
{

// Holds the notes and the next id, shared by every handler and by the returned upload callback.
// New notes start at id 50, above the three seeded ones.
struct NoteStore {
    json notes = json::array();
    qint64 nextId = 50;
};

// A missing or non-string value reads as an empty QString.
QString text(const json &j, const char *key)
{
    const auto it = j.find(key);
    return it != j.end() && it->is_string() ? QString::fromStdString(it->get<std::string>()) : QString();
}

// Matches a note's link to the frame by kind and refId. A key missing on both sides counts as
// equal, since both read as null. chatKind is compared only when the frame carries it, so a frame
// without it matches links of any chat kind.
bool sameLink(const json &link, const WsFrame &f)
{
    if (!link.is_object() || link.value("kind", json()) != f.json.value("kind", json()) ||
        link.value("refId", json()) != f.json.value("refId", json()))
        return false;
    return !f.json.contains("chatKind") || link.value("chatKind", json()) == f.json["chatKind"];
}

} // namespace

// The demo names a linked chat by the account's lists; tasks and events by their kind.
// Returns how an uploaded file joins its note (false: no such note).
std::function<bool(qint64, const json &)> installDemoNotes(FakeServer &server, const DemoAccount &account,
                                                           std::function<json()> &notesNow)
{
    // notesNow lets the caller read the current notes; each call returns a copy of the array.
    auto store = std::make_shared<NoteStore>();
    notesNow = [store] { return store->notes; };
    const json none = json::array();
    // All seeded notes share this one timestamp, taken at install.
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    store->notes = {{{"id", 1},
                     {"title", "Toplantı notları"},
                     {"body", "Sunum perşembe, salon B"},
                     {"color", "mavi"},
                     {"pinned", true},
                     {"updatedAt", now},
                     {"tags", json::array({"iş"})},
                     {"files", none}},
                    {{"id", 2},
                     {"title", "Alışveriş"},
                     {"body", "süt, ekmek, zeytin"},
                     {"updatedAt", now},
                     {"tags", json::array({"ev"})},
                     {"files", none}},
                    {{"id", 3},
                     {"title", ""},
                     {"body", "Kitap önerilerini Zeynep'e sor"},
                     {"color", "sari"},
                     {"updatedAt", now},
                     {"tags", none},
                     {"files", none}}};
    // For a chat link, the label is the name of the contact, or of the group when chatKind is not
    // "direct", with channels searched next; no match gives a generic chat label. Tasks and events
    // get fixed labels and other kinds an empty one. account is captured by reference, so it must
    // outlive the handlers.
    auto labelOf = [&account](const json &link) -> std::string {
        const qint64 id = link.value("refId", json(0)).is_number_integer() ? link["refId"].get<qint64>() : 0;
        const std::string kind = link.value("kind", std::string());
        if (kind == "chat") {
            const bool direct = link.value("chatKind", std::string("direct")) == "direct";
            for (const auto *list : {direct ? &account.contacts() : &account.groups(), &account.channels()})
                for (const DemoAccount::Peer &p : *list)
                    if (p.id == id)
                        return p.name.toStdString();
            return "Sohbet";
        }
        return kind == "task" ? "Görev" : kind == "event" ? "Etkinlik" : "";
    };
    auto list = [store] { return json{{"t", "notes"}, {"items", store->notes}}; };
    // The pointer goes into store->notes and stays valid only until the array changes, so each
    // handler uses it at once.
    auto find = [store](const json &id) -> json * {
        for (json &n : store->notes)
            if (n["id"] == id)
                return &n;
        return nullptr;
    };
    // Title, body, pinned and tags are copied as given, without type checks. An empty or
    // non-string colour removes the field. A link object is stored with a computed label, and any
    // other link value removes the link. Each call refreshes updatedAt.
    auto apply = [labelOf](json &n, const json &in) {
        for (const char *k : {"title", "body", "pinned", "tags"})
            if (in.contains(k))
                n[k] = in[k];
        if (in.contains("color")) {
            if (in["color"].is_string() && !in["color"].get<std::string>().empty())
                n["color"] = in["color"];
            else
                n.erase("color");
        }
        if (in.contains("link")) {
            if (in["link"].is_object()) {
                n["link"] = in["link"];
                n["link"]["label"] = labelOf(in["link"]);
            } else {
                n.erase("link");
            }
        }
        n["updatedAt"] = QDateTime::currentMSecsSinceEpoch();
    };
    server.onFrame(QStringLiteral("noteList"), [list](const WsFrame &) { return std::vector<json>{list()}; });
    server.onFrame(QStringLiteral("noteAdd"), [store, list, apply](const WsFrame &f) {
        // New notes default to unpinned with no files before the frame's fields are applied, and
        // they go first in the list.
        json n = {{"id", store->nextId++}, {"pinned", false}, {"files", json::array()}};
        apply(n, f.json);
        store->notes.insert(store->notes.begin(), n);
        return std::vector<json>{list()};
    });
    server.onFrame(QStringLiteral("noteUpdate"), [list, find, apply](const WsFrame &f) {
        // A missing or unknown id changes nothing but still answers with the list.
        if (json *n = find(f.json.value("id", json())))
            apply(*n, f.json);
        return std::vector<json>{list()};
    });
    server.onFrame(QStringLiteral("noteDelete"), [store, list](const WsFrame &f) {
        json &notes = store->notes;
        // Only the first note with the id is removed. Breaking right after erase keeps the loop
        // from using the invalidated iterator.
        for (auto it = notes.begin(); it != notes.end(); ++it)
            if ((*it)["id"] == f.json.value("id", json())) {
                notes.erase(it);
                break;
            }
        return std::vector<json>{list()};
    });
    server.onFrame(QStringLiteral("noteSearch"), [store](const WsFrame &f) {
        // An empty query is contained in every string, so it returns every note.
        const QString query = text(f.json, "query");
        json hits = json::array();
        for (const json &n : store->notes)
            if (text(n, "title").contains(query, Qt::CaseInsensitive) ||
                text(n, "body").contains(query, Qt::CaseInsensitive))
                hits.push_back(n);
        return std::vector<json>{{{"t", "noteSearchResult"}, {"items", hits}}};
    });
    server.onFrame(QStringLiteral("noteListForLink"), [store](const WsFrame &f) {
        json linked = json::array();
        for (const json &n : store->notes)
            if (n.contains("link") && sameLink(n["link"], f))
                linked.push_back(n);
        return std::vector<json>{{{"t", "linkedNotes"}, {"items", linked}}};
    });
    server.onFrame(QStringLiteral("noteTagList"), [store](const WsFrame &) {
        // Tags are gathered in first-seen order without duplicates.
        json pool = json::array();
        for (const json &n : store->notes)
            for (const json &t : n.value("tags", json::array()))
                if (std::find(pool.begin(), pool.end(), t) == pool.end())
                    pool.push_back(t);
        return std::vector<json>{{{"t", "noteTags"}, {"items", pool}}};
    });
    server.onFrame(QStringLiteral("noteDeleteFile"), [list, find](const WsFrame &f) {
        // Drops every file whose id matches; updatedAt changes even when no file did.
        if (json *n = find(f.json.value("noteId", json()))) {
            json kept = json::array();
            for (const json &file : n->value("files", json::array()))
                if (file.value("id", json()) != f.json.value("fileId", json()))
                    kept.push_back(file);
            (*n)["files"] = kept;
            (*n)["updatedAt"] = QDateTime::currentMSecsSinceEpoch();
        }
        return std::vector<json>{list()};
    });
    // An upload answers over HTTP; the note's new file reaches the client as the next list.
    return [&server, list, find](qint64 noteId, const json &file) {
        // Looks up the note by numeric id. A missing note returns false and sends nothing.
        // Otherwise the file is appended and the whole list is pushed through the server, which is
        // captured by reference.
        json *n = find(json(noteId));
        if (!n)
            return false;
        (*n)["files"].push_back(file);
        (*n)["updatedAt"] = QDateTime::currentMSecsSinceEpoch();
        server.send(list());
        return true;
    };
}

} // namespace tivu::test

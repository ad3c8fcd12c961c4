// The demo account's answers for universal search, the starred and blocked
// lists and the safety codes. Only in the showcase, like its other extras.
#include "demo/demo_account.h"

#include "core/text_match.h"

#include <QCryptographicHash>
#include <QSet>

#include <algorithm>
#include <memory>

namespace tivu::test
{

namespace
{

using nlohmann::json;

// Converts to the std::string that the json values in this file take.
std::string s(const QString &t)
{
    return t.toStdString();
}

// Returns an empty QString when the key is missing or holds a non-string, so a numeric or null
// field reads as no text.
QString q(const json &j, const char *key)
{
    const auto it = j.find(key);
    return it != j.end() && it->is_string() ? QString::fromStdString(it->get<std::string>()) : QString();
}

// An empty query never matches, so a blank or whitespace-only search (trimmed by the caller)
// returns six empty lists. Only the query is passed through foldTurkish here.
bool matches(const QString &text, const QString &query)
{
    return !query.isEmpty() && matchesFilter(text, foldTurkish(query));
}

// What the demo keeps as the client changes it.
struct SearchState {
    // Ids as read from each message's "id" field, which gives 0 when the field is missing.
    QSet<qint64> starred;         // message ids
    json blocked = json::array(); // {"name","uid"} maps
    QSet<qint64> verified;        // chat ids of verified contacts
    qint64 lastVerifyAsked = 0;
};

// A stable 60-digit code per contact, as the server would make from both keys.
QString safetyCode(qint64 chatId)
{
    // Only the chat id seeds the hash, so the same id gives the same code on every call and every
    // run.
    const QByteArray label = QByteArray("tivu-demo-code-") + QByteArray::number(chatId);
    const QByteArray h = QCryptographicHash::hash(label, QCryptographicHash::Sha256);
    QString digits;
    // A SHA-256 hash has 32 bytes, so the loop wraps: digits 33 to 60 reuse bytes 0 to 27 (i=32
    // reads h[0]). Each digit is a byte modulo 10, so 0xFF (255) gives 5.
    for (int i = 0; digits.size() < 60; ++i)
        digits += QString::number(quint8(h[i % h.size()]) % 10);
    return digits;
}

} // namespace

void DemoAccount::installSearch(FakeServer &server)
{
    // The star, blocked and code handlers all capture this pointer. The state lives as long as any
    // of those handlers does, and each change is seen by the others.
    auto state = std::make_shared<SearchState>();
    // A few messages start starred, and two people blocked.
    for (const QString &key : {QStringLiteral("direct:2"), QStringLiteral("group:10")})
        if (!m_history.value(key).empty()) {
            // Takes the first message of each seeded chat that has any. Its id goes into the set,
            // and the history entry is flagged so that a later history load shows it starred.
            state->starred.insert(m_history.value(key).front().value("id", qint64(0)));
            m_history[key].front()["starred"] = true;
        }
    // One entry has a string uid and a name, the other only an integer uid; unblockContact reads
    // both forms.
    state->blocked = json::array({{{"name", "Eski Komşu"}, {"uid", "u-41"}}, {{"uid", 17}}});

    server.onFrame(QStringLiteral("universalSearch"), [this](const WsFrame &f) {
        const QString query = q(f.json, "query").trimmed();
        json contacts = json::array(), groups = json::array(), messages = json::array();
        for (const Peer &p : m_contacts)
            if (matches(p.name, query))
                contacts.push_back({{"id", p.id}, {"name", s(p.name)}});
        for (const Peer &p : m_groups)
            if (matches(p.name, query))
                groups.push_back({{"groupId", p.id}, {"name", s(p.name)}, {"tip", "group"}});
        for (const Peer &p : m_channels)
            if (matches(p.name, query))
                groups.push_back({{"groupId", p.id}, {"name", s(p.name)}, {"tip", "channel"}});
        // A direct chat is looked up only in m_contacts, and every other kind only in groups and
        // channels. No hit gives an empty name.
        const auto chatName = [this](const QString &kind, qint64 id) {
            for (const QList<Peer> *list : {&m_contacts, &m_groups, &m_channels})
                if ((kind == u"direct") == (list == &m_contacts))
                    for (const Peer &p : *list)
                        if (p.id == id)
                            return p.name;
            return QString();
        };
        for (auto it = m_history.cbegin(); it != m_history.cend(); ++it) {
            // Keys have the form kind:id, so "group:10" gives kind "group" and id 10. A
            // non-numeric id part reads as 0.
            const QString kind = it.key().section(u':', 0, 0);
            const qint64 id = it.key().section(u':', 1).toLongLong();
            for (const json &m : it.value()) {
                const QString text = q(m, "text");
                // A message matches on its text or on its attached file's name. The hit carries
                // fileName only when there is a file.
                const QString file = m.contains("file") ? q(m["file"], "name") : QString();
                if (!matches(text, query) && !matches(file, query))
                    continue;
                json hit = {{"chatKind", s(kind)},
                            {"chatId", id},
                            {"chatName", s(chatName(kind, id))},
                            {"text", s(text)}};
                if (!file.isEmpty())
                    hit["fileName"] = s(file);
                messages.push_back(hit);
            }
        }
        json tasks = json::array(), events = json::array();
        for (const json &t : m_tasks)
            if (matches(q(t, "title"), query) || matches(q(t, "notes"), query))
                tasks.push_back(t);
        for (const json &e : m_events)
            if (matches(q(e, "title"), query) || matches(q(e, "yer"), query))
                events.push_back(e);
        json notes = json::array();
        // Whole notes as the board keeps them: an editor opened from a hit
        // must not send back fields the hit left out.
        const json demoNotes = m_notesNow ? m_notesNow() : json::array();
        for (const json &n : demoNotes)
            if (matches(q(n, "title"), query) || matches(q(n, "body"), query))
                notes.push_back(n);
        // A single reply frame holds all six lists; a category with no hits is sent as an empty
        // array.
        return std::vector<json>{{{"t", "universalSearchResult"},
                                  {"results",
                                   {{"contacts", contacts},
                                    {"groups", groups},
                                    {"messages", messages},
                                    {"tasks", tasks},
                                    {"events", events},
                                    {"notes", notes}}}}};
    });

    // Reads m_history when called, not when installed, so stars and messages added later are
    // current. Each copy is flagged, so a star held only in the set still shows.
    auto starredList = [this, state] {
        json items = json::array();
        for (const auto &list : std::as_const(m_history))
            for (const json &m : list)
                if (state->starred.contains(m.value("id", qint64(0)))) {
                    json copy = m;
                    copy["starred"] = true;
                    items.push_back(copy);
                }
        return json{{"t", "starredList"}, {"items", items}};
    };
    server.onFrame(QStringLiteral("getStarred"),
                   [starredList](const WsFrame &) { return std::vector<json>{starredList()}; });
    server.onFrame(QStringLiteral("star"), [this, state](const WsFrame &f) {
        // A frame without itemId acts on id 0, and one without "on" unstars.
        const qint64 id = f.json.value("itemId", qint64(0));
        const bool on = f.json.value("on", false);
        if (on)
            state->starred.insert(id);
        else
            state->starred.remove(id);
        // A history loaded again shows the star too.
        for (auto &list : m_history)
            for (json &m : list)
                if (m.value("id", qint64(0)) == id)
                    m["starred"] = on;
        return std::vector<json>{{{"t", "starred"}, {"itemId", id}, {"on", on}}};
    });

    server.onFrame(QStringLiteral("blockedList"), [state](const WsFrame &) {
        return std::vector<json>{{{"t", "blocked"}, {"items", state->blocked}}};
    });
    server.onFrame(QStringLiteral("unblockContact"), [state](const WsFrame &f) {
        const QString uid = q(f.json, "uid");
        json kept = json::array();
        for (const json &e : state->blocked) {
            // A uid may be a string or an integer. An integer is compared as its decimal text, so
            // a request uid of "17" removes the entry whose integer uid is 17.
            const json &u = e.value("uid", json());
            const QString text = u.is_string()           ? QString::fromStdString(u.get<std::string>())
                                 : u.is_number_integer() ? QString::number(u.get<qint64>())
                                                         : QString();
            // With an empty request uid, only entries with no uid (or a null one) are dropped.
            // Otherwise every entry whose uid text matches is removed, duplicates included.
            if (uid.isEmpty() ? !u.is_null() : text != uid)
                kept.push_back(e);
        }
        state->blocked = kept;
        return std::vector<json>{{{"t", "blocked"}, {"items", state->blocked}}};
    });
    server.onFrame(QStringLiteral("blockContact"), [this, state](const WsFrame &f) {
        const qint64 id = f.json.value("chatId", qint64(0));
        // One entry per person, however often they are blocked.
        const bool listed = std::any_of(state->blocked.cbegin(), state->blocked.cend(), [id](const json &e) {
            const json &u = e.value("uid", json());
            return u.is_number_integer() && u.get<qint64>() == id;
        });
        // Only ids found in m_contacts are added, with the contact's name. An unknown id leaves
        // the list as it is, and the reply still carries the whole list.
        for (const Peer &p : m_contacts)
            if (p.id == id && !listed)
                state->blocked.push_back({{"name", s(p.name)}, {"uid", id}});
        return std::vector<json>{{{"t", "blocked"}, {"items", state->blocked}}};
    });

    server.onFrame(QStringLiteral("getCode"), [state](const WsFrame &f) {
        const qint64 id = f.json.value("chatId", qint64(0));
        // The code depends only on the chat id; verified comes from the shared set that verifyCode
        // fills.
        return std::vector<json>{{{"t", "secCode"},
                                  {"chatId", id},
                                  {"code", s(safetyCode(id))},
                                  {"verified", state->verified.contains(id)}}};
    });
    server.onFrame(QStringLiteral("verifyCode"), [state](const WsFrame &f) {
        // Nothing here withdraws a verification. A missing chatId marks id 0, and the reply
        // carries no chat id.
        state->verified.insert(f.json.value("chatId", qint64(0)));
        return std::vector<json>{{{"t", "secVerified"}, {"verified", true}}};
    });
}

} // namespace tivu::test

// What the demo does with the actions on messages and chats, the chat and
// privacy settings, the walkie-talkie and the contacts' locations. Changes stay
// in the demo's own state for the run: a history loaded again shows them.
#include "demo/demo_account.h"

#include <QDateTime>

#include <algorithm>
#include <memory>
#include <optional>

namespace tivu::test
{

using nlohmann::json;

namespace
{

std::string str(const QString &text)
{
    return text.toStdString();
}

// Gives an empty string both when the key is missing and when its value is not a string, so
// callers treat both cases as absent.
QString text(const json &j, const char *key)
{
    const auto it = j.find(key);
    return it != j.end() && it->is_string() ? QString::fromStdString(it->get<std::string>()) : QString();
}

// Only integer-typed JSON numbers count: a value such as 3.0 or "3" gives nullopt. Callers then
// skip the frame or fall back to a default.
std::optional<qint64> integer(const json &j, const char *key)
{
    const auto it = j.find(key);
    if (it == j.end() || !it->is_number_integer())
        return std::nullopt;
    return it->get<qint64>();
}

// Where the demo's contacts are: around Istanbul, a few streets apart.
struct Place {
    qint64 contactId;
    double lat;
    double lng;
};
// A place is reported only when its contactId matches an entry in m_contacts, so an id with no
// matching contact is skipped without notice.
const Place kPlaces[] = {{2, 41.0369, 28.9850}, {3, 41.0082, 28.9784}, {5, 41.0422, 29.0083}};

} // namespace

std::vector<json> DemoAccount::telsizData(const QString &group)
{
    // QHash::value returns a default Telsiz for an unknown group without inserting it, so the
    // reply then has no text, everyone false and no speakers.
    const Telsiz t = m_telsiz.value(group);
    json speakers = json::array();
    for (const QString &s : t.speakers)
        speakers.push_back(str(s));
    json members = json::array();
    // Groups and channels are matched by name, not id, so two chats sharing a name have their
    // member names put together in one list.
    for (const Peer &g : m_groups + m_channels)
        if (g.name == group)
            for (const json &m : membersOf(g.id))
                members.push_back(m.value("name", std::string()));
    // The user owns the walkie-talkie of the groups they own.
    bool owner = false;
    // Each matching chat overwrites owner, so when several share the name the last one decides.
    // The chat with id 12 counts as owned as well.
    for (const Peer &g : m_groups + m_channels)
        if (g.name == group)
            owner = m_ownedGroups.contains(g.id) || g.id == 12;
    // For example, with everyone false, speakers {"Ali"} and m_displayName "Ali", the user may
    // speak without owning the group.
    const bool canSpeak = owner || t.everyone || t.speakers.contains(m_displayName);
    // A single telsizData event. The owner field carries the user's display name when owned and a
    // fixed name otherwise.
    return {{{"t", "telsizData"},
             {"group", str(group)},
             {"text", str(t.text)},
             {"owner", owner ? str(m_displayName) : std::string("Mehmet Demir")},
             {"everyone", t.everyone},
             {"speakers", speakers},
             {"isOwner", owner},
             {"canSpeak", canSpeak},
             {"members", members}}};
}

void DemoAccount::installActions(FakeServer &server)
{
    // Resolves the chat from chatKind and chatId (0 when missing) and compares ids as JSON
    // integers, so an id stored as a string never matches. The pointer refers into m_history's
    // list and is valid only until that list changes.
    auto findItem = [this](const json &f) -> json * {
        const QString key = chatKey(text(f, "chatKind"), integer(f, "chatId").value_or(0));
        const auto id = integer(f, "itemId");
        auto it = m_history.find(key);
        if (!id || it == m_history.end())
            return nullptr;
        for (json &m : it.value())
            if (m.value("id", json()) == json(*id))
                return &m;
        return nullptr;
    };

    // The user's own reactions; the history keeps them, so they survive a reload.
    server.onFrame(QStringLiteral("react"), [findItem](const WsFrame &f) {
        json *m = findItem(f.json);
        const QString emoji = text(f.json, "emoji");
        if (!m || emoji.isEmpty())
            return std::vector<json>{};
        const bool on = f.json.value("on", false);
        json kept = json::array();
        bool had = false;
        // Each reaction is copied, and only what lands in kept is written back, so a reaction
        // whose count drops to zero is left out.
        for (json r : m->value("reactions", json::array())) {
            if (r.value("emoji", std::string()) != str(emoji)) {
                kept.push_back(r);
                continue;
            }
            had = true;
            // A user already counted is not added twice. From {count 2, mine false}, on gives 3
            // and mine true. From {count 1, mine true}, off gives 0 and the reaction is dropped.
            // From {count 2, mine false}, off keeps 2 and sets mine false.
            const qint64 count = r.value("count", qint64(1)) +
                                 (on ? (r.value("mine", false) ? 0 : 1) : (r.value("mine", false) ? -1 : 0));
            if (count > 0) {
                r["count"] = count;
                r["mine"] = on;
                kept.push_back(r);
            }
        }
        // Removing a reaction that does not exist changes nothing and sends no event.
        if (!had && !on)
            return std::vector<json>{};
        if (!had)
            kept.push_back({{"emoji", str(emoji)}, {"count", 1}, {"mine", true}});
        (*m)["reactions"] = kept;
        // The chat and item fields are echoed as the client sent them, or null when they were
        // missing.
        return std::vector<json>{{{"t", "reaction"},
                                  {"chatKind", f.json.value("chatKind", json())},
                                  {"chatId", f.json.value("chatId", json())},
                                  {"itemId", f.json.value("itemId", json())},
                                  {"emoji", str(emoji)},
                                  {"add", on}}};
    });

    // For everyone or for the user alone: in the demo both take the message away.
    server.onFrame(QStringLiteral("deleteMsg"), [this](const WsFrame &f) {
        const QString key = chatKey(text(f.json, "chatKind"), integer(f.json, "chatId").value_or(0));
        const auto id = integer(f.json, "itemId");
        auto it = m_history.find(key);
        if (!id || it == m_history.end())
            return std::vector<json>{};
        // Every entry with that id is removed, and the deleted event is sent even when none
        // matched.
        std::erase_if(it.value(), [&](const json &m) { return m.value("id", json()) == json(*id); });
        return std::vector<json>{{{"t", "deleted"},
                                  {"chatKind", f.json.value("chatKind", json())},
                                  {"chatId", f.json.value("chatId", json())},
                                  {"itemIds", json::array({*id})}}};
    });

    // The chat goes from the account's lists; the client has already dropped it.
    server.onFrame(QStringLiteral("deleteChat"), [this](const WsFrame &f) {
        const QString kind = text(f.json, "chatKind");
        const auto id = integer(f.json, "chatId");
        if (!id)
            return std::vector<json>{};
        // The history goes first. For direct chats only the caller's own contact list, found
        // through their token, is rewritten. Group ids are removed from groups, channels and every
        // community.
        m_history.remove(chatKey(kind, *id));
        if (kind == u"direct") {
            const QString token = tokenOf(f.client);
            QList<Peer> list = contactsOf(token);
            list.removeIf([&](const Peer &p) { return p.id == *id; });
            m_accountContacts.insert(token, list);
        } else {
            m_groups.removeIf([&](const Peer &p) { return p.id == *id; });
            m_channels.removeIf([&](const Peer &p) { return p.id == *id; });
            for (Community &k : m_communities)
                k.groupIds.removeAll(*id);
        }
        // The whole account state is returned so the client's lists match the server's, even when
        // the id was not present.
        return std::vector<json>{accountState(f.client)};
    });

    // Settings the server keeps and the client only sends: acknowledged by
    // being kept, with nothing to show.
    for (const char *t : {"setDisappear", "setPrivacy", "setNotifPrefs", "presence", "registerMe"})
        server.onFrame(QString::fromLatin1(t), [](const WsFrame &) { return std::vector<json>{}; });

    // The walkie-talkie, keyed by the group's name as the client sends it.
    server.onFrame(QStringLiteral("telsizGet"), [this](const WsFrame &f) {
        const QString group = text(f.json, "group");
        if (group.isEmpty())
            return std::vector<json>{};
        // Only the first request for a group seeds a sample log with everyone allowed to speak.
        // Later requests see whatever state has built up since.
        if (!m_telsiz.contains(group))
            m_telsiz.insert(
                group, {QStringLiteral("Mehmet Demir: Herkes burada mı?\nElif Kaya: Buradayım."), true, {}});
        return telsizData(group);
    });
    server.onFrame(QStringLiteral("telsizClear"), [this](const WsFrame &f) {
        const QString group = text(f.json, "group");
        // operator[] inserts a default entry for a new group, so a later telsizGet finds it and
        // adds no sample log.
        m_telsiz[group].text.clear();
        return std::vector<json>{{{"t", "telsizLog"}, {"group", str(group)}, {"text", ""}}};
    });
    server.onFrame(QStringLiteral("telsizPerms"), [this](const WsFrame &f) {
        const QString group = text(f.json, "group");
        Telsiz &t = m_telsiz[group];
        // A missing everyone flag means true. The speakers list is replaced as a whole, and
        // non-string entries are skipped.
        t.everyone = f.json.value("everyone", true);
        t.speakers.clear();
        for (const json &s : f.json.value("speakers", json::array()))
            if (s.is_string())
                t.speakers << QString::fromStdString(s.get<std::string>());
        return telsizData(group);
    });

    // Contacts' shared locations; the user's own joins the list while shared.
    auto me = std::make_shared<std::optional<std::pair<double, double>>>();
    // Rebuilt on every call with the current time as ts. me stays null while the user shares
    // nothing.
    auto locations = [this, me] {
        json items = json::array();
        for (const Place &p : kPlaces)
            for (const Peer &c : m_contacts)
                if (c.id == p.contactId)
                    items.push_back({{"contactId", p.contactId},
                                     {"name", str(c.name)},
                                     {"lat", p.lat},
                                     {"lng", p.lng},
                                     {"ts", QDateTime::currentMSecsSinceEpoch()}});
        json mine = nullptr;
        if (*me)
            mine = {{"lat", (*me)->first}, {"lng", (*me)->second}};
        return json{{"t", "locations"}, {"items", items}, {"me", mine}};
    };
    server.onFrame(QStringLiteral("getLocations"),
                   [locations](const WsFrame &) { return std::vector<json>{locations()}; });
    server.onFrame(QStringLiteral("setLocation"), [me, locations](const WsFrame &f) {
        const auto lat = f.json.find("lat");
        const auto lng = f.json.find("lng");
        // Both coordinates must be numbers. Otherwise the previous position is kept, but the list
        // is still sent back.
        if (lat != f.json.end() && lng != f.json.end() && lat->is_number() && lng->is_number())
            *me = std::make_pair(lat->get<double>(), lng->get<double>());
        return std::vector<json>{locations()};
    });
    server.onFrame(QStringLiteral("clearLocation"), [me, locations](const WsFrame &) {
        me->reset();
        return std::vector<json>{locations()};
    });
}

} // namespace tivu::test

// The demo's contacts and group members: every account keeps its own contact
// list, "addContact" adds one of the demo's people, and "groupMembers" lists
// who is in the demo's groups (with removals kept for the run).
#include "demo/demo_account.h"

namespace tivu::test
{

namespace
{

// Converts a Qt string to the UTF-8 std::string that nlohmann::json stores.
std::string str(const QString &text)
{
    return text.toStdString();
}

// A non-object, a missing key and a non-string value all give an empty QString, so callers cannot
// tell an absent field from a wrongly typed one.
QString text(const nlohmann::json &obj, const char *key)
{
    if (!obj.is_object())
        return {};
    const auto it = obj.find(key);
    return it != obj.end() && it->is_string() ? QString::fromStdString(it->get<std::string>()) : QString();
}

// Unlike text, this returns nullopt rather than a default when the key is missing or not an
// integer, so an id of 0 stays distinct from no id at all.
std::optional<qint64> integer(const nlohmann::json &obj, const char *key)
{
    if (!obj.is_object())
        return std::nullopt;
    const auto it = obj.find(key);
    if (it == obj.end() || !it->is_number_integer())
        return std::nullopt;
    return it->get<qint64>();
}

// One entry of the members array sent in a groupMembers reply.
nlohmann::json member(qint64 id, const QString &name, const char *role)
{
    return {{"id", id}, {"name", str(name)}, {"role", role}};
}

} // namespace

// The fixed roster that addContact searches, built once on first call and shared by every account.
// Ids run from 1 at index 0, so p[n] in membersOf is the person with id n+1.
const QList<DemoAccount::Person> &DemoAccount::people()
{
    static const QList<Person> list = {
        {1, QStringLiteral("Ayşe Yılmaz"), QStringLiteral("100200"), QStringLiteral("ayse@ornek.test")},
        {2, QStringLiteral("Mehmet Demir"), QStringLiteral("100301"), QStringLiteral("mehmet@ornek.test")},
        {3, QStringLiteral("Elif Kaya"), QStringLiteral("100302"), QStringLiteral("elif@ornek.test")},
        {4, QStringLiteral("Can Öztürk"), QStringLiteral("100303"), QStringLiteral("can@ornek.test")},
        {5, QStringLiteral("Zeynep Şahin"), QStringLiteral("100304"), QStringLiteral("zeynep@ornek.test")},
    };
    return list;
}

// Registers the frame handlers. Frames that produce a state have their replies passed through
// withAccountContacts, so each "state" event carries the asking account's contacts. The three
// contact frames go to contactsFrame. The extra state frames are wrapped only when m_showcase is
// already set at install time.
void DemoAccount::installContacts(FakeServer &server)
{
    // Every "state" the demo sends carries the contacts of the account asking.
    QStringList stateReplies{QStringLiteral("init")};
    if (m_showcase)
        stateReplies << QStringLiteral("newGroup") << QStringLiteral("newChannel")
                     << QStringLiteral("newCommunity") << QStringLiteral("addToCommunity")
                     << QStringLiteral("deleteCommunity");
    // Each wrapped handler hands handleFrame's reply to withAccountContacts, with f.client
    // choosing whose contacts go into it.
    for (const QString &t : std::as_const(stateReplies))
        server.onFrame(t, [this](const WsFrame &f) { return withAccountContacts(handleFrame(f), f.client); });
    for (const char *t : {"addContact", "groupMembers", "removeMember"})
        server.onFrame(QString::fromLatin1(t), [this](const WsFrame &f) { return contactsFrame(f); });
}

// Maps a connection index to the "token" query value it connected with. A missing server or an
// out-of-range index gives an empty token, which contactsOf treats like any token no account has.
QString DemoAccount::tokenOf(int client) const
{
    if (!m_server || client < 0 || client >= m_server->connections().size())
        return {};
    return m_server->connections().at(client).queryValue(QStringLiteral("token"));
}

QList<DemoAccount::Peer> DemoAccount::contactsOf(const QString &token) const
{
    // Once an account has added a contact, its own stored list wins over the defaults below.
    if (const auto it = m_accountContacts.constFind(token); it != m_accountContacts.constEnd())
        return it.value();
    // The first account (and any unknown one) has the demo's contacts; a new
    // account starts with none.
    for (qsizetype i = 1; i < m_accounts.size(); ++i)
        if (m_accounts[i].token == token)
            return {};
    // Reached for the account at index 0, and for tokens that match no later account.
    return m_contacts;
}

// Starts from the full state event and replaces its contacts with the client's own list. In
// showcase mode each contact also carries its public key.
nlohmann::json DemoAccount::accountState(int client) const
{
    nlohmann::json state = stateEvent();
    nlohmann::json contacts = nlohmann::json::array();
    for (const Peer &p : contactsOf(tokenOf(client))) {
        nlohmann::json c = {{"contactId", p.id}, {"name", str(p.name)}};
        if (m_showcase)
            c["pubkey"] = str(contactPubkey(p.id));
        contacts.push_back(c);
    }
    state["contacts"] = contacts;
    return state;
}

// Only events whose "t" is "state" are changed; every other event passes through as it is.
std::vector<nlohmann::json> DemoAccount::withAccountContacts(std::vector<nlohmann::json> out,
                                                             int client) const
{
    for (nlohmann::json &e : out)
        if (e.is_object() && e.value("t", std::string()) == "state")
            e["contacts"] = accountState(client)["contacts"];
    return out;
}

// Returns a group's member list, building it on first request. Owned groups list only the account,
// as owner. Groups 10, 11, 12 and 20 get fixed rosters, and any other id gets an empty list.
// Member id 1 is always the account itself under its display name.
std::vector<nlohmann::json> DemoAccount::membersOf(qint64 groupId)
{
    auto it = m_groupMembers.find(groupId);
    if (it != m_groupMembers.end())
        return it.value();
    std::vector<nlohmann::json> list;
    const auto &p = people();
    if (m_ownedGroups.contains(groupId)) {
        list = {member(1, m_displayName, "owner")};
    } else if (groupId == 10) {
        list = {member(2, p[1].name, "owner"), member(1, m_displayName, "admin"),
                member(3, p[2].name, "member"), member(4, p[3].name, "observer")};
    } else if (groupId == 11) {
        list = {member(3, p[2].name, "owner"), member(2, p[1].name, "admin"),
                member(1, m_displayName, "member"), member(5, p[4].name, "member")};
    } else if (groupId == 12) {
        list = {member(1, m_displayName, "owner"), member(4, p[3].name, "admin"),
                member(5, p[4].name, "member"), member(2, p[1].name, "member")};
    } else if (groupId == 20) {
        list = {member(9, QStringLiteral("Tivu Ekibi"), "owner"), member(1, m_displayName, "observer")};
    }
    // The list is stored even when empty, so later requests and removals work on the same cached
    // roster for the rest of the run.
    return m_groupMembers.insert(groupId, list).value();
}

// Any frame type other than groupMembers or removeMember is handled as addContact.
std::vector<nlohmann::json> DemoAccount::contactsFrame(const WsFrame &frame)
{
    const QString t = frame.type();
    const nlohmann::json &f = frame.json;
    if (t == u"groupMembers") {
        const auto id = integer(f, "chatId");
        // A missing or non-integer chatId gets no reply at all.
        if (!id)
            return {};
        const std::vector<nlohmann::json> list = membersOf(*id);
        // myRole is the role of member id 1, the account itself. If that member is not in the
        // list, the reply says "member".
        std::string role = "member";
        for (const nlohmann::json &m : list)
            if (m.value("id", qint64(0)) == 1)
                role = m.value("role", role);
        return {{{"t", "groupMembers"}, {"myRole", role}, {"members", list}}};
    }
    if (t == u"removeMember") {
        const auto group = integer(f, "chatId");
        const auto who = integer(f, "memberId");
        // The roster is built first if needed, then every entry with the given id is erased and
        // the result stored. No reply is sent, so the change shows only on the next groupMembers.
        if (group && who) {
            std::vector<nlohmann::json> list = membersOf(*group);
            std::erase_if(list, [&](const nlohmann::json &m) { return m.value("id", qint64(0)) == *who; });
            m_groupMembers.insert(*group, list);
        }
        return {};
    }
    // "addContact": a public number, an e-mail address or a name.
    const QString query = text(f, "query").trimmed();
    const QString token = tokenOf(frame.client);
    // If several accounts share the token, the last one wins. With no match, self stays null.
    const Account *self = nullptr;
    for (const Account &a : m_accounts)
        if (a.token == token)
            self = &a;
    const Person *found = nullptr;
    // When more than one person matches, the last one in the roster is used.
    for (const Person &p : people())
        if (!query.isEmpty() && (p.tivuId == query || p.email.compare(query, Qt::CaseInsensitive) == 0 ||
                                 p.name.compare(query, Qt::CaseInsensitive) == 0))
            found = &p;
    if (!found)
        return {{{"t", "error"}, {"text", "Bu bilgilerle bir kullanıcı bulunamadı"}}};
    // For a known account, adding oneself is detected by comparing public numbers. Without a known
    // account, person id 1 counts as the user.
    if ((self && self->tivuId == found->tivuId) || (!self && found->id == 1))
        return {{{"t", "error"}, {"text", "Kendini kişi olarak ekleyemezsin"}}};
    // A duplicate is found by person id and answered with an info message, leaving the list
    // unchanged.
    QList<Peer> list = contactsOf(token);
    for (const Peer &p : std::as_const(list))
        if (p.id == found->id)
            return {{{"t", "info"}, {"text", str(found->name + QStringLiteral(" zaten kişilerinde"))}}};
    list.append({found->id, found->name});
    // The first add copies the defaults from contactsOf under this token, so from then on the
    // account keeps its own list.
    m_accountContacts.insert(token, list);
    // The fresh state sent after the message lets the client show the new contact at once.
    return {{{"t", "info"}, {"text", str(found->name + QStringLiteral(" kişilerine eklendi"))}},
            accountState(frame.client)};
}

} // namespace tivu::test

// The demo account's dashboard, timeline, AI agents, organisations and plug-in
// apps: a few entries each, kept as the client changes them, so these pages
// can be tried by hand.
#include "demo/demo_account.h"

#include <QDateTime>

#include <memory>

namespace tivu::test
{

namespace
{

using nlohmann::json;

// Shared state behind every workspace handler. It is held by a shared_ptr that each lambda
// captures, so it lives as long as the handlers do. members is keyed by organisation id, with
// entries that use the keys "rol" and "uid"; uid 1 is the account itself.
struct Workspace3 {
    json agents = json::array();
    json orgs = json::array();
    QHash<qint64, json> members;
    // Every organisation an invitation can name, joined or not.
    QHash<qint64, QString> known;
    // dashboardGet sends this only once it is an array; until then it sends the standard layout.
    json dashboard; // null until the client saves a layout
    // One counter serves both new agents and new organisations, so ids created at run time never
    // collide. It starts above the seeded ids 41–43 and 601–603.
    qint64 nextId = 700;
};

// Local time on a day counted from today, in milliseconds since the epoch. For example, msAt(-1,
// 18, 20) is yesterday at 18:20.
qint64 msAt(int daysFromToday, int h, int m)
{
    return QDateTime(QDate::currentDate().addDays(daysFromToday), QTime(h, m)).toMSecsSinceEpoch();
}

// The {"t", "items"} shape shared by every list reply here.
json listOf(const char *t, const json &items)
{
    return {{"t", t}, {"items", items}};
}

// Gives 0 when the key is missing or not an integer. No seeded or created id is 0, so such frames
// match nothing.
qint64 idOf(const json &f, const char *key)
{
    const auto it = f.find(key);
    return it != f.end() && it->is_number_integer() ? it->get<qint64>() : 0;
}

// Converts a Qt string to the UTF-8 std::string that json stores.
std::string str(const QString &text)
{
    return text.toStdString();
}

// A missing or non-string value reads as an empty string.
std::string textIn(const json &f, const char *key)
{
    const auto it = f.find(key);
    return it != f.end() && it->is_string() ? it->get<std::string>() : std::string();
}

} // namespace

// Seeds agents, organisations, rosters and one greeting, then registers the handlers. Each handler
// that changes something answers with the whole current list, and all of them share st.
void DemoAccount::installWorkspace3(FakeServer &server)
{
    auto st = std::make_shared<Workspace3>();
    st->agents =
        json::array({{{"id", 601},
                      {"name", "Finans Asistanı"},
                      {"icon", "💰"},
                      {"persona", "Bütçe, harcama ve yatırım konularında yardımcı olur"}},
                     {{"id", 602},
                      {"name", "Hukuk Danışmanı"},
                      {"icon", "\u2696\uFE0F"},
                      {"persona", "Sözleşmeleri sade bir dille özetler"}},
                     {{"id", 603}, {"name", "Kod Yardımcısı"}, {"icon", "\U0001F468\u200D\U0001F4BB"}}});
    st->orgs = json::array({{{"id", 41}, {"name", "Demir Yazılım A.Ş."}, {"role", "owner"}},
                            {{"id", 42}, {"name", "Kadıköy Koşu Kulübü"}, {"role", "member"}}});
    // known also holds an organisation the account has not joined, so an invitation to it can
    // succeed in orgJoin.
    st->known = {{41, QStringLiteral("Demir Yazılım A.Ş.")},
                 {42, QStringLiteral("Kadıköy Koşu Kulübü")},
                 {43, QStringLiteral("Bilgi Paylaşım Ağı")}};
    // Organisation 43 is not in orgs; its roster waits for orgJoin to add the account.
    st->members[43] = json::array({{{"name", "Elif Kaya"}, {"rol", "owner"}, {"uid", 9}}});
    st->members[41] = json::array({{{"name", str(m_displayName)}, {"rol", "owner"}, {"uid", 1}},
                                   {{"name", "Mehmet Demir"}, {"rol", "member"}, {"uid", 2}},
                                   {{"name", "Zeynep Şahin"}, {"rol", "member"}, {"uid", 3}}});
    st->members[42] = json::array({{{"name", "Ali Yılmaz"}, {"rol", "owner"}, {"uid", 7}},
                                   {{"name", str(m_displayName)}, {"rol", "member"}, {"uid", 1}}});
    // The greeting is stamped one hour ago in UTC ISO form with milliseconds and filed under AI
    // agent 601's chat key, so that chat opens with history.
    const QString ts = QDateTime::currentDateTimeUtc().addSecs(-3600).toString(Qt::ISODateWithMs);
    m_history[chatKey(QStringLiteral("ai"), 601)].push_back(
        item(QStringLiteral("rcv"), QStringLiteral("Merhaba! Bu ayki harcamalarına birlikte bakalım mı?"), ts,
             QStringLiteral("Finans Asistanı")));

    server.onFrame(QStringLiteral("agentList"),
                   [st](const WsFrame &) { return std::vector<json>{listOf("agents", st->agents)}; });
    server.onFrame(QStringLiteral("agentCreate"), [st](const WsFrame &f) {
        // A new agent takes the next shared id. persona is stored only when the frame has that
        // key, so an agent created without one has no persona field.
        json a = {{"id", st->nextId++}, {"name", textIn(f.json, "name")}, {"icon", textIn(f.json, "icon")}};
        if (f.json.contains("persona"))
            a["persona"] = textIn(f.json, "persona");
        st->agents.push_back(a);
        return std::vector<json>{listOf("agents", st->agents)};
    });
    server.onFrame(QStringLiteral("agentUpdate"), [st](const WsFrame &f) {
        // Every agent with the given id gets all three fields from the frame; a key the frame
        // lacks is written as an empty string.
        for (json &a : st->agents)
            if (a["id"] == idOf(f.json, "id"))
                for (const char *k : {"name", "icon", "persona"})
                    a[k] = textIn(f.json, k);
        return std::vector<json>{listOf("agents", st->agents)};
    });
    server.onFrame(QStringLiteral("agentDelete"), [st](const WsFrame &f) {
        // Rebuilds the array without the given id. An unknown id leaves the list as it was and
        // still sends it.
        json kept = json::array();
        for (const json &a : st->agents)
            if (a["id"] != idOf(f.json, "id"))
                kept.push_back(a);
        st->agents = kept;
        return std::vector<json>{listOf("agents", st->agents)};
    });

    server.onFrame(QStringLiteral("orgList"),
                   [st](const WsFrame &) { return std::vector<json>{listOf("orgs", st->orgs)}; });
    // The account owns a new organisation. It is also added to known, so invitation links to it
    // resolve, and gets a roster with the account as its only member.
    server.onFrame(QStringLiteral("orgCreate"), [this, st](const WsFrame &f) {
        const qint64 id = st->nextId++;
        st->orgs.push_back({{"id", id}, {"name", textIn(f.json, "name")}, {"role", "owner"}});
        st->known[id] = QString::fromStdString(textIn(f.json, "name"));
        st->members[id] = json::array({{{"name", str(m_displayName)}, {"rol", "owner"}, {"uid", 1}}});
        return std::vector<json>{listOf("orgs", st->orgs)};
    });
    server.onFrame(QStringLiteral("orgJoin"), [this, st](const WsFrame &f) {
        // A link or its bare code names one organisation: "…/org/davet-<id>" or "davet-<id>".
        const QString token = QString::fromStdString(textIn(f.json, "token"));
        // section(-1) keeps the text after the last slash, so a full link and its bare code give
        // the same code. A token with no slash is used whole.
        const QString code = token.section(QLatin1Char('/'), -1);
        bool ok = false;
        // mid(6) drops the six-character prefix. For example, "davet-42" gives 42 with ok true,
        // while a missing prefix or a non-numeric tail leaves ok false and skips the lookup.
        const qint64 id = code.startsWith(QLatin1String("davet-")) ? code.mid(6).toLongLong(&ok) : 0;
        const auto known = ok ? st->known.constFind(id) : st->known.constEnd();
        // Unparsable codes and ids not in known get the same error.
        if (known == st->known.constEnd())
            return std::vector<json>{{{"t", "error"}, {"text", "Davet geçersiz"}}};
        // If the organisation is already joined, the list is sent again with an info message and
        // nothing changes.
        for (const json &o : st->orgs)
            if (o["id"] == id)
                return std::vector<json>{listOf("orgs", st->orgs),
                                         {{"t", "info"}, {"text", "Zaten bu organizasyondasın"}}};
        // Joining takes the name from known and appends the account to the roster as a member. An
        // organisation with no stored roster starts a new one.
        st->orgs.push_back({{"id", id}, {"name", str(*known)}, {"role", "member"}});
        json members = st->members.value(id, json::array());
        members.push_back({{"name", str(m_displayName)}, {"rol", "member"}, {"uid", 1}});
        st->members[id] = members;
        return std::vector<json>{listOf("orgs", st->orgs),
                                 {{"t", "info"}, {"text", "Organizasyona katıldın"}}};
    });
    server.onFrame(QStringLiteral("orgLeave"), [st](const WsFrame &f) {
        // Only the organisation's entry in orgs is dropped; its roster in members is left as it
        // is.
        json kept = json::array();
        for (const json &o : st->orgs)
            if (o["id"] != idOf(f.json, "orgId"))
                kept.push_back(o);
        st->orgs = kept;
        return std::vector<json>{listOf("orgs", st->orgs)};
    });
    server.onFrame(QStringLiteral("orgMembers"), [st](const WsFrame &f) {
        // An id with no roster is answered with an empty members array.
        const qint64 id = idOf(f.json, "orgId");
        return std::vector<json>{
            {{"t", "orgMembers"}, {"orgId", id}, {"members", st->members.value(id, json::array())}}};
    });
    server.onFrame(QStringLiteral("orgRemoveMember"), [st](const WsFrame &f) {
        const qint64 id = idOf(f.json, "orgId");
        json kept = json::array();
        // memberUid is matched as a string against the decimal form of each uid; for example, "2"
        // removes uid 2. A non-string memberUid reads as empty and matches no entry.
        for (const json &m : st->members.value(id, json::array()))
            if (std::to_string(m.value("uid", 0)) != textIn(f.json, "memberUid"))
                kept.push_back(m);
        st->members[id] = kept;
        return std::vector<json>{{{"t", "orgMembers"}, {"orgId", id}, {"members", kept}}};
    });
    // The link ends in the "davet-<id>" code that orgJoin parses, so a link it hands out can be
    // joined back.
    server.onFrame(QStringLiteral("orgInviteLink"), [](const WsFrame &f) {
        return std::vector<json>{
            {{"t", "orgInviteLink"},
             {"link", "https://tivu.example/org/davet-" + std::to_string(idOf(f.json, "orgId"))}}};
    });

    // The entries are fixed, but their times are computed from today on each request, so they
    // always fall on recent days.
    server.onFrame(QStringLiteral("timelineList"), [](const WsFrame &) {
        return std::vector<json>{listOf("timeline", json::array({{{"id", 1},
                                                                  {"kind", "task"},
                                                                  {"refId", 811},
                                                                  {"title", "Sunumu hazırla"},
                                                                  {"subtitle", "Görev güncellendi"},
                                                                  {"viaQiro", true},
                                                                  {"ts", msAt(0, 9, 5)}},
                                                                 {{"id", 2},
                                                                  {"kind", "event"},
                                                                  {"refId", 801},
                                                                  {"title", "Ekip toplantısı"},
                                                                  {"subtitle", "Etkinlik oluşturuldu"},
                                                                  {"ts", msAt(0, 8, 40)}},
                                                                 {{"id", 3},
                                                                  {"kind", "note"},
                                                                  {"refId", 1},
                                                                  {"title", "Toplantı notları"},
                                                                  {"subtitle", "Not düzenlendi"},
                                                                  {"ts", msAt(-1, 18, 20)}},
                                                                 {{"id", 4},
                                                                  {"kind", "task"},
                                                                  {"refId", 812},
                                                                  {"title", "Faturayı öde"},
                                                                  {"subtitle", "Görev oluşturuldu"},
                                                                  {"viaQiro", true},
                                                                  {"ts", msAt(-1, 11, 0)}},
                                                                 {{"id", 5},
                                                                  {"kind", "note"},
                                                                  {"refId", 77},
                                                                  {"title", "Eski fikirler"},
                                                                  {"subtitle", "Not silindi"},
                                                                  {"ts", msAt(-3, 16, 45)}},
                                                                 {{"id", 6},
                                                                  {"kind", "event"},
                                                                  {"refId", 803},
                                                                  {"title", "Bayram"},
                                                                  {"subtitle", "Etkinlik oluşturuldu"},
                                                                  {"ts", msAt(-6, 10, 15)}}}))};
    });

    server.onFrame(QStringLiteral("dashboardGet"), [st](const WsFrame &) {
        // Every section is visible in the order the client gets when no layout has been saved.
        const json standard = json::array({{{"key", "tasks"}, {"visible", true}},
                                           {{"key", "events"}, {"visible", true}},
                                           {{"key", "agents"}, {"visible", true}},
                                           {{"key", "notes"}, {"visible", true}},
                                           {{"key", "timeline"}, {"visible", true}}});
        return std::vector<json>{
            listOf("dashboardConfig", st->dashboard.is_array() ? st->dashboard : standard)};
    });
    server.onFrame(QStringLiteral("dashboardSet"), [st](const WsFrame &f) {
        // Only an array under "items" replaces the stored layout; anything else is ignored. No
        // reply is sent either way.
        if (const auto it = f.json.find("items"); it != f.json.end() && it->is_array())
            st->dashboard = *it;
        return std::vector<json>{};
    });

    // Two plug-in apps whose launch address is a page of the demo server itself.
    server.onHttp(QStringLiteral("/plugins/list"), [](const HttpRequest &) {
        // Served over HTTP rather than the WebSocket. The keys are the only two that
        // /plugins/launch accepts.
        return HttpResponse::json(
            {{"items", json::array({{{"key", "anket"},
                                     {"name", "Anket"},
                                     {"icon", "📊"},
                                     {"description", "Ekibine hızlıca anket gönder"}},
                                    {{"key", "izin"},
                                     {"name", "İzin Takibi"},
                                     {"icon", "\U0001F3D6\uFE0F"},
                                     {"description", "İzin günlerini planla ve onayla"}}})}});
    });
    // The launch handler dereferences this pointer on every request, so the server must outlive
    // its own handlers.
    FakeServer *srv = &server;
    server.onHttp(QStringLiteral("/plugins/launch"), [srv](const HttpRequest &r) {
        const QString key = r.queryValue(QStringLiteral("key"));
        // Any other key, including a missing one, gets a JSON error with status 404.
        if (key != u"anket" && key != u"izin")
            return HttpResponse::json({{"error", "bilinmeyen uygulama"}}, 404);
        // The address points back at /plugins/app/<key> on this same server, which the wildcard
        // handler below answers.
        return HttpResponse::json(
            {{"url", srv->httpUrl(QStringLiteral("/plugins/app/") + key).toStdString()}});
    });
    server.onHttp(QStringLiteral("/plugins/app/*"), [](const HttpRequest &r) {
        // Any app path not ending in "izin" gets the other page. Title and heading share the one
        // name.
        const QByteArray name = r.path.endsWith(QLatin1String("izin")) ? "İzin Takibi" : "Anket";
        return HttpResponse::text("<!doctype html><meta charset=utf-8><title>" + name + "</title><h1>" +
                                      name + "</h1><p>Tivu demo uygulaması</p>",
                                  200, "text/html; charset=utf-8");
    });
}

} // namespace tivu::test

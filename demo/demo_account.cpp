/*
 * Runs a scripted demo account on a FakeServer, with every piece of state held in memory. install
 * binds HTTP auth handlers and WebSocket frame handlers that capture this, so the account must
 * stay alive as long as the server can call them. Chat frames go to handleFrame, which in showcase
 * mode first offers each one to handleShowcase and only falls back to the basic init, setPubkey,
 * history and send handling when it is left unhandled. History is stored in plain text; in
 * showcase mode it is sealed on the way out, using fixed per-contact key pairs and random
 * per-group keys. Each sealed copy is cached, so an item reads the same every time it is served.
 */
#include "demo/demo_account.h"

#include <QDateTime>
#include <QTimer>

#include <sodium.h>

namespace tivu::test
{

// Its result is kept in m_addNoteFile. notesNow is passed by reference so the callee can set what
// it points to.
std::function<bool(qint64, const nlohmann::json &)>
installDemoNotes(FakeServer &server, const DemoAccount &account, std::function<nlohmann::json()> &notesNow);

namespace
{

// Short converter used for every string field written into JSON.
std::string s(const QString &text)
{
    return text.toStdString();
}

// Gives an empty QString when obj is not an object, or the key is missing or not a string. Callers
// therefore treat all three cases like an empty field when they test isEmpty.
QString textOf(const nlohmann::json &obj, const char *key)
{
    if (!obj.is_object())
        return {};
    const auto it = obj.find(key);
    return it != obj.end() && it->is_string() ? QString::fromStdString(it->get<std::string>()) : QString();
}

// Every error reply has the same shape, {"ok": false, "error": text}, sent with the given HTTP
// status.
HttpResponse failure(int status, const QString &error)
{
    return HttpResponse::json({{"ok", false}, {"error", s(error)}}, status);
}

std::string b64(const QByteArray &bytes)
{
    return bytes.toBase64().toStdString();
}

QByteArray randomBytes(size_t n)
{
    // Left uninitialized because randombytes_buf overwrites all n bytes.
    QByteArray out(qsizetype(n), Qt::Uninitialized);
    randombytes_buf(out.data(), n);
    return out;
}

// A contact's key pair, the same at every run so its chats stay readable.
void contactKeyPair(qint64 contactId, unsigned char pk[crypto_box_PUBLICKEYBYTES],
                    unsigned char sk[crypto_box_SECRETKEYBYTES])
{
    // The seed is the SHA-256 of a label built from the id; crypto_box_SEEDBYTES is 32, the
    // SHA-256 output size. The same contactId yields the same pair on every run, and different ids
    // yield different pairs.
    const QByteArray label = "tivu-demo-contact-" + QByteArray::number(contactId);
    unsigned char seed[crypto_box_SEEDBYTES];
    crypto_hash_sha256(seed, reinterpret_cast<const unsigned char *>(label.constData()),
                       quint64(label.size()));
    crypto_box_seed_keypair(pk, sk, seed);
}

// {"text": Base64(box), "nonce": Base64(nonce)} of a box from secret to peer.
std::optional<std::pair<std::string, std::string>> sealBox(const QByteArray &plain, const QByteArray &peerPk,
                                                           const QByteArray &secret)
{
    // Wrong-sized keys give nullopt rather than reaching crypto_box_easy, which reads fixed
    // lengths. Callers read nullopt as "no key yet" and relay plain text.
    if (peerPk.size() != crypto_box_PUBLICKEYBYTES || secret.size() != crypto_box_SECRETKEYBYTES)
        return std::nullopt;
    // The nonce is fresh on every call, so sealing the same text twice gives different output.
    // sealedCopy's cache is what makes repeated serving identical.
    const QByteArray nonce = randomBytes(crypto_box_NONCEBYTES);
    // Ciphertext length is the plain length plus the MAC; for example, 7 plain bytes give 23
    // bytes.
    QByteArray out(plain.size() + qsizetype(crypto_box_MACBYTES), Qt::Uninitialized);
    if (crypto_box_easy(reinterpret_cast<unsigned char *>(out.data()),
                        reinterpret_cast<const unsigned char *>(plain.constData()), quint64(plain.size()),
                        reinterpret_cast<const unsigned char *>(nonce.constData()),
                        reinterpret_cast<const unsigned char *>(peerPk.constData()),
                        reinterpret_cast<const unsigned char *>(secret.constData())) != 0)
        return std::nullopt;
    return std::make_pair(b64(out), b64(nonce));
}

// The key must be crypto_secretbox_KEYBYTES long; sealedCopy checks the size before calling.
std::pair<std::string, std::string> sealSecret(const QByteArray &plain, const QByteArray &key)
{
    const QByteArray nonce = randomBytes(crypto_secretbox_NONCEBYTES);
    QByteArray out(plain.size() + qsizetype(crypto_secretbox_MACBYTES), Qt::Uninitialized);
    crypto_secretbox_easy(reinterpret_cast<unsigned char *>(out.data()),
                          reinterpret_cast<const unsigned char *>(plain.constData()), quint64(plain.size()),
                          reinterpret_cast<const unsigned char *>(nonce.constData()),
                          reinterpret_cast<const unsigned char *>(key.constData()));
    return {b64(out), b64(nonce)};
}

qint64 nowMs()
{
    return QDateTime::currentMSecsSinceEpoch();
}

// scheduleReply cycles through these with m_replyIndex modulo the list size, so the fifth reply
// repeats the first.
const QStringList &replies()
{
    static const QStringList list = {
        QStringLiteral("Harika, haberleşiriz!"),
        QStringLiteral("Tamam, akşam görüşürüz."),
        QStringLiteral("Süper 👍"),
        QStringLiteral("Bir dakika, bakıp döneceğim."),
    };
    return list;
}

} // namespace

// Seeds one account, four contacts, three groups, one channel, a community, some chat history and
// two contact stories. A newly registered account starts with both flags false.
DemoAccount::DemoAccount()
{
    m_accounts.append({QStringLiteral("ayse@ornek.test"), QStringLiteral("gizli123"),
                       QStringLiteral("+905551112233"), QStringLiteral("100200"),
                       QStringLiteral("demo-token-ayse"), true, false});
    m_displayName = QStringLiteral("Ayşe Yılmaz");
    m_contacts = {{2, QStringLiteral("Mehmet Demir")},
                  {3, QStringLiteral("Elif Kaya")},
                  {4, QStringLiteral("Can Öztürk")},
                  {5, QStringLiteral("Zeynep Şahin")}};
    m_groups = {{10, QStringLiteral("Aile")},
                {11, QStringLiteral("İş Ekibi")},
                {12, QStringLiteral("Apartman Yönetimi")}};
    m_channels = {{20, QStringLiteral("Duyurular")}};

    // Item ids come from m_nextItemId in call order, so they rise through this constructor.
    m_history[chatKey(QStringLiteral("direct"), 2)] = {
        item(QStringLiteral("rcv"), QStringLiteral("Merhaba Ayşe, nasılsın?"),
             QStringLiteral("2024-05-06T09:15:00Z")),
        item(QStringLiteral("snd"), QStringLiteral("İyiyim, teşekkürler! Sen nasılsın?"),
             QStringLiteral("2024-05-06T09:16:30Z")),
        item(QStringLiteral("rcv"), QStringLiteral("Akşam çay içmeye gelir misin?"),
             QStringLiteral("2024-05-06T09:18:05Z")),
    };
    m_history[chatKey(QStringLiteral("direct"), 3)] = {
        item(QStringLiteral("rcv"), QStringLiteral("Toplantı notlarını gönderdim."),
             QStringLiteral("2024-05-05T14:02:00Z")),
    };
    m_history[chatKey(QStringLiteral("group"), 10)] = {
        item(QStringLiteral("rcv"), QStringLiteral("Pazar günü kahvaltı bizde!"),
             QStringLiteral("2024-05-04T08:00:00Z"), QStringLiteral("Mehmet Demir")),
        item(QStringLiteral("snd"), QStringLiteral("Harika, börek getiririm."),
             QStringLiteral("2024-05-04T08:05:00Z")),
    };
    // Community k1 lists group 12; stateEvent resolves it against m_groups.
    m_communities = {{QStringLiteral("k1"), QStringLiteral("Mahalle"), {12}}};

    const qint64 hour = 3600 * 1000;
    // createdAt is relative to the moment of construction, 2 and 5 hours earlier, so the stories
    // always look recent. One is unseen and one seen.
    m_contactStatuses = {
        {{"id", 401},
         {"ownerUid", "3"},
         {"ownerName", "Elif Kaya"},
         {"kind", "text"},
         {"text", "Yeni projeye başladık! 🚀"},
         {"color", "#2FA39A"},
         {"createdAt", nowMs() - 2 * hour},
         {"viewedByMe", false}},
        {{"id", 402},
         {"ownerUid", "5"},
         {"ownerName", "Zeynep Şahin"},
         {"kind", "text"},
         {"text", "Kapadokya'dayız 🎈"},
         {"color", "#E57A35"},
         {"createdAt", nowMs() - 5 * hour},
         {"viewedByMe", true}},
    };

    // The channel's posts are kept under the "group" kind with id 20, so a history request must
    // use that kind to get them.
    m_history[chatKey(QStringLiteral("group"), 20)] = {
        item(QStringLiteral("rcv"), QStringLiteral("Yeni sürüm yayında."),
             QStringLiteral("2024-05-01T10:00:00Z"), QStringLiteral("Tivu Ekibi")),
    };
}

// Each call uses the next item id. senderName is added only when non-empty, and every "snd" item
// is marked delivered.
nlohmann::json DemoAccount::item(const QString &dir, const QString &text, const QString &ts,
                                 const QString &senderName)
{
    nlohmann::json j = {{"id", m_nextItemId++}, {"dir", s(dir)}, {"text", s(text)}, {"ts", s(ts)}};
    if (!senderName.isEmpty())
        j["senderName"] = s(senderName);
    if (dir == u"snd")
        j["delivered"] = true;
    return j;
}

// Derives the pair, wipes the secret half at once, and returns the public key as Base64.
QString DemoAccount::contactPubkey(qint64 contactId) const
{
    unsigned char pk[crypto_box_PUBLICKEYBYTES];
    unsigned char sk[crypto_box_SECRETKEYBYTES];
    contactKeyPair(contactId, pk, sk);
    sodium_memzero(sk, sizeof sk);
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(pk), sizeof pk).toBase64());
}

// Returns the raw secret key; the local array is wiped, but the returned copy is not.
QByteArray DemoAccount::contactSecret(qint64 contactId) const
{
    unsigned char pk[crypto_box_PUBLICKEYBYTES];
    unsigned char sk[crypto_box_SECRETKEYBYTES];
    contactKeyPair(contactId, pk, sk);
    const QByteArray out(reinterpret_cast<const char *>(sk), sizeof sk);
    sodium_memzero(sk, sizeof sk);
    return out;
}

// The key is made once per group on first use and kept for the account's lifetime. Unlike contact
// keys, it differs from run to run.
QByteArray DemoAccount::groupKey(qint64 groupId)
{
    auto it = m_groupKeys.find(groupId);
    if (it == m_groupKeys.end())
        it = m_groupKeys.insert(groupId, randomBytes(crypto_secretbox_KEYBYTES));
    return it.value();
}

// Every auth path goes to handleAuth, which dispatches on the part after "/auth/". The four basic
// frame types are always registered; the rest only in showcase mode.
void DemoAccount::install(FakeServer &server)
{
    m_server = &server;
    for (const char *path :
         {"/auth/login", "/auth/register", "/auth/verify", "/auth/resend", "/auth/forgot", "/auth/reset",
          "/auth/2fa/status", "/auth/2fa/setup", "/auth/2fa/enable", "/auth/2fa/disable"})
        server.onHttp(QString::fromLatin1(path), [this](const HttpRequest &r) { return handleAuth(r); });
    for (const char *t : {"init", "history", "send", "setPubkey"})
        server.onFrame(QString::fromLatin1(t), [this](const WsFrame &f) { return handleFrame(f); });
    installAccountPages(server);
    // Everything in this block exists only in showcase mode; installContacts below runs in both
    // modes.
    if (m_showcase) {
        for (const char *t :
             {"groupKeyGet", "groupKeyPut", "groupKeyRotate", "statusList", "statusAdd", "statusDelete",
              "statusView", "newGroup", "newChannel", "newCommunity", "addToCommunity", "deleteCommunity",
              "groupLink", "channelLink", "statusViewers"})
            server.onFrame(QString::fromLatin1(t), [this](const WsFrame &f) { return handleFrame(f); });
        for (const char *t : {"eventList", "eventAdd", "eventUpdate", "eventDelete", "taskList", "taskAdd",
                              "taskUpdate", "taskDelete"})
            server.onFrame(QString::fromLatin1(t), [this](const WsFrame &f) { return workspaceFrame(f); });
        installSearch(server);
        const QDate today = QDate::currentDate();
        // Local time around today: at(0, 10, 0) is today at 10:00, and at(-1, 9, 0) is yesterday
        // at 09:00.
        auto at = [&](int days, int h, int m) {
            return QDateTime(today.addDays(days), QTime(h, m)).toMSecsSinceEpoch();
        };
        m_events = {
            {{"id", 801},
             {"title", "Ekip toplantısı"},
             {"yer", "Toplantı odası"},
             {"startAt", at(0, 10, 0)},
             {"endAt", at(0, 11, 0)},
             {"remindMin", 15},
             {"owner", true},
             {"participants", {"Mehmet Demir"}}},
            {{"id", 802}, {"title", "Öğle yemeği"}, {"startAt", at(0, 12, 30)}, {"owner", false}},
            {{"id", 803}, {"title", "Bayram"}, {"startAt", at(3, 0, 0)}, {"allDay", true}, {"owner", true}}};
        m_tasks = {{{"id", 811},
                    {"title", "Sunumu hazırla"},
                    {"status", "doing"},
                    {"dueAt", at(1, 17, 0)},
                    {"owner", true}},
                   {{"id", 812},
                    {"title", "Faturayı öde"},
                    {"status", "todo"},
                    {"dueAt", at(-1, 9, 0)},
                    {"owner", true}},
                   {{"id", 813},
                    {"title", "Raporu gözden geçir"},
                    {"status", "todo"},
                    {"owner", false},
                    {"ownerName", "Mehmet Demir"},
                    {"assigneeUid", "u-me"},
                    {"assigneeName", "Ben"}},
                   {{"id", 814}, {"title", "Bilet al"}, {"status", "done"}, {"owner", true}}};
        // A few notes and a small knowledge graph around whatever is asked for.
        using J = nlohmann::json;
        // The reply is fixed and ignores the request.
        server.onFrame(QStringLiteral("noteList"), [](const WsFrame &) {
            const J none = J::array();
            return std::vector<J>{{{"t", "notes"},
                                   {"items",
                                    {{{"id", 1},
                                      {"title", "Toplantı notları"},
                                      {"body", "Sunum perşembe, salon B"},
                                      {"color", "mavi"},
                                      {"pinned", true},
                                      {"tags", J::array({"iş"})},
                                      {"files", none}},
                                     {{"id", 2},
                                      {"title", "Alışveriş"},
                                      {"body", "süt, ekmek, zeytin"},
                                      {"tags", J::array({"ev"})},
                                      {"files", none}},
                                     {{"id", 3},
                                      {"title", ""},
                                      {"body", "Kitap önerilerini Zeynep'e sor"},
                                      {"color", "sari"},
                                      {"tags", none},
                                      {"files", none}}}}}};
        });
        server.onFrame(QStringLiteral("noteTagList"), [](const WsFrame &) {
            return std::vector<J>{{{"t", "noteTags"}, {"items", {"iş", "ev"}}}};
        });
        // demo_notes.cpp: the notes kept as the client changes them
        m_addNoteFile = installDemoNotes(server, *this, m_notesNow);
        // The centre echoes the requested kind and refId. Its title is the refId only when kind is
        // "tag", otherwise a fixed word; the same four neighbours are always returned.
        server.onFrame(QStringLiteral("graphNeighbors"), [](const WsFrame &f) {
            const J centre = {
                {"kind", f.json.value("kind", "note")},
                {"id", f.json.value("refId", J(1))},
                {"title", f.json.value("kind", "") == "tag" ? f.json.value("refId", J("")) : J("Merkez")}};
            return std::vector<J>{
                {{"t", "graphResult"},
                 {"center", centre},
                 {"neighbors",
                  {{{"kind", "note"}, {"id", 1}, {"title", "Toplantı notları"}, {"relation", "not"}},
                   {{"kind", "contact"}, {"id", 5}, {"title", "Zeynep Şahin"}},
                   {{"kind", "tag"}, {"id", "iş"}, {"title", "iş"}, {"relation", "etiket"}},
                   {{"kind", "group"}, {"id", 11}, {"title", "İş Ekibi"}}}}}};
        });
        installWorkspace3(server);
        // Photo stories: the upload joins the own stories; their pictures are served back.
        server.onHttp(QStringLiteral("/files/status/*"), [this](const HttpRequest &r) {
            const auto it = m_storyFiles.constFind(r.path);
            return it == m_storyFiles.cend() ? HttpResponse::text("yok", 404)
                                             : HttpResponse::text(*it, 200, "application/octet-stream");
        });
        installUploads(server); // every other kind of upload, and the files they made
        installActions(server);
        installTiles(server);
        server.onFrame(QStringLiteral("qiroSummarize"),
                       [this](const WsFrame &f) { return assistantFrame(f); });
        server.onFrame(QStringLiteral("qiroMeeting"), [this](const WsFrame &f) { return assistantFrame(f); });
        // Group calls between the demo's own connections; nobody else joins.
        server.relayGroupCalls({{user().token, m_displayName}});
        installCalls(server);
    }
    installContacts(server);
}

// Events and tasks share m_nextWorkspaceId. Every branch replies with the whole current list, even
// when an update or delete names an id that does not exist.
std::vector<nlohmann::json> DemoAccount::workspaceFrame(const WsFrame &f)
{
    using nlohmann::json;
    const QString t = f.type();
    const json &in = f.json;
    // An unknown contact id gives an empty name rather than being skipped.
    auto nameOf = [this](qint64 id) {
        for (const Peer &p : m_contacts)
            if (p.id == id)
                return p.name.toStdString();
        return std::string();
    };
    // Ids are compared as JSON values, so 5 and "5" do not match. The first match wins.
    auto findIn = [](json &list, const json &id) -> json * {
        for (json &item : list)
            if (item["id"] == id)
                return &item;
        return nullptr;
    };
    // Absent keys leave the field as it was. An integer 0 for endAt, remindMin or dueAt deletes
    // that field; for example, {"dueAt": 0} clears the due date. Any other value, including 0 for
    // other keys, is copied.
    auto copyIf = [&in](json &to, const char *key) {
        if (!in.contains(key))
            return;
        if (in[key].is_number_integer() && in[key].get<qint64>() == 0 &&
            (std::string(key) == "endAt" || std::string(key) == "remindMin" || std::string(key) == "dueAt"))
            to.erase(key);
        else
            to[key] = in[key];
    };
    if (t.startsWith(QLatin1String("event"))) {
        if (t == u"eventAdd" || t == u"eventUpdate") {
            // An update for an unknown id leaves e null, so nothing changes, but the list is still
            // returned.
            json *e = t == u"eventAdd" ? nullptr : findIn(m_events, in.value("id", json()));
            if (t == u"eventAdd") {
                m_events.push_back({{"id", m_nextWorkspaceId++}, {"owner", true}});
                e = &m_events.back();
            }
            if (e) {
                for (const char *k : {"title", "notes", "yer", "startAt", "endAt", "allDay", "remindMin"})
                    copyIf(*e, k);
                // Participants are replaced on every add and update. An update without
                // participantContactIds empties the list. Non-integer ids are skipped.
                json names = json::array();
                for (const json &id : in.value("participantContactIds", json::array()))
                    if (id.is_number_integer())
                        names.push_back(nameOf(id.get<qint64>()));
                (*e)["participants"] = names;
            }
        } else if (t == u"eventDelete") {
            // Only the first match is removed; the loop breaks because erase invalidates the
            // iterator.
            for (auto it = m_events.begin(); it != m_events.end(); ++it)
                if ((*it)["id"] == in.value("id", json())) {
                    m_events.erase(it);
                    break;
                }
        }
        return {{{"t", "events"}, {"items", m_events}}};
    }
    // Any other task frame, such as taskList, falls through to the reply with the task list.
    if (t == u"taskAdd" || t == u"taskUpdate") {
        json *task = t == u"taskAdd" ? nullptr : findIn(m_tasks, in.value("id", json()));
        if (t == u"taskAdd") {
            m_tasks.push_back({{"id", m_nextWorkspaceId++}, {"status", "todo"}, {"owner", true}});
            task = &m_tasks.back();
        }
        if (task) {
            for (const char *k : {"title", "notes", "status", "dueAt"})
                copyIf(*task, k);
            // 0 clears the assignee. Any other id sets uid "c" + id (4 gives "c4") and the
            // contact's name.
            if (in.contains("assigneeContactId") && in["assigneeContactId"].is_number_integer()) {
                const qint64 id = in["assigneeContactId"].get<qint64>();
                if (id == 0) {
                    task->erase("assigneeUid");
                    task->erase("assigneeName");
                } else {
                    (*task)["assigneeUid"] = "c" + std::to_string(id);
                    (*task)["assigneeName"] = nameOf(id);
                }
            }
        }
    } else if (t == u"taskDelete") {
        for (auto it = m_tasks.begin(); it != m_tasks.end(); ++it)
            if ((*it)["id"] == in.value("id", json())) {
                m_tasks.erase(it);
                break;
            }
    }
    return {{{"t", "tasks"}, {"items", m_tasks}}};
}

// Accepts only kind=status with a non-empty body. The id comes from m_nextStatusId, which
// statusAdd also uses, so text and photo stories never share an id.
HttpResponse DemoAccount::handleStoryUpload(const HttpRequest &r)
{
    if (r.queryValue(QStringLiteral("kind")) != u"status" || r.body.isEmpty())
        return HttpResponse::text("yok", 404);
    const qint64 id = m_nextStatusId++;
    const QString path = QStringLiteral("/files/status/%1").arg(id);
    m_storyFiles.insert(path, r.body);
    // The new story goes first. The pushed statuses event reaches connected clients only once
    // install has set m_server.
    m_myStatuses.insert(m_myStatuses.begin(), nlohmann::json{{"id", id},
                                                             {"ownerUid", s(user().tivuId)},
                                                             {"ownerName", s(m_displayName)},
                                                             {"kind", "image"},
                                                             {"file", {{"url", s(path)}}},
                                                             {"createdAt", nowMs()},
                                                             {"viewedByMe", true}});
    if (m_server)
        m_server->send(statusesEvent());
    return HttpResponse::json({{"ok", true}});
}

// Emails match case-insensitively, so register treats two addresses that differ only in case as
// the same account.
DemoAccount::Account *DemoAccount::find(const QString &email)
{
    for (Account &a : m_accounts)
        if (a.email.compare(email, Qt::CaseInsensitive) == 0)
            return &a;
    return nullptr;
}

// An empty phone is sent as JSON null, not as an empty string.
nlohmann::json DemoAccount::sessionReply(const Account &a) const
{
    nlohmann::json j = {{"ok", true}, {"token", s(a.token)}, {"email", s(a.email)}, {"tivuId", s(a.tivuId)}};
    j["phone"] = a.phone.isEmpty() ? nlohmann::json() : nlohmann::json(s(a.phone));
    return j;
}

HttpResponse DemoAccount::handleAuth(const HttpRequest &request)
{
    const nlohmann::json body = request.json();
    // Every auth step must be a POST with a JSON object body; anything else gets 400 before the
    // path is looked at.
    if (request.method != "POST" || !body.is_object())
        return failure(400, QStringLiteral("Geçersiz istek"));
    const QString email = textOf(body, "email").trimmed();
    // Strips the prefix: "/auth/2fa/enable" becomes "2fa/enable", which reaches handleTwoFa as
    // "enable".
    const QString path = request.path.mid(QStringLiteral("/auth/").size());

    // Checks run in order: an unknown email and a wrong password give the same 401, then an
    // unverified account, then the 2FA code (missing, then wrong). Only then is a session
    // returned.
    if (path == u"login") {
        Account *a = find(email);
        if (!a || a->password != textOf(body, "password"))
            return failure(401, QStringLiteral("E-posta veya şifre hatalı"));
        if (!a->verified)
            return HttpResponse::json({{"ok", false}, {"needVerify", true}, {"email", s(a->email)}});
        if (a->twoFactor) {
            const QString code = textOf(body, "code");
            if (code.isEmpty())
                return HttpResponse::json({{"ok", false}, {"needTwoFa", true}});
            if (code != twoFaCode())
                return HttpResponse::json({{"ok", false}, {"needTwoFa", true}, {"error", "Kod hatalı"}});
        }
        return HttpResponse::json(sessionReply(*a));
    }
    if (path == u"register") {
        const QString password = textOf(body, "password");
        // The length check counts UTF-16 units. A duplicate email gets 409, and nothing is
        // appended on any failure.
        if (email.isEmpty() || !email.contains(u'@'))
            return failure(400, QStringLiteral("Geçerli bir e-posta gir"));
        if (password.size() < 6)
            return failure(400, QStringLiteral("Şifre en az 6 karakter olmalı"));
        if (find(email))
            return failure(409, QStringLiteral("Bu e-posta zaten kayıtlı"));
        // For the n-th registration, the id is 100200 + n and the token ends in n. The code comes
        // back in the reply as devCode.
        const int n = m_nextAccount++;
        m_accounts.append({email, password, textOf(body, "phone").trimmed(), QString::number(100200 + n),
                           QStringLiteral("demo-token-") + QString::number(n), false, false});
        return HttpResponse::json({{"ok", true}, {"email", s(email)}, {"devCode", s(emailCode())}});
    }
    if (path == u"verify") {
        Account *a = find(email);
        if (!a || textOf(body, "code").trimmed() != emailCode())
            return failure(400, QStringLiteral("Kod hatalı veya süresi dolmuş"));
        // Verifying also signs the account in with the same reply as login.
        a->verified = true;
        return HttpResponse::json(sessionReply(*a));
    }
    if (path == u"resend")
        return HttpResponse::json({{"ok", true}, {"devCode", s(emailCode())}});
    if (path == u"forgot")
        return HttpResponse::json({{"ok", true}}); // the same answer for unknown addresses
    // A successful reset also marks the account verified, so an unverified account can sign in
    // straight after.
    if (path == u"reset") {
        Account *a = find(email);
        const QString password = textOf(body, "newPassword");
        if (!a || textOf(body, "code").trimmed() != emailCode())
            return failure(400, QStringLiteral("Kod hatalı veya süresi dolmuş"));
        if (password.size() < 6)
            return failure(400, QStringLiteral("Şifre en az 6 karakter olmalı"));
        a->password = password;
        a->verified = true;
        return HttpResponse::json(sessionReply(*a));
    }
    if (path.startsWith(u"2fa/"))
        return handleTwoFa(path.mid(4), body);
    return failure(404, QStringLiteral("Bulunamadı"));
}

// Two-step verification of the signed-in account; the demo accepts only its
// fixed code (no authenticator app needed to try it).
HttpResponse DemoAccount::handleTwoFa(const QString &step, const nlohmann::json &body)
{
    // The account is found by the token in the body. An empty token never matches, and if several
    // accounts share a token, the last one wins.
    const QString token = textOf(body, "token");
    Account *a = nullptr;
    for (Account &candidate : m_accounts)
        if (!token.isEmpty() && candidate.token == token)
            a = &candidate;
    if (!a)
        return failure(401, QStringLiteral("Oturum geçersiz"));
    // Only enable and disable use the code.
    const bool codeOk = textOf(body, "code").trimmed() == twoFaCode();
    if (step == u"status")
        return HttpResponse::json({{"enabled", a->twoFactor}});
    if (step == u"setup") {
        // Setup returns a fixed secret and an otpauth URI naming the account's email. It changes
        // no state, and enabling still checks only twoFaCode().
        const QString secret = QStringLiteral("JBFHX9CSUMMI2IFV");
        return HttpResponse::json(
            {{"secret", s(secret)},
             {"otpauth",
              s(QStringLiteral("otpauth://totp/Tivu:%1?secret=%2&issuer=Tivu").arg(a->email, secret))}});
    }
    if (step == u"enable" || step == u"disable") {
        if (!codeOk)
            return HttpResponse::json({{"ok", false}, {"error", "Kod hatalı"}});
        a->twoFactor = step == u"enable";
        return HttpResponse::json({{"ok", true}});
    }
    return failure(404, QStringLiteral("Bulunamadı"));
}

// Public keys are sent only in showcase mode, derived as in contactPubkey. myPubkey is included
// only after a setPubkey frame has set it.
nlohmann::json DemoAccount::stateEvent() const
{
    nlohmann::json contacts = nlohmann::json::array();
    for (const Peer &p : m_contacts) {
        nlohmann::json c = {{"contactId", p.id}, {"name", s(p.name)}};
        if (m_showcase)
            c["pubkey"] = s(contactPubkey(p.id));
        contacts.push_back(c);
    }
    auto groupList = [](const QList<Peer> &peers) {
        nlohmann::json list = nlohmann::json::array();
        for (const Peer &p : peers)
            list.push_back({{"groupId", p.id}, {"name", s(p.name)}});
        return list;
    };
    nlohmann::json communities = nlohmann::json::array();
    // Each community's group ids are resolved against m_groups only. Ids not found there, such as
    // channel ids, are dropped from its list.
    for (const Community &k : m_communities) {
        QList<Peer> members;
        for (const Peer &g : m_groups)
            if (k.groupIds.contains(g.id))
                members.append(g);
        communities.push_back({{"id", s(k.id)}, {"name", s(k.name)}, {"groups", groupList(members)}});
    }
    nlohmann::json state = {{"t", "state"},
                            {"profile", {{"displayName", s(m_displayName)}}},
                            {"address", s(user().tivuId)},
                            {"server", "demo"},
                            {"contacts", contacts},
                            {"noAdd", false},
                            {"groups", groupList(m_groups)},
                            {"channels", groupList(m_channels)},
                            {"communities", communities}};
    if (!m_myPubkey.isEmpty())
        state["myPubkey"] = s(m_myPubkey);
    if (m_showcase) {
        // Calls find each other on this machine; no public STUN server is asked.
        state["iceServers"] = nlohmann::json::array({{{"urls", "stun:127.0.0.1:3478"}}});
    }
    return state;
}

// An unknown chat gives an empty item list, not an error.
nlohmann::json DemoAccount::historyEvent(const QString &chatKind, qint64 chatId) const
{
    const auto it = m_history.constFind(chatKey(chatKind, chatId));
    nlohmann::json items = nlohmann::json::array();
    if (it != m_history.constEnd())
        for (const nlohmann::json &i : it.value())
            items.push_back(m_showcase ? sealedCopy(chatKind, chatId, i) : i);
    return {{"t", "history"}, {"chatKind", s(chatKind)}, {"chatId", chatId}, {"items", items}};
}

nlohmann::json DemoAccount::statusesEvent() const
{
    nlohmann::json mine = nlohmann::json::array();
    for (const nlohmann::json &st : m_myStatuses)
        mine.push_back(st);
    nlohmann::json others = nlohmann::json::array();
    for (const nlohmann::json &st : m_contactStatuses)
        others.push_back(st);
    return {{"t", "statuses"}, {"mine", mine}, {"contacts", others}};
}

// What the chat's members would have sent: direct texts sealed from the contact
// to the user's device key, group texts under the group's key. Items that came
// sealed from the client are kept as they are.
nlohmann::json DemoAccount::sealedCopy(const QString &kind, qint64 chatId, const nlohmann::json &item) const
{
    // Items already sealed, or with no string text, are passed on unchanged.
    if (item.value("enc", false) || !item.contains("text") || !item["text"].is_string())
        return item;
    const auto id = item.find("id");
    // The cache key joins chat key, item id and the recipient's key (the user's public key for
    // direct chats, the group key for groups). A new key therefore reseals. An item without an
    // integer id gets an empty key and is never cached.
    const QString once =
        id != item.end() && id->is_number_integer()
            ? chatKey(kind, chatId) + u':' + QString::number(id->get<qint64>()) + u':' +
                  (kind == u"direct" ? m_myPubkey : QString::fromLatin1(m_groupKeys.value(chatId).toBase64()))
            : QString();
    nlohmann::json out = item;
    // A cached copy gives the same ciphertext and nonce every time the item is served.
    if (const auto made = m_sealedCopies.constFind(once);
        !once.isEmpty() && made != m_sealedCopies.constEnd()) {
        out["text"] = made->first;
        out["nonce"] = made->second;
        out["enc"] = true;
        return out;
    }
    const QByteArray plain = QByteArray::fromStdString(item["text"].get<std::string>());
    std::optional<std::pair<std::string, std::string>> sealed;
    const auto key = m_groupKeys.constFind(chatId);
    // Direct texts are boxed from the contact's derived secret (chatId is the contact id) to the
    // user's key. Without a valid user key, sealBox gives nullopt. Groups need a full-size key, so
    // an empty placeholder leaves text plain. Other kinds stay plain.
    if (kind == u"direct")
        sealed = sealBox(plain, QByteArray::fromBase64(m_myPubkey.toLatin1()), contactSecret(chatId));
    else if (kind == u"group" && key != m_groupKeys.constEnd() && key->size() == crypto_secretbox_KEYBYTES)
        sealed = sealSecret(plain, key.value());
    if (!sealed)
        return item; // no key yet: plain, as the server would relay it
    out["text"] = sealed->first;
    out["nonce"] = sealed->second;
    out["enc"] = true;
    if (!once.isEmpty())
        m_sealedCopies.insert(once, *sealed);
    return out;
}

// Owned groups get no envelope; keyExists reports whether any entry, even an empty placeholder, is
// recorded.
nlohmann::json DemoAccount::groupKeyEvent(qint64 groupId) const
{
    nlohmann::json e = {{"t", "groupKey"}, {"groupId", groupId}};
    if (m_ownedGroups.contains(groupId)) {
        // The user made this group: their device holds (or makes) its key.
        e["isOwner"] = true;
        e["keyExists"] = m_groupKeys.contains(groupId);
        e["envelope"] = nullptr;
        return e;
    }
    const auto key = m_groupKeys.constFind(groupId);
    // Envelopes for groups the user does not own are always sealed from contact 2.
    const qint64 owner = 2; // the groups of the demo were made by the first contact
    const auto sealed =
        key == m_groupKeys.constEnd() || key->size() != crypto_secretbox_KEYBYTES
            ? std::nullopt
            : sealBox(key.value(), QByteArray::fromBase64(m_myPubkey.toLatin1()), contactSecret(owner));
    // With no usable key or no user key, the event is null, and handleShowcase then sends no
    // reply.
    if (!sealed)
        return {};
    e["envelope"] = {{"encKey", sealed->first},
                     {"nonce", sealed->second},
                     {"fromPubkey", s(contactPubkey(owner))},
                     {"keyVer", 1}};
    e["isOwner"] = false;
    e["keyExists"] = true;
    return e;
}

// Only showcase sends call this. The text is chosen now, but the item id is taken when the timer
// fires. The timer's context is m_timers, so Qt drops the callback if that object is destroyed
// first.
void DemoAccount::scheduleReply(int client, qint64 contactId)
{
    if (!m_server)
        return;
    const QString text = replies().at(m_replyIndex++ % replies().size());
    QTimer::singleShot(m_replyDelayMs, m_timers.get(), [this, client, contactId, text] {
        const QString key = chatKey(QStringLiteral("direct"), contactId);
        const nlohmann::json msg =
            item(QStringLiteral("rcv"), text, QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs));
        // The reply is stored plain and sent sealed to the one client that wrote.
        m_history[key].push_back(msg);
        m_server->sendTo(client, {{"t", "message"},
                                  {"chatKind", "direct"},
                                  {"chatId", contactId},
                                  {"item", sealedCopy(QStringLiteral("direct"), contactId, msg)}});
    });
}

// handled starts true and is reset only when no type matches. An empty vector with handled true
// means the frame was taken and needs no reply.
std::vector<nlohmann::json> DemoAccount::handleShowcase(const WsFrame &frame, bool *handled)
{
    *handled = true;
    const QString t = frame.type();
    const nlohmann::json &f = frame.json;
    const auto idOf = [&](const char *member) -> std::optional<qint64> {
        const auto it = f.find(member);
        if (it == f.end() || !it->is_number_integer())
            return std::nullopt;
        return it->get<qint64>();
    };
    if (t == u"init") {
        std::vector<nlohmann::json> out = {stateEvent()};
        // Sent on the first init only, for this account's lifetime: an offer followed at once by
        // its end.
        if (!m_missedCallSent) {
            // One missed call: a ring that ends before it is answered.
            m_missedCallSent = true;
            out.push_back({{"t", "callOffer"},
                           {"callId", "demo-call-1"},
                           {"fromUid", "4"},
                           {"fromName", "Can Öztürk"},
                           {"video", false},
                           {"sdp", nullptr}});
            out.push_back({{"t", "callEnd"}, {"callId", "demo-call-1"}});
        }
        return out;
    }
    if (t == u"groupKeyGet") {
        const auto id = idOf("chatId");
        if (!id)
            return {};
        // Groups the user does not own get a key on first request, so groupKeyEvent can seal it.
        // Owned groups keep whatever the client put.
        if (!m_ownedGroups.contains(*id))
            groupKey(*id);
        nlohmann::json e = groupKeyEvent(*id);
        return e.is_null() ? std::vector<nlohmann::json>{} : std::vector<nlohmann::json>{e};
    }
    if (t == u"groupKeyPut" || t == u"groupKeyRotate") {
        if (const auto id = idOf("chatId"))
            m_groupKeys.insert(*id, QByteArray()); // a key exists now; the demo cannot read it
        return {};
    }
    if (t == u"statusList")
        return {statusesEvent()};
    if (t == u"statusView") {
        // A missing id marks nothing. There is no reply.
        const auto id = idOf("id");
        for (nlohmann::json &st : m_contactStatuses)
            if (id && st.value("id", 0) == *id)
                st["viewedByMe"] = true;
        return {};
    }
    if (t == u"statusViewers") {
        const auto id = idOf("id");
        nlohmann::json items = nlohmann::json::array();
        // Two fixed names, only when an id is given and the user has at least one story; otherwise
        // the list is empty.
        if (id && !m_myStatuses.empty())
            items = {{{"name", "Elif Kaya"}}, {{"name", "Mehmet Demir"}}};
        return {{{"t", "statusViewers"}, {"id", id.value_or(0)}, {"items", items}}};
    }
    if (t == u"statusAdd") {
        // One story object (a bare brace list would insert each member on its own).
        m_myStatuses.insert(m_myStatuses.begin(),
                            nlohmann::json{{"id", m_nextStatusId++},
                                           {"ownerUid", s(user().tivuId)},
                                           {"ownerName", s(m_displayName)},
                                           {"kind", "text"},
                                           {"text", f.value("text", std::string())},
                                           {"color", f.value("color", std::string("#2FA39A"))},
                                           {"createdAt", nowMs()},
                                           {"viewedByMe", true}});
        return {statusesEvent()};
    }
    if (t == u"statusDelete") {
        const auto id = idOf("id");
        // Removes every story with that id; without an id, none are removed.
        std::erase_if(m_myStatuses, [&](const nlohmann::json &st) { return id && st.value("id", 0) == *id; });
        return {statusesEvent()};
    }
    if (t == u"newGroup" || t == u"newChannel") {
        const QString name = textOf(f, "name").trimmed();
        if (name.isEmpty())
            return {{{"t", "error"}, {"text", "İsim boş olamaz"}}};
        // Groups and channels share one id counter, and both are marked owned, so groupKeyEvent
        // treats a new channel as the user's.
        const qint64 id = m_nextGroupId++;
        (t == u"newGroup" ? m_groups : m_channels).append({id, name});
        m_ownedGroups.insert(id);
        return {stateEvent()};
    }
    if (t == u"newCommunity") {
        const QString name = textOf(f, "name").trimmed();
        if (name.isEmpty())
            return {{{"t", "error"}, {"text", "İsim boş olamaz"}}};
        // Community ids are "k" followed by the counter.
        m_communities.append({QStringLiteral("k") + QString::number(m_nextCommunity++), name, {}});
        return {stateEvent()};
    }
    if (t == u"addToCommunity" || t == u"deleteCommunity") {
        const QString community = textOf(f, "communityId");
        // An unknown community changes nothing, but the state is still sent. A group already
        // listed is not added again.
        for (qsizetype i = 0; i < m_communities.size(); ++i) {
            if (m_communities[i].id != community)
                continue;
            if (t == u"deleteCommunity")
                m_communities.removeAt(i);
            else if (const auto g = idOf("groupId"); g && !m_communities[i].groupIds.contains(*g))
                m_communities[i].groupIds.append(*g);
            break;
        }
        return {stateEvent()};
    }
    if (t == u"groupLink" || t == u"channelLink") {
        const auto id = idOf("chatId");
        if (!id)
            return {};
        // Only its managers may share the building's group: a refusal names no request.
        if (t == u"groupLink" && *id == 12)
            return {{{"t", "error"}, {"text", "Bu grubun davet linkini yalnızca yöneticiler alabilir"}}};
        // The reply type echoes the request, and the link carries "group" or "channel" and the id,
        // for example group and 11.
        const QString link = QStringLiteral("tivu://join?%1=%2")
                                 .arg(t == u"groupLink" ? QStringLiteral("group") : QStringLiteral("channel"))
                                 .arg(*id);
        return {{{"t", s(t)}, {"link", s(link)}}};
    }
    *handled = false;
    return {};
}

// Frames other than init and setPubkey need a chatKind and an integer chatId; otherwise they get
// no reply.
std::vector<nlohmann::json> DemoAccount::handleFrame(const WsFrame &frame)
{
    const QString t = frame.type();
    const nlohmann::json &f = frame.json;
    if (m_showcase) {
        bool handled = false;
        std::vector<nlohmann::json> out = handleShowcase(frame, &handled);
        if (handled)
            return out;
    }
    if (t == u"init")
        return {stateEvent()};
    if (t == u"setPubkey") {
        m_myPubkey = textOf(f, "pubkey");
        return {};
    }
    const QString kind = textOf(f, "chatKind");
    const auto idIt = f.find("chatId");
    if (kind.isEmpty() || idIt == f.end() || !idIt->is_number_integer())
        return {};
    const qint64 chatId = idIt->get<qint64>();
    if (t == u"history")
        return {historyEvent(kind, chatId)};
    if (t == u"send") {
        const QString ts = QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs);
        // The timestamp is the current UTC time in milliseconds. Group sends carry the user's
        // display name. delivered, which item() sets for "snd", is removed from the echo.
        nlohmann::json msg =
            item(QStringLiteral("snd"), textOf(f, "text"), ts, kind == u"group" ? m_displayName : QString());
        msg.erase("delivered");
        // Sealed sends are stored as sent, ciphertext and nonce, and sealedCopy later leaves them
        // untouched.
        if (f.contains("enc") && f["enc"] == true) {
            msg["enc"] = true;
            msg["nonce"] = s(textOf(f, "nonce"));
        }
        // The quote uses the same sealed copy that was served, so it matches what the client saw.
        // If several items share the id, the last one sets it.
        if (const auto q = f.find("quotedItemId"); q != f.end() && q->is_number_integer()) {
            // The quoted message's text as it was relayed: sealed when it went out sealed.
            for (const nlohmann::json &old : m_history.value(chatKey(kind, chatId)))
                if (old["id"] == *q)
                    msg["quote"] = {{"text", (m_showcase ? sealedCopy(kind, chatId, old) : old)["text"]}};
        }
        // Stored before replying, so a following history request includes it.
        m_history[chatKey(kind, chatId)].push_back(msg);
        const nlohmann::json echo = {
            {"t", "message"}, {"chatKind", s(kind)}, {"chatId", chatId}, {"item", msg}};
        // The reply, the call back and the assistant reply are side effects that exist only in
        // showcase mode.
        if (m_showcase && kind == u"direct" && chatId == replyingContact())
            scheduleReply(frame.client, chatId);
        if (m_showcase && kind == u"direct" && chatId == answeringContact())
            scheduleCallBack(frame.client);
        if (m_showcase && kind == u"ai")
            scheduleAssistantReply(frame.client, chatId, textOf(f, "text"));
        return {echo};
    }
    return {};
}

} // namespace tivu::test

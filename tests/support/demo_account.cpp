/*
 * A fake backend for one demo user, plugged into a FakeServer: it answers the HTTP sign-in
 * endpoints and the websocket frames for state, history, sending and the public key. The
 * constructor seeds the accounts, contacts, groups, a channel and chat histories, and `install`
 * routes requests to `handleAuth` and `handleFrame`. Both handlers read and change the same
 * members, so an account made by register can then log in, and a sent message shows up in later
 * history replies. Every stored message takes its id from one counter, so ids never repeat across
 * chats.
 */
#include "support/demo_account.h"

#include <QDateTime>

namespace tivu::test
{

namespace
{

std::string s(const QString &text)
{
    return text.toStdString();
}

// Returns an empty string when `obj` is not an object, when the key is missing, or when its value
// is not a string. Callers treat an empty result as "not given".
QString textOf(const nlohmann::json &obj, const char *key)
{
    if (!obj.is_object())
        return {};
    const auto it = obj.find(key);
    return it != obj.end() && it->is_string() ? QString::fromStdString(it->get<std::string>()) : QString();
}

// Error replies always carry `ok:false` and the message, with the given HTTP status.
HttpResponse failure(int status, const QString &error)
{
    return HttpResponse::json({{"ok", false}, {"error", s(error)}}, status);
}

} // namespace

DemoAccount::DemoAccount()
{
    // Fields are positional, in the same order that register uses: email, password, phone, id,
    // token, then the two flags.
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

    // Each `item` call takes the next id, so the order of these seeds fixes the ids that quotes
    // can refer to.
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
    m_history[chatKey(QStringLiteral("group"), 20)] = {
        item(QStringLiteral("rcv"), QStringLiteral("Yeni sürüm yayında."),
             QStringLiteral("2024-05-01T10:00:00Z"), QStringLiteral("Tivu Ekibi")),
    };
}

// Only sent (`snd`) items are marked delivered. `senderName` is left out when it is empty.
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

// The handlers capture `this`, so this object must outlive every request the server can still
// route to it. All six auth paths go to one handler, which dispatches on the path suffix.
void DemoAccount::install(FakeServer &server)
{
    for (const char *path :
         {"/auth/login", "/auth/register", "/auth/verify", "/auth/resend", "/auth/forgot", "/auth/reset"})
        server.onHttp(QString::fromLatin1(path), [this](const HttpRequest &r) { return handleAuth(r); });
    for (const char *t : {"init", "history", "send", "setPubkey"})
        server.onFrame(QString::fromLatin1(t), [this](const WsFrame &f) { return handleFrame(f); });
}

// Linear search that ignores case. The returned pointer points into `m_accounts` and is used only
// within the request that looked it up.
DemoAccount::Account *DemoAccount::find(const QString &email)
{
    for (Account &a : m_accounts)
        if (a.email.compare(email, Qt::CaseInsensitive) == 0)
            return &a;
    return nullptr;
}

nlohmann::json DemoAccount::sessionReply(const Account &a) const
{
    nlohmann::json j = {{"ok", true}, {"token", s(a.token)}, {"email", s(a.email)}, {"tivuId", s(a.tivuId)}};
    // A missing phone is sent as JSON null rather than as an empty string.
    j["phone"] = a.phone.isEmpty() ? nlohmann::json() : nlohmann::json(s(a.phone));
    return j;
}

HttpResponse DemoAccount::handleAuth(const HttpRequest &request)
{
    const nlohmann::json body = request.json();
    // A method other than POST, or a body that is not a JSON object, is rejected before any path
    // is looked at.
    if (request.method != "POST" || !body.is_object())
        return failure(400, QStringLiteral("Geçersiz istek"));
    const QString email = textOf(body, "email").trimmed();
    // For example, "/auth/login" gives "login".
    const QString path = request.path.mid(QStringLiteral("/auth/").size());

    if (path == u"login") {
        Account *a = find(email);
        // An unknown email and a wrong password give the same 401, so a caller cannot tell them
        // apart.
        if (!a || a->password != textOf(body, "password"))
            return failure(401, QStringLiteral("E-posta veya şifre hatalı"));
        // The verified check comes after the password check, so an unverified account with the
        // right password gets `needVerify` and status 200.
        if (!a->verified)
            return HttpResponse::json({{"ok", false}, {"needVerify", true}, {"email", s(a->email)}});
        if (a->twoFactor) {
            const QString code = textOf(body, "code");
            // Two-factor sign-in takes two round trips: the first call without a code asks for
            // one, and the second call checks it against `twoFaCode()`.
            if (code.isEmpty())
                return HttpResponse::json({{"ok", false}, {"needTwoFa", true}});
            if (code != twoFaCode())
                return HttpResponse::json({{"ok", false}, {"needTwoFa", true}, {"error", "Kod hatalı"}});
        }
        return HttpResponse::json(sessionReply(*a));
    }
    if (path == u"register") {
        const QString password = textOf(body, "password");
        // Checks run in order: email shape, then password length, then duplicates. For example,
        // "a@b" with "12345" fails on the password with status 400.
        if (email.isEmpty() || !email.contains(u'@'))
            return failure(400, QStringLiteral("Geçerli bir e-posta gir"));
        if (password.size() < 6)
            return failure(400, QStringLiteral("Şifre en az 6 karakter olmalı"));
        if (find(email))
            return failure(409, QStringLiteral("Bu e-posta zaten kayıtlı"));
        // With n taken from the counter, the new account gets id 100200+n and token
        // "demo-token-n". It starts unverified, and the reply includes `devCode` so a test can
        // verify without mail.
        const int n = m_nextAccount++;
        m_accounts.append({email, password, textOf(body, "phone").trimmed(), QString::number(100200 + n),
                           QStringLiteral("demo-token-") + QString::number(n), false, false});
        return HttpResponse::json({{"ok", true}, {"email", s(email)}, {"devCode", s(emailCode())}});
    }
    if (path == u"verify") {
        Account *a = find(email);
        // An unknown email and a wrong code give the same error.
        if (!a || textOf(body, "code").trimmed() != emailCode())
            return failure(400, QStringLiteral("Kod hatalı veya süresi dolmuş"));
        a->verified = true;
        return HttpResponse::json(sessionReply(*a));
    }
    if (path == u"resend")
        return HttpResponse::json({{"ok", true}, {"devCode", s(emailCode())}});
    if (path == u"forgot")
        return HttpResponse::json({{"ok", true}}); // the same answer for unknown addresses
    if (path == u"reset") {
        Account *a = find(email);
        const QString password = textOf(body, "newPassword");
        // The code is checked before the new password's length. A successful reset also marks the
        // account verified and returns a session.
        if (!a || textOf(body, "code").trimmed() != emailCode())
            return failure(400, QStringLiteral("Kod hatalı veya süresi dolmuş"));
        if (password.size() < 6)
            return failure(400, QStringLiteral("Şifre en az 6 karakter olmalı"));
        a->password = password;
        a->verified = true;
        return HttpResponse::json(sessionReply(*a));
    }
    return failure(404, QStringLiteral("Bulunamadı"));
}

nlohmann::json DemoAccount::stateEvent() const
{
    nlohmann::json contacts = nlohmann::json::array();
    for (const Peer &p : m_contacts)
        contacts.push_back({{"contactId", p.id}, {"name", s(p.name)}});
    auto groupList = [](const QList<Peer> &peers) {
        nlohmann::json list = nlohmann::json::array();
        for (const Peer &p : peers)
            list.push_back({{"groupId", p.id}, {"name", s(p.name)}});
        return list;
    };
    // The community holds only the third group, so `m_groups` must keep at least three entries or
    // `at(2)` is out of range.
    nlohmann::json community = {{"id", "k1"}, {"name", "Mahalle"}, {"groups", groupList({m_groups.at(2)})}};
    nlohmann::json state = {{"t", "state"},
                            {"profile", {{"displayName", s(m_displayName)}}},
                            {"address", s(user().tivuId)},
                            {"server", "demo"},
                            {"contacts", contacts},
                            {"noAdd", false},
                            {"groups", groupList(m_groups)},
                            {"channels", groupList(m_channels)},
                            {"communities", nlohmann::json::array({community})}};
    // The key appears only after a `setPubkey` frame has stored a non-empty value.
    if (!m_myPubkey.isEmpty())
        state["myPubkey"] = s(m_myPubkey);
    return state;
}

nlohmann::json DemoAccount::historyEvent(const QString &chatKind, qint64 chatId) const
{
    const auto it = m_history.constFind(chatKey(chatKind, chatId));
    nlohmann::json items = nlohmann::json::array();
    // A chat with no stored history still gets a reply, with an empty items array.
    if (it != m_history.constEnd())
        for (const nlohmann::json &i : it.value())
            items.push_back(i);
    return {{"t", "history"}, {"chatKind", s(chatKind)}, {"chatId", chatId}, {"items", items}};
}

std::vector<nlohmann::json> DemoAccount::handleFrame(const WsFrame &frame)
{
    const QString t = frame.type();
    const nlohmann::json &f = frame.json;
    if (t == u"init")
        return {stateEvent()};
    if (t == u"setPubkey") {
        // A missing or non-string key stores an empty value, which removes `myPubkey` from later
        // state events.
        m_myPubkey = textOf(f, "pubkey");
        return {};
    }
    const QString kind = textOf(f, "chatKind");
    const auto idIt = f.find("chatId");
    // Frames other than `init` and `setPubkey` need a non-empty kind and an integer id. Without
    // them they get no reply at all.
    if (kind.isEmpty() || idIt == f.end() || !idIt->is_number_integer())
        return {};
    const qint64 chatId = idIt->get<qint64>();
    if (t == u"history")
        return {historyEvent(kind, chatId)};
    if (t == u"send") {
        const QString ts = QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs);
        nlohmann::json msg =
            item(QStringLiteral("snd"), textOf(f, "text"), ts, kind == u"group" ? m_displayName : QString());
        // `item` marks sent items delivered, so the echo removes that to report the message as not
        // yet delivered.
        msg.erase("delivered");
        // The message is marked encrypted only when `enc` is exactly the boolean true. The nonce
        // is copied as text.
        if (f.contains("enc") && f["enc"] == true) {
            msg["enc"] = true;
            msg["nonce"] = s(textOf(f, "nonce"));
        }
        // The quote is looked up only in the same chat. An id that matches nothing leaves the
        // message without a quote.
        if (const auto q = f.find("quotedItemId"); q != f.end() && q->is_number_integer()) {
            for (const nlohmann::json &old : m_history.value(chatKey(kind, chatId)))
                if (old["id"] == *q)
                    msg["quote"] = {{"text", old["text"]}};
        }
        // Storing the message after the quote lookup means it cannot quote itself. The echo is the
        // only reply.
        m_history[chatKey(kind, chatId)].push_back(msg);
        const nlohmann::json echo = {
            {"t", "message"}, {"chatKind", s(kind)}, {"chatId", chatId}, {"item", msg}};
        return {echo};
    }
    return {};
}

} // namespace tivu::test

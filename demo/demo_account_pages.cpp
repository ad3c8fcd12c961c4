// The demo's answers for the account settings and the update check.
#include "demo/demo_account.h"

namespace tivu::test
{

namespace
{
QString textIn(const nlohmann::json &obj, const char *key)
{
    if (!obj.is_object())
        return {};
    const auto it = obj.find(key);
    return it != obj.end() && it->is_string() ? QString::fromStdString(it->get<std::string>()) : QString();
}

HttpResponse refused(int status, const char *error)
{
    return HttpResponse::json({{"ok", false}, {"error", error}}, status);
}

// A made-up installer, large enough that its progress can be watched.
QByteArray demoInstaller()
{
    QByteArray bytes(4 * 1024 * 1024, Qt::Uninitialized);
    for (qsizetype i = 0; i < bytes.size(); ++i)
        bytes[i] = char(i * 31 % 251);
    return bytes;
}
} // namespace

void DemoAccount::installAccountPages(FakeServer &server)
{
    auto byToken = [this](const nlohmann::json &body) -> Account * {
        const QString token = textIn(body, "token");
        for (Account &a : m_accounts)
            if (!token.isEmpty() && a.token == token)
                return &a;
        return nullptr;
    };
    server.onHttp(QStringLiteral("/auth/changepw"), [byToken](const HttpRequest &r) {
        const nlohmann::json body = r.json();
        Account *a = byToken(body);
        if (!a)
            return refused(401, "Oturum geçersiz, yeniden giriş yap");
        if (textIn(body, "oldPassword") != a->password)
            return refused(403, "Mevcut şifre hatalı");
        a->password = textIn(body, "newPassword");
        return HttpResponse::json({{"ok", true}});
    });
    server.onHttp(QStringLiteral("/auth/delete"), [byToken](const HttpRequest &r) {
        Account *a = byToken(r.json());
        if (!a)
            return refused(401, "Oturum geçersiz, yeniden giriş yap");
        // Kept in the list (the demo's "state" reads the first account), but
        // nobody can sign in to it or use its token again.
        a->email.clear();
        a->token.clear();
        return HttpResponse::json({{"ok", true}});
    });
    server.onFrame(QStringLiteral("setName"), [this](const WsFrame &f) {
        const QString name = textIn(f.json, "name").trimmed();
        if (!name.isEmpty())
            m_displayName = name;
        return std::vector<nlohmann::json>{stateEvent()};
    });

    // The update host: a newer version whose installer trickles in.
    const quint16 port = server.port();
    server.onHttp(QStringLiteral("/apk/tivu-version.json"), [port](const HttpRequest &) {
        return HttpResponse::json(
            {{"versionCode", 65},
             {"versionName", "1.50.0"},
             {"url", "http://127.0.0.1:" + std::to_string(port) + "/apk/tivu-1.50.0.exe"}});
    });
    server.onHttp(QStringLiteral("/apk/tivu-1.50.0.exe"), [](const HttpRequest &) {
        static const QByteArray installer = demoInstaller();
        HttpResponse r = HttpResponse::text(installer, 200, "application/octet-stream");
        r.trickleBytes = 64 * 1024;
        r.trickleIntervalMs = 100;
        return r;
    });
}

} // namespace tivu::test

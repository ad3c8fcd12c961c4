#include "auth/auth.h"

#include "auth/auth_texts.h"
#include "core/core_texts.h"
#include "core/default_host.h"
#include "core/network_failure.h"
#include "core/server_address.h"
#include "core/service/tivu_service.h"
#include "e2e/enc_media.h"
#include "platform/net/http_client.h"
#include "platform/secrets/secret_store.h"
#include "records/wire.h"
#include "ui/frame/page.h"
#include "ui/frame/routes.h"
#include "ui/style/icons.h"
#include "ui/widgets/text_field.h"

#include <QLineEdit>
#include <QRegularExpression>
#include <QTimer>
#include <QUrl>

namespace tivu
{

namespace
{

// A reply that is not a JSON object (a proxy's error page, a wrong address)
// is named by its status, in the user's words rather than the parser's.
QString whyNotAnObject(int status)
{
    return authtexts::unreadableReply().arg(status);
}

AuthResult toResult(const HttpResult &r)
{
    if (r.status == 0)
        return AuthResult::failure(networkFailureText(r));
    std::optional<Json> reply = parseObject(r.body);
    if (!reply)
        return AuthResult::failure(whyNotAnObject(r.status));
    Json map = Json::object();
    map["status"] = r.status;
    for (auto it = reply->begin(); it != reply->end(); ++it)
        map[it.key()] = std::move(it.value());
    return AuthResult(std::move(map));
}

nlohmann::ordered_json tokenBody()
{
    nlohmann::ordered_json body = nlohmann::ordered_json::object();
    const std::optional<QString> token = sessionToken();
    body["token"] = token ? nlohmann::ordered_json(toStd(*token)) : nlohmann::ordered_json();
    return body;
}

// A token the server gave that protected storage would not take: held so
// this run stays signed in with it, and written again at the next change.
std::optional<QString> &unsavedToken()
{
    static std::optional<QString> token;
    return token;
}

// Writes a held token again; true when none is left unsaved.
bool retryUnsavedToken()
{
    std::optional<QString> &held = unsavedToken();
    if (held && SecretStore::instance().write(authkey::token, *held))
        held.reset();
    return !held;
}

} // namespace

// --- result ---

AuthResult::AuthResult() : _map(Json::object()) {}

AuthResult::AuthResult(Json map) : _map(map.is_object() ? std::move(map) : Json::object()) {}

AuthResult AuthResult::failure(const QString &why)
{
    Json map = Json::object();
    map["status"] = 0;
    map["error"] = toStd(authtexts::unreachable() + why);
    return AuthResult(std::move(map));
}

std::optional<qint64> AuthResult::status() const
{
    const auto it = _map.find("status");
    if (it == _map.end() || !it->is_number_integer())
        return std::nullopt;
    if (it->is_number_unsigned() && it->get<quint64>() > quint64(std::numeric_limits<qint64>::max()))
        return std::nullopt;
    return it->get<qint64>();
}

bool AuthResult::flag(const char *key) const
{
    const auto it = _map.find(key);
    return it != _map.end() && it->is_boolean() && it->get<bool>();
}

std::optional<QString> AuthResult::text(const char *key) const
{
    const auto it = _map.find(key);
    if (it == _map.end() || !it->is_string())
        return std::nullopt;
    return toQString(it->get_ref<const std::string &>());
}

std::optional<QString> AuthResult::asText(const char *key) const
{
    const auto it = _map.find(key);
    if (it == _map.end() || !(it->is_string() || it->is_number()))
        return std::nullopt;
    return wire::textForm(*it);
}

QString AuthResult::error(const QString &fallback) const
{
    return text("error").value_or(fallback);
}

// --- requests ---

void _post(const QString &path, const nlohmann::ordered_json &body, QObject *context, AuthDone done,
           int timeoutMs)
{
    // A host text that is more than a name and a port gives no address: the
    // request then fails like one to an unreachable server.
    QUrl url = serverBase(tivu().httpBase());
    if (url.isEmpty()) {
        QTimer::singleShot(0, context ? context : &tivu(), [done = std::move(done)] {
            if (done)
                done(AuthResult::failure(coretexts::netHostNotFound()));
        });
        return;
    }
    url.setPath(QStringLiteral("/auth/") + path);
    HttpClient::instance().postJson(
        url, body, context,
        [done = std::move(done)](const HttpResult &r) {
            if (done)
                done(toResult(r));
        },
        timeoutMs > 0 ? timeoutMs : kHttpNoTimeLimit);
}

// --- host repair ---

QString healHost(const std::optional<QString> &text)
{
    QString s = text.value_or(QString()).trimmed();
    if (s.isEmpty())
        return defaultHost();
    static const QRegularExpression scheme(QStringLiteral("^https?://"),
                                           QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression trailing(QStringLiteral("/+$"));
    s.remove(scheme);
    s.remove(trailing);
    s = s.trimmed();

    static const QRegularExpression quad(QStringLiteral("^\\d{1,3}(\\.\\d{1,3}){3}$"));
    static const QRegularExpression private172(QStringLiteral("^172\\.(1[6-9]|2\\d|3[01])\\."));
    const QString lower = s.toLower();
    if (lower.isEmpty() || lower.contains(QLatin1String("localhost")) || lower.contains(QLatin1Char(':')) ||
        quad.match(lower).hasMatch() || lower.startsWith(QLatin1String("192.168.")) ||
        lower.startsWith(QLatin1String("10.")) || lower.startsWith(QLatin1String("127.")) ||
        private172.match(lower).hasMatch())
        return defaultHost();
    return s;
}

// --- stored identity ---

std::optional<QString> sessionToken()
{
    // The stored one is older than a new token that could not be stored.
    if (const std::optional<QString> &held = unsavedToken())
        return held;
    const SecretRead r = SecretStore::instance().read(authkey::token);
    if (!r.ok() || r.value.isEmpty())
        return std::nullopt;
    return r.value;
}

std::optional<SessionIdentity> sessionFromReply(const AuthResult &reply)
{
    const std::optional<QString> token = reply.text("token");
    const std::optional<QString> email = reply.text("email");
    if (!token || token->isEmpty() || !email)
        return std::nullopt;
    return SessionIdentity{*token, *email, reply.text("phone"), reply.asText("tivuId")};
}

bool _saveSession(const SessionIdentity &identity)
{
    return _saveSession(identity.token, identity.email, identity.phone, identity.tivuId);
}

// --- home screen ---

Page *makeHomeScreen(QWidget *parent)
{
    if (const auto &home = routes().home)
        if (Page *p = home(parent))
            return p;
    // Without a home route: an empty page.
    return new Page(coretexts::appName(), parent);
}

// --- account operations ---

namespace
{
int g_accountTimeoutMs = 20'000;
}

int accountRequestTimeoutMs()
{
    return g_accountTimeoutMs;
}

void setAccountRequestTimeoutMs(int ms)
{
    g_accountTimeoutMs = ms > 0 ? ms : 20'000;
}

void authChangePassword(const QString &oldPassword, const QString &newPassword, QObject *context,
                        AuthDone done)
{
    retryUnsavedToken();
    nlohmann::ordered_json body = tokenBody();
    body["oldPassword"] = toStd(oldPassword);
    body["newPassword"] = toStd(newPassword);
    _post(
        QStringLiteral("changepw"), body, context,
        [done = std::move(done)](const AuthResult &r) {
            const std::optional<QString> token = r.text("token");
            if (r.is200() && token && !token->isEmpty()) {
                // Kept in memory whatever storage says: the old one may be void now.
                if (SecretStore::instance().write(authkey::token, *token))
                    unsavedToken().reset();
                else
                    unsavedToken() = *token;
                // Uploads and file addresses of this run use the new one.
                tivu().token = *token;
            }
            if (done)
                done(r);
        },
        accountRequestTimeoutMs());
}

bool authTokenUnsaved()
{
    return unsavedToken().has_value();
}

void _forgetUnsavedToken()
{
    unsavedToken().reset();
}

void authDeleteAccount(QObject *context, AuthDone done)
{
    _post(
        QStringLiteral("delete"), tokenBody(), context,
        [done = std::move(done)](const AuthResult &r) {
            // The decrypted copies of the account's attachments go at once, as
            // the dialog says: not only when the app quits. What stays is
            // said ("filesLeft"), and the next start tries again.
            const bool filesLeft = r.is200() && !EncMedia::cleanTempFolder();
            if (r.is200() && !clearSession(true)) {
                // A token left behind would sign the deleted account back in.
                Json map = Json::object();
                map["status"] = 0;
                map["error"] = toStd(authtexts::signOutFailed());
                if (done)
                    done(AuthResult(std::move(map)));
                return;
            }
            if (!done)
                return;
            if (!filesLeft) {
                done(r);
                return;
            }
            Json map = r.map();
            map["filesLeft"] = true;
            done(AuthResult(std::move(map)));
        },
        accountRequestTimeoutMs());
}

void auth2faStatus(QObject *context, AuthDone done)
{
    _post(QStringLiteral("2fa/status"), tokenBody(), context, std::move(done));
}

void auth2faSetup(QObject *context, AuthDone done)
{
    _post(QStringLiteral("2fa/setup"), tokenBody(), context, std::move(done));
}

void auth2faEnable(const QString &code, QObject *context, AuthDone done)
{
    nlohmann::ordered_json body = tokenBody();
    body["code"] = toStd(code);
    _post(QStringLiteral("2fa/enable"), body, context, std::move(done));
}

void auth2faDisable(const QString &code, QObject *context, AuthDone done)
{
    nlohmann::ordered_json body = tokenBody();
    body["code"] = toStd(code);
    _post(QStringLiteral("2fa/disable"), body, context, std::move(done));
}

// --- fields ---

TextField *_dec(const QString &label, const QString &iconName, QWidget *parent)
{
    auto *f = new TextField(label, parent);
    f->setLeadingIcon(icon(iconName));
    return f;
}

TextField *_codeField(const QString &label, const QString &iconName, int maxLength, QWidget *parent)
{
    TextField *f = _dec(label, iconName, parent);
    f->setCodeStyle(true);
    f->setMaxLength(maxLength);
    // Digits are expected; the screens of e-mailed codes also refuse anything
    // else (TextField::setDigitsOnly), the others leave it to the server.
    f->lineEdit()->setInputMethodHints(Qt::ImhDigitsOnly);
    return f;
}

} // namespace tivu

// The HTTP addresses the client builds, and the plug-in list and launch requests.
#include "core/server_address.h"
#include "core/service/tivu_commands.h"
#include "core/service/tivu_service.h"

#include <QObject>

#include "platform/net/http_client.h"

namespace tivu
{

namespace
{

// Like a URI-component encoder: UTF-8, and only letters, digits and - _ . ! ~ * ' ( )
// stay as they are, so "&", "+", "#" and "=" can never start another member.
QString component(const QString &value)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(value, QByteArrayLiteral("!~*'()")));
}

QUrl baseUrl(const QString &httpBase)
{
    return serverBase(httpBase);
}

bool hasToken(const std::optional<QString> &token)
{
    return token && !token->isEmpty();
}

} // namespace

QUrl TivuCommands::uploadUrl(const QString &kind, qint64 id, const QString &name,
                             const UploadOptions &options) const
{
    QUrl url = baseUrl(httpBase());
    if (url.isEmpty())
        return {};
    QString query = QStringLiteral("kind=") + component(kind) + QStringLiteral("&id=") + QString::number(id) +
                    QStringLiteral("&name=") + component(name);
    if (options.enc)
        query += QStringLiteral("&enc=1");
    if (options.nonce)
        query += QStringLiteral("&nonce=") + component(*options.nonce);
    if (hasToken(token))
        query += QStringLiteral("&token=") + component(*token);
    url.setPath(QStringLiteral("/upload"));
    url.setQuery(query, QUrl::StrictMode);
    return url.isValid() ? url : QUrl();
}

QUrl TivuCommands::statusUploadUrl(const QString &name) const
{
    return uploadUrl(QStringLiteral("status"), 0, name);
}

QUrl TivuCommands::noteUploadUrl(qint64 noteId, const QString &name) const
{
    return uploadUrl(QStringLiteral("note"), noteId, name);
}

QUrl TivuCommands::fileFull(const QString &path) const
{
    // The path is set apart from the authority, so "@", "//" or a scheme inside it
    // cannot point the token at another host.
    if (!path.startsWith(QLatin1Char('/')) || path.startsWith(QLatin1String("//")) ||
        path.contains(QLatin1Char('\\')))
        return {};
    const QUrl base = baseUrl(httpBase());
    if (base.isEmpty())
        return {};
    QUrl url = base;
    const qsizetype q = path.indexOf(QLatin1Char('?'));
    url.setPath(q < 0 ? path : path.left(q), QUrl::TolerantMode);
    QString query = q < 0 ? QString() : path.mid(q + 1);
    if (hasToken(token))
        query += (q < 0 ? QStringLiteral("token=") : QStringLiteral("&token=")) + component(*token);
    if (q >= 0 || hasToken(token))
        url.setQuery(query, QUrl::TolerantMode);
    if (!url.isValid() || url.scheme() != base.scheme() || url.host() != base.host() ||
        url.port() != base.port() || !url.userInfo().isEmpty() || !url.path().startsWith(QLatin1Char('/')) ||
        url.path().startsWith(QLatin1String("//")))
        return {};
    return url;
}

void TivuCommands::loadPlugins()
{
    const QUrl base = baseUrl(httpBase());
    if (base.isEmpty())
        return;
    QUrl url = base;
    url.setPath(QStringLiteral("/plugins/list"));
    url.setQuery(QStringLiteral("token=") + component(token.value_or(QString())), QUrl::StrictMode);
    HttpClient::instance().get(
        url, _httpContext.get(),
        [this](const HttpResult &r) {
            if (r.status != 200)
                return;
            const std::optional<Json> body = parseObject(r.body);
            if (!body)
                return;
            QList<PluginApp> list;
            try {
                list = wire::records<PluginApp>(*body, "items");
            } catch (const DecodeError &) {
                return;
            }
            plugins = std::move(list);
            _noteLists(ServiceDelta::Workspace);
            notifyListeners();
        },
        kHttpShortTimeoutMs);
}

void TivuCommands::pluginLaunchUrl(const QString &key, QObject *context,
                                   std::function<void(std::optional<QString>)> done)
{
    const QUrl base = baseUrl(httpBase());
    if (base.isEmpty()) {
        // Still asynchronous, like every other outcome.
        QMetaObject::invokeMethod(
            context ? context : _httpContext.get(), [done = std::move(done)] { done(std::nullopt); },
            Qt::QueuedConnection);
        return;
    }
    QUrl url = base;
    url.setPath(QStringLiteral("/plugins/launch"));
    url.setQuery(QStringLiteral("key=") + component(key) + QStringLiteral("&token=") +
                     component(token.value_or(QString())),
                 QUrl::StrictMode);
    HttpClient::instance().get(
        url, context ? context : _httpContext.get(),
        [done = std::move(done)](const HttpResult &r) {
            std::optional<QString> result;
            if (r.status == 200) {
                if (const std::optional<Json> body = parseObject(r.body)) {
                    try {
                        result = wire::optText(*body, "url");
                    } catch (const DecodeError &) {
                        result.reset();
                    }
                }
            }
            done(result);
        },
        kHttpShortTimeoutMs);
}

} // namespace tivu

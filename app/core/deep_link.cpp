#include "core/deep_link.h"

#include <QObject>
#include <QStringList>
#include <QUrlQuery>

#include "config.h"
#include "core/app_snack.h"
#include "core/core_texts.h"
#include "core/service/tivu_service.h"
#include "platform/app_links.h"

namespace tivu
{

AppLinks *DeepLinkService::_appLinks = nullptr;
std::optional<QString> DeepLinkService::_pendingId;
bool DeepLinkService::_started = false;
TivuCommands *DeepLinkService::_service = nullptr;
QMetaObject::Connection DeepLinkService::_linksConnection;
QMetaObject::Connection DeepLinkService::_serviceConnection;

namespace
{

// Path segments as a URI parser gives them: split on the raw "/" and decoded one
// by one, so an encoded slash stays inside its segment. "/" alone has none; a
// trailing "/" makes a last, empty segment. Only the segments asked for are
// decoded: a link may hold thousands.
class PathSegments
{
public:
    explicit PathSegments(const QUrl &url) : m_path(url.path(QUrl::FullyEncoded))
    {
        if (m_path.startsWith(QLatin1Char('/')))
            m_path.remove(0, 1);
    }
    bool isEmpty() const { return m_path.isEmpty(); }
    bool hasTwo() const { return m_path.contains(QLatin1Char('/')); }
    QString first() const { return decode(0); }
    QString second() const { return decode(m_path.indexOf(QLatin1Char('/')) + 1); }
    QString last() const { return decode(m_path.lastIndexOf(QLatin1Char('/')) + 1); }

private:
    QString decode(qsizetype from) const
    {
        const qsizetype end = m_path.indexOf(QLatin1Char('/'), from);
        const QStringView raw = QStringView(m_path).mid(from, end < 0 ? -1 : end - from);
        return QUrl::fromPercentEncoding(raw.toUtf8());
    }
    QString m_path;
};

} // namespace

void DeepLinkService::init()
{
    if (_started)
        return;
    TivuService &service = tivu();
    _startWith(service, AppLinks::instance(), [&service] {
        _serviceConnection =
            QObject::connect(&service, &TivuService::changed, &service, &DeepLinkService::tryConsume);
    });
}

void DeepLinkService::_startWith(TivuCommands &service, AppLinks *links,
                                 const std::function<void()> &addListener)
{
    _started = true;
    _service = &service;
    _appLinks = links;
    // Errors of the link source are ignored; the service then receives nothing further.
    try {
        if (addListener)
            addListener();
        if (!_appLinks)
            return;
        if (const std::optional<QUrl> first = _appLinks->initialLink())
            _handle(*first);
        _linksConnection = QObject::connect(_appLinks, &AppLinks::linkReceived, _appLinks,
                                            [](const QUrl &link) { _handle(link); });
    } catch (...) {
    }
}

void DeepLinkService::_reset()
{
    QObject::disconnect(_linksConnection);
    QObject::disconnect(_serviceConnection);
    _appLinks = nullptr;
    _service = nullptr;
    _pendingId.reset();
    _started = false;
}

std::optional<QString> DeepLinkService::_extractId(const QUrl &link)
{
    if (!link.isValid())
        return std::nullopt;
    const PathSegments segments(link);
    if (link.scheme().compare(QLatin1String("tivu"), Qt::CaseInsensitive) == 0) {
        const QUrlQuery query(link);
        // A present "id" wins even when empty (and is then ignored by _handle).
        if (query.hasQueryItem(QStringLiteral("id")))
            return query.queryItemValue(QStringLiteral("id"), QUrl::FullyDecoded);
        if (!segments.isEmpty())
            return segments.last();
        return std::nullopt;
    }
    // The web form is always on the built-in host, whatever host the user chose.
    const QString defaultHost = QString::fromUtf8(config::kDefaultHost);
    if (link.host().contains(defaultHost, Qt::CaseInsensitive) && segments.hasTwo() &&
        segments.first() == QLatin1String("i"))
        return segments.second();
    return std::nullopt;
}

void DeepLinkService::_handle(const QUrl &link)
{
    const std::optional<QString> id = _extractId(link);
    if (!id || id->isEmpty())
        return;
    _pendingId = id;
    tryConsume();
}

void DeepLinkService::tryConsume()
{
    if (!_pendingId || !_service)
        return;
    const TivuCommands &s = *_service;
    if (!s.token || s.token->isEmpty() || !s.connected)
        return;
    const QString id = *_pendingId;
    // Forgotten before sending, so a notification raised while sending cannot repeat it.
    _pendingId.reset();
    if (s.tivuId && *s.tivuId == id)
        return;
    _service->addContact(id);
    showAppSnack(coretexts::addingInviter(id));
}

} // namespace tivu

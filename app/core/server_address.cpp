/*
 * Checks host text for loopback names and reduces a server address to scheme and authority,
 * rejecting forms whose extra parts could send traffic elsewhere.
 */
#include "core/server_address.h"

namespace tivu
{

namespace
{

bool isPort(QStringView text)
{
    // Accepts one to five ASCII digits.
    if (text.isEmpty() || text.size() > 5)
        return false;
    for (const QChar c : text)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

} // namespace

bool isLoopbackHost(const QString &host)
{
    // Anything after the name other than a port ("localhost:1@elsewhere") names another host.
    QString name = host;
    if (name.startsWith(QLatin1Char('['))) {
        const qsizetype end = name.indexOf(QLatin1Char(']'));
        if (end < 0)
            return false;
        const QStringView rest = QStringView(name).mid(end + 1);
        // After "]", only nothing or ":" plus a port may follow, so "[::1]:8080" keeps "[::1]"
        // while "[::1]x" is refused.
        if (!rest.isEmpty() && !(rest.startsWith(QLatin1Char(':')) && isPort(rest.mid(1))))
            return false;
        name = name.left(end + 1);
    } else {
        const qsizetype colon = name.indexOf(QLatin1Char(':'));
        if (colon >= 0) {
            // The first colon splits name and port, so an unbracketed "::1" fails here because
            // ":1" is no port.
            if (!isPort(QStringView(name).mid(colon + 1)))
                return false;
            name = name.left(colon);
        }
    }
    return name == QLatin1String("127.0.0.1") || name == QLatin1String("[::1]") ||
           name.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0;
}

QUrl serverBase(const QString &base)
{
    const QUrl url(base, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty() || !url.userInfo().isEmpty() || !url.path().isEmpty() ||
        url.hasQuery() || url.hasFragment())
        return {};
    return url;
}

} // namespace tivu

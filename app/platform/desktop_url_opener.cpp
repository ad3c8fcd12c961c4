#include "platform/desktop_url_opener.h"

#include <QDesktopServices>
#include <QFileInfo>

namespace tivu
{

bool DesktopUrlOpener::openUrl(const QUrl &url)
{
    if (!url.isValid() || url.isRelative())
        return false;
    const QString scheme = url.scheme().toLower();
    // A mail with no recipient yet (an invitation with subject and body) is fine.
    if (scheme == QLatin1String("mailto"))
        return (!url.path().isEmpty() || url.hasQuery()) && QDesktopServices::openUrl(url);
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        return false;
    if (url.host().isEmpty())
        return false;
    return QDesktopServices::openUrl(url);
}

bool DesktopUrlOpener::openLocalFile(const QString &path)
{
    const QFileInfo info(path);
    if (path.isEmpty() || !info.isFile())
        return false;
    return QDesktopServices::openUrl(QUrl::fromLocalFile(info.absoluteFilePath()));
}

} // namespace tivu

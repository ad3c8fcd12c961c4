/*
 * Reads app links from the command line and registers the tivu URL scheme with the desktop.
 * instance() lazily creates a DesktopAppLinks owned by the application object, unless setInstance
 * has installed another. linkFromArguments returns the first argument that is a tivu URL, or an
 * http or https URL with a host. registerScheme writes a per-user handler: registry keys on
 * Windows, nothing on macOS, and elsewhere a .desktop file that is rewritten only when its content
 * differs.
 */
#include "platform/app_links.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QSaveFile>
#include <QSettings>
#include <QStandardPaths>

namespace tivu
{

namespace
{

// QPointer turns null when the object is destroyed, so instance() then creates a new one.
QPointer<AppLinks> g_instance;

std::optional<QUrl> parseLink(const QString &text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    // With StrictMode, malformed text makes the URL invalid instead of being silently corrected.
    const QUrl url(t, QUrl::StrictMode);
    if (!url.isValid())
        return std::nullopt;
    const QString scheme = url.scheme();
    if (scheme == QLatin1String("tivu"))
        return url;
    if ((scheme == QLatin1String("http") || scheme == QLatin1String("https")) && !url.host().isEmpty())
        return url;
    return std::nullopt;
}

// Exec value of a desktop entry: quoted when it holds a reserved character, with
// the characters the quoting rules name escaped, then the string escaping applied.
QString desktopExecArg(QString path)
{
    // Every % is doubled first, so the %u field code added later stays the only field code on the
    // line.
    path.replace(QLatin1Char('%'), QStringLiteral("%%"));
    static const QString reserved = QStringLiteral(" \t\"'\\><~|&;$*?#()`");
    bool quote = false;
    // Any reserved character anywhere in the path makes the whole path quoted.
    for (const QChar c : path)
        quote = quote || reserved.contains(c);
    if (quote) {
        QString q;
        for (const QChar c : path) {
            if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') ||
                c == QLatin1Char('\\'))
                q += QLatin1Char('\\');
            q += c;
        }
        path = QLatin1Char('"') + q + QLatin1Char('"');
    }
    // Then every backslash is doubled, including those just added. A quote inside a quoted path
    // ends up as \\" in the file.
    path.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    return path;
}

} // namespace

AppLinks *AppLinks::instance()
{
    if (!g_instance)
        g_instance = new DesktopAppLinks(QCoreApplication::instance());
    return g_instance;
}

void AppLinks::setInstance(AppLinks *links)
{
    g_instance = links;
}

std::optional<QUrl> DesktopAppLinks::linkFromArguments(const QStringList &args)
{
    for (const QString &a : args) {
        if (auto link = parseLink(a))
            return link;
    }
    return std::nullopt;
}

QByteArray DesktopAppLinks::desktopEntry(const QString &programPath)
{
    QByteArray out;
    out += "[Desktop Entry]\n";
    out += "Type=Application\n";
    out += "Name=Tivu\n";
    // %u hands the opened URL to the program as one argument.
    out += "Exec=" + desktopExecArg(programPath).toUtf8() + " %u\n";
    out += "MimeType=x-scheme-handler/tivu;\n";
    out += "NoDisplay=true\n";
    out += "Terminal=false\n";
    return out;
}

bool DesktopAppLinks::registerScheme(const QString &programPath)
{
    // Empty paths and line breaks are refused, since a line break would end the Exec line early.
    if (programPath.isEmpty() || programPath.contains(QLatin1Char('\n')) ||
        programPath.contains(QLatin1Char('\r')))
        return false;
#if defined(_WIN32)
    QSettings reg(QStringLiteral("HKEY_CURRENT_USER\\Software\\Classes\\tivu"), QSettings::NativeFormat);
    // The program is quoted and the URL is passed as the quoted argument %1.
    const QString command =
        QLatin1Char('"') + QDir::toNativeSeparators(programPath) + QStringLiteral("\" \"%1\"");
    reg.setValue(QStringLiteral("Default"), QStringLiteral("URL:Tivu"));
    reg.setValue(QStringLiteral("URL Protocol"), QString());
    reg.setValue(QStringLiteral("shell/open/command/Default"), command);
    reg.sync();
    return reg.status() == QSettings::NoError;
#elif defined(__APPLE__)
    return false;
#else
    const QString dir = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
                        QStringLiteral("/applications");
    if (dir.isEmpty() || !QDir().mkpath(dir))
        return false;
    const QString path = dir + QStringLiteral("/tivu-url-handler.desktop");
    const QByteArray entry = desktopEntry(programPath);
    QFile existing(path);
    // If the file already holds the same entry, it is left untouched and success is reported.
    if (existing.open(QIODevice::ReadOnly) && existing.readAll() == entry)
        return true;
    existing.close();
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // write leaves the old entry in place.
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    f.write(entry);
    return f.commit();
#endif
}

} // namespace tivu

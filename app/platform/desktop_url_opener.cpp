/*
 * Decides which web addresses, text-message or mail addresses and local files may go to the
 * desktop's default handler, and passes only those to QDesktopServices. Each method checks its
 * input first and returns false without calling the system when a check fails; otherwise it
 * returns what the system call reports. openLocalFile relies on programExtension to refuse
 * program-like files, while openInstaller skips that test but refuses links. revealInFolder shows
 * a file's folder and selects the file on Windows.
 */
#include "platform/desktop_url_opener.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QSet>

namespace tivu
{

// Returns the lowercase extension when it names a program-like kind, else empty. Example:
// "Setup.EXE. " is stripped to "Setup.EXE" and gives "exe"; "notes.tar.gz" gives "gz", which is
// not listed, so the result is empty.
QString programExtension(const QString &path)
{
    // Built once on first call; entries are lowercase because the extension is lowercased before
    // lookup.
    static const QSet<QString> kinds = {
        // Windows programs, installers and their parts
        QStringLiteral("exe"),
        QStringLiteral("com"),
        QStringLiteral("scr"),
        QStringLiteral("pif"),
        QStringLiteral("cpl"),
        QStringLiteral("msi"),
        QStringLiteral("msix"),
        QStringLiteral("msixbundle"),
        QStringLiteral("msp"),
        QStringLiteral("mst"),
        QStringLiteral("appx"),
        QStringLiteral("appxbundle"),
        QStringLiteral("appref-ms"),
        QStringLiteral("application"),
        QStringLiteral("gadget"),
        QStringLiteral("msc"),
        QStringLiteral("chm"),
        QStringLiteral("hlp"),
        QStringLiteral("inf"),
        QStringLiteral("reg"),
        // scripts and script hosts
        QStringLiteral("bat"),
        QStringLiteral("cmd"),
        QStringLiteral("ps1"),
        QStringLiteral("psm1"),
        QStringLiteral("psd1"),
        QStringLiteral("ps1xml"),
        QStringLiteral("psc1"),
        QStringLiteral("vb"),
        QStringLiteral("vbs"),
        QStringLiteral("vbe"),
        QStringLiteral("js"),
        QStringLiteral("jse"),
        QStringLiteral("ws"),
        QStringLiteral("wsf"),
        QStringLiteral("wsc"),
        QStringLiteral("wsh"),
        QStringLiteral("hta"),
        QStringLiteral("sct"),
        QStringLiteral("jar"),
        QStringLiteral("jnlp"),
        QStringLiteral("py"),
        QStringLiteral("pyw"),
        QStringLiteral("sh"),
        QStringLiteral("run"),
        // shortcuts and links that start something else
        QStringLiteral("lnk"),
        QStringLiteral("url"),
        QStringLiteral("scf"),
        QStringLiteral("shb"),
        QStringLiteral("shs"),
        QStringLiteral("library-ms"),
        QStringLiteral("searchconnector-ms"),
        QStringLiteral("settingcontent-ms"),
        QStringLiteral("desktop"),
        QStringLiteral("appimage"),
    };
    // Windows drops trailing dots and spaces, so "a.exe. " is a program too.
    QString name = QFileInfo(path).fileName();
    // Strips every trailing dot and space, so "a. . " becomes "a", which has no dot and gives
    // empty.
    while (name.endsWith(QLatin1Char('.')) || name.endsWith(QLatin1Char(' ')))
        name.chop(1);
    // Only the last dot counts: "x.exe.txt" is judged as "txt".
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        return {};
    const QString ext = name.mid(dot + 1).toLower();
    return kinds.contains(ext) ? ext : QString();
}

bool DesktopUrlOpener::openUrl(const QUrl &url)
{
    // A relative address has no scheme to judge, so it is refused along with invalid ones.
    if (!url.isValid() || url.isRelative())
        return false;
    // Lowercased so the comparisons below match any letter case of the scheme.
    const QString scheme = url.scheme().toLower();
    // A mail with no recipient yet (an invitation with subject and body) is fine.
    if (scheme == QLatin1String("mailto"))
        return (!url.path().isEmpty() || url.hasQuery()) && QDesktopServices::openUrl(url);
    // A text message ("sms:?body=…", "sms:+90…"); one with an authority is no
    // such address. Whether anything handles it is the system's to say.
    if (scheme == QLatin1String("sms")) {
        // Three ways of spotting an authority: a parsed one, a path starting with '/', or raw text
        // after "sms:" starting with "//". For "sms:+90…" the text after the colon is "+90…", so
        // no authority is found.
        const bool authority = !url.authority().isEmpty() || url.path().startsWith(QLatin1Char('/')) ||
                               url.toEncoded().mid(scheme.size() + 1).startsWith("//");
        // Needs a number or a query, so a bare "sms:" is refused.
        return !authority && (!url.path().isEmpty() || url.hasQuery()) && QDesktopServices::openUrl(url);
    }
    // Beyond mail and text messages, only web schemes are let through.
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        return false;
    // An address such as "http:page" names no host and is refused.
    if (url.host().isEmpty())
        return false;
    return QDesktopServices::openUrl(url);
}

bool DesktopUrlOpener::openLocalFile(const QString &path)
{
    const QFileInfo info(path);
    // isFile is false for folders and missing paths; the extension test keeps programs and scripts
    // from being started.
    if (path.isEmpty() || !info.isFile() || !programExtension(path).isEmpty())
        return false;
    // The absolute path is taken so a relative one resolves against the current folder before it
    // becomes a file URL.
    return QDesktopServices::openUrl(QUrl::fromLocalFile(info.absoluteFilePath()));
}

bool DesktopUrlOpener::openInstaller(const QString &path)
{
    const QFileInfo info(path);
    // Unlike openLocalFile, a link is refused even when it points to a regular file, and no
    // extension is tested.
    if (path.isEmpty() || !info.isFile() || info.isSymLink())
        return false;
    return QDesktopServices::openUrl(QUrl::fromLocalFile(info.absoluteFilePath()));
}

bool DesktopUrlOpener::revealInFolder(const QString &path)
{
    const QFileInfo info(path);
    if (path.isEmpty() || !info.isFile())
        return false;
#ifdef Q_OS_WIN
    // One argument, so a name cannot add options of its own.
    return QProcess::startDetached(
        QStringLiteral("explorer.exe"),
        {QStringLiteral("/select,") + QDir::toNativeSeparators(info.absoluteFilePath())});
#else
    // Elsewhere the containing folder is opened, with nothing selected.
    return QDesktopServices::openUrl(QUrl::fromLocalFile(info.absolutePath()));
#endif
}

} // namespace tivu

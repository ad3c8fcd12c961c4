#include "platform/desktop/desktop_url_opener.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QProcess>
#include <QSet>
#include <QTimer>

#include <memory>

#ifdef Q_OS_WIN
#include <windows.h>

#include <shlwapi.h>
#endif

namespace tivu
{

QString programExtension(const QString &path)
{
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
    while (name.endsWith(QLatin1Char('.')) || name.endsWith(QLatin1Char(' ')))
        name.chop(1);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        return {};
    const QString ext = name.mid(dot + 1).toLower();
    return kinds.contains(ext) ? ext : QString();
}

bool DesktopUrlOpener::allowed(const QUrl &url)
{
    if (!url.isValid() || url.isRelative())
        return false;
    const QString scheme = url.scheme().toLower();
    // A mail with no recipient yet (an invitation with subject and body) is fine.
    if (scheme == QLatin1String("mailto"))
        return !url.path().isEmpty() || url.hasQuery();
    // A text message ("sms:?body=…", "sms:+90…"); one with an authority is no
    // such address. Whether anything handles it is the system's to say.
    if (scheme == QLatin1String("sms")) {
        const bool authority = !url.authority().isEmpty() || url.path().startsWith(QLatin1Char('/')) ||
                               url.toEncoded().mid(scheme.size() + 1).startsWith("//");
        return !authority && (!url.path().isEmpty() || url.hasQuery());
    }
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        return false;
    return !url.host().isEmpty();
}

bool DesktopUrlOpener::openUrl(const QUrl &url)
{
    return allowed(url) && QDesktopServices::openUrl(url);
}

namespace
{

enum class Handler { found, none, unknown };

#ifdef Q_OS_WIN
Handler schemeHandler(const QString &scheme)
{
    // Asked for the size only: S_FALSE with the length of the command when one is registered.
    DWORD size = 0;
    const HRESULT r = AssocQueryStringW(ASSOCF_IS_PROTOCOL, ASSOCSTR_COMMAND,
                                        reinterpret_cast<LPCWSTR>(scheme.utf16()), L"open", nullptr, &size);
    if (r == S_OK || r == S_FALSE)
        return size > 1 ? Handler::found : Handler::none;
    return r == HRESULT_FROM_WIN32(ERROR_NO_ASSOCIATION) ? Handler::none : Handler::unknown;
}
#endif

} // namespace

void DesktopUrlOpener::openUrlChecked(const QUrl &url, QObject *context,
                                      std::function<void(bool opened)> done)
{
    if (!allowed(url)) {
        done(false);
        return;
    }
    const QString scheme = url.scheme().toLower();
#ifdef Q_OS_WIN
    // A registry read: quick enough for the UI thread.
    Q_UNUSED(context);
    const Handler h = schemeHandler(scheme);
    done(h != Handler::none && QDesktopServices::openUrl(url));
#else
    // The desktop's own lookup, run as a program (no shell) and waited for
    // through signals; the process belongs to context, so it goes with it.
    auto *lookup = new QProcess(context);
    auto settled = std::make_shared<bool>(false);
    // A process destroyed with its context still reports that it finished.
    const QPointer<QObject> bound(context);
    auto finish = [lookup, url, done = std::move(done), settled, bound,
                   hadContext = bool(context)](Handler h) {
        if (*settled || (hadContext && !bound))
            return;
        *settled = true;
        lookup->disconnect();
        if (lookup->state() != QProcess::NotRunning)
            lookup->kill();
        lookup->deleteLater();
        done(h != Handler::none && QDesktopServices::openUrl(url));
    };
    QObject::connect(lookup, &QProcess::finished, lookup,
                     [lookup, finish](int code, QProcess::ExitStatus status) {
                         // A lookup that ran and named nothing is the one sure "no handler".
                         const bool ran = status == QProcess::NormalExit && code == 0;
                         const QByteArray named = lookup->readAllStandardOutput().trimmed();
                         finish(!ran ? Handler::unknown : named.isEmpty() ? Handler::none : Handler::found);
                     });
    QObject::connect(lookup, &QProcess::errorOccurred, lookup, [finish](QProcess::ProcessError e) {
        if (e == QProcess::FailedToStart)
            finish(Handler::unknown);
    });
    QTimer::singleShot(kLookupLimitMs, lookup, [finish] { finish(Handler::unknown); });
    lookup->start(QStringLiteral("xdg-mime"), {QStringLiteral("query"), QStringLiteral("default"),
                                               QStringLiteral("x-scheme-handler/") + scheme});
#endif
}

bool DesktopUrlOpener::openLocalFile(const QString &path)
{
    const QFileInfo info(path);
    if (path.isEmpty() || !info.isFile() || !programExtension(path).isEmpty())
        return false;
    return QDesktopServices::openUrl(QUrl::fromLocalFile(info.absoluteFilePath()));
}

bool DesktopUrlOpener::openInstaller(const QString &path)
{
    const QFileInfo info(path);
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
    return QDesktopServices::openUrl(QUrl::fromLocalFile(info.absolutePath()));
#endif
}

} // namespace tivu

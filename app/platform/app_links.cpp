#include "platform/app_links.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QSaveFile>
#include <QSettings>
#include <QStandardPaths>

#ifndef _WIN32
#include <unistd.h>
#endif

namespace tivu
{

namespace
{

QPointer<AppLinks> g_instance;

// Blocking waits only happen at start-up, before the event loop runs.
constexpr int kConnectMs = 500;
constexpr int kWriteMs = 2000;
// A handed-over link is one line; anything longer is not a link we sent.
constexpr qsizetype kMaxLinkBytes = 8 * 1024;

std::optional<QUrl> parseLink(const QString &text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return std::nullopt;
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
    path.replace(QLatin1Char('%'), QStringLiteral("%%"));
    static const QString reserved = QStringLiteral(" \t\"'\\><~|&;$*?#()`");
    bool quote = false;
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
    path.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    return path;
}

} // namespace

AppLinks *AppLinks::instance()
{
    if (!g_instance)
        g_instance = new DesktopAppLinks(DesktopAppLinks::defaultServerName(), QCoreApplication::instance());
    return g_instance;
}

void AppLinks::setInstance(AppLinks *links)
{
    g_instance = links;
}

AppLinks::Startup AppLinks::startup(const QStringList &args)
{
    auto *links = new DesktopAppLinks(DesktopAppLinks::defaultServerName(), QCoreApplication::instance());
    if (links->start(args) == Startup::HandedOver) {
        delete links;
        return Startup::HandedOver;
    }
    DesktopAppLinks::registerScheme(QCoreApplication::applicationFilePath());
    setInstance(links);
    return Startup::Continue;
}

DesktopAppLinks::DesktopAppLinks(const QString &serverName, QObject *parent)
    : AppLinks(parent), m_name(serverName)
{
}

DesktopAppLinks::~DesktopAppLinks() = default;

QString DesktopAppLinks::defaultServerName()
{
#ifdef _WIN32
    // Pipe names are machine-wide; the hashed user name keeps them apart.
    const QByteArray user =
        qEnvironmentVariable("USERDOMAIN").toUtf8() + '\\' + qEnvironmentVariable("USERNAME").toUtf8();
    return QStringLiteral("tivu-links-") +
           QString::fromLatin1(QCryptographicHash::hash(user, QCryptographicHash::Sha256).toHex().left(16));
#else
    return QStringLiteral("tivu-links-") + QString::number(::getuid());
#endif
}

std::optional<QUrl> DesktopAppLinks::linkFromArguments(const QStringList &args)
{
    for (const QString &a : args) {
        if (auto link = parseLink(a))
            return link;
    }
    return std::nullopt;
}

AppLinks::Startup DesktopAppLinks::start(const QStringList &args)
{
    m_initial.reset();
    const std::optional<QUrl> link = linkFromArguments(args);

    QLocalSocket probe;
    probe.connectToServer(m_name);
    if (probe.waitForConnected(kConnectMs)) {
        if (!link) {
            // A plain second start opens another window and leaves the first one be.
            probe.disconnectFromServer();
            return Startup::Continue;
        }
        probe.write(link->toEncoded() + '\n');
        while (probe.bytesToWrite() > 0 && probe.waitForBytesWritten(kWriteMs)) {
        }
        const bool sent = probe.bytesToWrite() == 0;
        probe.disconnectFromServer();
        if (probe.state() != QLocalSocket::UnconnectedState)
            probe.waitForDisconnected(kWriteMs);
        if (sent)
            return Startup::HandedOver;
        // The running instance did not take it: open the link here instead.
        m_initial = link;
        return Startup::Continue;
    }

    m_initial = link;
    listen();
    return Startup::Continue;
}

bool DesktopAppLinks::isListening() const
{
    return m_server && m_server->isListening();
}

void DesktopAppLinks::listen()
{
    auto *server = new QLocalServer(this);
    server->setSocketOptions(QLocalServer::UserAccessOption);
    bool ok = server->listen(m_name);
    if (!ok && server->serverError() == QAbstractSocket::AddressInUseError) {
        // Nobody answered the probe, so the name is left over from a crashed run.
        QLocalServer::removeServer(m_name);
        ok = server->listen(m_name);
    }
    if (!ok) {
        delete server;
        return;
    }
    m_server = server;
    connect(m_server, &QLocalServer::newConnection, this, &DesktopAppLinks::onConnection);
}

void DesktopAppLinks::onConnection()
{
    while (QLocalSocket *sock = m_server->nextPendingConnection()) {
        connect(sock, &QLocalSocket::disconnected, sock, &QObject::deleteLater);
        // One line per connection; the probe of a plain second start sends nothing.
        connect(sock, &QLocalSocket::readyRead, this, [this, sock] {
            if (sock->property("tivuDone").toBool()) {
                sock->readAll();
                return;
            }
            if (!sock->canReadLine()) {
                if (sock->bytesAvailable() > kMaxLinkBytes) {
                    sock->setProperty("tivuDone", true);
                    sock->abort();
                }
                return;
            }
            const QByteArray line = sock->readLine(kMaxLinkBytes + 1);
            sock->setProperty("tivuDone", true);
            sock->disconnectFromServer();
            if (auto link = parseLink(QString::fromUtf8(line)))
                Q_EMIT linkReceived(*link);
        });
    }
}

QByteArray DesktopAppLinks::desktopEntry(const QString &programPath)
{
    QByteArray out;
    out += "[Desktop Entry]\n";
    out += "Type=Application\n";
    out += "Name=Tivu\n";
    out += "Exec=" + desktopExecArg(programPath).toUtf8() + " %u\n";
    out += "MimeType=x-scheme-handler/tivu;\n";
    out += "NoDisplay=true\n";
    out += "Terminal=false\n";
    return out;
}

bool DesktopAppLinks::registerScheme(const QString &programPath)
{
    if (programPath.isEmpty() || programPath.contains(QLatin1Char('\n')) ||
        programPath.contains(QLatin1Char('\r')))
        return false;
#if defined(_WIN32)
    QSettings reg(QStringLiteral("HKEY_CURRENT_USER\\Software\\Classes\\tivu"), QSettings::NativeFormat);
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
    if (existing.open(QIODevice::ReadOnly) && existing.readAll() == entry)
        return true;
    existing.close();
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    f.write(entry);
    return f.commit();
#endif
}

} // namespace tivu

#pragma once
// Application links: the link the program was started with, and links that
// reach the running program later (a second start hands its link over).
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

class QLocalServer;
class QLocalSocket;

namespace tivu
{

class AppLinks : public QObject
{
    Q_OBJECT
public:
    enum class Startup { Continue, HandedOver };

    using QObject::QObject;
    ~AppLinks() override = default;

    // The link that started the program, if any.
    virtual std::optional<QUrl> initialLink() const = 0;

    // The installed service; a desktop one that has not started (and so delivers
    // nothing) when the start-up code never called startup().
    static AppLinks *instance();
    // Installs `links` as the service (tests, start-up). Not owned.
    static void setInstance(AppLinks *links);

    // What the start-up code calls once, with the program's arguments: registers
    // the "tivu" scheme for this user, then either hands the link over to an
    // instance that is already running (HandedOver: the caller exits) or becomes
    // the instance that receives later links (Continue).
    static Startup startup(const QStringList &args);

Q_SIGNALS:
    // A link that reached the running program after it started.
    void linkReceived(const QUrl &link);
};

// Desktop form: the command line for the first link, a per-user local socket for
// the later ones.
class DesktopAppLinks : public AppLinks
{
    Q_OBJECT
public:
    explicit DesktopAppLinks(const QString &serverName = defaultServerName(), QObject *parent = nullptr);
    ~DesktopAppLinks() override;

    // Hands the link in `args` to a running instance when there is one and
    // returns HandedOver; otherwise keeps that link as the initial one, listens for
    // later ones when no other instance does, and returns Continue. A start
    // without a link is never handed over.
    Startup start(const QStringList &args);

    std::optional<QUrl> initialLink() const override { return m_initial; }
    bool isListening() const;

    // "tivu-links-" followed by the user, so two users never share a socket.
    static QString defaultServerName();
    // The first argument that is a "tivu" link or an http(s) address.
    static std::optional<QUrl> linkFromArguments(const QStringList &args);
    // Makes the system open "tivu" links with `programPath`, for this user only.
    // Returns false when it could not be written; callers ignore that.
    static bool registerScheme(const QString &programPath);
    // Contents of the Linux desktop entry for `programPath`.
    static QByteArray desktopEntry(const QString &programPath);

private:
    void listen();
    void onConnection();

    QString m_name;
    QLocalServer *m_server = nullptr;
    std::optional<QUrl> m_initial;
};

} // namespace tivu

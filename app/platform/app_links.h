#pragma once
// Application links: the link the program was started with, and links that
// reach the running program later (a second start hands its link over).
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

namespace tivu
{

class AppLinks : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    ~AppLinks() override = default;

    // The link that started the program, if any.
    virtual std::optional<QUrl> initialLink() const = 0;

    // The installed service (the single-instance hand-over once start-up has
    // run); before that a desktop one that delivers nothing.
    static AppLinks *instance();
    // Installs `links` as the service (tests, start-up). Not owned.
    static void setInstance(AppLinks *links);

Q_SIGNALS:
    // A link that reached the running program after it started.
    void linkReceived(const QUrl &link);
};

// Desktop helpers: the link on the command line and the "tivu" scheme's
// registration. As a service it has no initial link and delivers nothing; the
// hand-over of later links is the single instance's.
class DesktopAppLinks : public AppLinks
{
    Q_OBJECT
public:
    using AppLinks::AppLinks;

    std::optional<QUrl> initialLink() const override { return std::nullopt; }

    // The first argument that is a "tivu" link or an http(s) address.
    static std::optional<QUrl> linkFromArguments(const QStringList &args);
    // Makes the system open "tivu" links with `programPath`, for this user only.
    // Returns false when it could not be written; callers ignore that.
    static bool registerScheme(const QString &programPath);
    // Contents of the Linux desktop entry for `programPath`.
    static QByteArray desktopEntry(const QString &programPath);
};

} // namespace tivu

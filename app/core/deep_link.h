#pragma once
// Invitation links: remembers the inviter's id from a link and, once the user
// is signed in and connected, asks the server to add the inviter as a contact.
#include <QMetaObject>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

namespace tivu
{

class AppLinks;
class TivuCommands;

class DeepLinkService
{
public:
    DeepLinkService() = delete;

    // Starts listening to application links and to the service; runs once.
    static void init();
    // Takes one link: its inviter id, when it has one, replaces the waiting one.
    static void _handle(const QUrl &link);
    // The inviter id of a "tivu:" link (its "id" query member, else its last path
    // segment) or of a web link on the default host ("/i/<id>"); none otherwise.
    static std::optional<QString> _extractId(const QUrl &link);
    // Sends the waiting invitation once there is a token and a connection.
    static void tryConsume();

    // The id waiting to be consumed.
    static const std::optional<QString> &pendingId() { return _pendingId; }

    // What init() does, with the service and the link source given: `service`
    // is what tryConsume reads and sends through; addListener makes tryConsume a
    // listener of its changes.
    static void _startWith(TivuCommands &service, AppLinks *links, const std::function<void()> &addListener);
    // Forgets everything and detaches (tests).
    static void _reset();

private:
    static AppLinks *_appLinks;
    static std::optional<QString> _pendingId;
    static bool _started;
    static TivuCommands *_service;
    static QMetaObject::Connection _linksConnection;
    static QMetaObject::Connection _serviceConnection;
};

} // namespace tivu

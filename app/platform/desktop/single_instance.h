#pragma once
// One running program per profile. The first start takes a lock file in the
// profile folder and listens on a local socket in the user's private runtime
// folder; a later start on the same profile hands its link (if any) over to
// it and ends before it opens any store. Links that arrive this way are
// delivered as the application links of the running program.
#include "platform/app_links.h"

#include <QDeadlineTimer>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QWidget>

#include <memory>
#include <optional>

#if defined(_WIN32)
class QLocalServer;
#else
class QSocketNotifier;
#endif

namespace tivu
{

class ProfileLock;

class SingleInstance : public AppLinks
{
    Q_OBJECT
public:
    enum class Outcome {
        Primary,    // this process owns the profile
        HandedOver, // the running program took over; end with 0
        Refused,    // another program holds the profile and did not answer
    };

    // profileDir: the folder of the stores. socketPath: where the running
    // program listens; empty for the default in the private runtime folder.
    explicit SingleInstance(QString profileDir, QString socketPath = {}, QObject *parent = nullptr);
    ~SingleInstance() override;

    // Takes the profile, or hands link over to the program that has it. Blocks
    // for at most ten seconds (a running program that is busy answers late);
    // meant for start-up, before the event loop runs.
    Outcome start(const std::optional<QUrl> &link);

    std::optional<QUrl> initialLink() const override { return m_initial; }
    // The window raised and activated when a later start hands over.
    void setWindow(QWidget *window) { m_window = window; }
    bool isListening() const;
    const QString &socketPath() const { return m_socketPath; }
    QString lockPath() const;

    // The user's private runtime folder (XDG_RUNTIME_DIR when it is a folder
    // of this user that nobody else may enter), else an owner-only folder in
    // the profile. Empty when neither can be had.
    static QString privateRuntimeFolder(const QString &profileDir);
    // The socket of the profile inside that folder.
    static QString defaultSocketPath(const QString &profileDir);

    // The start-up step: takes the profile of `profileDir` for this process (or
    // hands over), installs the result as the application links and returns the
    // outcome. The instance lives as long as the application object.
    static Outcome startup(const QString &profileDir, const QStringList &args);
    // What startup() installed; null before.
    static SingleInstance *current();

Q_SIGNALS:
    // A later start handed over; the window has been raised.
    void activated();

private:
    enum class HandOver {
        Done,       // the running program has the request
        NoListener, // nobody took the connection, or it was closed unanswered
        Unanswered, // the request went out and no answer came before the deadline
    };
    HandOver handOver(const std::optional<QUrl> &link, const QDeadlineTimer &deadline);
    void listen();
    void onConnection();
    void raiseWindow();
    // A complete request line arrived: answer has been sent, act on it.
    void handleRequest(const QString &text);

    QString m_profile;
    QString m_socketPath;
    std::unique_ptr<ProfileLock> m_lock;
#if defined(_WIN32)
    QLocalServer *m_server = nullptr;
#else
    // A plain local stream socket: Qt's local sockets would pull in the
    // network module at every start.
    int m_listenFd = -1;
    QSocketNotifier *m_notifier = nullptr;
#endif
    std::optional<QUrl> m_initial;
    QPointer<QWidget> m_window;
};

} // namespace tivu

#include "platform/single_instance.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QThread>
#include <QWidget>

#if !defined(_WIN32)
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#endif

namespace tivu
{

namespace
{

QPointer<SingleInstance> g_current;

// One request line: the greeting, a space and the link (empty for a plain
// start); the running program answers with one line once it has acted.
const QByteArray kHello = QByteArrayLiteral("TIVU1 ");
const QByteArray kAck = QByteArrayLiteral("OK\n");
constexpr qsizetype kMaxLine = 8 * 1024;
// Start-up only: how long a later start waits for the running program.
constexpr int kConnectMs = 1000;
constexpr int kAnswerMs = 3000;
// The first program takes the lock before it listens; give it that long.
constexpr int kStartingMs = 4000;

#if !defined(_WIN32)
// A folder of this user that no other user may enter.
bool ownerOnlyFolder(const QString &path)
{
    struct stat st;
    if (path.isEmpty() || ::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return false;
    return S_ISDIR(st.st_mode) && st.st_uid == ::getuid() && (st.st_mode & 077) == 0;
}
#endif

QByteArray profileTag(const QString &profileDir)
{
    const QString canonical = QFileInfo(profileDir).absoluteFilePath();
    return QCryptographicHash::hash(canonical.toUtf8(), QCryptographicHash::Sha256).toHex().left(16);
}

} // namespace

// The lock that makes one process the owner of a profile, held for the whole
// run. On Unix a lock on an open file: the system drops it when its process
// goes, so it never goes stale, and taking it writes nothing (a lock file with
// contents is flushed to disk first, which takes long on a busy disk).
class ProfileLock
{
public:
    enum class Result { Locked, Held, Failed };

#if defined(_WIN32)
    explicit ProfileLock(const QString &path) : m_file(path)
    {
        m_file.setStaleLockTime(0);
    }
#else
    explicit ProfileLock(const QString &path) : m_path(QFile::encodeName(path)) {}
    ~ProfileLock()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
#endif

    // Waits up to timeoutMs for a lock that another process holds.
    Result tryLock(int timeoutMs)
    {
#if defined(_WIN32)
        if (m_file.tryLock(timeoutMs))
            return Result::Locked;
        return m_file.error() == QLockFile::LockFailedError ? Result::Held : Result::Failed;
#else
        if (m_fd < 0)
            m_fd = ::open(m_path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (m_fd < 0)
            return Result::Failed;
        QDeadlineTimer deadline(timeoutMs);
        for (;;) {
            if (::flock(m_fd, LOCK_EX | LOCK_NB) == 0)
                return Result::Locked;
            if (errno != EWOULDBLOCK && errno != EINTR)
                return Result::Failed;
            if (deadline.hasExpired())
                return Result::Held;
            QThread::msleep(20);
        }
#endif
    }

private:
#if defined(_WIN32)
    QLockFile m_file;
#else
    QByteArray m_path;
    int m_fd = -1;
#endif
};

SingleInstance::SingleInstance(QString profileDir, QString socketPath, QObject *parent)
    : AppLinks(parent), m_profile(std::move(profileDir)),
      m_socketPath(socketPath.isEmpty() ? defaultSocketPath(m_profile) : std::move(socketPath))
{
}

SingleInstance::~SingleInstance()
{
    if (m_server)
        m_server->close();
}

QString SingleInstance::lockPath() const
{
    return m_profile + QStringLiteral("/tivu.lock");
}

QString SingleInstance::privateRuntimeFolder(const QString &profileDir)
{
#if defined(_WIN32)
    Q_UNUSED(profileDir);
    return {}; // pipe names are not files
#else
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (ownerOnlyFolder(runtime))
        return runtime;
    const QString own = profileDir + QStringLiteral("/run");
    QDir().mkpath(own);
    QFile::setPermissions(own, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return ownerOnlyFolder(own) ? own : QString();
#endif
}

QString SingleInstance::defaultSocketPath(const QString &profileDir)
{
    const QString name = QStringLiteral("tivu-") + QString::fromLatin1(profileTag(profileDir));
#if defined(_WIN32)
    // Pipe names are machine-wide: the user's name keeps two users apart, and
    // the server admits only its own user.
    const QByteArray user =
        qEnvironmentVariable("USERDOMAIN").toUtf8() + '\\' + qEnvironmentVariable("USERNAME").toUtf8();
    return name + QLatin1Char('-') +
           QString::fromLatin1(QCryptographicHash::hash(user, QCryptographicHash::Sha256).toHex().left(16));
#else
    const QString folder = privateRuntimeFolder(profileDir);
    return folder.isEmpty() ? QString() : folder + QLatin1Char('/') + name + QStringLiteral(".sock");
#endif
}

SingleInstance::Outcome SingleInstance::start(const std::optional<QUrl> &link)
{
    m_initial.reset();
    QDir().mkpath(m_profile);
    m_lock = std::make_unique<ProfileLock>(lockPath());
    QDeadlineTimer deadline(kStartingMs);
    for (;;) {
        if (handOver(link))
            return Outcome::HandedOver;
        const ProfileLock::Result result = m_lock->tryLock(0);
        if (result == ProfileLock::Result::Locked)
            break;
        if (result == ProfileLock::Result::Failed || deadline.hasExpired())
            return Outcome::Refused;
        // Held by a live process that does not answer (yet): it may still be
        // starting, between taking the lock and listening.
        if (m_lock->tryLock(200) == ProfileLock::Result::Locked)
            break;
    }
    m_initial = link;
    listen();
    return Outcome::Primary;
}

bool SingleInstance::handOver(const std::optional<QUrl> &link)
{
    if (m_socketPath.isEmpty())
        return false;
    QLocalSocket sock;
    sock.connectToServer(m_socketPath);
    if (!sock.waitForConnected(kConnectMs))
        return false;
    QByteArray line = kHello;
    if (link)
        line += link->toEncoded();
    line += '\n';
    sock.write(line);
    QDeadlineTimer deadline(kAnswerMs);
    while (sock.bytesToWrite() > 0 && !deadline.hasExpired() &&
           sock.waitForBytesWritten(int(deadline.remainingTime()))) {
    }
    QByteArray answer;
    while (!answer.contains('\n') && !deadline.hasExpired() && sock.state() == QLocalSocket::ConnectedState) {
        if (sock.bytesAvailable() == 0 && !sock.waitForReadyRead(int(deadline.remainingTime())))
            break;
        answer += sock.read(16);
    }
    answer += sock.readAll();
    sock.abort();
    return answer.startsWith(kAck);
}

bool SingleInstance::isListening() const
{
    return m_server && m_server->isListening();
}

void SingleInstance::listen()
{
    if (m_socketPath.isEmpty())
        return;
    auto *server = new QLocalServer(this);
    server->setSocketOptions(QLocalServer::UserAccessOption);
    bool ok = server->listen(m_socketPath);
    if (!ok && server->serverError() == QAbstractSocket::AddressInUseError) {
        // We hold the lock, so the socket is left over from a run that ended
        // without closing it.
        QLocalServer::removeServer(m_socketPath);
        ok = server->listen(m_socketPath);
    }
    if (!ok) {
        delete server;
        return;
    }
    m_server = server;
    connect(m_server, &QLocalServer::newConnection, this, &SingleInstance::onConnection);
}

void SingleInstance::onConnection()
{
    while (QLocalSocket *sock = m_server->nextPendingConnection()) {
        connect(sock, &QLocalSocket::disconnected, sock, &QObject::deleteLater);
        connect(sock, &QLocalSocket::readyRead, this, [this, sock] {
            if (sock->property("tivuDone").toBool()) {
                sock->readAll();
                return;
            }
            if (!sock->canReadLine()) {
                if (sock->bytesAvailable() > kMaxLine) {
                    sock->setProperty("tivuDone", true);
                    sock->abort();
                }
                return;
            }
            const QByteArray line = sock->readLine(kMaxLine + 1).trimmed();
            sock->setProperty("tivuDone", true);
            if (!line.startsWith(kHello.trimmed())) {
                sock->abort();
                return;
            }
            const QString text = QString::fromUtf8(line.mid(kHello.size() - 1)).trimmed();
            sock->write(kAck);
            sock->flush();
            sock->disconnectFromServer();
            raiseWindow();
            Q_EMIT activated();
            if (!text.isEmpty()) {
                if (auto url = DesktopAppLinks::linkFromArguments({text}))
                    Q_EMIT linkReceived(*url);
            }
        });
    }
}

void SingleInstance::raiseWindow()
{
    if (!m_window)
        return;
    QWidget *w = m_window->window();
    if (w->isMinimized())
        w->setWindowState((w->windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    w->show();
    w->raise();
    w->activateWindow();
}

SingleInstance::Outcome SingleInstance::startup(const QString &profileDir, const QStringList &args)
{
    // Started again inside the process that holds the profile (a second engine
    // in one process): the stores are the same objects, so there is nothing to
    // hand over.
    if (g_current)
        return Outcome::Primary;
    auto *instance = new SingleInstance(profileDir, {}, QCoreApplication::instance());
    const Outcome outcome = instance->start(DesktopAppLinks::linkFromArguments(args));
    if (outcome != Outcome::Primary) {
        delete instance;
        return outcome;
    }
    g_current = instance;
    setInstance(instance);
    return outcome;
}

SingleInstance *SingleInstance::current()
{
    return g_current.data();
}

} // namespace tivu

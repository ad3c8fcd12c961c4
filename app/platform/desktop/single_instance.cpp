#include "platform/desktop/single_instance.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QLockFile>
#include <QThread>
#include <QWidget>

#include "platform/pref_store.h"

#include <vector>

#if defined(_WIN32)
#include <QLocalServer>
#include <QLocalSocket>
#else
#include <QSocketNotifier>

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <functional>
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
// Start-up only: how long a later start waits for the running program. A
// program that is busy (a long page build, a slow disk) answers late; the
// later start waits that long for it, on the one connection it made, before
// it says the profile is taken.
constexpr int kConnectMs = 1000;
constexpr int kBusyMs = 10000;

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

#if !defined(_WIN32)
// Preference writes may still be under way when the lock's owner goes (the
// application object ends before the process does), and the store's last
// write is only waited for at the end of the process. The lock is let go
// after that: a later start must find the store as this run left it.
class LockRelease
{
public:
    static LockRelease &instance()
    {
        static LockRelease release;
        return release;
    }
    ~LockRelease()
    {
        flushPrefStores();
        for (const int fd : m_fds)
            ::close(fd);
    }
    void add(int fd) { m_fds.push_back(fd); }

private:
    std::vector<int> m_fds;
};

void releaseAtExit(int fd)
{
    LockRelease::instance().add(fd);
}
#endif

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
            releaseAtExit(m_fd);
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
    QDeadlineTimer deadline(kBusyMs);
    for (;;) {
        switch (handOver(link, deadline)) {
        case HandOver::Done:
            return Outcome::HandedOver;
        case HandOver::Unanswered:
            // The request is with the running program, which may still act on
            // it: asking again could open the link twice.
            return Outcome::Refused;
        case HandOver::NoListener:
            break;
        }
        const ProfileLock::Result result = m_lock->tryLock(0);
        if (result == ProfileLock::Result::Locked)
            break;
        if (result == ProfileLock::Result::Failed || deadline.hasExpired())
            return Outcome::Refused;
        // Held by a live process that does not listen (yet): it may still be
        // starting, between taking the lock and listening, or ending.
        if (m_lock->tryLock(200) == ProfileLock::Result::Locked)
            break;
    }
    m_initial = link;
    listen();
    return Outcome::Primary;
}

#if defined(_WIN32)
SingleInstance::~SingleInstance()
{
    if (m_server)
        m_server->close();
}

SingleInstance::HandOver SingleInstance::handOver(const std::optional<QUrl> &link,
                                                  const QDeadlineTimer &deadline)
{
    if (m_socketPath.isEmpty())
        return HandOver::NoListener;
    QLocalSocket sock;
    sock.connectToServer(m_socketPath);
    if (!sock.waitForConnected(int(qMin<qint64>(kConnectMs, qMax<qint64>(deadline.remainingTime(), 0)))))
        return HandOver::NoListener;
    QByteArray line = kHello;
    if (link)
        line += link->toEncoded();
    line += '\n';
    sock.write(line);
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
    const bool closed = sock.state() != QLocalSocket::ConnectedState;
    sock.abort();
    if (answer.startsWith(kAck))
        return HandOver::Done;
    // Closed without an answer: the program is ending, and took nothing.
    return closed ? HandOver::NoListener : HandOver::Unanswered;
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
            handleRequest(text);
        });
    }
}

#else
namespace
{

bool socketAddress(const QString &path, sockaddr_un &addr, socklen_t &len)
{
    const QByteArray name = QFile::encodeName(path);
    std::memset(&addr, 0, sizeof addr);
    if (name.isEmpty() || std::size_t(name.size()) >= sizeof(addr.sun_path))
        return false;
    addr.sun_family = AF_UNIX;
    std::memcpy(addr.sun_path, name.constData(), std::size_t(name.size()));
    len = socklen_t(offsetof(sockaddr_un, sun_path) + std::size_t(name.size()) + 1);
    return true;
}

int newStreamSocket()
{
    return ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
}

// True once fd is ready for events (or has hung up) before the deadline.
bool waitFor(int fd, short events, const QDeadlineTimer &deadline)
{
    for (;;) {
        pollfd p{fd, events, 0};
        const int r = ::poll(&p, 1, int(qMax<qint64>(deadline.remainingTime(), 0)));
        if (r > 0)
            return true;
        if (r == 0 || errno != EINTR)
            return false;
    }
}

bool connectWithin(int fd, const sockaddr_un &addr, socklen_t len, const QDeadlineTimer &deadline)
{
    for (;;) {
        if (::connect(fd, reinterpret_cast<const sockaddr *>(&addr), len) == 0)
            return true;
        if (errno == EINPROGRESS || errno == EINTR) {
            int err = 0;
            socklen_t errLen = sizeof err;
            return waitFor(fd, POLLOUT, deadline) &&
                   ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &errLen) == 0 && err == 0;
        }
        // The running program has not taken the earlier connections yet.
        if (errno != EAGAIN || deadline.hasExpired())
            return false;
        ::poll(nullptr, 0, 10);
    }
}

bool sendAll(int fd, QByteArray data, const QDeadlineTimer &deadline)
{
    while (!data.isEmpty()) {
        const ssize_t n = ::send(fd, data.constData(), std::size_t(data.size()), MSG_NOSIGNAL);
        if (n > 0) {
            data.remove(0, n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && waitFor(fd, POLLOUT, deadline))
            continue;
        return false;
    }
    return true;
}

struct FdCloser {
    int fd;
    ~FdCloser()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

// One connection of a later start: a request line in, the answer out, closed.
class HandOverPeer : public QObject
{
public:
    using Request = std::function<void(const QString &text)>;

    HandOverPeer(int fd, Request onRequest, QObject *parent)
        : QObject(parent), m_fd(fd), m_onRequest(std::move(onRequest)),
          m_notifier(new QSocketNotifier(fd, QSocketNotifier::Read, this))
    {
        connect(m_notifier, &QSocketNotifier::activated, this, [this] { onReadable(); });
    }
    ~HandOverPeer() override { drop(); }

private:
    void onReadable()
    {
        char chunk[4096];
        for (;;) {
            const ssize_t n = ::recv(m_fd, chunk, sizeof chunk, 0);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
                return;
            if (n <= 0) {
                end();
                return;
            }
            m_buffer.append(chunk, n);
            const qsizetype newline = m_buffer.indexOf('\n');
            if (newline >= 0) {
                answer(newline);
                return;
            }
            if (m_buffer.size() > kMaxLine) {
                end();
                return;
            }
        }
    }

    void answer(qsizetype newline)
    {
        const QByteArray line = m_buffer.left(newline).trimmed();
        if (newline > kMaxLine || !line.startsWith(kHello.trimmed())) {
            end();
            return;
        }
        const QString text = QString::fromUtf8(line.mid(kHello.size() - 1)).trimmed();
        // A few bytes into a fresh socket: they fit its buffer at once.
        (void)::send(m_fd, kAck.constData(), std::size_t(kAck.size()), MSG_NOSIGNAL);
        const Request onRequest = m_onRequest;
        end();
        onRequest(text);
    }

    void drop()
    {
        if (m_fd < 0)
            return;
        m_notifier->setEnabled(false);
        ::close(m_fd);
        m_fd = -1;
    }

    void end()
    {
        drop();
        deleteLater();
    }

    int m_fd;
    Request m_onRequest;
    QSocketNotifier *m_notifier;
    QByteArray m_buffer;
};

} // namespace

SingleInstance::~SingleInstance()
{
    if (m_listenFd < 0)
        return;
    m_notifier->setEnabled(false);
    ::close(m_listenFd);
    ::unlink(QFile::encodeName(m_socketPath).constData());
}

SingleInstance::HandOver SingleInstance::handOver(const std::optional<QUrl> &link,
                                                  const QDeadlineTimer &deadline)
{
    sockaddr_un addr;
    socklen_t len = 0;
    if (!socketAddress(m_socketPath, addr, len))
        return HandOver::NoListener;
    const FdCloser sock{newStreamSocket()};
    const qint64 connectMs = qMin<qint64>(kConnectMs, qMax<qint64>(deadline.remainingTime(), 0));
    if (sock.fd < 0 || !connectWithin(sock.fd, addr, len, QDeadlineTimer(connectMs)))
        return HandOver::NoListener;
    QByteArray line = kHello;
    if (link)
        line += link->toEncoded();
    line += '\n';
    // A busy program takes the connection from its queue only when its loop
    // runs again: the answer is awaited until the deadline.
    if (!sendAll(sock.fd, line, deadline))
        return HandOver::NoListener;
    QByteArray answer;
    bool closed = false;
    while (!answer.contains('\n') && waitFor(sock.fd, POLLIN, deadline)) {
        char chunk[16];
        const ssize_t n = ::recv(sock.fd, chunk, sizeof chunk, 0);
        if (n > 0) {
            answer.append(chunk, n);
        } else if (n == 0 || (errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK)) {
            closed = true;
            break;
        }
    }
    if (answer.startsWith(kAck))
        return HandOver::Done;
    // Closed without an answer: the program is ending, and took nothing.
    return closed ? HandOver::NoListener : HandOver::Unanswered;
}

bool SingleInstance::isListening() const
{
    return m_listenFd >= 0;
}

void SingleInstance::listen()
{
    sockaddr_un addr, temp;
    socklen_t addrLen = 0, tempLen = 0;
    const QString tempPath = QFileInfo(m_socketPath).absolutePath() + QStringLiteral("/.tivu-") +
                             QString::number(::getpid()) + QStringLiteral(".tmp");
    if (!socketAddress(m_socketPath, addr, addrLen) || !socketAddress(tempPath, temp, tempLen))
        return;
    const QByteArray tempName = QFile::encodeName(tempPath);
    const int fd = newStreamSocket();
    if (fd < 0)
        return;
    // Bound under another name and made owner-only before it appears under its
    // own; renaming over the old name also replaces a socket left by a run that
    // ended without closing it (we hold the lock, so nobody listens there).
    ::unlink(tempName.constData());
    if (::bind(fd, reinterpret_cast<const sockaddr *>(&temp), tempLen) != 0 ||
        ::chmod(tempName.constData(), S_IRUSR | S_IWUSR) != 0 || ::listen(fd, SOMAXCONN) != 0 ||
        ::rename(tempName.constData(), addr.sun_path) != 0) {
        ::unlink(tempName.constData());
        ::close(fd);
        return;
    }
    m_listenFd = fd;
    m_notifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &SingleInstance::onConnection);
}

void SingleInstance::onConnection()
{
    for (;;) {
        const int fd = ::accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0) {
            if (errno == EINTR || errno == ECONNABORTED)
                continue;
            return;
        }
        new HandOverPeer(
            fd, [this](const QString &text) { handleRequest(text); }, this);
    }
}

#endif

void SingleInstance::handleRequest(const QString &text)
{
    raiseWindow();
    Q_EMIT activated();
    if (!text.isEmpty()) {
        if (auto url = DesktopAppLinks::linkFromArguments({text}))
            Q_EMIT linkReceived(*url);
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

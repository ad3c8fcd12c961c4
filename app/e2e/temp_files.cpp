// Decrypted copies live in a folder only this user can enter, so the shared
// temporary folder never exposes them, and the folder is removed as a whole.
#include "e2e/temp_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace tivu::tempfiles
{

namespace
{

// Leaves room for the prefix and the save file's own temporary suffix within
// the usual 255-byte limit of a name.
constexpr qsizetype kMaxNameChars = 180;
constexpr qsizetype kMaxExtensionChars = 16;

// A name that stays inside the folder it is joined to.
bool plainName(const QString &name)
{
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") &&
           !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\'));
}

#ifdef Q_OS_UNIX
// Our own real folder (not a link), or false.
bool isOwnFolder(const QByteArray &path, struct stat &st)
{
    return ::lstat(path.constData(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid();
}
#endif

// Where name goes in the private folder, which is made when missing; none for a
// name that would leave it or a folder that cannot be made.
std::optional<QString> privateFilePath(const QString &name)
{
    if (!plainName(name))
        return std::nullopt;
    const std::optional<QString> folder = ensurePrivateFolder();
    if (!folder)
        return std::nullopt;
    return *folder + QLatin1Char('/') + name;
}

} // namespace

QString privateFolderPath()
{
#ifdef Q_OS_UNIX
    return QDir::tempPath() + QStringLiteral("/tivu-") + QString::number(::geteuid());
#else
    return QDir::tempPath() + QStringLiteral("/tivu");
#endif
}

std::optional<QString> ensurePrivateFolder()
{
    return ensureOwnerOnlyFolder(privateFolderPath());
}

std::optional<QString> ensureOwnerOnlyFolder(const QString &path)
{
    if (path.isEmpty())
        return std::nullopt;
#ifdef Q_OS_UNIX
    const QString parent = QFileInfo(path).absolutePath();
    if (parent != path && !QDir().mkpath(parent))
        return std::nullopt;
    const QByteArray native = QFile::encodeName(path);
    if (::mkdir(native.constData(), S_IRWXU) != 0 && errno != EEXIST)
        return std::nullopt;
    struct stat st {
    };
    if (!isOwnFolder(native, st))
        return std::nullopt;
    // The umask may have taken bits away, an older folder may have had more.
    if ((st.st_mode & 07777) != S_IRWXU && ::chmod(native.constData(), S_IRWXU) != 0)
        return std::nullopt;
#else
    if (!QDir().mkpath(path))
        return std::nullopt;
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
#endif
    return path;
}

bool removePrivateFolder()
{
    const QString path = privateFolderPath();
#ifdef Q_OS_UNIX
    struct stat st {
    };
    const QByteArray native = QFile::encodeName(path);
    if (::lstat(native.constData(), &st) != 0)
        return errno == ENOENT;
    if (!isOwnFolder(native, st))
        return false;
#else
    if (!QFileInfo::exists(path))
        return true;
#endif
    // Links inside are removed, never followed.
    return QDir(path).removeRecursively();
}

QString cleanFileName(const std::optional<QString> &fileName)
{
    static const QRegularExpression other(QStringLiteral("[^A-Za-z0-9_.\\-]+"));
    QString name = fileName && !fileName->isEmpty() ? *fileName : QStringLiteral("dosya");
    name.replace(other, QStringLiteral("_"));
    if (name.size() > kMaxNameChars) {
        const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
        const qsizetype extLen = dot > 0 ? name.size() - dot : 0;
        if (extLen > 0 && extLen <= kMaxExtensionChars)
            name = name.left(kMaxNameChars - extLen) + name.right(extLen);
        else
            name.truncate(kMaxNameChars);
    }
    return name;
}

std::optional<QString> writePrivateFile(const QString &name, const QByteArray &bytes)
{
    const std::optional<QString> at = privateFilePath(name);
    if (!at)
        return std::nullopt;
    const QString &path = *at;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return std::nullopt;
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        return std::nullopt;
    }
    if (!file.commit())
        return std::nullopt;
    if (!QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner)) {
        QFile::remove(path);
        return std::nullopt;
    }
    return path;
}

std::optional<QString> createPrivateFile(const QString &name)
{
    const std::optional<QString> at = privateFilePath(name);
    if (!at)
        return std::nullopt;
    const QString &path = *at;
#ifdef Q_OS_UNIX
    const int fd = ::open(QFile::encodeName(path).constData(),
                          O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return std::nullopt;
    ::close(fd);
#else
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return std::nullopt;
    file.close();
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
#endif
    return path;
}

std::optional<QByteArray> readFileNoFollow(const QString &path, qint64 maxBytes)
{
#ifdef Q_OS_UNIX
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    struct stat st {
    };
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid() || st.st_size > maxBytes) {
        ::close(fd);
        return std::nullopt;
    }
    QFile file;
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return std::nullopt;
    }
#else
    if (QFileInfo(path).isSymLink())
        return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
#endif
    QByteArray data = file.read(maxBytes + 1);
    if (data.size() > maxBytes || file.error() != QFileDevice::NoError)
        return std::nullopt;
    return data;
}

} // namespace tivu::tempfiles

/*
 * Holds an installer so the bytes that are checked are the ones handed over. On Windows the file
 * itself is opened through wininstaller with a handle that keeps writers out, and its own absolute
 * path is kept. Elsewhere the file is opened once without following a link, its bytes are copied
 * into a new owner-only folder under privateFolder and made read-only, and path() names that copy.
 * Reads go through readAt, which read() calls in a loop; the destructor closes the handle and
 * removes the copy folder unless handedOver was called.
 */
#include "platform/installer/held_installer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#ifdef Q_OS_WIN
#include "platform/installer/installer_file_win.h"
#else
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>
#endif

namespace tivu
{

#ifdef Q_OS_WIN
// privateFolder is not used on Windows, where the original file is held in place.
std::unique_ptr<HeldInstaller> HeldInstaller::open(const QString &path, const QString &)
{
    const QString native = QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
    void *h = wininstaller::openHeld(native.toStdWString());
    if (!h)
        return nullptr;
    std::unique_ptr<HeldInstaller> held(new HeldInstaller);
    held->_handle = h;
    held->_path = QFileInfo(path).absoluteFilePath();
    return held;
}

HeldInstaller::~HeldInstaller()
{
    wininstaller::closeHeld(_handle);
}

qint64 HeldInstaller::size() const
{
    return wininstaller::heldSize(_handle);
}

qint64 HeldInstaller::readAt(qint64 offset, char *to, qint64 n) const
{
    // The cast to 32 bits fits because read() asks for at most 16 MiB at a time.
    return wininstaller::readHeld(_handle, quint64(offset), to, quint32(n));
}
#else
namespace
{
constexpr char kCopyPrefix[] = "opened-";

// Writes until all n bytes are out, retrying after a signal; an error or a zero-byte write gives
// false.
bool writeAll(int fd, const char *data, qint64 n)
{
    while (n > 0) {
        const ssize_t w = ::write(fd, data, size_t(n));
        if (w < 0 && errno == EINTR)
            continue;
        if (w <= 0)
            return false;
        data += w;
        n -= w;
    }
    return true;
}

// Every byte from one descriptor to the other.
bool copyAll(int from, int to)
{
    // Copies in 1 MiB (1 << 20 byte) chunks.
    std::vector<char> buffer(1 << 20);
    for (;;) {
        const ssize_t r = ::read(from, buffer.data(), buffer.size());
        if (r < 0 && errno == EINTR)
            continue;
        if (r < 0)
            return false;
        // A read of zero bytes is the end of the source, so the copy is complete.
        if (r == 0)
            return true;
        if (!writeAll(to, buffer.data(), r))
            return false;
    }
}

// Copies made for earlier openings: their handlers have had them.
void removeEarlierCopies(const QString &privateFolder)
{
    QDir dir(privateFolder);
    const QStringList names =
        dir.entryList({QLatin1String(kCopyPrefix) + u'*'}, QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &name : names) {
        const QFileInfo f(dir.filePath(name));
        // Only real folders named with the prefix are removed; a link is skipped so removal never
        // follows it elsewhere.
        if (f.isDir() && !f.isSymLink())
            QDir(f.absoluteFilePath()).removeRecursively();
    }
}
} // namespace

std::unique_ptr<HeldInstaller> HeldInstaller::open(const QString &path, const QString &privateFolder)
{
    // O_NOFOLLOW fails when the last path part is a link; O_CLOEXEC keeps the descriptor out of
    // programs started later.
    const int source =
        ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY);
    if (source < 0)
        return nullptr;
    struct stat st = {};
    // Checked through the descriptor, so it is the opened file that must be regular.
    if (::fstat(source, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(source);
        return nullptr;
    }
    // Runs before a new copy is made, so copies left for earlier handlers do not pile up.
    removeEarlierCopies(privateFolder);
    QByteArray folder =
        QFile::encodeName(QDir(privateFolder).filePath(QLatin1String(kCopyPrefix))) + "XXXXXX";
    // Made new, owner-only: nobody else can have put anything there.
    if (!::mkdtemp(folder.data())) {
        ::close(source);
        return nullptr;
    }
    std::unique_ptr<HeldInstaller> held(new HeldInstaller);
    held->_copyFolder = QFile::decodeName(folder);
    // The copy keeps the original file name, so its extension is unchanged for the handler.
    held->_path = QDir(held->_copyFolder).filePath(QFileInfo(path).fileName());
    // O_EXCL fails if the name already exists; the file is owner read-write only while being
    // filled.
    held->_fd = ::open(QFile::encodeName(held->_path).constData(),
                       O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, S_IRUSR | S_IWUSR);
    // Short-circuits: no copy without a descriptor; after copying, the file is made owner
    // read-only while the descriptor stays open for reading.
    const bool copied = held->_fd >= 0 && copyAll(source, held->_fd) && ::fchmod(held->_fd, S_IRUSR) == 0;
    ::close(source);
    if (!copied)
        return nullptr; // the destructor removes what was made
    return held;
}

HeldInstaller::~HeldInstaller()
{
    if (_fd >= 0)
        ::close(_fd);
    if (!_handedOver && !_copyFolder.isEmpty())
        QDir(_copyFolder).removeRecursively();
}

qint64 HeldInstaller::size() const
{
    struct stat st = {};
    // -1 when there is no descriptor or fstat fails.
    return _fd >= 0 && ::fstat(_fd, &st) == 0 ? qint64(st.st_size) : -1;
}

qint64 HeldInstaller::readAt(qint64 offset, char *to, qint64 n) const
{
    for (;;) {
        // pread reads at the given offset without moving the descriptor's position; only an
        // interrupted read is retried.
        const ssize_t r = ::pread(_fd, to, size_t(n), off_t(offset));
        if (r >= 0 || errno != EINTR)
            return r;
    }
}
#endif

QByteArray HeldInstaller::read(qint64 offset, qint64 max) const
{
    // A negative offset or a non-positive max gives empty without reading.
    if (offset < 0 || max <= 0)
        return {};
    // Capped at 16 MiB (1 << 24). Example: max 100 on a 40-byte file reads 40, then 0 at the end,
    // and is truncated to 40.
    QByteArray out(int(qMin<qint64>(max, 1 << 24)), Qt::Uninitialized);
    qint64 got = 0;
    while (got < out.size()) {
        const qint64 r = readAt(offset + got, out.data() + got, out.size() - got);
        // Any error discards what was already read.
        if (r < 0)
            return {};
        if (r == 0)
            break;
        got += r;
    }
    out.truncate(int(got));
    return out;
}

} // namespace tivu

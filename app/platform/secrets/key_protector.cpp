#include "platform/secrets/key_protector.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sodium.h>

#include <cstring>

#include "platform/media_module.h"
#include "platform/session_bus.h"
#include "platform/write_steps.h"

#if !defined(_WIN32)
#include <fcntl.h>
#include <unistd.h>
#endif

namespace tivu
{

namespace
{
// Long enough for a keyring that is started on demand, short enough that a
// missing or hung one does not stall start-up noticeably.
constexpr int kSecretServiceTimeoutMs = 2000;
#if defined(TIVU_HAVE_LIBSECRET)
// The Secret Service protector of the media module, which is only loaded when
// a session bus could answer: without one the answer is known here.
class ModuleSecretServiceProtector : public KeyProtector
{
public:
    ModuleSecretServiceProtector(QString storePath, int timeoutMs)
        : m_storePath(std::move(storePath)), m_timeoutMs(timeoutMs)
    {
    }
    QByteArray kind() const override { return "secret-service"; }
    Status load(StoreKey &key) override
    {
        KeyProtector *p = real();
        return p ? p->load(key) : Status::Unreadable;
    }
    bool create(const StoreKey &key) override
    {
        KeyProtector *p = real();
        return p && p->create(key);
    }

private:
    KeyProtector *real()
    {
        if (!m_real && sessionBusConfigured()) {
            const MediaModuleApi *api = mediaModule();
            if (api && api->createSecretServiceProtector)
                m_real.reset(api->createSecretServiceProtector(m_storePath, m_timeoutMs));
        }
        return m_real.get();
    }

    QString m_storePath;
    int m_timeoutMs;
    std::unique_ptr<KeyProtector> m_real;
};
#endif

} // namespace

StoreKey::~StoreKey()
{
    sodium_memzero(m_bytes.data(), m_bytes.size());
}

bool StoreKey::randomize()
{
    if (sodium_init() < 0)
        return false;
    randombytes_buf(m_bytes.data(), m_bytes.size());
    return true;
}

bool StoreKey::assign(const unsigned char *data, size_t len)
{
    if (len != m_bytes.size())
        return false;
    memcpy(m_bytes.data(), data, len);
    return true;
}

KeyProtector::~KeyProtector() = default;

KeyProtector::Status KeyFileProtector::load(StoreKey &key)
{
    QFile f(m_path);
    if (!f.exists())
        return Status::Absent;
    if (!f.open(QIODevice::ReadOnly))
        return Status::Unreadable;
    unsigned char buf[StoreKey::kSize + 1];
    const qint64 n = f.read(reinterpret_cast<char *>(buf), sizeof buf);
    const bool ok = n == StoreKey::kSize && key.assign(buf, StoreKey::kSize);
    sodium_memzero(buf, sizeof buf);
    return ok ? Status::Ok : Status::Unreadable;
}

bool KeyFileProtector::create(const StoreKey &key)
{
    const QString dir = QFileInfo(m_path).absolutePath();
    QDir().mkpath(dir);
    // Written in full to a temporary file of its own and only then put in
    // place, so a key file is either absent or complete, never empty.
    const QString temp = m_path + QStringLiteral(".new");
    QFile::remove(temp); // left by a run that ended while making it; never the key
    QFile f(temp);
    if (!f.open(QIODevice::WriteOnly | QIODevice::NewOnly, QFile::ReadOwner | QFile::WriteOwner))
        return false;
    reachedWriteStep(temp, WriteStep::Opened);
    bool ok =
        f.write(reinterpret_cast<const char *>(key.data()), StoreKey::kSize) == StoreKey::kSize && f.flush();
#if !defined(_WIN32)
    ok = ok && ::fsync(f.handle()) == 0;
#endif
    f.close();
    reachedWriteStep(temp, WriteStep::Written);
    // Renaming never replaces an existing key file.
    ok = ok && QFile::rename(temp, m_path);
    if (!ok) {
        QFile::remove(temp);
        return false;
    }
#if !defined(_WIN32)
    // The new name itself must survive a power loss too.
    const int dirFd = ::open(QFile::encodeName(dir).constData(), O_RDONLY | O_DIRECTORY);
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
#endif
    reachedWriteStep(m_path, WriteStep::Committed);
    return true;
}

bool KeyFileProtector::discardIncomplete()
{
    QFileInfo fi(m_path);
    if (!fi.exists() || !fi.isFile() || fi.size() >= StoreKey::kSize)
        return false;
    return QFile::remove(m_path);
}

std::vector<std::unique_ptr<KeyProtector>> platformKeyProtectors(const QString &storePath)
{
    std::vector<std::unique_ptr<KeyProtector>> out;
#if defined(_WIN32)
    out.push_back(std::make_unique<DpapiKeyProtector>(storePath + QStringLiteral(".dpapi")));
#else
#if defined(TIVU_HAVE_LIBSECRET)
    out.push_back(std::make_unique<ModuleSecretServiceProtector>(storePath, kSecretServiceTimeoutMs));
#endif
    out.push_back(std::make_unique<KeyFileProtector>(storePath + QStringLiteral(".key")));
#endif
    return out;
}

} // namespace tivu

#include "platform/key_protector.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sodium.h>

#include <cstring>

#if !defined(_WIN32)
#include <unistd.h>
#endif

namespace tivu
{

namespace
{
// Long enough for a keyring that is started on demand, short enough that a
// missing or hung one does not stall start-up noticeably.
constexpr int kSecretServiceTimeoutMs = 2000;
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
    QDir().mkpath(QFileInfo(m_path).absolutePath());
    QFile f(m_path);
    // NewOnly: an existing key file is never replaced, and the file is made
    // owner-only before any byte is in it.
    if (!f.open(QIODevice::WriteOnly | QIODevice::NewOnly, QFile::ReadOwner | QFile::WriteOwner))
        return false;
    bool ok =
        f.write(reinterpret_cast<const char *>(key.data()), StoreKey::kSize) == StoreKey::kSize && f.flush();
#if !defined(_WIN32)
    ok = ok && ::fsync(f.handle()) == 0;
#endif
    f.close();
    if (!ok)
        f.remove(); // ours: made above, never read by anyone
    return ok;
}

std::vector<std::unique_ptr<KeyProtector>> platformKeyProtectors(const QString &storePath)
{
    std::vector<std::unique_ptr<KeyProtector>> out;
#if defined(_WIN32)
    out.push_back(std::make_unique<DpapiKeyProtector>(storePath + QStringLiteral(".dpapi")));
#else
#if defined(TIVU_HAVE_LIBSECRET)
    out.push_back(std::make_unique<SecretServiceKeyProtector>(storePath, kSecretServiceTimeoutMs));
#endif
    out.push_back(std::make_unique<KeyFileProtector>(storePath + QStringLiteral(".key")));
#endif
    return out;
}

} // namespace tivu

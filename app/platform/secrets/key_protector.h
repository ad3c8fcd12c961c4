#pragma once
// Keeps the 32-byte key that seals the secret store file, protected by the
// operating system where it can.
#include <QByteArray>
#include <QString>

#include <array>
#include <memory>
#include <vector>

namespace tivu
{

// A 32-byte key that is wiped when it goes away.
class StoreKey
{
public:
    static constexpr int kSize = 32;

    StoreKey() = default;
    StoreKey(const StoreKey &other) = default;
    StoreKey &operator=(const StoreKey &other) = default;
    ~StoreKey();

    // Fills the key with fresh random bytes; false without a random source.
    bool randomize();
    // The key from exactly kSize bytes; false otherwise.
    bool assign(const unsigned char *data, size_t len);

    unsigned char *data() { return m_bytes.data(); }
    const unsigned char *data() const { return m_bytes.data(); }

private:
    std::array<unsigned char, kSize> m_bytes{};
};

class KeyProtector
{
public:
    enum class Status { Ok, Absent, Unreadable };

    virtual ~KeyProtector();
    // Short name written into the store file, so the same protector is asked
    // for the key on every later start.
    virtual QByteArray kind() const = 0;
    // Absent: no key was ever made here. Unreadable: there may be one, but it
    // cannot be had now (locked, corrupt, no answer in time).
    virtual Status load(StoreKey &key) = 0;
    // Keeps a new key; only called after load() said Absent.
    virtual bool create(const StoreKey &key) = 0;
    // Removes a kept key that is plainly incomplete (a start that ended while
    // keeping it); true when one was removed. Only asked while no store sealed
    // with it exists.
    virtual bool discardIncomplete() { return false; }
};

// Owner-only key file (mode 0600); the last resort where the system offers no
// key protection.
class KeyFileProtector : public KeyProtector
{
public:
    explicit KeyFileProtector(QString path) : m_path(std::move(path)) {}
    QByteArray kind() const override { return "keyfile"; }
    Status load(StoreKey &key) override;
    bool create(const StoreKey &key) override;
    // A key file shorter than a key.
    bool discardIncomplete() override;

private:
    QString m_path;
};

#if defined(_WIN32)
// The key protected by DPAPI for the current user, kept as a blob in a file.
class DpapiKeyProtector : public KeyProtector
{
public:
    explicit DpapiKeyProtector(QString blobPath) : m_path(std::move(blobPath)) {}
    QByteArray kind() const override { return "dpapi"; }
    Status load(StoreKey &key) override;
    bool create(const StoreKey &key) override;

private:
    QString m_path;
};
#endif

#if defined(TIVU_HAVE_LIBSECRET)
// The key kept in the Secret Service on the session bus, one item per store
// file. Every call gives up after timeoutMs so start-up never hangs.
class SecretServiceKeyProtector : public KeyProtector
{
public:
    SecretServiceKeyProtector(QString storePath, int timeoutMs);
    QByteArray kind() const override { return "secret-service"; }
    Status load(StoreKey &key) override;
    bool create(const StoreKey &key) override;

    // A session bus is configured; without one nothing is asked at all, as
    // starting a bus on demand could block.
    static bool sessionBusConfigured();

private:
    QString m_storePath;
    int m_timeoutMs;
};
#endif

// The protectors for a store file at storePath, best first.
std::vector<std::unique_ptr<KeyProtector>> platformKeyProtectors(const QString &storePath);

} // namespace tivu

#pragma once
// Protected storage of small named text secrets (the sign-in token, the device
// key, the group keys). Never the plain preference store.
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class QObject;

namespace tivu
{

enum class SecretStatus {
    Ok,         // present; the value is in SecretRead::value
    Absent,     // the store is readable and holds no such entry
    Unreadable, // the entry or the whole store exists but cannot be read
};

struct SecretRead {
    SecretStatus status = SecretStatus::Absent;
    QString value; // empty unless status is Ok

    bool ok() const { return status == SecretStatus::Ok; }
};

// All calls are synchronous and meant for the UI thread. A store or entry that
// cannot be read is never replaced: writes to it are refused (false) and what
// is on disk stays as it is.
class SecretStore
{
public:
    virtual ~SecretStore();

    virtual SecretRead read(const QString &name) = 0;
    // True once the value is stored durably; false leaves the previous value.
    virtual bool write(const QString &name, const QString &value) = 0;
    // True when the entry is gone afterwards (also when it never existed).
    virtual bool remove(const QString &name) = 0;
    // Names beginning with prefix, sorted; none when the store cannot be read.
    virtual std::optional<QStringList> list(const QString &prefix) = 0;
    // Forgets that the store could not be read, so the next call asks again (a
    // keyring that was locked may answer later). Nothing on disk changes.
    virtual void reload() {}
    // Asks the store again (reload, then a read) and, when it answers, tells
    // the readable listener, so what waited for it (the device key, an outbox
    // set aside) can be read now. True when the store can be read.
    bool retry();
    // listener runs on the UI thread after each retry() that found the store
    // readable, for as long as context lives.
    static void addReadableListener(QObject *context, std::function<void()> listener);

    // The store the application uses. Created on first use: the sealed file in
    // the application-data folder. Tests replace it with setInstance.
    static SecretStore &instance();
    static void setInstance(std::unique_ptr<SecretStore> store);
};

// In-memory store for tests, with switches that make callers' failure paths
// reachable.
class MemorySecretStore : public SecretStore
{
public:
    SecretRead read(const QString &name) override;
    bool write(const QString &name, const QString &value) override;
    bool remove(const QString &name) override;
    std::optional<QStringList> list(const QString &prefix) override;

    // This entry reads as Unreadable and refuses writes and removal.
    void setUnreadable(const QString &name, bool unreadable = true);
    // The whole store reads as Unreadable and refuses every change.
    void setStoreUnreadable(bool unreadable) { m_storeUnreadable = unreadable; }
    // Writes and removals fail, leaving the entries as they are.
    void setFailWrites(bool fail) { m_failWrites = fail; }

    // Direct access for test setup and checks, bypassing the switches.
    void put(const QString &name, const QString &value) { m_entries.insert(name, value); }
    const QMap<QString, QString> &entries() const { return m_entries; }
    // Successful writes, and removals of an existing entry.
    int writeCount() const { return m_writes; }

private:
    QMap<QString, QString> m_entries;
    QSet<QString> m_unreadable;
    bool m_storeUnreadable = false;
    bool m_failWrites = false;
    int m_writes = 0;
};

} // namespace tivu

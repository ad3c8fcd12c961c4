/*
 * Implements the base store's retry and its readable-listener registry, and the in-memory store
 * used by tests. Listeners live in one function-static list shared by every store; retry()
 * reloads, probes the store with a list call and, on success, queues each live listener on its
 * context's thread. MemorySecretStore checks its failure switches before it touches the map.
 */
#include "platform/secrets/secret_store.h"

#include <QObject>
#include <QPointer>

#include <algorithm>
#include <vector>

namespace tivu
{

SecretStore::~SecretStore() = default;

namespace
{
struct ReadableListener {
    QPointer<QObject> context;
    std::function<void()> run;
};
std::vector<ReadableListener> &readableListeners()
{
    static std::vector<ReadableListener> listeners;
    return listeners;
}
} // namespace

// Entries whose context has been destroyed are pruned only here, so they stay in the list until
// the next registration; retry() skips them meanwhile. A null context or empty listener adds
// nothing but still prunes.
void SecretStore::addReadableListener(QObject *context, std::function<void()> listener)
{
    auto &all = readableListeners();
    all.erase(std::remove_if(all.begin(), all.end(), [](const ReadableListener &l) { return !l.context; }),
              all.end());
    if (context && listener)
        all.push_back({context, std::move(listener)});
}

bool SecretStore::retry()
{
    reload();
    // An empty prefix matches every name, so this is a readability probe; nullopt means the store
    // is still unreadable and no listener is told.
    if (!list(QString()))
        return false;
    // Later, on the UI thread's loop: a listener reads and writes this store,
    // and the caller may be in the middle of its own read.
    for (const ReadableListener &l : readableListeners()) {
        if (!l.context)
            continue;
        // run is copied into the queued call, so it outlives later changes to the list; if the
        // context dies before the loop runs, Qt discards the call.
        QMetaObject::invokeMethod(
            l.context.data(), [run = l.run] { run(); }, Qt::QueuedConnection);
    }
    return true;
}

SecretRead MemorySecretStore::read(const QString &name)
{
    if (m_storeUnreadable || m_unreadable.contains(name))
        return {SecretStatus::Unreadable, {}};
    const auto it = m_entries.constFind(name);
    if (it == m_entries.constEnd())
        return {SecretStatus::Absent, {}};
    return {SecretStatus::Ok, *it};
}

bool MemorySecretStore::write(const QString &name, const QString &value)
{
    if (m_storeUnreadable || m_unreadable.contains(name) || m_failWrites)
        return false;
    m_entries.insert(name, value);
    ++m_writes;
    return true;
}

bool MemorySecretStore::remove(const QString &name)
{
    if (m_storeUnreadable || m_unreadable.contains(name) || m_failWrites)
        return false;
    // Removing an absent name still succeeds, as the interface requires, but counts no write.
    if (m_entries.remove(name) > 0)
        ++m_writes;
    return true;
}

std::optional<QStringList> MemorySecretStore::list(const QString &prefix)
{
    if (m_storeUnreadable)
        return std::nullopt;
    QStringList names;
    for (auto it = m_entries.constBegin(); it != m_entries.constEnd(); ++it) {
        if (it.key().startsWith(prefix))
            names.append(it.key());
    }
    // Unreadable entries still exist; listing them lets callers skip them.
    for (const QString &name : m_unreadable) {
        // A name that is both stored and marked unreadable was already added from the entries. For
        // example, entries {a} and unreadable {a, b} with an empty prefix give [a, b].
        if (name.startsWith(prefix) && !m_entries.contains(name))
            names.append(name);
    }
    names.sort();
    return names;
}

void MemorySecretStore::setUnreadable(const QString &name, bool unreadable)
{
    if (unreadable)
        m_unreadable.insert(name);
    else
        m_unreadable.remove(name);
}

} // namespace tivu

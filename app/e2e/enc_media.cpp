// Attachment fetching. Views rebuild often and ask for the same file many
// times, so every address is downloaded and decrypted once while its result
// stays in the cache; failures are never cached, so the next request retries.
#include "e2e/enc_media.h"

#include "e2e/e2e.h"
#include "e2e/temp_files.h"
#include "platform/net/http_client.h"
#include "records/records.h"

#include <QCoreApplication>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QTimer>

#include <list>
#include <memory>
#include <utility>

namespace tivu
{

namespace
{

struct Waiter {
    QPointer<QObject> context;
    bool bound = false; // false: no context was given, always called
    EncMedia::BytesDone done;
};

struct Download {
    QList<Waiter> waiters;
    quint64 session = 0;
};
using DownloadPtr = std::shared_ptr<Download>;

// Least recently used first out, within a byte budget.
class ByteCache
{
public:
    std::optional<QByteArray> get(const QString &url)
    {
        const auto it = m_index.constFind(url);
        if (it == m_index.constEnd())
            return std::nullopt;
        m_entries.splice(m_entries.begin(), m_entries, *it);
        return m_entries.front().second;
    }

    void put(const QString &url, const QByteArray &bytes)
    {
        remove(url);
        // Larger than the whole budget: handed out, not kept.
        if (bytes.size() > m_budget)
            return;
        m_entries.emplace_front(url, bytes);
        m_index.insert(url, m_entries.begin());
        m_bytes += bytes.size();
        trim();
    }

    void setBudget(qint64 budget)
    {
        m_budget = budget;
        trim();
    }

    void clear()
    {
        m_entries.clear();
        m_index.clear();
        m_bytes = 0;
    }

    qint64 bytes() const { return m_bytes; }

private:
    using Entries = std::list<std::pair<QString, QByteArray>>;

    void remove(const QString &url)
    {
        const auto it = m_index.find(url);
        if (it == m_index.end())
            return;
        m_bytes -= (*it)->second.size();
        m_entries.erase(*it);
        m_index.erase(it);
    }

    void trim()
    {
        while (m_bytes > m_budget && !m_entries.empty()) {
            m_bytes -= m_entries.back().second.size();
            m_index.remove(m_entries.back().first);
            m_entries.pop_back();
        }
    }

    Entries m_entries; // most recently used first
    QHash<QString, Entries::iterator> m_index;
    qint64 m_bytes = 0;
    qint64 m_budget = EncMedia::kCacheBudgetBytes;
};

struct MediaState {
    ByteCache cache;
    QHash<QString, DownloadPtr> inflight;
    int timeoutMs = kHttpLongTimeoutMs;
    QPointer<QObject> anchor;
    EncMedia::Account account;
    // Grows when a session ends: a download begun before is not the current session's.
    quint64 session = 0;
};

MediaState &media()
{
    static MediaState state;
    return state;
}

// Downloads belong to this object, not to the first caller: a view that goes
// away must not cancel the download for the others waiting on it.
QObject *anchor()
{
    QPointer<QObject> &a = media().anchor;
    if (!a)
        a = new QObject(QCoreApplication::instance());
    return a;
}

void deliverLater(QObject *context, const EncMedia::BytesDone &done, const std::optional<QByteArray> &result)
{
    QTimer::singleShot(0, context ? context : anchor(), [done, result] { done(result); });
}

std::optional<QByteArray> openBody(const QByteArray &body, bool enc, const std::optional<QString> &nonce,
                                   const QString &chatKind, qint64 chatId)
{
    if (!enc)
        return body;
    if (chatKind == QLatin1String("group"))
        return E2E::decGroupBytes(chatId, body, nonce);
    // The contact's key as known when the file arrives.
    const EncMedia::Account &account = media().account;
    return E2E::decryptBytes(body, nonce, account.contactKey ? account.contactKey(chatId) : std::nullopt);
}

void finishDownload(const QString &url, const DownloadPtr &download, std::optional<QByteArray> result)
{
    MediaState &m = media();
    // Begun for a session that has ended: its bytes are nobody's any more.
    if (download->session != m.session)
        result.reset();
    const bool current = m.inflight.value(url) == download;
    if (current) {
        m.inflight.remove(url);
        if (result)
            m.cache.put(url, *result);
    }
    // Callers may ask again from inside their callback; the state above is final.
    const QList<Waiter> waiters = std::move(download->waiters);
    download->waiters.clear();
    for (const Waiter &w : waiters) {
        if (!w.bound || w.context)
            w.done(result);
    }
}

} // namespace

void EncMedia::bytes(const Msg &msg, const QString &chatKind, qint64 chatId, QObject *context, BytesDone done)
{
    if (!done)
        return;
    if (!msg.fileUrl() || msg.fileUrl()->isEmpty()) {
        deliverLater(context, done, std::nullopt);
        return;
    }
    const QString url = *msg.fileUrl();
    MediaState &m = media();
    if (std::optional<QByteArray> hit = m.cache.get(url)) {
        deliverLater(context, done, hit);
        return;
    }
    Waiter waiter{context, context != nullptr, std::move(done)};
    if (const DownloadPtr running = m.inflight.value(url)) {
        running->waiters.append(std::move(waiter));
        return;
    }

    auto download = std::make_shared<Download>();
    download->waiters.append(std::move(waiter));
    download->session = m.session;
    m.inflight.insert(url, download);

    // An address that fileFull refuses is empty, and the client fails it.
    const QUrl address = m.account.fileAddress ? m.account.fileAddress(url) : QUrl();
    HttpClient::instance().get(
        address, anchor(),
        [url, download, enc = msg.enc, nonce = msg.nonce, chatKind, chatId](const HttpResult &r) {
            std::optional<QByteArray> result;
            if (r.status == 200)
                result = openBody(r.body, enc, nonce, chatKind, chatId);
            finishDownload(url, download, result);
        },
        m.timeoutMs);
}

void EncMedia::toTempFile(const Msg &msg, const QString &chatKind, qint64 chatId, QObject *context,
                          PathDone done)
{
    if (!done)
        return;
    const QString name = QStringLiteral("dec_") + tempfiles::cleanFileName(msg.fileName());
    bytes(msg, chatKind, chatId, context, [name, done = std::move(done)](const std::optional<QByteArray> &b) {
        done(b ? tempfiles::writePrivateFile(name, *b) : std::nullopt);
    });
}

void EncMedia::setAccount(Account account)
{
    media().account = std::move(account);
}

void EncMedia::sessionEnded()
{
    MediaState &m = media();
    ++m.session;
    m.cache.clear();
    m.inflight.clear();
    cleanTempFolder();
}

std::optional<QByteArray> EncMedia::cached(const QString &fileUrl)
{
    return media().cache.get(fileUrl);
}

bool EncMedia::isInFlight(const QString &fileUrl)
{
    return media().inflight.contains(fileUrl);
}

bool EncMedia::cleanTempFolder()
{
    return tempfiles::removePrivateFolder();
}

QString EncMedia::tempFolder()
{
    return tempfiles::privateFolderPath();
}

void EncMedia::setTimeoutMs(int ms)
{
    media().timeoutMs = ms;
}

void EncMedia::setCacheBudget(qint64 bytes)
{
    media().cache.setBudget(bytes);
}

qint64 EncMedia::cacheBytes()
{
    return media().cache.bytes();
}

void EncMedia::_reset()
{
    media().cache.clear();
    media().inflight.clear();
}

} // namespace tivu

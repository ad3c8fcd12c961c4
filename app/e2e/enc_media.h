#pragma once
// Fetching attachments: one download per file address at a time, decryption
// for the chat the message belongs to, and a bounded cache of the results.
#include <QByteArray>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

class QObject;

namespace tivu
{

struct Msg;

// Static, on the UI thread, over the account the application's service gives.
class EncMedia
{
public:
    using BytesDone = std::function<void(const std::optional<QByteArray> &bytes)>;
    using PathDone = std::function<void(const std::optional<QString> &path)>;

    // What fetching needs of the signed-in account. Until one is given every
    // fetch fails.
    struct Account {
        // Where a file address is fetched from (the host, with the token);
        // empty for an address that is refused.
        std::function<QUrl(const QString &fileUrl)> fileAddress;
        // The contact's public key as known now.
        std::function<std::optional<QString>(qint64 contactId)> contactKey;
    };
    static void setAccount(Account account);
    // Decrypted files belong to the account: they go with its session, the
    // cache and the private folder at once, and a download still running
    // then hands nothing to anyone.
    static void sessionEnded();

    // Decrypted budget of the cache; the least recently used entries leave
    // first and are simply fetched again when asked for.
    static constexpr qint64 kCacheBudgetBytes = 256LL * 1024 * 1024;

    // The file's bytes, decrypted for the chat (direct: the box with the
    // contact's key; group: the group's keys), or none on any failure.
    // Callers asking for one address while it is downloaded share that
    // download. done is called once, later (never inside this call), and only
    // while context lives; a null context is always called.
    static void bytes(const Msg &msg, const QString &chatKind, qint64 chatId, QObject *context,
                      BytesDone done);

    // Writes the decrypted bytes to "dec_" and the cleaned file name in the
    // application's private temporary folder; the path, or none.
    static void toTempFile(const Msg &msg, const QString &chatKind, qint64 chatId, QObject *context,
                           PathDone done);

    // The cached bytes of a file address, without fetching.
    static std::optional<QByteArray> cached(const QString &fileUrl);
    static bool isInFlight(const QString &fileUrl);

    // Empties the private temporary folder; called when the application starts,
    // when it quits and when a session ends. False when something stayed (a
    // file held open): the next start tries again.
    static bool cleanTempFolder();
    static QString tempFolder();

    // For tests: the download time limit (40 s) and the cache budget.
    static void setTimeoutMs(int ms);
    static void setCacheBudget(qint64 bytes);
    static qint64 cacheBytes();
    // Forgets the cache and the downloads in flight (whose callers are still called).
    static void _reset();
};

} // namespace tivu

#include "auth/lock/lock.h"

#include "core/app_settings.h"
#include "platform/pref_store.h"
#include "platform/secrets/secret_store.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThreadPool>

#include <sodium.h>

#include <atomic>
#include <memory>

namespace tivu
{

namespace
{

std::atomic<unsigned long long> g_opsLimit{crypto_pwhash_OPSLIMIT_INTERACTIVE};
std::atomic<std::size_t> g_memLimit{crypto_pwhash_MEMLIMIT_INTERACTIVE};

// Runs work on a worker thread and hands its result to done on the UI thread,
// unless context has gone by then.
void offThread(std::function<bool()> work, QObject *context, Lock::Done done)
{
    const bool hasContext = context != nullptr;
    auto finish = std::make_shared<std::function<void(bool)>>(
        [ctx = QPointer<QObject>(context), hasContext, done = std::move(done)](bool result) {
            if (hasContext && !ctx)
                return;
            if (done)
                done(result);
        });
    QThreadPool::globalInstance()->start([work = std::move(work), finish] {
        const bool result = work();
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [finish, result] { (*finish)(result); }, Qt::QueuedConnection);
    });
}

} // namespace

bool Lock::enabled()
{
    PrefStore *prefs = settings().prefs();
    return prefs && prefs->getBool(enabledKey).value_or(false);
}

std::optional<QString> Lock::_h(const QString &pin)
{
    if (sodium_init() < 0)
        return std::nullopt;
    const QByteArray bytes = pin.toUtf8();
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(out, bytes.constData(), quint64(bytes.size()), g_opsLimit.load(),
                          g_memLimit.load()) != 0)
        return std::nullopt;
    return QString::fromLatin1(out);
}

bool Lock::_matches(const QString &verifier, const QString &pin)
{
    if (sodium_init() < 0)
        return false;
    const QByteArray stored = verifier.toLatin1();
    if (stored.isEmpty() || stored.size() >= int(crypto_pwhash_STRBYTES))
        return false;
    const QByteArray bytes = pin.toUtf8();
    return crypto_pwhash_str_verify(stored.constData(), bytes.constData(), quint64(bytes.size())) == 0;
}

void Lock::check(const QString &pin, QObject *context, Done done)
{
    verify(pin, context, [done = std::move(done)](Verdict v) {
        if (done)
            done(v == Verdict::Right);
    });
}

void Lock::verify(const QString &pin, QObject *context, VerdictDone done)
{
    // Protected storage is read on the UI thread; only the hash runs elsewhere.
    SecretStore &store = SecretStore::instance();
    SecretRead r = store.read(pinKey);
    if (r.status == SecretStatus::Unreadable) {
        // Asked again; a store that answers now also lets what waited for it
        // (the device key, queued texts) go on.
        store.retry();
        r = store.read(pinKey);
    }
    if (r.status == SecretStatus::Unreadable) {
        // Answered later, as the other outcomes are.
        QMetaObject::invokeMethod(
            context ? context : QCoreApplication::instance(),
            [done = std::move(done)] {
                if (done)
                    done(Verdict::Unreadable);
            },
            Qt::QueuedConnection);
        return;
    }
    const QString verifier = r.ok() ? r.value : QString();
    offThread([verifier, pin] { return !verifier.isEmpty() && _matches(verifier, pin); }, context,
              [done = std::move(done)](bool right) {
                  if (done)
                      done(right ? Verdict::Right : Verdict::Wrong);
              });
}

void Lock::setPin(const QString &pin, QObject *context, Done done)
{
    auto verifier = std::make_shared<std::optional<QString>>();
    offThread(
        [verifier, pin] {
            *verifier = _h(pin);
            return verifier->has_value();
        },
        context,
        [verifier, done = std::move(done)](bool made) {
            PrefStore *prefs = settings().prefs();
            // The verifier goes first, so the lock is never on without one.
            const bool stored = made && prefs && SecretStore::instance().write(pinKey, **verifier);
            if (stored)
                prefs->setBool(enabledKey, true);
            if (done)
                done(stored);
        });
}

bool Lock::disable()
{
    PrefStore *prefs = settings().prefs();
    if (!prefs)
        return false;
    prefs->setBool(enabledKey, false);
    // The switch is written on the store's own thread. The verifier goes only
    // once "off" is on disk: a crash before that must still find the lock on
    // with its verifier, never on without one.
    prefs->flush();
    if (!prefs->lastWriteOk())
        return false;
    return SecretStore::instance().remove(pinKey);
}

void Lock::setHashCost(unsigned long long opsLimit, std::size_t memLimit)
{
    g_opsLimit = opsLimit;
    g_memLimit = memLimit;
}

void Lock::resetHashCost()
{
    setHashCost(crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE);
}

} // namespace tivu

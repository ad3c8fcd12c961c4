// Store key in the Secret Service (Linux desktops), through libsecret.
#if defined(TIVU_HAVE_LIBSECRET)

#include <libsecret/secret.h>

#include "platform/secrets/key_protector.h"
#include "platform/session_bus.h"

#include <QFileInfo>
#include <QtGlobal>

#include <sodium.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace tivu
{

namespace
{

// Once cancelled, a well-behaved service answers at once; this bounds the wait
// for one that does not.
constexpr int kCancelGraceMs = 300;

const SecretSchema *storeKeySchema()
{
    static const SecretSchema schema = [] {
        SecretSchema s;
        memset(&s, 0, sizeof s);
        s.name = "tivu.StoreKey";
        s.flags = SECRET_SCHEMA_NONE;
        s.attributes[0].name = "store";
        s.attributes[0].type = SECRET_SCHEMA_ATTRIBUTE_STRING;
        return s;
    }();
    return &schema;
}

// State shared with the worker thread; it outlives a worker that is left
// behind after a time-out.
struct Job {
    std::mutex mutex;
    std::condition_variable cv;
    bool done = false;
    GCancellable *cancellable = g_cancellable_new();
    std::string store;
    std::string keyText;    // Base64 of the key, in and out
    bool found = false;     // lookup: an item exists
    bool succeeded = false; // the call itself worked

    ~Job()
    {
        sodium_memzero(keyText.data(), keyText.size());
        g_object_unref(cancellable);
    }
};

// Runs work on a worker thread and waits at most timeoutMs (plus a short grace
// after cancelling). False when the call did not finish in time.
bool runBounded(const std::shared_ptr<Job> &job, int timeoutMs, std::function<void(Job &)> work)
{
    std::thread([job, work = std::move(work)] {
        work(*job);
        std::lock_guard<std::mutex> lock(job->mutex);
        job->done = true;
        job->cv.notify_all();
    }).detach();
    std::unique_lock<std::mutex> lock(job->mutex);
    if (job->cv.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return job->done; }))
        return true;
    g_cancellable_cancel(job->cancellable);
    return job->cv.wait_for(lock, std::chrono::milliseconds(kCancelGraceMs), [&] { return job->done; });
}

} // namespace

SecretServiceKeyProtector::SecretServiceKeyProtector(QString storePath, int timeoutMs)
    : m_storePath(QFileInfo(storePath).absoluteFilePath()), m_timeoutMs(timeoutMs)
{
}

bool SecretServiceKeyProtector::sessionBusConfigured()
{
    return tivu::sessionBusConfigured();
}

KeyProtector::Status SecretServiceKeyProtector::load(StoreKey &key)
{
    if (!sessionBusConfigured())
        return Status::Unreadable;
    auto job = std::make_shared<Job>();
    job->store = m_storePath.toStdString();
    const bool finished = runBounded(job, m_timeoutMs, [](Job &j) {
        GError *error = nullptr;
        gchar *secret = secret_password_lookup_sync(storeKeySchema(), j.cancellable, &error, "store",
                                                    j.store.c_str(), nullptr);
        j.succeeded = error == nullptr;
        if (error)
            g_error_free(error);
        if (secret) {
            j.found = true;
            j.keyText.assign(secret);
            secret_password_free(secret);
        }
    });
    std::lock_guard<std::mutex> lock(job->mutex);
    if (!finished || !job->succeeded)
        return Status::Unreadable;
    if (!job->found)
        return Status::Absent;
    unsigned char buf[StoreKey::kSize];
    size_t len = 0;
    const char *end = nullptr;
    const bool ok = sodium_base642bin(buf, sizeof buf, job->keyText.data(), job->keyText.size(), nullptr,
                                      &len, &end, sodium_base64_VARIANT_ORIGINAL) == 0 &&
                    end == job->keyText.data() + job->keyText.size() && key.assign(buf, len);
    sodium_memzero(buf, sizeof buf);
    return ok ? Status::Ok : Status::Unreadable;
}

bool SecretServiceKeyProtector::create(const StoreKey &key)
{
    if (!sessionBusConfigured())
        return false;
    auto job = std::make_shared<Job>();
    job->store = m_storePath.toStdString();
    char b64[sodium_base64_ENCODED_LEN(StoreKey::kSize, sodium_base64_VARIANT_ORIGINAL)];
    sodium_bin2base64(b64, sizeof b64, key.data(), StoreKey::kSize, sodium_base64_VARIANT_ORIGINAL);
    job->keyText.assign(b64);
    sodium_memzero(b64, sizeof b64);
    const bool finished = runBounded(job, m_timeoutMs, [](Job &j) {
        GError *error = nullptr;
        const gboolean stored = secret_password_store_sync(
            storeKeySchema(), SECRET_COLLECTION_DEFAULT, "Tivu secret store key", j.keyText.c_str(),
            j.cancellable, &error, "store", j.store.c_str(), nullptr);
        j.succeeded = stored && error == nullptr;
        if (error)
            g_error_free(error);
    });
    std::lock_guard<std::mutex> lock(job->mutex);
    return finished && job->succeeded;
}

} // namespace tivu

#endif

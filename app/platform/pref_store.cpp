#include "platform/pref_store.h"

#include "platform/write_steps.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

#include <condition_variable>
#include <limits>
#include <mutex>
#include <set>
#include <thread>

namespace tivu
{

using nlohmann::json;

namespace
{
std::string keyOf(const QString &key)
{
    return key.toStdString();
}
} // namespace

MemoryPrefStore::MemoryPrefStore() : _doc(json::object()) {}

const json *MemoryPrefStore::find(const QString &key) const
{
    const auto it = _doc.find(keyOf(key));
    return it == _doc.end() ? nullptr : &*it;
}

void MemoryPrefStore::put(const QString &key, json value)
{
    const std::string k = keyOf(key);
    const auto it = _doc.find(k);
    // json compares 1 and 1.0 as equal, so the type is compared as well.
    if (it != _doc.end() && it->type() == value.type() && *it == value)
        return;
    _doc[k] = std::move(value);
    written();
}

std::optional<QString> MemoryPrefStore::getString(const QString &key) const
{
    const json *v = find(key);
    if (!v || !v->is_string())
        return std::nullopt;
    return QString::fromStdString(v->get_ref<const std::string &>());
}

std::optional<bool> MemoryPrefStore::getBool(const QString &key) const
{
    const json *v = find(key);
    if (!v || !v->is_boolean())
        return std::nullopt;
    return v->get<bool>();
}

std::optional<qint64> MemoryPrefStore::getInt(const QString &key) const
{
    const json *v = find(key);
    if (!v)
        return std::nullopt;
    if (v->is_number_unsigned()) {
        const auto u = v->get<std::uint64_t>();
        if (u > std::uint64_t(std::numeric_limits<qint64>::max()))
            return std::nullopt;
        return qint64(u);
    }
    if (!v->is_number_integer())
        return std::nullopt;
    return v->get<qint64>();
}

std::optional<double> MemoryPrefStore::getDouble(const QString &key) const
{
    const json *v = find(key);
    if (!v || !v->is_number_float())
        return std::nullopt;
    return v->get<double>();
}

bool MemoryPrefStore::contains(const QString &key) const
{
    return find(key) != nullptr;
}

void MemoryPrefStore::setString(const QString &key, const QString &value)
{
    put(key, json(value.toStdString()));
}

void MemoryPrefStore::setBool(const QString &key, bool value)
{
    put(key, json(value));
}

void MemoryPrefStore::setInt(const QString &key, qint64 value)
{
    put(key, json(std::int64_t(value)));
}

void MemoryPrefStore::setDouble(const QString &key, double value)
{
    put(key, json(value));
}

void MemoryPrefStore::remove(const QString &key)
{
    if (_doc.erase(keyOf(key)) > 0)
        written();
}

QStringList MemoryPrefStore::keys() const
{
    QStringList out;
    out.reserve(int(_doc.size()));
    for (auto it = _doc.begin(); it != _doc.end(); ++it)
        out << QString::fromStdString(it.key());
    return out;
}

// The thread that writes one store's file. The UI thread hands it snapshots
// of the document; it serialises and writes the newest one.
class JsonFilePrefStore::Writer
{
public:
    explicit Writer(QString path) : _path(std::move(path)) {}

    ~Writer()
    {
        {
            std::lock_guard<std::mutex> lock(_mutex);
            _stop = true;
        }
        _cv.notify_all();
        if (_thread.joinable())
            _thread.join();
    }

    void submit(json doc)
    {
        std::lock_guard<std::mutex> lock(_mutex);
        _pending = std::move(doc); // an older snapshot not yet begun is dropped
        ++_submitted;
        if (!_thread.joinable())
            _thread = std::thread([this] { run(); });
        _cv.notify_all();
    }

    // Waits until the newest snapshot is written; true when it reached the disk.
    bool wait()
    {
        std::unique_lock<std::mutex> lock(_mutex);
        _cv.wait(lock, [this] { return _done == _submitted; });
        return _ok;
    }

private:
    void run()
    {
        std::unique_lock<std::mutex> lock(_mutex);
        for (;;) {
            _cv.wait(lock, [this] { return _pending || _stop; });
            if (!_pending)
                return; // stopping, and nothing is left to write
            json doc = std::move(*_pending);
            _pending.reset();
            const quint64 seq = _submitted;
            lock.unlock();
            const bool ok = write(doc);
            lock.lock();
            _done = seq;
            _ok = ok;
            _cv.notify_all();
        }
    }

    bool write(const json &doc) const
    {
        QDir().mkpath(QFileInfo(_path).absolutePath());
        QSaveFile f(_path);
        if (!f.open(QIODevice::WriteOnly))
            return false;
        reachedWriteStep(_path, WriteStep::Opened);
        // The store may hold unsent message texts: readable by the owner only.
        f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        const std::string text = doc.dump(1, '\t', false, json::error_handler_t::replace);
        if (f.write(text.data(), qint64(text.size())) != qint64(text.size())) {
            f.cancelWriting();
            return false;
        }
        reachedWriteStep(_path, WriteStep::Written);
        // Temporary file, flushed to disk, then renamed over the old one: on
        // failure the previous file stays as it was.
        const bool ok = f.commit();
        reachedWriteStep(_path, WriteStep::Committed);
        return ok;
    }

    const QString _path;
    std::mutex _mutex;
    std::condition_variable _cv;
    std::optional<json> _pending;
    quint64 _submitted = 0;
    quint64 _done = 0;
    bool _ok = true;
    bool _stop = false;
    std::thread _thread;
};

namespace
{

// The stores alive now, so that writes still waiting are done before the
// program ends, also where no store is ever destroyed (the settings' store).
class LiveStores
{
public:
    static LiveStores &instance()
    {
        static LiveStores stores;
        return stores;
    }
    ~LiveStores() { flushAll(); }

    void add(JsonFilePrefStore *store)
    {
        std::lock_guard<std::mutex> lock(_mutex);
        _stores.insert(store);
        if (!_watching && QCoreApplication::instance()) {
            _watching = true;
            QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit,
                             QCoreApplication::instance(), [] { LiveStores::instance().flushAll(); });
        }
    }
    void remove(JsonFilePrefStore *store)
    {
        std::lock_guard<std::mutex> lock(_mutex);
        _stores.erase(store);
    }
    void flushAll()
    {
        std::lock_guard<std::mutex> lock(_mutex);
        for (JsonFilePrefStore *store : _stores)
            store->flush();
    }

private:
    std::mutex _mutex;
    std::set<JsonFilePrefStore *> _stores;
    bool _watching = false;
};

} // namespace

void flushPrefStores()
{
    LiveStores::instance().flushAll();
}

JsonFilePrefStore::JsonFilePrefStore(const QString &path) : _path(path)
{
    loadFile();
    LiveStores::instance().add(this);
}

JsonFilePrefStore::~JsonFilePrefStore()
{
    LiveStores::instance().remove(this);
    flush();
}

QString JsonFilePrefStore::defaultPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/prefs.json");
}

void JsonFilePrefStore::loadFile()
{
    QFile f(_path);
    if (!f.exists())
        return;
    if (!f.open(QIODevice::ReadOnly)) {
        // Unreadable but present: never replace what we could not read.
        _persist = false;
        return;
    }
    const QByteArray bytes = f.readAll();
    f.close();

    json doc = json::parse(bytes.constBegin(), bytes.constEnd(), nullptr, /*allow_exceptions=*/false);
    if (!doc.is_discarded() && doc.is_object()) {
        _doc = std::move(doc);
        return;
    }

    // Keep the broken bytes for inspection and start empty.
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString aside = _path + QStringLiteral(".corrupt-") + stamp;
    for (int n = 1; QFileInfo::exists(aside); ++n)
        aside = _path + QStringLiteral(".corrupt-") + stamp + QLatin1Char('-') + QString::number(n);
    if (QFile::rename(_path, aside) || QFile::copy(_path, aside))
        _corruptCopy = aside;
    else
        _persist = false;
}

void JsonFilePrefStore::written()
{
    if (!_persist) {
        _unsaved = true;
        return;
    }
    if (!_writer)
        _writer = std::make_unique<Writer>(_path);
    // Copying the document is cheap next to serialising it: the large values
    // are a few long texts.
    _writer->submit(_doc);
}

bool JsonFilePrefStore::lastWriteOk() const
{
    if (!_persist)
        return !_unsaved;
    return !_writer || _writer->wait();
}

void JsonFilePrefStore::flush()
{
    if (_writer)
        _writer->wait();
}

} // namespace tivu

#include "platform/pref_store.h"

#include "platform/write_steps.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

#include <limits>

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

JsonFilePrefStore::JsonFilePrefStore(const QString &path) : _path(path)
{
    loadFile();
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
    _lastWriteOk = false;
    if (!_persist)
        return;
    QDir().mkpath(QFileInfo(_path).absolutePath());
    QSaveFile f(_path);
    if (!f.open(QIODevice::WriteOnly))
        return;
    reachedWriteStep(_path, WriteStep::Opened);
    // The store may hold unsent message texts: readable by the owner only.
    f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    const std::string text = _doc.dump(1, '\t', false, json::error_handler_t::replace);
    if (f.write(text.data(), qint64(text.size())) != qint64(text.size())) {
        f.cancelWriting();
        return;
    }
    reachedWriteStep(_path, WriteStep::Written);
    // On failure the previous file stays as it was.
    _lastWriteOk = f.commit();
    reachedWriteStep(_path, WriteStep::Committed);
}

} // namespace tivu

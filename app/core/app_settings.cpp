/*
 * Keeps every setting under the "set." prefix in a PrefStore and emits changed after each load and
 * each write. Reads fall back to a default when no store is loaded or the value is missing. The
 * text scale is also held in the textScale field so readers need no store lookup.
 */
#include "core/app_settings.h"

#include "platform/pref_store.h"

namespace tivu
{

namespace
{
// Same stored form as storedKey("textScale"), used directly because the double is read and written
// without the generic helpers.
const QString kTextScaleKey = QStringLiteral("set.textScale");
}

AppSettings::AppSettings(QObject *parent) : QObject(parent) {}

AppSettings::~AppSettings() = default;

AppSettings &AppSettings::I()
{
    // Allocated once and never deleted, so it outlives every object that may still read settings
    // at shutdown.
    static AppSettings *instance = new AppSettings;
    return *instance;
}

AppSettings &settings()
{
    return AppSettings::I();
}

QString AppSettings::storedKey(const QString &key)
{
    return QStringLiteral("set.") + key;
}

void AppSettings::load()
{
    load(std::make_unique<JsonFilePrefStore>());
}

void AppSettings::load(std::unique_ptr<PrefStore> store)
{
    _prefs = std::move(store);
    // Without a store the scale falls back to 1.0, and a later load replaces it.
    textScale = _prefs ? _prefs->getDouble(kTextScaleKey).value_or(1.0) : 1.0;
    Q_EMIT changed();
}

QString AppSettings::getStr(const QString &key) const
{
    if (!_prefs)
        return QString();
    return _prefs->getString(storedKey(key)).value_or(QString());
}

bool AppSettings::getBool(const QString &key, bool def) const
{
    if (!_prefs)
        return def;
    return _prefs->getBool(storedKey(key)).value_or(def);
}

qint64 AppSettings::getInt(const QString &key, qint64 def) const
{
    if (!_prefs)
        return def;
    return _prefs->getInt(storedKey(key)).value_or(def);
}

void AppSettings::setStr(const QString &key, const QString &value)
{
    if (_prefs)
        _prefs->setString(storedKey(key), value);
    // Emitted even with no store, so listeners still react to the change.
    Q_EMIT changed();
}

void AppSettings::setBool(const QString &key, bool value)
{
    if (_prefs)
        _prefs->setBool(storedKey(key), value);
    Q_EMIT changed();
}

void AppSettings::setInt(const QString &key, qint64 value)
{
    if (_prefs)
        _prefs->setInt(storedKey(key), value);
    Q_EMIT changed();
}

void AppSettings::setTextScale(double value)
{
    // The field changes even without a store, so the scale works in memory before load.
    textScale = value;
    if (_prefs)
        _prefs->setDouble(kTextScaleKey, value);
    Q_EMIT changed();
}

} // namespace tivu

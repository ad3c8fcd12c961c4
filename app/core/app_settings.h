#pragma once
// The user's settings: a change-notifying layer over the preference store that
// keeps every setting under "set." and gives every read a default.
#include <QObject>
#include <QString>

#include <memory>

namespace tivu
{

class PrefStore;

class AppSettings : public QObject
{
    Q_OBJECT
public:
    explicit AppSettings(QObject *parent = nullptr);
    ~AppSettings() override;

    // The application's one instance, created on first use and never released.
    static AppSettings &I();

    // Opens the preference file of the application-data folder, reads the text
    // scale and notifies once.
    void load();
    // The same over a given store (tests pass a MemoryPrefStore or a file store of
    // their own). A later call replaces the store.
    void load(std::unique_ptr<PrefStore> store);

    // The open store; null until load.
    PrefStore *prefs() const { return _prefs.get(); }

    // Text scale of the whole application; change it with setTextScale.
    double textScale = 1.0;

    // The empty text when missing, of another type, or before load.
    QString getStr(const QString &key) const;
    bool getBool(const QString &key, bool def) const;
    qint64 getInt(const QString &key, qint64 def) const;

    // Store the value when loaded, then notify in every case.
    void setStr(const QString &key, const QString &value);
    void setBool(const QString &key, bool value);
    void setInt(const QString &key, qint64 value);
    void setTextScale(double value);

    // "set." + key: the stored form of a setting key.
    static QString storedKey(const QString &key);

Q_SIGNALS:
    void changed();

private:
    std::unique_ptr<PrefStore> _prefs;
};

// The global settings store (the same object as AppSettings::I()).
AppSettings &settings();

} // namespace tivu

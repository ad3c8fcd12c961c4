#pragma once
// Typed key/value preference store: strings, booleans, integers and doubles,
// each value keeping its own type.
#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>

#include <memory>
#include <optional>

namespace tivu
{

class PrefStore
{
public:
    virtual ~PrefStore() = default;

    // None when the key is missing or holds a value of another type.
    virtual std::optional<QString> getString(const QString &key) const = 0;
    virtual std::optional<bool> getBool(const QString &key) const = 0;
    virtual std::optional<qint64> getInt(const QString &key) const = 0;
    virtual std::optional<double> getDouble(const QString &key) const = 0;
    virtual bool contains(const QString &key) const = 0;

    virtual void setString(const QString &key, const QString &value) = 0;
    virtual void setBool(const QString &key, bool value) = 0;
    virtual void setInt(const QString &key, qint64 value) = 0;
    virtual void setDouble(const QString &key, double value) = 0;
    virtual void remove(const QString &key) = 0;
    virtual QStringList keys() const = 0;

    // Whether the last change reached durable storage (always, for a store that
    // keeps nothing beyond memory). Waits for a write still under way.
    virtual bool lastWriteOk() const { return true; }
    // Returns once every change so far is on disk (or its write has failed).
    virtual void flush() {}
};

// Keeps the values in memory only; the base of the file store and the store of tests.
class MemoryPrefStore : public PrefStore
{
public:
    MemoryPrefStore();

    std::optional<QString> getString(const QString &key) const override;
    std::optional<bool> getBool(const QString &key) const override;
    std::optional<qint64> getInt(const QString &key) const override;
    std::optional<double> getDouble(const QString &key) const override;
    bool contains(const QString &key) const override;

    void setString(const QString &key, const QString &value) override;
    void setBool(const QString &key, bool value) override;
    void setInt(const QString &key, qint64 value) override;
    void setDouble(const QString &key, double value) override;
    void remove(const QString &key) override;
    QStringList keys() const override;

protected:
    // Called after every change of the values.
    virtual void written() {}

    // One JSON object; members of types this store does not write are kept untouched.
    nlohmann::json _doc;

private:
    const nlohmann::json *find(const QString &key) const;
    void put(const QString &key, nlohmann::json value);
};

// One JSON file, loaded once and rewritten atomically after every change. The
// file is written on a thread of its own, so a large store never holds up the
// UI thread: each change hands over a snapshot, writes stay in order, and a
// snapshot that a newer one replaces before its turn is never written.
// Writes still waiting are done when the application quits, when the store
// goes, and at the end of the process.
class JsonFilePrefStore : public MemoryPrefStore
{
public:
    // Opens (or starts) the store at `path`. A file that cannot be parsed is moved
    // aside to "<path>.corrupt-<time>" and the store starts empty.
    explicit JsonFilePrefStore(const QString &path = defaultPath());
    ~JsonFilePrefStore() override;

    // "prefs.json" in the application-data folder.
    static QString defaultPath();

    QString path() const { return _path; }
    // Where an unreadable store was moved to during loading; empty when nothing was.
    QString corruptCopy() const { return _corruptCopy; }
    bool lastWriteOk() const override;
    void flush() override;

    class Writer;

protected:
    void written() override;

private:
    void loadFile();

    QString _path;
    QString _corruptCopy;
    // False when the file on disk could not be read nor moved aside: it is then
    // never overwritten and the values live in memory for this run.
    bool _persist = true;
    // A change was made that, with _persist false, never reached the disk.
    bool _unsaved = false;
    std::unique_ptr<Writer> _writer;
};

// Waits until every change of every open file store is on disk.
void flushPrefStores();

} // namespace tivu

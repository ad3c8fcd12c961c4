/*
 * Tests the JSON file preference store and the AppSettings layer that sits over it. Before each
 * test, init empties a temporary directory and points _path at prefs.json inside it. Most tests
 * write through one store inside a block and then open a fresh instance on the same path, so only
 * what reached the file counts. Where a store stays alive, flush is called before the file is
 * read. The checks cover values keeping their types, corrupt files being copied aside, interrupted
 * saves, members the store can't read, AppSettings reads and writes before and after load, its
 * change signal, text scale persistence and file permissions on Unix.
 */
#include "support/test_main.h"

#include "core/app_settings.h"
#include "platform/pref_store.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <nlohmann/json.hpp>

using namespace tivu;

namespace
{
// A file that can't be opened reads as an empty array, the same as an empty file, so a comparison
// fails instead of crashing.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Truncate makes shorter contents fully replace longer ones from an earlier row. A failed QVERIFY
// here leaves only this helper, but Qt Test still marks the running test as failed.
void writeAll(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}
} // namespace

class SettingsTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Runs before every test function and every data row. Emptying the directory means corrupt
    // copies left by an earlier row can't change the one-copy count in corruptFileIsKeptAside.
    void init()
    {
        QVERIFY(_dir.isValid());
        QDir(_dir.path()).removeRecursively();
        QDir().mkpath(_dir.path());
        _path = _dir.path() + QStringLiteral("/prefs.json");
    }

    // The smoke test expects the app data location to lie under HOME, so this default path does
    // too.
    void defaultPathIsInAppData()
    {
        QVERIFY(JsonFilePrefStore::defaultPath().startsWith(
            QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)));
        QVERIFY(JsonFilePrefStore::defaultPath().endsWith(QStringLiteral("prefs.json")));
    }

    // The inner block destroys the writing store before a second instance reads the same file.
    void typesSurviveReload()
    {
        {
            JsonFilePrefStore s(_path);
            s.setString("s", QStringLiteral("çözülemedi 🔒"));
            s.setString("empty", QString());
            s.setBool("b", false);
            s.setInt("i", 3);
            // 9007199254740993 is 2^53 + 1, the first integer a double rounds (to 2^53), so
            // reading back this exact value proves integers are not stored through a double.
            s.setInt("big", Q_INT64_C(9007199254740993)); // not representable as a double
            s.setInt("neg", -42);
            // 1.0 is stored as a double even though it has no fraction; the later failed
            // getInt("one") shows it was not turned into an integer.
            s.setDouble("one", 1.0);
            s.setDouble("d", 1.15);
        }
        JsonFilePrefStore s(_path);
        QCOMPARE(s.getString("s"), QStringLiteral("çözülemedi 🔒"));
        QCOMPARE(s.getString("empty"), QString());
        // The optional is present but holds an empty string, which is not the same as a missing
        // key (compare "missing" below).
        QVERIFY(s.getString("empty").has_value());
        QCOMPARE(s.getBool("b"), false);
        QCOMPARE(s.getInt("i"), qint64(3));
        QCOMPARE(s.getInt("big"), Q_INT64_C(9007199254740993));
        QCOMPARE(s.getInt("neg"), qint64(-42));
        QCOMPARE(s.getDouble("one"), 1.0);
        QCOMPARE(s.getDouble("d"), 1.15);
        // Each value keeps its own type: no cross-type reads.
        QVERIFY(!s.getInt("one"));
        QVERIFY(!s.getDouble("i"));
        QVERIFY(!s.getBool("i"));
        QVERIFY(!s.getString("b"));
        QVERIFY(!s.getInt("missing"));
        QStringList keys = s.keys();
        // keys() gives no promised order, so the list is sorted before it is compared.
        keys.sort();
        QCOMPARE(keys, QStringList({"b", "big", "d", "empty", "i", "neg", "one", "s"}));
    }

    void changingTypeAndRemovingPersist()
    {
        {
            JsonFilePrefStore s(_path);
            s.setInt("k", 1);
            s.setDouble("k", 1.0); // equal value, other type: must still be written
            s.setBool("gone", true);
            // Removing a key inside the same store must also reach the file, not only the
            // in-memory map.
            s.remove("gone");
        }
        JsonFilePrefStore s(_path);
        QCOMPARE(s.getDouble("k"), 1.0);
        QVERIFY(!s.getInt("k"));
        QVERIFY(!s.contains("gone"));
    }

    // Each row holds bytes that don't parse as a JSON object: cut-off JSON, a top-level array,
    // nothing at all, and bytes that are not valid UTF-8.
    void corruptFileIsKeptAside_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("truncated") << QByteArray("{\"set.ntf.preview\": tr");
        QTest::newRow("not an object") << QByteArray("[1, 2, 3]");
        QTest::newRow("empty file") << QByteArray();
        QTest::newRow("bad utf-8") << QByteArray("{\"a\": \"\xff\xfe\"}");
    }
    void corruptFileIsKeptAside()
    {
        QFETCH(QByteArray, bytes);
        // The broken file is in place before the store opens it.
        writeAll(_path, bytes);
        {
            AppSettings s;
            // The truncated row even names set.ntf.preview, but nothing from a broken file may be
            // used, so the read gives the default false.
            s.load(std::make_unique<JsonFilePrefStore>(_path));
            QCOMPARE(s.getBool("ntf.preview", false), false);
            QCOMPARE(s.textScale, 1.0);
            // AppSettings adds the "set." prefix, so this write lands in the file as "set.after".
            s.setStr("after", QStringLiteral("x"));
        }
        // Exactly one copy may exist. Its bytes must match what was written, including the
        // empty-file row.
        const QStringList aside =
            QDir(_dir.path()).entryList({QStringLiteral("prefs.json.corrupt-*")}, QDir::Files);
        QCOMPARE(aside.size(), 1);
        QCOMPARE(readAll(_dir.path() + QLatin1Char('/') + aside.first()), bytes);
        // The new store was written beside it and reads back.
        QCOMPARE(JsonFilePrefStore(_path).getString("set.after"), QStringLiteral("x"));
    }

    // The first store is still alive when the second opens the replaced file, so the second copy
    // must get its own name and not overwrite the first.
    void secondCorruptionKeepsBothCopies()
    {
        writeAll(_path, "garbage one");
        JsonFilePrefStore first(_path);
        writeAll(_path, "garbage two");
        JsonFilePrefStore second(_path);
        QVERIFY(!first.corruptCopy().isEmpty());
        QVERIFY(!second.corruptCopy().isEmpty());
        QVERIFY(first.corruptCopy() != second.corruptCopy());
        QCOMPARE(readAll(first.corruptCopy()), QByteArray("garbage one"));
        QCOMPARE(readAll(second.corruptCopy()), QByteArray("garbage two"));
    }

    // A saved file, then a save that never commits, then a stray temp file beside it: the real
    // file must be unchanged and still parse.
    void interruptedWriteLeavesStoreIntact()
    {
        {
            JsonFilePrefStore s(_path);
            s.setString("set.outbox", QStringLiteral("[]"));
        }
        const QByteArray before = readAll(_path);
        {
            // A save that dies before its commit.
            QSaveFile f(_path);
            // QSaveFile writes to a temporary file and replaces the target only on commit().
            // Destroying it without a commit discards the write.
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("{\"half\":");
        }
        // A temp file left behind by a crash.
        writeAll(_path + QStringLiteral(".Xq3kLm"), "{\"half\":");
        QCOMPARE(readAll(_path), before);
        // The stray temp file must neither be read as the store nor count as corruption, as the
        // empty corruptCopy shows.
        JsonFilePrefStore s(_path);
        QCOMPARE(s.getString("set.outbox"), QStringLiteral("[]"));
        QVERIFY(s.corruptCopy().isEmpty());
        s.setBool("set.x", true);
        s.flush(); // the file is written off the UI thread
        QCOMPARE(JsonFilePrefStore(_path).getBool("set.x"), true);
    }

    // null and an array are not types the store reads. getString on null yields nothing, but
    // contains still sees the array. After another write, both members must still be in the file,
    // unchanged.
    void unknownMembersAreKept()
    {
        writeAll(_path, R"({"set.a": null, "set.b": [1, 2], "set.c": "t"})");
        {
            JsonFilePrefStore s(_path);
            QVERIFY(!s.getString("set.a"));
            QVERIFY(s.contains("set.b"));
            s.setInt("set.d", 4);
        }
        const auto doc = nlohmann::json::parse(readAll(_path).toStdString());
        QVERIFY(doc.at("set.a").is_null());
        QCOMPARE(doc.at("set.b").size(), size_t(2));
        QCOMPARE(doc.at("set.d").get<int>(), 4);
    }

    // With no store loaded, prefs() is null and every getter returns the default it was given.
    void readsBeforeLoadGiveDefaults()
    {
        AppSettings s;
        QVERIFY(!s.prefs());
        QCOMPARE(s.getStr("never.written"), QString());
        QCOMPARE(s.getBool("ntf.show", true), true);
        QCOMPARE(s.getInt("prv.ttl", 2), qint64(2));
        QCOMPARE(s.textScale, 1.0);
    }

    // Writes made before load still emit changed, one emit per call, but nothing is stored. The
    // store loaded later must not receive them.
    void writeBeforeLoadOnlyNotifies()
    {
        AppSettings s;
        QSignalSpy spy(&s, &AppSettings::changed);
        s.setStr("outbox", QStringLiteral("[1]"));
        s.setBool("ntf.preview", true);
        s.setInt("prv.ttl", 3);
        QCOMPARE(spy.count(), 3);
        auto store = std::make_unique<MemoryPrefStore>();
        // A raw pointer is kept so the store can be inspected after its ownership moves into s.
        MemoryPrefStore *raw = store.get();
        s.load(std::move(store));
        QVERIFY(raw->keys().isEmpty());
        QCOMPARE(s.getStr("outbox"), QString());
        QCOMPARE(s.getBool("ntf.preview", false), false);
    }

    // load counts as one change. After that, every setter emits exactly once, even when the value
    // is the same.
    void everyWriteNotifiesOnce()
    {
        AppSettings s;
        QSignalSpy spy(&s, &AppSettings::changed);
        s.load(std::make_unique<MemoryPrefStore>());
        QCOMPARE(spy.count(), 1);
        s.setStr("a", QStringLiteral("x"));
        QCOMPARE(spy.count(), 2);
        s.setStr("a", QStringLiteral("x")); // same value: still a write, still notifies
        QCOMPARE(spy.count(), 3);
        s.setBool("b", true);
        QCOMPARE(spy.count(), 4);
        s.setInt("c", 1);
        QCOMPARE(spy.count(), 5);
        s.setTextScale(0.9);
        QCOMPARE(spy.count(), 6);
    }

    void storedFormAndFile()
    {
        AppSettings s;
        s.load(std::make_unique<JsonFilePrefStore>(_path));
        QCOMPARE(s.getBool("ntf.preview", false), false);
        s.setBool("ntf.preview", true);
        s.setInt("prv.ttl", 3);
        s.setStr("translate.targetLang", QStringLiteral("de"));
        // Even the default scale 1.0 is written, and the JSON must keep it as a float number, not
        // an integer.
        s.setTextScale(1.0);
        QCOMPARE(s.getBool("ntf.preview", false), true);
        // s is still alive, so the write is flushed before the file is parsed directly.
        s.prefs()->flush();

        const auto doc = nlohmann::json::parse(readAll(_path).toStdString());
        QVERIFY(doc.at("set.ntf.preview").is_boolean());
        QVERIFY(doc.at("set.prv.ttl").is_number_integer());
        QVERIFY(doc.at("set.translate.targetLang").is_string());
        QVERIFY(doc.at("set.textScale").is_number_float());
        // Four members means only the four "set."-prefixed keys written above exist, with nothing
        // added beside them.
        QCOMPARE(doc.size(), size_t(4));
#ifdef Q_OS_UNIX
        // It may hold unsent message texts: no access for group or others.
        const QFile::Permissions others =
            QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther;
        QCOMPARE(QFile(_path).permissions() & others, QFile::Permissions());
#endif
    }

    // Each set.* value has a different type from the one its getter asks for. AppSettings returns
    // the default instead of converting: an int 1 is not read as true, and a bool is not read as a
    // number.
    void wrongTypeReadsDefault()
    {
        auto store = std::make_unique<MemoryPrefStore>();
        store->setInt("set.ntf.preview", 1);
        store->setBool("set.prv.ttl", true);
        store->setInt("set.outbox", 5);
        AppSettings s;
        s.load(std::move(store));
        QCOMPARE(s.getBool("ntf.preview", false), false);
        QCOMPARE(s.getInt("prv.ttl", 2), qint64(2));
        QCOMPARE(s.getStr("outbox"), QString());
    }

    // Rows: a stored non-default scale, a stored 1.0, and no stored scale, which gives the default
    // 1.0.
    void textScaleLoaded_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<double>("scale");
        QTest::newRow("stored 1.15") << QByteArray(R"({"set.textScale": 1.15})") << 1.15;
        QTest::newRow("stored 1.0") << QByteArray(R"({"set.textScale": 1.0})") << 1.0;
        QTest::newRow("none stored") << QByteArray("{}") << 1.0;
    }
    void textScaleLoaded()
    {
        QFETCH(QByteArray, file);
        QFETCH(double, scale);
        writeAll(_path, file);
        AppSettings s;
        QSignalSpy spy(&s, &AppSettings::changed);
        s.load(std::make_unique<JsonFilePrefStore>(_path));
        QCOMPARE(s.textScale, scale);
        // load emits changed once, even when the file holds no text scale.
        QCOMPARE(spy.count(), 1);
    }

    // The first AppSettings goes out of scope, which saves 1.15. Setting 1.0 afterwards must
    // overwrite that stored value, so the third object reads 1.0 both through textScale and
    // directly from the store.
    void textScaleRoundTrip()
    {
        {
            AppSettings s;
            s.load(std::make_unique<JsonFilePrefStore>(_path));
            s.setTextScale(1.15);
        }
        AppSettings s;
        s.load(std::make_unique<JsonFilePrefStore>(_path));
        QCOMPARE(s.textScale, 1.15);
        s.setTextScale(1.0);
        s.prefs()->flush();
        AppSettings t;
        t.load(std::make_unique<JsonFilePrefStore>(_path));
        QCOMPARE(t.textScale, 1.0);
        QCOMPARE(t.prefs()->getDouble("set.textScale"), 1.0);
    }

    // The other tests use their own local AppSettings objects, so the global instance still has
    // its default scale here.
    void globalIsTheSingleton()
    {
        QCOMPARE(&settings(), &AppSettings::I());
        QCOMPARE(settings().textScale, 1.0);
    }

private:
    QTemporaryDir _dir;
    QString _path;
};

TIVU_TEST_MAIN(SettingsTest)
#include "tst_settings.moc"

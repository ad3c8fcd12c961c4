// The preference file is written on a thread of its own: changes reach the
// file in order, the newest wins, and the outbox still learns whether a write
// reached the disk.
#include "platform/pref_store.h"
#include "platform/write_steps.h"
#include "support/test_main.h"

#include <QDir>
#include <QFile>
#include <QMutex>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QThread>

#include <nlohmann/json.hpp>

#include <atomic>

using namespace tivu;

class PrefStoreTest : public QObject
{
    Q_OBJECT

    QTemporaryDir _dir;
    QString path() const { return _dir.filePath(QStringLiteral("prefs.json")); }

private Q_SLOTS:
    void cleanup()
    {
        setWriteStepObserver({});
        QFile::remove(path());
    }

    // The writer thread writes, also while a write-step observer watches:
    // a change returns while an earlier one is still being written, and the
    // changes made meanwhile go into one later write, the newest winning.
    void writesRunOffTheUiThreadInOrder()
    {
        QMutex mutex;
        QList<QThread *> threads;
        QList<qint64> committed; // "n" in the file at each commit
        QSemaphore release;
        std::atomic<bool> holding{false};
        bool first = true;
        setWriteStepObserver([&](const QString &file, WriteStep step) {
            bool hold = false;
            {
                QMutexLocker lock(&mutex);
                threads.append(QThread::currentThread());
                hold = step == WriteStep::Opened && first;
                if (hold)
                    first = false;
            }
            if (hold) {
                holding = true;
                release.tryAcquire(1, 10000);
                holding = false;
            }
            if (step == WriteStep::Committed) {
                QFile f(file);
                const QByteArray bytes = f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
                const auto doc = nlohmann::json::parse(bytes.constData(), bytes.constData() + bytes.size(),
                                                       nullptr, false);
                QMutexLocker lock(&mutex);
                committed.append(doc.is_object() ? doc.value("n", qint64(-1)) : qint64(-1));
            }
        });
        {
            JsonFilePrefStore s(path());
            s.setInt("n", 1);
            QTRY_VERIFY(holding); // the first write is under way, and held
            s.setInt("n", 2);
            s.setString("t", QStringLiteral("son"));
            s.setInt("n", 3);
            release.release();
            QVERIFY(s.lastWriteOk());
        }
        QCOMPARE(committed, QList<qint64>({1, 3}));
        for (QThread *t : std::as_const(threads))
            QVERIFY(t != QThread::currentThread());
        JsonFilePrefStore again(path());
        QCOMPARE(again.getInt("n"), qint64(3));
        QCOMPARE(again.getString("t"), QStringLiteral("son"));
    }

    // A burst of large changes while earlier ones are still being written:
    // the file ends with the last, whole, and no temporary file is left.
    void burstEndsWithTheLastChange()
    {
        const QString big(64 * 1024, QLatin1Char('x'));
        JsonFilePrefStore s(path());
        for (int i = 0; i < 200; ++i) {
            s.setString("big", big + QString::number(i));
            s.setInt("n", i);
        }
        s.flush();
        JsonFilePrefStore reread(path());
        QCOMPARE(reread.getInt("n"), qint64(199));
        QCOMPARE(reread.getString("big"), big + QStringLiteral("199"));
        QCOMPARE(QDir(_dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("prefs.json")});
    }

    void lastWriteOkReportsTheDisk_data()
    {
        QTest::addColumn<bool>("writable");
        QTest::newRow("written") << true;
        QTest::newRow("folder is a plain file") << false;
    }
    void lastWriteOkReportsTheDisk()
    {
        QFETCH(bool, writable);
        QString file = path();
        if (!writable) {
            QFile blocker(_dir.filePath(QStringLiteral("blocker")));
            QVERIFY(blocker.open(QIODevice::WriteOnly));
            file = blocker.fileName() + QStringLiteral("/p.json");
        }
        JsonFilePrefStore s(file);
        QVERIFY(s.lastWriteOk()); // nothing changed yet
        s.setString("set.outbox", QStringLiteral("[1]"));
        QCOMPARE(s.lastWriteOk(), writable);
        QCOMPARE(s.getString("set.outbox"), QStringLiteral("[1]")); // kept in memory either way
        QFile::remove(_dir.filePath(QStringLiteral("blocker")));
    }
};

TIVU_TEST_MAIN(PrefStoreTest)
#include "tst_pref_store.moc"

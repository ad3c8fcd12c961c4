// The preference file is written on a thread of its own: changes reach the
// file in order, the newest wins, and the outbox still learns whether a write
// reached the disk.
#include "platform/pref_store.h"
#include "platform/write_steps.h"
#include "support/test_main.h"

#include <QDir>
#include <QMutex>
#include <QTemporaryDir>
#include <QThread>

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

    void writesRunOffTheUiThreadInOrder()
    {
        QMutex mutex;
        QList<QThread *> threads;
        int commits = 0;
        setWriteStepObserver([&](const QString &, WriteStep step) {
            QMutexLocker lock(&mutex);
            threads.append(QThread::currentThread());
            commits += step == WriteStep::Committed;
        });
        {
            JsonFilePrefStore s(path());
            s.setInt("n", 1);
            s.setInt("n", 2);
            s.setString("t", QStringLiteral("son"));
            QVERIFY(s.lastWriteOk());
        }
        QCOMPARE(commits, 3);
        for (QThread *t : std::as_const(threads))
            QVERIFY(t != QThread::currentThread());
        JsonFilePrefStore again(path());
        QCOMPARE(again.getInt("n"), qint64(2));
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

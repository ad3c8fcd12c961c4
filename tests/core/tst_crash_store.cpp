// A first run killed (SIGKILL) at each step of every store write it makes,
// then started again: every text it reported as queued is restored, and texts
// queued after the restart are stored.
#include "core/probe_process.h"

#include "support/test_main.h"

using namespace tivu::test;

class TestCrashStore : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void killedAtEveryWriteStepLosesNoQueuedText()
    {
        const QStringList host{QStringLiteral("--host"), QStringLiteral("127.0.0.1:1")};
        int killed = 0;
        for (int step = 1; step < 200; ++step) {
            ProbeProfile profile;
            Probe first(profile);
            QVERIFY(first.run(host + QStringList{"--kill-at", QString::number(step), "--queue", "bir,iki"}));
            if (!first.crashed()) {
                // Every write step of the run has had its kill.
                QCOMPARE(first.values(QStringLiteral("steps")), QStringList{QString::number(step - 1)});
                break;
            }
            ++killed;
            QCOMPARE(first.values(QStringLiteral("write")).size(), step);
            const QStringList reported = first.values(QStringLiteral("queued"));
            const QString where =
                QStringLiteral("killed at %1 (%2)").arg(step).arg(first.values("write").last());

            Probe restart(profile);
            QVERIFY(restart.run(host + QStringList{"--show-outbox", "--queue", "sonra"}));
            QVERIFY2(!restart.crashed() && restart.exitCode() == 0, qPrintable(where));
            const QStringList restored = restart.values(QStringLiteral("outbox"));
            for (const QString &text : reported)
                QVERIFY2(restored.contains(text), qPrintable(where + QStringLiteral(": lost ") + text));

            Probe check(profile);
            QVERIFY(check.run(host + QStringList{"--show-outbox"}));
            QCOMPARE(check.values(QStringLiteral("outbox")), restored + QStringList{"sonra"});
        }
        // The key file, the sealed store and the preference file each had their turn.
        QVERIFY2(killed >= 9, qPrintable(QString::number(killed)));
    }
};

TIVU_TEST_MAIN(TestCrashStore)
#include "tst_crash_store.moc"

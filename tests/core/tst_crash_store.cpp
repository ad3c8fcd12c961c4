// Runs killed (SIGKILL) at each step of every store write they make, the
// preference store's own writer thread included, then started again: every
// crash point leaves a state the next start can use. Queued texts are never
// lost (also while flushed but not echoed, and while an outbox set aside is
// merged back), and the app lock is either off or on with a verifier that
// opens it.
#include "core/probe_process.h"

#include "support/fake_server.h"
#include "support/test_main.h"

#include <QElapsedTimer>
#include <QFile>

#include <functional>

using namespace tivu::test;

namespace
{

const QStringList kNoServer{QStringLiteral("--host"), QStringLiteral("127.0.0.1:1")};

} // namespace

class TestCrashStore : public QObject
{
    Q_OBJECT

    QElapsedTimer clock;

    // Runs `first` on a fresh profile (after `prepare`), killed at its 1st,
    // 2nd, ... write step until a run ends before its kill; `check` looks at
    // the profile after each kill. Returns how many kills there were.
    int
    killAtEveryStep(const std::function<void(ProbeProfile &)> &prepare,
                    const std::function<bool(Probe &, const ProbeProfile &, const QStringList &)> &runFirst,
                    const std::function<void(ProbeProfile &, Probe &, const QString &)> &check)
    {
        int killed = 0;
        for (int step = 1; step < 300; ++step) {
            ProbeProfile profile;
            prepare(profile);
            if (QTest::currentTestFailed())
                return killed;
            Probe first(profile);
            if (!runFirst(first, profile, {QStringLiteral("--kill-at"), QString::number(step)})) {
                QTest::qFail("the first run did not end", __FILE__, __LINE__);
                return killed;
            }
            if (!first.crashed()) {
                // Every write step of the run has had its kill. (Writes waiting
                // for the writer thread may merge, so a run can have fewer.)
                const QStringList steps = first.values(QStringLiteral("steps"));
                if (steps.size() != 1 || steps.first().toInt() >= step || first.exitCode() != 0)
                    QTest::qFail(qPrintable(QStringLiteral("run without a kill at %1: %2")
                                                .arg(step)
                                                .arg(first.values(QStringLiteral("steps")).join(','))),
                                 __FILE__, __LINE__);
                return killed;
            }
            ++killed;
            const QStringList writes = first.values(QStringLiteral("write"));
            if (writes.size() != step) {
                QTest::qFail(
                    qPrintable(QStringLiteral("killed at %1 after %2 steps").arg(step).arg(writes.size())),
                    __FILE__, __LINE__);
                return killed;
            }
            const QString where = QStringLiteral("killed at %1 (%2)").arg(step).arg(writes.last());
            qInfo("%s", qPrintable(where));
            check(profile, first, where);
            if (QTest::currentTestFailed())
                return killed;
        }
        QTest::qFail("no run ended", __FILE__, __LINE__);
        return killed;
    }

    static QStringList restoredOutbox(ProbeProfile &profile, const QString &where,
                                      const QStringList &extra = {})
    {
        Probe restart(profile);
        if (!restart.run(kNoServer + QStringList{"--show-outbox"} + extra))
            return {QStringLiteral("(no end) ") + where};
        if (restart.crashed() || restart.exitCode() != 0)
            return {QStringLiteral("(failed) ") + where};
        return restart.values(QStringLiteral("outbox"));
    }

    static void seed(ProbeProfile &profile, const QStringList &host)
    {
        Probe seed(profile);
        QVERIFY(seed.run(host + QStringList{"--sign-in", "jeton", "--queue", "bir,iki"}));
        QCOMPARE(seed.exitCode(), 0);
        QCOMPARE(seed.values(QStringLiteral("queued")), QStringList({"bir", "iki"}));
    }

private Q_SLOTS:
    void initTestCase() { clock.start(); }
    void cleanupTestCase() { qInfo("kill runs took %lld ms", clock.elapsed()); }

    // Texts queued offline: the key file, the sealed store and the preference
    // file each have their turn; every text reported as queued is restored,
    // and texts queued after the restart are stored.
    void queuedTextsSurviveEveryStep()
    {
        const int killed = killAtEveryStep(
            [](ProbeProfile &) {},
            [](Probe &first, const ProbeProfile &, const QStringList &kill) {
                return first.run(kNoServer + kill + QStringList{"--queue", "bir,iki"});
            },
            [](ProbeProfile &profile, Probe &first, const QString &where) {
                const QStringList restored = restoredOutbox(profile, where, {"--queue", "sonra"});
                for (const QString &text : first.values(QStringLiteral("queued")))
                    QVERIFY2(restored.contains(text), qPrintable(where + QStringLiteral(": lost ") + text));
                QCOMPARE(restoredOutbox(profile, where), restored + QStringList{"sonra"});
            });
        QVERIFY2(killed >= 9, qPrintable(QString::number(killed)));
    }

    // Switching the lock on and then off: after a kill at any step the lock
    // is off, or on with a verifier that takes the PIN.
    void lockIsNeverOnWithoutItsVerifier()
    {
        const int killed = killAtEveryStep(
            [](ProbeProfile &) {},
            [](Probe &first, const ProbeProfile &, const QStringList &kill) {
                return first.run(kNoServer + kill + QStringList{"--lock-on", "2468", "--lock-off"});
            },
            [](ProbeProfile &profile, Probe &, const QString &where) {
                Probe restart(profile);
                QVERIFY2(restart.run(kNoServer + QStringList{"--show-lock", "2468"}), qPrintable(where));
                QVERIFY2(!restart.crashed() && restart.exitCode() == 0, qPrintable(where));
                const QStringList lock = restart.values(QStringLiteral("lock"));
                const QStringList pin = restart.values(QStringLiteral("pin"));
                QVERIFY2(lock == QStringList{"off"} || pin == QStringList{"right"},
                         qPrintable(where +
                                    QStringLiteral(": lock %1, pin %2").arg(lock.join(','), pin.join(','))));
            });
        QVERIFY2(killed >= 6, qPrintable(QString::number(killed)));
    }

    // Texts flushed into a connection that never echoes them: killed at any
    // step of that run, the next start still has them queued.
    void flushedTextsAreKeptUntilEchoed()
    {
        FakeServer server;
        server.onFrame(QStringLiteral("init"), [](const WsFrame &) {
            return std::vector<nlohmann::json>{{{"t", "state"}}};
        });
        const QStringList host{QStringLiteral("--host"), server.host()};
        QStringList flushed;
        const int killed = killAtEveryStep([&](ProbeProfile &profile) { seed(profile, kNoServer); },
                                           [&](Probe &first, const ProbeProfile &, const QStringList &kill) {
                                               const bool ended = first.runServing(
                                                   host + kill + QStringList{"--until-state"});
                                               flushed = first.values(QStringLiteral("flushed"));
                                               return ended;
                                           },
                                           [](ProbeProfile &profile, Probe &, const QString &where) {
                                               const QStringList restored = restoredOutbox(profile, where);
                                               QCOMPARE(restored, QStringList({"bir", "iki"}));
                                           });
        QVERIFY2(killed >= 2, qPrintable(QString::number(killed)));
        // The run that was not killed flushed both and still holds them.
        QCOMPARE(flushed, QStringList{QStringLiteral("2")});
    }

    // An outbox that could not be opened at start (its key file was away) is
    // set aside; once the store answers it is merged back and the copy goes.
    // Killed at any step, the next start shows every text once.
    void setAsideOutboxIsMergedBackAtEveryStep()
    {
        const int killed = killAtEveryStep(
            [](ProbeProfile &profile) {
                seed(profile, kNoServer);
                QVERIFY(QFile::rename(profile.dataDir() + QStringLiteral("/secrets.sealed.key"),
                                      profile.dataDir() + QStringLiteral("/key.aside")));
            },
            [](Probe &first, const ProbeProfile &profile, const QStringList &kill) {
                return first.run(kNoServer + kill +
                                 QStringList{"--restore-key",
                                             profile.dataDir() + QStringLiteral("/key.aside"), "--queue",
                                             "sonra"});
            },
            [](ProbeProfile &profile, Probe &first, const QString &where) {
                const QString aside = profile.dataDir() + QStringLiteral("/key.aside");
                if (QFile::exists(aside))
                    QVERIFY(QFile::rename(aside, profile.dataDir() + QStringLiteral("/secrets.sealed.key")));
                QStringList expected{"bir", "iki"};
                if (first.values(QStringLiteral("queued")).contains(QStringLiteral("sonra")))
                    expected << QStringLiteral("sonra");
                const QStringList restored = restoredOutbox(profile, where);
                for (const QString &text : expected)
                    QVERIFY2(restored.count(text) == 1,
                             qPrintable(where + QStringLiteral(": ") + restored.join(',')));
                QVERIFY2(restored.mid(0, 2) == QStringList({"bir", "iki"}),
                         qPrintable(where + QStringLiteral(": ") + restored.join(',')));
            });
        QVERIFY2(killed >= 3, qPrintable(QString::number(killed)));
    }
};

TIVU_TEST_MAIN(TestCrashStore)
#include "tst_crash_store.moc"

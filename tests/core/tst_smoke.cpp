/*
 * Checks that the test setup puts the app data location under HOME, keeping tests out of real user
 * data.
 */
#include "support/test_main.h"

#include <QStandardPaths>

class SmokeTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void homeIsIsolated()
    {
        const QString data = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
        QVERIFY(data.startsWith(qEnvironmentVariable("HOME")));
    }
};

TIVU_TEST_MAIN(SmokeTest)
#include "tst_smoke.moc"

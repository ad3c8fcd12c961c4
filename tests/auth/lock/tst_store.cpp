// When protected storage fails under the app lock and the sign-out: an
// unreadable verifier is not a wrong PIN, bars wait beneath the lock, and a
// token that cannot be removed keeps the session.
#include "auth/auth_test_util.h"

#include "auth/lock/lock_gate.h"
#include "auth/lock/lock_screen.h"
#include "auth/lock/lock_settings_screen.h"
#include "auth/lock/verify_pin_screen.h"
#include "auth/sign_in/login_screen.h"
#include "core/app_snack.h"
#include "platform/lifecycle.h"
#include "platform/write_steps.h"
#include "ui/widgets/pin_pad.h"
#include "ui/widgets/toggle_switch.h"

#include <QFile>
#include <QSemaphore>
#include <QTemporaryDir>

#include <nlohmann/json.hpp>

using namespace tivu;
using namespace tivu::test;

namespace
{

void pressPinKeys(PinPad *pad, const QString &pin)
{
    for (const QChar c : pin)
        click(pad->key(QString(c)));
}

bool storeTestPin(const QString &pin)
{
    std::optional<bool> done;
    QObject ctx;
    Lock::setPin(pin, &ctx, [&](bool ok) { done = ok; });
    return QTest::qWaitFor([&] { return done.has_value(); }, 5000) && *done;
}

// Records, at the moment the verifier is removed, what the preference file on
// disk says about the switch.
class WatchingSecretStore : public MemorySecretStore
{
public:
    QString prefsPath;
    QSemaphore *removed = nullptr;
    std::optional<nlohmann::json> onDiskAtRemoval;

    bool remove(const QString &name) override
    {
        if (name == Lock::pinKey) {
            QFile f(prefsPath);
            const QByteArray bytes = f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
            const auto doc =
                nlohmann::json::parse(bytes.constData(), bytes.constData() + bytes.size(), nullptr, false);
            onDiskAtRemoval =
                doc.is_object() && doc.contains("lock_enabled") ? doc["lock_enabled"] : nlohmann::json();
            if (removed)
                removed->release();
        }
        return MemorySecretStore::remove(name);
    }
};

} // namespace

class TestLockStore : public QObject
{
    Q_OBJECT

    AuthEnv env;

private Q_SLOTS:
    void initTestCase()
    {
        installThemeOnce();
        SnackHost::setTimeScale(0.01);
    }

    void init()
    {
        env.reset();
        Lifecycle::instance().report(Lifecycle::resumed);
    }

    // The lock screen tells an unreadable store from a wrong PIN, and asks the
    // store again at every attempt; there is still no way past without the PIN.
    void unreadableVerifierIsNotAWrongPin()
    {
        QVERIFY(storeTestPin(QStringLiteral("2580")));
        env.secrets->setUnreadable(Lock::pinKey);
        auto app = showApp();
        LockGate *gate = app->lockGate();
        LockScreen *screen = gate->lockScreen();
        QVERIFY(screen);

        pressPinKeys(screen->pad(), QStringLiteral("2580"));
        QTRY_COMPARE(screen->errorText(), QStringLiteral("Kilit bilgisi okunamadı"));
        QTRY_COMPARE(screen->pad()->digits(), QString());
        QVERIFY(gate->isLocked());
        shoot(app.get(), QStringLiteral("lock_screen_unreadable"));

        // The keyring answers again: a wrong PIN is wrong, the right one opens.
        env.secrets->setUnreadable(Lock::pinKey, false);
        pressPinKeys(screen->pad(), QStringLiteral("1111"));
        QTRY_COMPARE(screen->errorText(), QStringLiteral("Yanlış PIN"));
        QTRY_COMPARE(screen->pad()->digits(), QString());
        pressPinKeys(screen->pad(), QStringLiteral("2580"));
        QTRY_VERIFY(!gate->isLocked());
    }

    // Switching the lock off asks for the PIN the same way.
    void confirmationToSwitchOffSaysTheSame()
    {
        QVERIFY(storeTestPin(QStringLiteral("4321")));
        env.prefs->setBool(Lock::enabledKey, false); // opened unlocked
        auto app = showApp();
        env.prefs->setBool(Lock::enabledKey, true);
        auto *settingsPage = new LockSettingsScreen;
        app->navigator()->push(settingsPage);
        env.secrets->setUnreadable(Lock::pinKey);
        click(settingsPage->switchRow());
        auto *verify = waitTop<VerifyPinScreen>(app->navigator());
        QVERIFY(verify);
        pressPinKeys(verify->pad(), QStringLiteral("4321"));
        QTRY_COMPARE(verify->pad()->error(), QStringLiteral("Kilit bilgisi okunamadı"));
        QCOMPARE(topAs<VerifyPinScreen>(app->navigator()), verify);
        QVERIFY(Lock::enabled());

        env.secrets->setUnreadable(Lock::pinKey, false);
        QTRY_COMPARE(verify->pad()->digits(), QString());
        pressPinKeys(verify->pad(), QStringLiteral("4321"));
        QTRY_VERIFY(!Lock::enabled());
        QTRY_COMPARE(topAs<LockSettingsScreen>(app->navigator()), settingsPage);
    }

    // Nothing shows above the lock: a bar on screen when it locks and bars
    // that arrive while it is shown appear, in order, once it is lifted.
    void barsWaitBeneathTheLock()
    {
        SnackHost::setTimeScale(1.0); // bars stay long enough to be looked at
        QVERIFY(storeTestPin(QStringLiteral("1357")));
        env.prefs->setBool(Lock::enabledKey, false);
        auto app = showApp();
        SnackHost *bars = app->snacks();
        showAppSnack(QStringLiteral("önce"));
        QVERIFY(bars->isShowing());

        env.prefs->setBool(Lock::enabledKey, true);
        Lifecycle::instance().report(Lifecycle::paused);
        LockGate *gate = app->lockGate();
        QVERIFY(gate->isLocked());
        QVERIFY(!bars->isVisible());
        showAppSnack(QStringLiteral("kilitliyken"));
        QVERIFY(!bars->isShowing());
        QVERIFY(!bars->isVisible());
        QCOMPARE(bars->queuedTexts(), QStringList({QStringLiteral("önce"), QStringLiteral("kilitliyken")}));

        pressPinKeys(gate->lockScreen()->pad(), QStringLiteral("1357"));
        QTRY_VERIFY(!gate->isLocked());
        QVERIFY(bars->isVisible());
        QCOMPARE(bars->currentText(), QStringLiteral("önce"));
        QCOMPARE(bars->queuedTexts(), QStringList{QStringLiteral("kilitliyken")});
        bars->clear();
        SnackHost::setTimeScale(0.01);
    }

    // A token that cannot be removed: the user is told, and stays signed in
    // on the page where they were; the next try that works signs out.
    void signOutThatCannotRemoveTheTokenStays()
    {
        auto app = showApp();
        QVERIFY(waitTop<LoginScreen>(app->navigator()));
        env.secrets->put(authkey::token, QStringLiteral("jeton"));
        svc().token = QStringLiteral("jeton");
        auto *home = new Page(QStringLiteral("Tivu"));
        app->navigator()->replaceAll(home);
        env.secrets->setFailWrites(true);

        QVERIFY(!clearSession());
        QCOMPARE(svc().token, std::optional<QString>(QStringLiteral("jeton")));
        authSignOut(home);
        QCOMPARE(app->navigator()->top(), home);
        QCOMPARE(app->snacks()->currentText(), QStringLiteral("Oturum kapatılamadı, tekrar dene"));
        QVERIFY(app->snacks()->currentIsError());
        QCOMPARE(svc().token, std::optional<QString>(QStringLiteral("jeton")));
        QVERIFY(env.secrets->entries().contains(authkey::token));

        env.secrets->setFailWrites(false);
        authSignOut(home);
        QVERIFY(waitTop<LoginScreen>(app->navigator()));
        QVERIFY(!svc().token);
        QVERIFY(!env.secrets->entries().contains(authkey::token));
    }

    // Switching off: the verifier goes only once "off" is in the preference
    // file, which its own thread writes; when that write fails the verifier
    // stays, so the lock can still be opened after a restart.
    void switchingOffStoresTheSwitchBeforeTheVerifierGoes_data()
    {
        QTest::addColumn<bool>("writable");
        QTest::newRow("written") << true;
        QTest::newRow("write fails") << false;
    }
    void switchingOffStoresTheSwitchBeforeTheVerifierGoes()
    {
        QFETCH(bool, writable);
        QTemporaryDir dir;
        QString path = dir.filePath(QStringLiteral("prefs.json"));
        if (!writable) {
            QFile blocker(dir.filePath(QStringLiteral("blocker")));
            QVERIFY(blocker.open(QIODevice::WriteOnly));
            path = blocker.fileName() + QStringLiteral("/prefs.json");
        }
        settings().load(std::make_unique<JsonFilePrefStore>(path));
        auto watching = std::make_unique<WatchingSecretStore>();
        WatchingSecretStore *secrets = watching.get();
        secrets->prefsPath = path;
        SecretStore::setInstance(std::move(watching));
        QVERIFY(storeTestPin(QStringLiteral("2468")));
        settings().prefs()->flush();

        // The writer is held at each file it opens until the verifier is
        // removed (or a while has passed), so a removal that does not wait
        // for the switch to reach the disk is seen.
        QSemaphore removed;
        secrets->removed = &removed;
        setWriteStepObserver([&removed](const QString &, WriteStep step) {
            if (step == WriteStep::Opened && removed.tryAcquire(1, 500))
                removed.release();
        });
        const bool done = Lock::disable();
        settings().prefs()->flush();
        setWriteStepObserver({});

        QCOMPARE(done, writable);
        if (writable) {
            QVERIFY(secrets->onDiskAtRemoval.has_value());
            QCOMPARE(*secrets->onDiskAtRemoval, nlohmann::json(false));
            QVERIFY(!secrets->entries().contains(Lock::pinKey));
        } else {
            QVERIFY(!secrets->onDiskAtRemoval.has_value());
            QVERIFY(secrets->entries().contains(Lock::pinKey));
        }
        env.reset();
    }

    // Account deletion ends the session only when the token is gone too.
    void deletionThatCannotRemoveTheTokenKeepsTheSession()
    {
        FakeServer server;
        setDefaultHost(server.host());
        svc().host = server.host();
        server.onHttp(QStringLiteral("/auth/delete"), [](const HttpRequest &) {
            return HttpResponse::json({{"ok", true}});
        });
        env.secrets->put(authkey::token, QStringLiteral("jeton"));
        svc().token = QStringLiteral("jeton");
        env.secrets->setFailWrites(true);
        std::optional<qint64> status;
        QObject ctx;
        authDeleteAccount(&ctx, [&](const AuthResult &r) { status = r.status(); });
        QTRY_VERIFY(status.has_value());
        // The server deleted the account, but this device still holds its token: not a success.
        QVERIFY(*status != 200);
        QCOMPARE(svc().token, std::optional<QString>(QStringLiteral("jeton")));
        QVERIFY(env.secrets->entries().contains(authkey::token));
        resetDefaultHost();
    }
};

TIVU_TEST_MAIN(TestLockStore)
#include "tst_store.moc"

// The app lock: the stored verifier and switch, the gate over the whole
// window (pages and dialogs, also ones opened later), and the pages that set,
// confirm and switch off the PIN.
#include "auth/auth_test_util.h"

#include "auth/lock/lock_gate.h"
#include "auth/lock/lock_screen.h"
#include "auth/lock/lock_settings_screen.h"
#include "auth/lock/set_pin_screen.h"
#include "auth/lock/verify_pin_screen.h"
#include "auth/sign_in/login_screen.h"
#include "platform/lifecycle.h"
#include "ui/frame/overlay_host.h"
#include "ui/scaffolds/dialogs.h"
#include "ui/widgets/action_row.h"
#include "ui/widgets/pin_pad.h"
#include "ui/widgets/toggle_switch.h"

#include <QAbstractButton>

using namespace tivu;
using namespace tivu::test;

namespace
{

// Clicks the pad key whose label is each character of pin in turn; every character must have a
// matching key.
void pressPin(PinPad *pad, const QString &pin)
{
    for (const QChar c : pin)
        click(pad->key(QString(c)));
}

// Stores pin the way the settings page does and waits for it.
bool storePin(const QString &pin)
{
    // Lock::setPin reports through a callback, so this spins the event loop in 5 ms steps for up
    // to 20 s. A timeout counts as failure, because an empty optional becomes false.
    std::optional<bool> done;
    QObject ctx;
    // The local ctx is the callback's context object; it lives until this function returns, which
    // is after the callback has run or the wait has given up.
    Lock::setPin(pin, &ctx, [&](bool ok) { done = ok; });
    QElapsedTimer t;
    t.start();
    while (!done && t.elapsed() < 20000)
        QTest::qWait(5);
    return done.value_or(false);
}

// Unlike storePin, this returns the optional as it is, so in QCOMPARE a timeout (empty) shows up
// apart from a wrong PIN (false).
std::optional<bool> checkPin(const QString &pin)
{
    std::optional<bool> done;
    QObject ctx;
    Lock::check(pin, &ctx, [&](bool ok) { done = ok; });
    QElapsedTimer t;
    t.start();
    while (!done && t.elapsed() < 20000)
        QTest::qWait(5);
    return done;
}

// The widget the user would hit in the middle of the window.
QWidget *hitAtCentre(QWidget *root)
{
    // childAt returns the deepest visible child under the centre point, so this finds whichever
    // widget covers the window there.
    return root->childAt(root->rect().center());
}

bool isInside(QWidget *w, QWidget *ancestor)
{
    // Handles a null w, which childAt returns over an empty area, and counts the ancestor itself
    // as inside.
    return w && (w == ancestor || ancestor->isAncestorOf(w));
}

} // namespace

// Every test starts from fresh stores through init; tests that need a stored PIN create it
// themselves first.
class TestLock : public QObject
{
    Q_OBJECT

    AuthEnv env;

private Q_SLOTS:
    void initTestCase()
    {
        installThemeOnce();
        // Shortens snack timing so messages shown by the screens do not slow the tests.
        SnackHost::setTimeScale(0.01);
    }

    void init()
    {
        // Reporting resumed puts the lifecycle back to its normal state, so a pause reported by an
        // earlier test cannot lock a new window.
        env.reset();
        Lifecycle::instance().report(Lifecycle::resumed);
    }

    // --- stored state ---

    void setPinStoresASlowSaltedVerifierThenTheSwitch()
    {
        QVERIFY(!Lock::enabled());
        QVERIFY(storePin(QStringLiteral("1111"))); // four equal digits are a PIN like any other
        QVERIFY(Lock::enabled());
        const QString verifier = env.secrets->entries().value(Lock::pinKey);
        // The stored verifier is an argon2id string and never holds the PIN in clear.
        QVERIFY(verifier.startsWith(QStringLiteral("$argon2id$")));
        QVERIFY(!verifier.contains(QStringLiteral("1111")));
        // Nothing about the PIN goes into the plain preference store.
        QCOMPARE(env.prefs->keys(), QStringList{Lock::enabledKey});
        QCOMPARE(checkPin(QStringLiteral("1111")), std::optional<bool>(true));
        QCOMPARE(checkPin(QStringLiteral("1112")), std::optional<bool>(false));

        // The same PIN again gets a new salt.
        QVERIFY(storePin(QStringLiteral("1111")));
        // Storing the same PIN twice gives a different verifier, which shows a fresh salt was
        // used.
        QVERIFY(env.secrets->entries().value(Lock::pinKey) != verifier);
    }

    void disableTurnsTheSwitchOffAndForgetsTheVerifier()
    {
        QVERIFY(storePin(QStringLiteral("2468")));
        QVERIFY(Lock::disable());
        QCOMPARE(env.prefs->getBool(Lock::enabledKey), std::optional<bool>(false));
        QVERIFY(!env.secrets->entries().contains(Lock::pinKey));
        QCOMPARE(checkPin(QStringLiteral("2468")), std::optional<bool>(false));
    }

    void aVerifierThatCannotBeStoredLeavesTheLockOff()
    {
        // With the secret store refusing writes, setPin reports failure and the switch is not
        // turned on.
        env.secrets->setFailWrites(true);
        QVERIFY(!storePin(QStringLiteral("1234")));
        QVERIFY(!Lock::enabled());
    }

    void checkAtFullCostDoesNotBlockTheCaller()
    {
        // Restores the full hash cost that env.reset lowered. check must return before its
        // callback runs and within 30 ms, while the result still arrives later.
        Lock::resetHashCost();
        QVERIFY(storePin(QStringLiteral("4321")));
        std::optional<bool> done;
        QObject ctx;
        QElapsedTimer t;
        t.start();
        Lock::check(QStringLiteral("4321"), &ctx, [&](bool ok) { done = ok; });
        QVERIFY(!done);
        QVERIFY(t.elapsed() < 30);
        QTRY_VERIFY_WITH_TIMEOUT(done.has_value(), 10000);
        QVERIFY(*done);
    }

    void aGoneCallerIsNotCalledBack()
    {
        QVERIFY(storePin(QStringLiteral("1357")));
        bool called = false;
        // The context is deleted before the check can report, so the callback must be dropped
        // instead of running with a dead context.
        auto *ctx = new QObject;
        Lock::check(QStringLiteral("1357"), ctx, [&](bool) { called = true; });
        delete ctx;
        QTest::qWait(200);
        QVERIFY(!called);
    }

    // --- the gate ---

    void withoutTheSwitchTheLockNeverShows()
    {
        // With no PIN stored, even a pause leaves the gate open and the login page is reached.
        auto app = showApp();
        QVERIFY(!app->lockGate()->isLocked());
        QVERIFY(!app->isLocked());
        Lifecycle::instance().report(Lifecycle::paused);
        QVERIFY(!app->lockGate()->isLocked());
        QVERIFY(waitTop<LoginScreen>(app->navigator()));
    }

    void startsLockedAndOnlyTheRightPinOpens()
    {
        QVERIFY(storePin(QStringLiteral("2580")));
        auto app = showApp();
        LockGate *gate = app->lockGate();
        QVERIFY(gate->isLocked());
        QVERIFY(app->isLocked());
        // While locked, the navigator is disabled and the lock screen covers the centre of the
        // window.
        QVERIFY(!app->navigator()->isEnabled());
        LockScreen *screen = gate->lockScreen();
        QVERIFY(isInside(hitAtCentre(app.get()), screen));

        pressPin(screen->pad(), QStringLiteral("1111"));
        QTRY_COMPARE(screen->errorText(), QStringLiteral("Yanlış PIN"));
        // After a wrong PIN the pad empties, but the error text stays until a correct PIN is
        // entered.
        QTRY_COMPARE(screen->pad()->digits(), QString());
        shoot(app.get(), QStringLiteral("lock_screen_wrong_pin"));
        // The message stays through the next attempt.
        pressPin(screen->pad(), QStringLiteral("25"));
        QCOMPARE(screen->errorText(), QStringLiteral("Yanlış PIN"));
        // The keyboard reaches the keypad.
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("80"));
        QTRY_VERIFY(!gate->isLocked());
        QVERIFY(!app->isLocked());
        QVERIFY(app->navigator()->isEnabled());
        QVERIFY(!isInside(hitAtCentre(app.get()), gate));
    }

    void pauseCoversPagesAndDialogsAlsoLaterOnes()
    {
        QVERIFY(storePin(QStringLiteral("1234")));
        // A PIN is stored but the switch is off, so the window opens unlocked; the switch is
        // turned on only just before the pause.
        env.prefs->setBool(Lock::enabledKey, false); // opened unlocked
        auto app = showApp();
        QVERIFY(!app->lockGate()->isLocked());
        auto *page = new Page(QStringLiteral("Sohbet"));
        auto *field = new TextField(QStringLiteral("Mesaj"), page->body());
        field->move(20, 20);
        app->navigator()->push(page);
        Overlay *dialog = showDialog(app->overlay(), QStringLiteral("Soru"), QStringLiteral("Emin misin?"),
                                     {DialogButton(QStringLiteral("Vazgeç"))});
        QVERIFY(dialog);

        // Inactive and resumed do nothing; paused locks while the switch is on.
        Lifecycle::instance().report(Lifecycle::inactive);
        QVERIFY(!app->lockGate()->isLocked());
        env.prefs->setBool(Lock::enabledKey, true);
        Lifecycle::instance().report(Lifecycle::paused);
        LockGate *gate = app->lockGate();
        QVERIFY(gate->isLocked());
        QVERIFY(isInside(hitAtCentre(app.get()), gate));
        // The dialog and the field are disabled relative to the window, so neither can take input
        // under the gate.
        QVERIFY(!dialog->isEnabledTo(app.get()));
        QVERIFY(!field->isEnabledTo(app.get()));

        // Opened after locking: still beneath.
        auto *later = new Page(QStringLiteral("Ayarlar"));
        app->navigator()->push(later);
        Overlay *lateDialog =
            showDialog(app->overlay(), QStringLiteral("Bilgi"), QStringLiteral("Sonra açıldı"),
                       {DialogButton(QStringLiteral("Tamam"))});
        QVERIFY(lateDialog);
        QVERIFY(isInside(hitAtCentre(app.get()), gate));
        QVERIFY(!later->isEnabledTo(app.get()));
        QVERIFY(!lateDialog->isEnabledTo(app.get()));
        // Keys typed while locked reach the keypad and not the text field on the page beneath.
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("12"));
        QCOMPARE(gate->lockScreen()->pad()->digits(), QStringLiteral("12"));
        QCOMPARE(field->text(), QString());
        shoot(app.get(), QStringLiteral("lock_screen_over_dialog"));

        // Replacing every page leaves the lock and its keypad as they were.
        LockScreen *screen = gate->lockScreen();
        // Replacing every page leaves the same lock screen with its partial digits "12".
        app->navigator()->replaceAll(new LoginScreen);
        QVERIFY(gate->isLocked());
        QCOMPARE(gate->lockScreen(), screen);
        QCOMPARE(screen->pad()->digits(), QStringLiteral("12"));

        // The keys "34" complete "1234" and unlock; the dialog opened while locked becomes usable.
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("34"));
        QTRY_VERIFY(!gate->isLocked());
        QVERIFY(lateDialog->isEnabledTo(app.get()));
    }

    // --- setting and confirming a PIN ---

    void setPinAsksTwiceAndStartsOverOnAMismatch()
    {
        auto app = showApp();
        auto *screen = new SetPinScreen;
        std::optional<QVariant> result;
        app->navigator()->pushForResult(screen, [&](const QVariant &r) { result = r; });
        PinPad *pad = screen->pad();

        // After the first entry the pad empties and waits for the confirmation.
        pressPin(pad, QStringLiteral("1234"));
        QVERIFY(screen->hasFirstEntry());
        QCOMPARE(pad->digits(), QString());
        // A confirmation that differs drops the first entry and shows an error, and nothing is
        // stored.
        pressPin(pad, QStringLiteral("4321"));
        QVERIFY(!screen->hasFirstEntry());
        QCOMPARE(pad->error(), QStringLiteral("PIN'ler uyuşmadı, tekrar dene"));
        shoot(app.get(), QStringLiteral("lock_set_pin_mismatch"));
        QVERIFY(!Lock::enabled());

        pressPin(pad, QStringLiteral("9876"));
        // The confirmation is typed on the keyboard after the first entry was clicked; a match
        // ends the page with true.
        QTest::keyClicks(pad, QStringLiteral("9876"));
        QTRY_VERIFY(result.has_value());
        QCOMPARE(result->toBool(), true);
        QVERIFY(Lock::enabled());
        QCOMPARE(checkPin(QStringLiteral("9876")), std::optional<bool>(true));
    }

    void leavingSetPinReportsNothing()
    {
        auto app = showApp();
        auto *screen = new SetPinScreen;
        std::optional<QVariant> result;
        app->navigator()->pushForResult(screen, [&](const QVariant &r) { result = r; });
        pressPin(screen->pad(), QStringLiteral("12"));
        // Escape with a half-typed PIN ends the page with an invalid QVariant and leaves the lock
        // off.
        QTest::keyClick(screen->pad(), Qt::Key_Escape);
        QTRY_VERIFY(result.has_value());
        QVERIFY(!result->isValid());
        QVERIFY(!Lock::enabled());
    }

    // --- the settings page ---

    void settingsSwitchFollowsOnlyConfirmedResults()
    {
        auto app = showApp();
        auto *settingsPage = new LockSettingsScreen;
        app->navigator()->push(settingsPage);
        // With no PIN stored, the switch shows off and the change row is hidden.
        QVERIFY(!settingsPage->switchShown());
        QVERIFY(settingsPage->changePinRow()->isHidden());

        // On: a new PIN, twice.
        click(settingsPage->switchRow());
        auto *set = waitTop<SetPinScreen>(app->navigator());
        QVERIFY(set);
        pressPin(set->pad(), QStringLiteral("0000"));
        pressPin(set->pad(), QStringLiteral("0000"));
        // Confirming returns to the same settings page instance, now showing the switch on and the
        // change row.
        QCOMPARE(waitTop<LockSettingsScreen>(app->navigator()), settingsPage);
        QVERIFY(settingsPage->switchShown());
        QVERIFY(settingsPage->changePinRow()->isVisible());
        QVERIFY(Lock::enabled());
        shoot(app.get(), QStringLiteral("lock_settings_on"));
        // Switching on does not lock at once.
        QVERIFY(!app->lockGate()->isLocked());

        // Off: a wrong PIN keeps it on, leaving keeps it on.
        click(settingsPage->switchRow());
        auto *verify = waitTop<VerifyPinScreen>(app->navigator());
        QVERIFY(verify);
        pressPin(verify->pad(), QStringLiteral("1234"));
        QTRY_COMPARE(verify->pad()->error(), QStringLiteral("Yanlış PIN"));
        QTRY_COMPARE(verify->pad()->digits(), QString());
        shoot(app.get(), QStringLiteral("lock_verify_pin_wrong"));
        // Leaving the verify page after a wrong PIN keeps the switch on.
        verify->back();
        QCOMPARE(waitTop<LockSettingsScreen>(app->navigator()), settingsPage);
        QVERIFY(settingsPage->switchShown());
        QVERIFY(Lock::enabled());

        // Return on the switch row opens the verify page just as a click does.
        QTest::keyClick(settingsPage->switchRow(), Qt::Key_Return);
        verify = waitTop<VerifyPinScreen>(app->navigator());
        QVERIFY(verify);
        pressPin(verify->pad(), QStringLiteral("0000"));
        QTRY_COMPARE(waitTop<LockSettingsScreen>(app->navigator()), settingsPage);
        QTRY_VERIFY(!settingsPage->switchShown());
        // The correct PIN turns the switch off and removes the verifier from the secret store.
        QCOMPARE(env.prefs->getBool(Lock::enabledKey), std::optional<bool>(false));
        QVERIFY(!env.secrets->entries().contains(Lock::pinKey));
        QVERIFY(settingsPage->changePinRow()->isHidden());
    }

    void settingsPageReadsTheStoredSwitchAndChangesThePin()
    {
        QVERIFY(storePin(QStringLiteral("1470")));
        // storePin leaves the switch on, so the window starts locked and must be opened first.
        env.prefs->setBool(Lock::enabledKey, true);
        auto app = showApp();
        // Locked at start; open it first.
        pressPin(app->lockGate()->lockScreen()->pad(), QStringLiteral("1470"));
        QTRY_VERIFY(!app->lockGate()->isLocked());
        auto *settingsPage = new LockSettingsScreen;
        app->navigator()->push(settingsPage);
        QVERIFY(settingsPage->switchShown());
        click(settingsPage->changePinRow());
        auto *set = waitTop<SetPinScreen>(app->navigator());
        QVERIFY(set);
        shoot(app.get(), QStringLiteral("lock_set_pin"));
        pressPin(set->pad(), QStringLiteral("3690"));
        pressPin(set->pad(), QStringLiteral("3690"));
        QCOMPARE(waitTop<LockSettingsScreen>(app->navigator()), settingsPage);
        // Changing the PIN replaces the verifier: the new PIN passes and the old one fails.
        QCOMPARE(checkPin(QStringLiteral("3690")), std::optional<bool>(true));
        QCOMPARE(checkPin(QStringLiteral("1470")), std::optional<bool>(false));
    }
};

TIVU_TEST_MAIN(TestLock)
#include "tst_lock.moc"

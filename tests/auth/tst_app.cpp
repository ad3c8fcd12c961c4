// The application root and its platform seams: message bars before and after
// the root exists, settings changes that refresh the frame without touching
// open pages or the lock, the text scale, the lifecycle and the clipboard.
#include "auth_test_util.h"

#include "auth/auth_gate.h"
#include "auth/lock/lock_gate.h"
#include "auth/sign_in/login_screen.h"
#include "core/app_snack.h"
#include "platform/clipboard.h"
#include "platform/lifecycle.h"
#include "ui/frame/overlay_host.h"
#include "ui/frame/routes.h"
#include "ui/scaffolds/dialogs.h"
#include "ui/widgets/plain_label.h"

#include <QClipboard>
#include <QSignalSpy>

using namespace tivu;
using namespace tivu::test;

class TestApp : public QObject
{
    Q_OBJECT

    AuthEnv env;

private Q_SLOTS:
    void initTestCase()
    {
        installThemeOnce();
        SnackHost::setTimeScale(0.01);
    }

    // Runs before every test: `env.reset()` clears the shared environment, and the text scale goes
    // back to 1.0 so the scale test's change cannot leak into later tests.
    void init()
    {
        env.reset();
        settings().setTextScale(1.0);
    }

    void appSnackBeforeTheRootIsIgnored()
    {
        // The first test of the run: no message-bar host exists yet.
        QVERIFY(!hasSnackSink());
        showAppSnack(QStringLiteral("erken"));

        auto app = showApp();
        QVERIFY(hasSnackSink());
        QVERIFY(!app->snacks()->isShowing());
        showAppSnack(QStringLiteral("Kişi eklendi 👍"));
        QVERIFY(app->snacks()->isShowing());
        QCOMPARE(app->snacks()->currentText(), QStringLiteral("Kişi eklendi 👍"));
        // An app-level message uses the `kSnackApp` duration, not one chosen by the caller.
        QCOMPARE(app->snacks()->currentDuration(), kSnackApp);
        shoot(app.get(), QStringLiteral("app_snack_emoji"));
        // Destroying the app removes the host, so the next call must find no sink and return
        // quietly.
        app.reset();
        showAppSnack(QStringLiteral("geç")); // the host has gone: nothing happens
    }

    void settingsChangeKeepsPagesDialogsAndLock()
    {
        auto app = showApp();
        LoginScreen *login = waitTop<LoginScreen>(app->navigator());
        QVERIFY(login);
        type(login->emailField(), QStringLiteral("ayse@ornek.test"));
        auto *page = new Page(QStringLiteral("Sohbet"));
        app->navigator()->push(page);
        Overlay *dialog = showDialog(app->overlay(), QStringLiteral("Soru"), QStringLiteral("Emin misin?"),
                                     {DialogButton(QStringLiteral("Vazgeç"))});
        QPointer<Page> pagePtr(page);
        QPointer<LoginScreen> loginPtr(login);
        QPointer<Overlay> dialogPtr(dialog);
        QPointer<LockGate> gate(app->lockGate());
        // Each settings write rebuilds the frame once, so the two writes below must raise this
        // count by exactly 2.
        const int before = app->rebuildCount();

        settings().setStr(QStringLiteral("chat.wallpaper"), QStringLiteral("koyu"));
        settings().setBool(QStringLiteral("ntf.preview"), true);
        QCOMPARE(app->rebuildCount(), before + 2);
        // A `QPointer` goes null when its object is deleted, so all four staying set proves the
        // rebuild reused the open pages, the dialog and the lock gate instead of recreating them.
        QVERIFY(pagePtr && loginPtr && dialogPtr && gate);
        QCOMPARE(app->navigator()->depth(), 2);
        QCOMPARE(app->navigator()->top(), page);
        QCOMPARE(app->lockGate(), gate.data());
        QCOMPARE(login->emailField()->text(), QStringLiteral("ayse@ornek.test"));
        QCOMPARE(app->windowTitle(), QStringLiteral("Tivu"));

        // The lock keeps its state through a change too.
        app->lockGate()->lock();
        settings().setStr(QStringLiteral("chat.wallpaper"), QStringLiteral("açık"));
        QVERIFY(app->lockGate()->isLocked());
        app->lockGate()->unlock();
    }

    void textScaleReachesEveryTextAtOnce()
    {
        auto app = showApp();
        LoginScreen *login = waitTop<LoginScreen>(app->navigator());
        QVERIFY(login);
        auto *label = new PlainLabel(QStringLiteral("Ölçek"), login->body());
        label->setPixelSize(20);
        QLineEdit *edit = login->emailField()->lineEdit();
        // `QFontInfo` reports the pixel size the font actually resolved to, not the one requested.
        const qreal labelBefore = QFontInfo(label->font()).pixelSize();
        const qreal editBefore = QFontInfo(edit->font()).pixelSize();

        settings().setTextScale(1.5);
        QCOMPARE(theme::textScale(), 1.5);
        // The check uses 1.4 rather than 1.5 to allow for rounding to whole pixels. For example,
        // 20 px should become 30 px, and anything from 28 px passes.
        QVERIFY(QFontInfo(label->font()).pixelSize() >= labelBefore * 1.4);
        QVERIFY(QFontInfo(edit->font()).pixelSize() >= editBefore * 1.4);
        shoot(app.get(), QStringLiteral("app_text_scale_150"));

        settings().setTextScale(1.0);
        // Going back to 1.0 must restore the exact size, so scaling is not applied cumulatively.
        QCOMPARE(QFontInfo(label->font()).pixelSize(), labelBefore);
    }

    void gateShowsProgressUntilItDecides()
    {
        // This uses a bare `AppFrame` rather than `showApp()`, so the gate is pushed by hand and
        // its first, undecided state can be captured.
        AppFrame frame;
        frame.resize(900, 760);
        frame.show();
        QVERIFY(QTest::qWaitForWindowExposed(&frame));
        auto *gate = new AuthGate;
        frame.navigator()->push(gate);
        // Right after the push the gate has not decided yet; the grab records that progress state
        // before the wait for the login screen.
        QVERIFY(!gate->signedIn());
        frame.grab().save(outDir() + QStringLiteral("/auth_gate_progress.png"));
        QVERIFY(waitTop<LoginScreen>(frame.navigator()));
    }

    void homePageIsMadeInsideTheNavigator()
    {
        // Made where it stays, the page is styled once; moved in, all of it again.
        QList<QWidget *> parents;
        // This replaces the shared home factory so that each call records the parent it was given.
        routes().home = [&parents](QWidget *parent) -> Page * {
            parents.append(parent);
            return new Page(parent);
        };
        // With a token stored, the app opens straight on home: the navigator holds one page and
        // the factory ran once.
        env.secrets->put(authkey::token, QStringLiteral("T1"));
        auto app = showApp();
        QCOMPARE(app->navigator()->depth(), 1);
        // The only parent recorded is the navigator's page parent, so the page was built where it
        // stays rather than being reparented later.
        QCOMPARE(parents, QList<QWidget *>{app->navigator()->pageParent()});

        // And after a sign-in.
        auto *login = new LoginScreen(app->navigator()->pageParent());
        app->navigator()->replaceAll(login);
        // Finishing a sign-in builds home a second time through the same factory and parent.
        _goHome(login);
        QCOMPARE(parents.size(), 2);
        QCOMPARE(parents.last(), app->navigator()->pageParent());
        app.reset();
        // `routes()` is shared, so the placeholder home is restored for the tests that follow.
        useHomePlaceholder();
    }

    void lifecycleFollowsTheTopLevelWindow()
    {
        Lifecycle life;
        QSignalSpy spy(&life, &Lifecycle::stateChanged);
        QWidget first;
        first.resize(200, 200);
        auto *root = new QWidget(&first);
        // The lifecycle watches `root`, and its state follows whatever top-level window `root`
        // belongs to.
        life.watch(root);
        first.show();
        QVERIFY(QTest::qWaitForWindowExposed(&first));
        // Activation happens asynchronously, so every state check below polls with `QTRY_*`.
        QApplication::setActiveWindow(&first);
        QTRY_VERIFY(first.isActiveWindow());

        first.setWindowState(Qt::WindowMinimized);
        QTRY_COMPARE(life.state(), Lifecycle::paused);
        first.setWindowState(Qt::WindowNoState);
        QApplication::setActiveWindow(&first);
        QTRY_COMPARE(life.state(), Lifecycle::resumed);

        // Focus goes to another window.
        QWidget other;
        other.resize(100, 100);
        other.show();
        QVERIFY(QTest::qWaitForWindowExposed(&other));
        QApplication::setActiveWindow(&other);
        QTRY_COMPARE(life.state(), Lifecycle::inactive);

        // Moved into another window, it follows that one instead.
        QWidget host;
        host.resize(300, 300);
        // Reparenting changes `root`'s top-level window, and from here on only `host` should drive
        // the state.
        root->setParent(&host);
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        QApplication::setActiveWindow(&host);
        QTRY_COMPARE(life.state(), Lifecycle::resumed);
        QApplication::setActiveWindow(&other);
        QTRY_COMPARE(life.state(), Lifecycle::inactive);
        // `first` is no longer watched, so minimizing it must leave the state unchanged; the 20 ms
        // wait gives any stray event time to arrive.
        first.setWindowState(Qt::WindowMinimized);
        QTest::qWait(20);
        QCOMPARE(life.state(), Lifecycle::inactive);
        host.setWindowState(Qt::WindowMinimized);
        QTRY_COMPARE(life.state(), Lifecycle::paused);

        // No state twice in a row.
        QStringList seen;
        // Each spy entry is one signal's argument list, and argument 0 is the new state turned
        // into text.
        for (const QList<QVariant> &call : spy)
            seen << call.at(0).toString();
        // Neighbouring emissions must differ, so `stateChanged` fires only on a real change; on
        // failure the whole sequence is printed.
        for (int i = 1; i < seen.size(); ++i)
            QVERIFY2(seen[i] != seen[i - 1], qPrintable(seen.join(u',')));
    }

    void systemClipboardRoundTrip()
    {
        SystemClipboard c;
        c.setText(QStringLiteral("JBSWY3DP 🔑"));
        QCOMPARE(c.text(), QStringLiteral("JBSWY3DP 🔑"));
        // Text set through a `SystemClipboard` is also what the shared `Clipboard` instance reads
        // back.
        QCOMPARE(Clipboard::instance().text(), QStringLiteral("JBSWY3DP 🔑"));
        copyToClipboard(QStringLiteral("ikinci"));
        // The helper reaches Qt's system clipboard directly.
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("ikinci"));
    }
};

TIVU_TEST_MAIN(TestApp)
#include "tst_app.moc"

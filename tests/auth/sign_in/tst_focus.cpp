// The sign-in pages with the keyboard: each page puts the cursor in its first
// field when it is shown (at start, after sign-out, and on the pages reached
// from sign-in), the page after sign-out looks as at the first start, and the
// e-mailed code takes digits only.
#include "auth/auth_test_util.h"

#include "auth/sign_in/forgot_screen.h"
#include "auth/sign_in/login_screen.h"
#include "auth/sign_in/otp_screen.h"
#include "auth/sign_in/register_screen.h"
#include "support/home_placeholder.h"
#include "ui/buttons/icon_button.h"
#include "ui/buttons/text_button.h"
#include "ui/frame/app_bar.h"

using namespace tivu;
using namespace tivu::test;
using nlohmann::json;

namespace
{

// Lets pending events run so layout and focus changes settle, then grabs the whole top-level
// window around w, not only w, and writes it as name.png into outDir().
void save(QWidget *w, const QString &name)
{
    QApplication::processEvents();
    w->window()->grab().save(outDir() + QLatin1Char('/') + name + QStringLiteral(".png"));
}

} // namespace

// One fake server serves the whole run. init gives every test a fresh environment and demo
// account. cleanup ends the server session and fails the test if any client is still connected, so
// a socket opened in one test is caught there and not in the next.
class TestFocus : public QObject
{
    Q_OBJECT

    FakeServer *server = nullptr;
    // Recreated in init and installed on the server for every test, so the account's state never
    // carries over between tests.
    std::unique_ptr<DemoAccount> demo;
    AuthEnv env;

    // The cursor lives in the field's inner line edit, not in the TextField wrapper, so that is
    // what is compared with the application's focus widget. A null field gives false.
    static bool focusedIn(TextField *f) { return f && QApplication::focusWidget() == f->lineEdit(); }

private Q_SLOTS:
    void initTestCase()
    {
        installThemeOnce();
        // Parented to the test object, so it outlives every test. The default host points at it
        // before any app is shown.
        server = new FakeServer(0, this);
        QVERIFY(server->isListening());
        setDefaultHost(server->host());
        // Makes snack-bar timings a hundredth as long, so bars clear quickly between steps.
        SnackHost::setTimeScale(0.01);
    }

    void init()
    {
        // The environment is reset before the demo account is installed and the service host is
        // set, so the new account lands on a clean store.
        env.reset();
        demo = std::make_unique<DemoAccount>();
        demo->install(*server);
        svc().host = server->host();
    }

    void cleanup()
    {
        // The session is ended first; only then can waiting for no clients succeed.
        _endServerSession();
        QVERIFY(server->waitForNoClients());
    }

    void firstStartAndPagesReachedFromSignIn()
    {
        // No token is stored, so the app opens on the sign-in page with no app bar, as at the
        // first start.
        auto app = showApp();
        LoginScreen *login = waitTop<LoginScreen>(app->navigator());
        QVERIFY(login);
        // QTRY because focus arrives only after the page is shown, not within the same event.
        QTRY_VERIFY(focusedIn(login->emailField()));
        QVERIFY(login->appBar()->isHidden());

        click(login->registerButton());
        auto *reg = waitTop<RegisterScreen>(app->navigator());
        QVERIFY(reg);
        QTRY_VERIFY(focusedIn(reg->phoneField()));
        // Going back must return to the same login instance and put the cursor back in the e-mail
        // field.
        reg->back();
        QCOMPARE(waitTop<LoginScreen>(app->navigator()), login);
        QTRY_VERIFY(focusedIn(login->emailField()));

        click(login->forgotButton());
        auto *forgot = waitTop<ForgotScreen>(app->navigator());
        QVERIFY(forgot);
        QTRY_VERIFY(focusedIn(forgot->emailField()));
        forgot->back();
        QCOMPARE(waitTop<LoginScreen>(app->navigator()), login);

        // An account that still has to confirm its address gets the code page.
        server->onHttp(QStringLiteral("/auth/login"), [](const HttpRequest &) {
            // This replaces the login handler for the rest of this test. A needVerify reply makes
            // sign-in push the code page.
            return HttpResponse::json({{"ok", false}, {"needVerify", true}, {"email", "yeni@ornek.test"}});
        });
        type(login->emailField(), QStringLiteral("yeni@ornek.test"));
        // Return in the e-mail field submits the form without a password.
        QTest::keyClick(login->emailField()->lineEdit(), Qt::Key_Return);
        auto *otp = waitTop<OtpScreen>(app->navigator());
        QVERIFY(otp);
        QTRY_VERIFY(focusedIn(otp->codeField()));
    }

    // Each row types one character at a time. Traced: "12a3b4" keeps 1234. The row with a leading
    // blank keeps " 1234" whole. The row named "other digits" keeps nothing. The last row runs on
    // the password-reset page instead of the e-mail code page.
    void codeFieldsTakeDigitsOnly_data()
    {
        QTest::addColumn<bool>("forgot");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("kept");
        QTest::newRow("e-mail code, letters") << false << "12a3b4"
                                              << "1234";
        QTest::newRow("e-mail code, Turkish letters") << false << "ış12ğ"
                                                      << "12";
        QTest::newRow("e-mail code, blanks around") << false << " 1234"
                                                    << " 1234";
        QTest::newRow("e-mail code, other digits") << false << "١٢٣"
                                                   << "";
        QTest::newRow("reset code, letters") << true << "9x8y7z"
                                             << "987";
    }

    void codeFieldsTakeDigitsOnly()
    {
        QFETCH(bool, forgot);
        QFETCH(QString, typed);
        QFETCH(QString, kept);
        auto app = showApp();
        QVERIFY(waitTop<LoginScreen>(app->navigator()));
        TextField *code = nullptr;
        if (forgot) {
            auto *page = new ForgotScreen;
            app->navigator()->push(page);
            code = page->codeField();
        } else {
            auto *page = new OtpScreen(QStringLiteral("a@b.test"), std::nullopt);
            app->navigator()->push(page);
            code = page->codeField();
        }
        // The field is shown and focused before keys are sent straight to its line edit.
        code->show();
        code->lineEdit()->setFocus();
        for (const QChar c : typed) {
            // Key code 0 with the character as text, so the field filters on the text, not on key
            // codes.
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
            QApplication::sendEvent(code->lineEdit(), &press);
        }
        QCOMPARE(code->text(), kept);
        // A pasted code with letters is refused whole.
        code->lineEdit()->clear();
        // Unlike typing, where letters are dropped one by one, an insert that holds any letter
        // leaves the field empty.
        code->lineEdit()->insert(QStringLiteral("12ab56"));
        QCOMPARE(code->text(), QString());
    }

    // Kept last: after this sign-out a socket still connects in the next test of this program.
    void afterSignOutAsAtTheFirstStart()
    {
        // A stored token and e-mail make the app open on the home page, so sign-out can be reached
        // by a click.
        env.secrets->put(authkey::token, demo->user().token);
        env.prefs->setString(authkey::email, demo->user().email);
        auto app = showApp(420, 760);
        auto *home = waitTop<HomePlaceholder>(app->navigator());
        QVERIFY(home);
        IconButton *signOut = nullptr;
        // Matched by tooltip among the app bar's icon buttons; if several match, the last one is
        // used.
        for (IconButton *b : home->appBar()->findChildren<IconButton *>())
            if (b->toolTip() == QStringLiteral("Çıkış yap"))
                signOut = b;
        QVERIFY(signOut);
        click(signOut);
        LoginScreen *login = waitTop<LoginScreen>(app->navigator());
        QVERIFY(login);
        // Depth 1 means sign-out replaced the whole stack, so there is no page to go back to.
        QCOMPARE(app->navigator()->depth(), 1);
        // No empty bar above the brand: the page looks as at the first start.
        QTRY_VERIFY(login->appBar()->isHidden());
        QTRY_VERIFY(focusedIn(login->emailField()));
        // Saved only after focus is confirmed, so the screenshot shows the cursor in the e-mail
        // field.
        save(login, QStringLiteral("signin_after_signout"));
    }
};

TIVU_TEST_MAIN(TestFocus)
#include "tst_focus.moc"

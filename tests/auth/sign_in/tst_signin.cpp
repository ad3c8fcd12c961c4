// The sign-in pages clicked and typed through against the fake server: the
// gate, sign-in with two-step codes, registration and the e-mail code, the
// password reset, and sign-out.
#include "auth/auth_test_util.h"

#include "auth/auth_gate.h"
#include "auth/sign_in/forgot_screen.h"
#include "auth/sign_in/login_screen.h"
#include "auth/sign_in/otp_screen.h"
#include "auth/sign_in/register_screen.h"
#include "core/default_host.h"
#include "support/home_placeholder.h"
#include "ui/buttons/icon_button.h"
#include "ui/buttons/text_button.h"
#include "ui/frame/app_bar.h"
#include "ui/widgets/plain_label.h"
#include "ui/widgets/text_field.h"

using namespace tivu;
using namespace tivu::test;
using nlohmann::json;

namespace
{

// Parses the recorded request's body as JSON, so tests can compare whole bodies or single members.
json bodyOf(const HttpRequest &r)
{
    return r.json();
}

// The visible label of a page showing exactly text.
PlainLabel *labelWithText(QWidget *root, const QString &text)
{
    // Labels hidden within root are skipped, so a hidden label with the same text never matches.
    // The first match in findChildren order wins; if none matches, the result is null.
    for (PlainLabel *l : root->findChildren<PlainLabel *>())
        if (l->text() == text && l->isVisibleTo(root))
            return l;
    return nullptr;
}

} // namespace

// Requests and frames recorded by the shared server are cleared in init, so counts such as two
// /auth/login requests refer only to the running test.
class TestSignIn : public QObject
{
    Q_OBJECT

    FakeServer *server = nullptr;
    std::unique_ptr<DemoAccount> demo;
    AuthEnv env;

    std::unique_ptr<TivuApp> start()
    {
        auto app = showApp();
        return app;
    }

    // Waits until a LoginScreen is the top page of the app's navigator.
    LoginScreen *loginPage(TivuApp &app) { return waitTop<LoginScreen>(app.navigator()); }

private Q_SLOTS:
    void initTestCase()
    {
        installThemeOnce();
        server = new FakeServer(0, this);
        QVERIFY(server->isListening());
        setDefaultHost(server->host());
        SnackHost::setTimeScale(0.01);
    }

    void init()
    {
        env.reset();
        demo = std::make_unique<DemoAccount>();
        demo->install(*server);
        svc().host = server->host();
        server->clearHttpRequests();
        server->clearFrames();
    }

    void cleanup()
    {
        _endServerSession();
        QVERIFY(server->waitForNoClients());
    }

    // --- the gate ---

    void gateWritesTheDefaultHostOnFirstStart()
    {
        // Empty preferences: the gate stores defaultHost() and sets the service host to it,
        // without sending any HTTP request.
        auto app = start();
        QVERIFY(loginPage(*app));
        QCOMPARE(env.prefs->getString(authkey::host), std::optional<QString>(defaultHost()));
        QCOMPARE(svc().host, defaultHost());
        QVERIFY(server->httpRequests().isEmpty());
    }

    void gateRepairsAStoredDevelopmentHost()
    {
        // A stored host that differs from the default is replaced by defaultHost(). The stored
        // token still takes the app straight home.
        env.prefs->setString(authkey::host, QStringLiteral("http://10.0.0.2:8080/"));
        env.secrets->put(authkey::token, QStringLiteral("T9"));
        auto app = start();
        QVERIFY(waitTop<HomePlaceholder>(app->navigator()));
        QCOMPARE(env.prefs->getString(authkey::host), std::optional<QString>(defaultHost()));
        // Home without asking the account server; the socket carries the stored token.
        QVERIFY(server->httpRequests().isEmpty());
        QVERIFY(server->waitForClients(1));
        // The newest socket connection carries the stored token as its token query value.
        QCOMPARE(server->connections().last().queryValue(QStringLiteral("token")), QStringLiteral("T9"));
        QCOMPARE(app->navigator()->depth(), 1);
    }

    void gateEmptyTokenShowsSignIn()
    {
        // An empty stored token counts as none: the sign-in page opens as the only page, with no
        // back button.
        env.secrets->put(authkey::token, QString());
        auto app = start();
        QVERIFY(loginPage(*app));
        QCOMPARE(app->navigator()->depth(), 1);
        QVERIFY(!loginPage(*app)->isBackShown());
        shoot(app.get(), QStringLiteral("auth_login"));
    }

    // --- sign-in ---

    void signInWithTwoStepCode()
    {
        // With two-step turned on for the demo account, the first login reply asks for a code
        // instead of signing in.
        demo->setTwoFactor(true);
        auto app = start();
        LoginScreen *login = loginPage(*app);
        QVERIFY(login);
        // The code field is made only when the server asks for a code.
        QCOMPARE(login->findChildren<TextField *>().size(), 3);

        // Keyboard only: Tab from field to field, Enter submits.
        type(login->emailField(), QStringLiteral("  ayse@ornek.test "));
        QTest::keyClick(login->emailField()->lineEdit(), Qt::Key_Tab);
        QVERIFY(login->passwordField()->lineEdit()->hasFocus());
        QTest::keyClicks(login->passwordField()->lineEdit(), QStringLiteral("gizli123"));
        // Typed in capitals with a trailing slash, then repaired on submit to defaultHost(), which
        // here is the fake server's host.
        type(login->serverField(), QStringLiteral("HTTPS://localhost/"));
        QTest::keyClick(login->serverField()->lineEdit(), Qt::Key_Return);
        // The repaired host shows at once and is stored whatever the outcome.
        QCOMPARE(login->serverField()->text(), defaultHost());
        QCOMPARE(env.prefs->getString(authkey::host), std::optional<QString>(defaultHost()));
        // Busy is checked straight after Return, before any reply can have arrived.
        QVERIFY(login->isBusy());
        QVERIFY(login->loginButton()->isBusy());

        QTRY_VERIFY(!login->isBusy());
        QVERIFY(login->codeRequested());
        QVERIFY(login->codeField()->isVisible());
        QCOMPARE(login->findChildren<TextField *>().size(), 4);
        QCOMPARE(login->errorText(), QStringLiteral("Doğrulama uygulamandaki 6 haneli kodu gir"));
        // It stands between the server and the button, also for Tab.
        QTRY_VERIFY(login->codeField()->lineEdit()->hasFocus());
        // Backtab from the code field lands in the server field and Tab comes back, so the code
        // field sits in the tab chain between the server field and the button.
        QTest::keyClick(login->codeField()->lineEdit(), Qt::Key_Backtab);
        QVERIFY(login->serverField()->lineEdit()->hasFocus());
        QTest::keyClick(login->serverField()->lineEdit(), Qt::Key_Tab);
        QVERIFY(login->codeField()->lineEdit()->hasFocus());
        // Checked against the server field's parent, not the field itself, because the field's y
        // is relative to that parent.
        QVERIFY(login->codeField()->y() > login->serverField()->parentWidget()->y());
        QVERIFY(login->codeField()->y() < login->loginButton()->y());
        json first = bodyOf(server->httpRequestsTo(QStringLiteral("/auth/login")).last());
        QCOMPARE(first, json({{"email", "ayse@ornek.test"}, {"password", "gizli123"}}));
        shoot(app.get(), QStringLiteral("auth_login_two_step"));

        // Spaces only: no "code" member, but it counts as typed.
        type(login->codeField(), QStringLiteral("   "));
        click(login->loginButton());
        QTRY_COMPARE(server->httpRequestsTo(QStringLiteral("/auth/login")).size(), 2);
        QTRY_VERIFY(!login->isBusy());
        QVERIFY(!bodyOf(server->httpRequestsTo(QStringLiteral("/auth/login")).last()).contains("code"));
        QCOMPARE(login->errorText(), QStringLiteral("Kod hatalı, tekrar dene"));

        // A well-formed but wrong six-digit code gives the same error text as the blank one.
        type(login->codeField(), QStringLiteral("111111"));
        click(login->loginButton());
        QTRY_COMPARE(server->httpRequestsTo(QStringLiteral("/auth/login")).size(), 3);
        QTRY_VERIFY(!login->isBusy());
        QCOMPARE(login->errorText(), QStringLiteral("Kod hatalı, tekrar dene"));

        type(login->codeField(), QStringLiteral("654321"));
        // Key_Enter, the keypad key, submits as Return does.
        QTest::keyClick(login->codeField()->lineEdit(), Qt::Key_Enter);
        // On failure the message names the class of whatever page is on top.
        QVERIFY2(waitTop<HomePlaceholder>(app->navigator()),
                 app->navigator()->top()->metaObject()->className());
        QCOMPARE(bodyOf(server->httpRequestsTo(QStringLiteral("/auth/login")).last()).at("code"),
                 json("654321"));
        QCOMPARE(app->navigator()->depth(), 1);
        // Success stores the token in the secret store and the account id in preferences. The
        // socket then connects with the new token.
        QCOMPARE(env.secrets->entries().value(authkey::token), demo->user().token);
        QCOMPARE(env.prefs->getString(authkey::id), std::optional<QString>(demo->user().tivuId));
        QVERIFY(server->waitForClients(1));
        QCOMPARE(server->connections().last().queryValue(QStringLiteral("token")), demo->user().token);
        shoot(app.get(), QStringLiteral("auth_home_placeholder"));
    }

    void signInFailures_data()
    {
        // Rows traced: 401 with an error text shows that text. A 200 with ok false and no flags
        // shows the generic failure. ok true with a non-numeric status also fails, even with a
        // token. Markup is shown as written. An HTML body shows a fixed prefix, so only the start
        // is compared.
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QString>("shown");
        QTest::newRow("server error text")
            << 401 << QByteArray(R"({"ok":false,"error":"E-posta veya şifre hatalı"})")
            << QStringLiteral("E-posta veya şifre hatalı");
        QTest::newRow("ok false without flags")
            << 200 << QByteArray(R"({"ok":false})") << QStringLiteral("Giriş başarısız");
        QTest::newRow("reply status not a number")
            << 200 << QByteArray(R"({"ok":true,"status":"x","token":"T"})")
            << QStringLiteral("Giriş başarısız");
        QTest::newRow("rich text shown literally") << 400 << QByteArray(R"({"error":"<b>Hata</b> <i>x</i>"})")
                                                   << QStringLiteral("<b>Hata</b> <i>x</i>");
        QTest::newRow("html page") << 502 << QByteArray("<html>Bad gateway</html>")
                                   << QStringLiteral("Sunucuya ulaşılamadı: ");
    }

    void signInFailures()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, reply);
        QFETCH(QString, shown);
        server->onHttp(QStringLiteral("/auth/login"), [&](const HttpRequest &) {
            // The reply is served as JSON whatever its body, so the HTML row still reaches the
            // client's JSON parsing.
            return HttpResponse::text(reply, status, "application/json");
        });
        auto app = start();
        LoginScreen *login = loginPage(*app);
        type(login->emailField(), QStringLiteral("a@b.test"));
        type(login->passwordField(), QStringLiteral("x"));
        click(login->loginButton());
        QTRY_VERIFY(!login->errorText().isEmpty());
        QVERIFY(!login->isBusy());
        // startsWith, because the HTML case appends further text after the fixed prefix.
        QVERIFY(login->errorText().startsWith(shown));
        QVERIFY(!env.secrets->entries().contains(authkey::token));
        QCOMPARE(app->navigator()->top(), login);
        PlainLabel *error = labelWithText(login, login->errorText());
        QVERIFY(error);
        // Plain-text format means markup in a server message is shown literally rather than
        // rendered.
        QCOMPARE(error->textFormat(), Qt::PlainText);
        if (QByteArray(QTest::currentDataTag()) == "rich text shown literally")
            shoot(app.get(), QStringLiteral("auth_login_error_literal"));
    }

    void signInSuccessWithoutTokenEndsSilently()
    {
        // ok true but with an empty token: no error shows, the page stays, and neither e-mail nor
        // token is stored.
        server->onHttp(QStringLiteral("/auth/login"), [](const HttpRequest &) {
            return HttpResponse::json({{"ok", true}, {"token", ""}, {"email", "a@b.test"}});
        });
        auto app = start();
        LoginScreen *login = loginPage(*app);
        // Clicked with empty fields; the request is still sent.
        click(login->loginButton());
        QTRY_VERIFY(!server->httpRequestsTo(QStringLiteral("/auth/login")).isEmpty());
        QTRY_VERIFY(!login->isBusy());
        QCOMPARE(login->errorText(), QString());
        QCOMPARE(app->navigator()->top(), login);
        QVERIFY(!env.prefs->contains(authkey::email));
        QVERIFY(!env.secrets->entries().contains(authkey::token));
    }

    void signInThatCannotBeStoredStaysOnTheForm()
    {
        // Token writes fail, so the sign-in succeeds on the server but the app stays on the form.
        env.secrets->setFailWrites(true);
        auto app = start();
        LoginScreen *login = loginPage(*app);
        type(login->emailField(), demo->user().email);
        type(login->passwordField(), demo->user().password);
        click(login->loginButton());
        QTRY_VERIFY(!login->errorText().isEmpty());
        QCOMPARE(login->errorText(), QStringLiteral("Oturum bilgisi kaydedilemedi"));
        QCOMPARE(app->navigator()->top(), login);
        // The in-memory session token stays unset when the store write fails.
        QVERIFY(!svc().token);
    }

    void signInNeedingVerificationPushesTheCodePage()
    {
        server->onHttp(QStringLiteral("/auth/login"), [](const HttpRequest &) {
            return HttpResponse::json({{"ok", false}, {"needVerify", true}, {"email", "yeni@ornek.test"}});
        });
        auto app = start();
        LoginScreen *login = loginPage(*app);
        // Typed in mixed case. The code page gets the address from the server's reply, in lower
        // case, while the login field keeps what was typed.
        type(login->emailField(), QStringLiteral("Yeni@Ornek.test"));
        click(login->loginButton());
        OtpScreen *otp = waitTop<OtpScreen>(app->navigator());
        QVERIFY(otp);
        QCOMPARE(otp->email(), QStringLiteral("yeni@ornek.test"));
        QCOMPARE(otp->infoText(), QString()); // no test code
        QCOMPARE(login->errorText(), QString());
        otp->back();
        QCOMPARE(waitTop<LoginScreen>(app->navigator()), login);
        QCOMPARE(login->emailField()->text(), QStringLiteral("Yeni@Ornek.test")); // inputs kept
    }

    // --- registration and the e-mail code ---

    void registerVerifyAndGoHome()
    {
        auto app = start();
        LoginScreen *login = loginPage(*app);
        // Registration is pushed above sign-in and offers a back button.
        click(login->registerButton());
        RegisterScreen *reg = waitTop<RegisterScreen>(app->navigator());
        QVERIFY(reg);
        QVERIFY(reg->isBackShown());
        shoot(app.get(), QStringLiteral("auth_register"));

        // The phone number has blanks around it; the body shows them trimmed, while the password
        // with non-ASCII letters is sent unchanged.
        type(reg->phoneField(), QStringLiteral(" +90 555 000 11 22 "));
        type(reg->emailField(), QStringLiteral("zeynep@ornek.test"));
        type(reg->passwordField(), QStringLiteral("çok-gizli"));
        click(reg->registerButton());
        OtpScreen *otp = waitTop<OtpScreen>(app->navigator());
        QVERIFY(otp);
        QCOMPARE(
            bodyOf(server->httpRequestsTo(QStringLiteral("/auth/register")).last()),
            json(
                {{"phone", "+90 555 000 11 22"}, {"email", "zeynep@ornek.test"}, {"password", "çok-gizli"}}));
        // In place of the registration page.
        QCOMPARE(app->navigator()->depth(), 2);
        // The code page replaced the registration page, leaving sign-in beneath it.
        QCOMPARE(app->navigator()->pageAt(0), login);
        // The demo server returns a test code, and the page shows it after a fixed prefix.
        QCOMPARE(otp->infoText(), QStringLiteral("Test modu — kodun: ") + demo->emailCode());
        QVERIFY(
            labelWithText(otp, QStringLiteral("zeynep@ornek.test adresine gönderilen 6 haneli kodu gir.")));
        shoot(app.get(), QStringLiteral("auth_otp"));

        // A wrong code first, sent trimmed; the field holds at most 6 characters.
        type(otp->codeField(), QStringLiteral(" 12345 9"));
        // Eight characters typed, six kept: the leading blank counts toward the six, so the
        // trailing " 9" is cut. The code is then sent trimmed as 12345.
        QCOMPARE(otp->codeField()->text(), QStringLiteral(" 12345"));
        click(otp->verifyButton());
        QTRY_VERIFY(!otp->errorText().isEmpty());
        QCOMPARE(otp->errorText(), QStringLiteral("Kod hatalı veya süresi dolmuş"));
        QCOMPARE(bodyOf(server->httpRequestsTo(QStringLiteral("/auth/verify")).last()).at("code"),
                 json("12345"));

        type(otp->codeField(), demo->emailCode());
        QTest::keyClick(otp->codeField()->lineEdit(), Qt::Key_Return);
        // The right code leads home with a one-page stack and no back button. The verified address
        // is stored in preferences, and a session token exists.
        QVERIFY(waitTop<HomePlaceholder>(app->navigator()));
        QCOMPARE(bodyOf(server->httpRequestsTo(QStringLiteral("/auth/verify")).last()),
                 json({{"email", "zeynep@ornek.test"}, {"code", demo->emailCode().toStdString()}}));
        QCOMPARE(app->navigator()->depth(), 1);
        QVERIFY(!app->navigator()->top()->isBackShown());
        QCOMPARE(env.prefs->getString(authkey::email),
                 std::optional<QString>(QStringLiteral("zeynep@ornek.test")));
        QVERIFY(sessionToken());
    }

    void backFromTheCodePageLandsOnSignIn()
    {
        auto app = start();
        LoginScreen *login = loginPage(*app);
        click(login->registerButton());
        RegisterScreen *reg = waitTop<RegisterScreen>(app->navigator());
        type(reg->emailField(), QStringLiteral("deniz@ornek.test"));
        type(reg->passwordField(), QStringLiteral("gizli123"));
        // Return in the password field submits the registration, with the phone field left empty.
        QTest::keyClick(reg->passwordField()->lineEdit(), Qt::Key_Return);
        OtpScreen *otp = waitTop<OtpScreen>(app->navigator());
        QVERIFY(otp);
        // Escape on the code page goes back. Since registration was replaced, the user lands on
        // sign-in with depth 1.
        QTest::keyClick(otp->codeField()->lineEdit(), Qt::Key_Escape);
        QCOMPARE(waitTop<LoginScreen>(app->navigator()), login);
        QCOMPARE(app->navigator()->depth(), 1);
    }

    void registrationFailureShowsTheServersText()
    {
        auto app = start();
        click(loginPage(*app)->registerButton());
        RegisterScreen *reg = waitTop<RegisterScreen>(app->navigator());
        type(reg->emailField(), demo->user().email);
        // The client sends the short password as typed; the server's refusal text is what appears.
        type(reg->passwordField(), QStringLiteral("123")); // any length is sent
        click(reg->registerButton());
        QTRY_VERIFY(!reg->errorText().isEmpty());
        QCOMPARE(reg->errorText(), QStringLiteral("Şifre en az 6 karakter olmalı"));
        QCOMPARE(bodyOf(server->httpRequestsTo(QStringLiteral("/auth/register")).last()).at("password"),
                 json("123"));
        // The registration page's sign-in button returns to the sign-in page.
        click(reg->loginButton());
        QVERIFY(waitTop<LoginScreen>(app->navigator()));
    }

    void resendNeverReportsAFailureAsSent_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QString>("info");
        QTest::addColumn<QString>("error");
        // Per row, exactly one of info and error is expected. devCode shows the test code. ok
        // shows the sent note. 429 with an error text shows that text. 500 with an empty object
        // shows the generic failure. An HTML body shows the unreachable prefix.
        QTest::newRow("new test code") << 200 << QByteArray(R"({"devCode":"9999"})")
                                       << QStringLiteral("Test modu — kodun: 9999") << QString();
        QTest::newRow("sent") << 200 << QByteArray(R"({"ok":true})")
                              << QStringLiteral("Kod tekrar gönderildi") << QString();
        QTest::newRow("refused with text") << 429 << QByteArray(R"({"error":"Çok sık istek"})") << QString()
                                           << QStringLiteral("Çok sık istek");
        QTest::newRow("refused without text")
            << 500 << QByteArray(R"({})") << QString() << QStringLiteral("Gönderilemedi");
        QTest::newRow("no usable reply")
            << 502 << QByteArray("<html/>") << QString() << QStringLiteral("Sunucuya ulaşılamadı: ");
    }

    void resendNeverReportsAFailureAsSent()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, reply);
        QFETCH(QString, info);
        QFETCH(QString, error);
        server->onHttp(QStringLiteral("/auth/resend"), [&](const HttpRequest &) {
            return HttpResponse::text(reply, status, "application/json");
        });
        auto app = start();
        // The address holds markup; it must reach the server unchanged and appear as plain text.
        auto *otp = new OtpScreen(QStringLiteral("<b>ali</b>@ornek.test"));
        app->navigator()->push(otp);
        click(otp->resendButton());
        QTRY_COMPARE(server->httpRequestsTo(QStringLiteral("/auth/resend")).size(), 1);
        // Waits until either message appears, since each row sets only one.
        QTRY_VERIFY(!otp->infoText().isEmpty() || !otp->errorText().isEmpty());
        QCOMPARE(bodyOf(server->httpRequestsTo(QStringLiteral("/auth/resend")).last()),
                 json({{"email", "<b>ali</b>@ornek.test"}}));
        QCOMPARE(otp->infoText(), info);
        // startsWith of an empty string is always true, so the second clause is what makes the
        // error stay empty in the rows that expect none.
        QVERIFY2(otp->errorText().startsWith(error) && (error.isEmpty() == otp->errorText().isEmpty()),
                 qPrintable(otp->errorText()));
        // A name with markup is shown as typed.
        PlainLabel *intro = labelWithText(
            otp, QStringLiteral("<b>ali</b>@ornek.test adresine gönderilen 6 haneli kodu gir."));
        QVERIFY(intro);
        QCOMPARE(intro->textFormat(), Qt::PlainText);
        if (QByteArray(QTest::currentDataTag()) == "refused with text")
            shoot(app.get(), QStringLiteral("auth_otp_resend_failed"));
    }

    // --- password reset ---

    void resetPasswordInTwoSteps()
    {
        server->onHttp(QStringLiteral("/auth/forgot"), [](const HttpRequest &) {
            // The step advances on a 200 reply even when the body says ok false.
            return HttpResponse::json({{"ok", false}}); // the step moves on with any 200
        });
        auto app = start();
        click(loginPage(*app)->forgotButton());
        ForgotScreen *forgot = waitTop<ForgotScreen>(app->navigator());
        QVERIFY(forgot);
        QVERIFY(forgot->codeField()->isHidden());
        QVERIFY(forgot->resendButton()->isHidden());
        QCOMPARE(forgot->introText(),
                 QStringLiteral("Kayıtlı e-postanı gir, sana sıfırlama kodu gönderelim."));
        shoot(app.get(), QStringLiteral("auth_forgot_step1"));

        // Blanks alone are refused on the page with no request sent. The 50 ms wait gives a
        // wrongly sent request time to be recorded.
        type(forgot->emailField(), QStringLiteral("   "));
        click(forgot->mainButton());
        QCOMPARE(forgot->errorText(), QStringLiteral("E-posta gir"));
        QTest::qWait(50);
        QVERIFY(server->httpRequestsTo(QStringLiteral("/auth/forgot")).isEmpty());

        type(forgot->emailField(), QStringLiteral(" ayse@ornek.test "));
        QTest::keyClick(forgot->emailField()->lineEdit(), Qt::Key_Return);
        // Sending moves to step two: the e-mail field is locked, the code and password fields
        // show, and the cursor goes to the code field.
        QTRY_VERIFY(forgot->codeSent());
        QCOMPARE(forgot->errorText(), QString());
        QCOMPARE(forgot->infoText(), QStringLiteral("Kod e-postana gönderildi (spam klasörüne de bak)."));
        QCOMPARE(forgot->introText(), QStringLiteral("E-postana gelen 6 haneli kodu ve yeni şifreni gir."));
        QVERIFY(!forgot->emailField()->isEnabled());
        QVERIFY(forgot->codeField()->isVisible());
        QVERIFY(forgot->passwordField()->isVisible());
        QVERIFY(forgot->codeField()->lineEdit()->hasFocus());

        // Resend sends a second request, and both carry the same trimmed address.
        click(forgot->resendButton());
        QTRY_COMPARE(server->httpRequestsTo(QStringLiteral("/auth/forgot")).size(), 2);
        for (const HttpRequest &r : server->httpRequestsTo(QStringLiteral("/auth/forgot")))
            QCOMPARE(bodyOf(r), json({{"email", "ayse@ornek.test"}}));
        QTRY_VERIFY(!forgot->isBusy());

        type(forgot->codeField(), demo->emailCode());
        QTest::keyClick(forgot->codeField()->lineEdit(), Qt::Key_Tab);
        QVERIFY(forgot->passwordField()->lineEdit()->hasFocus());
        keys(forgot->passwordField()->lineEdit(), QStringLiteral("yeni-şifre1"));
        shoot(app.get(), QStringLiteral("auth_forgot_step2"));
        click(forgot->mainButton());
        QVERIFY(waitTop<HomePlaceholder>(app->navigator()));
        QCOMPARE(bodyOf(server->httpRequestsTo(QStringLiteral("/auth/reset")).last()),
                 json({{"email", "ayse@ornek.test"},
                       {"code", demo->emailCode().toStdString()},
                       {"newPassword", "yeni-şifre1"}}));
        QCOMPARE(app->navigator()->depth(), 1);
        // The fake server applied the new password to the demo account, and the app went home with
        // a one-page stack.
        QCOMPARE(demo->user().password, QStringLiteral("yeni-şifre1"));
    }

    void resetFailureKeepsTheInputs()
    {
        auto app = start();
        auto *forgot = new ForgotScreen;
        app->navigator()->push(forgot);
        type(forgot->emailField(), demo->user().email);
        click(forgot->mainButton());
        QTRY_VERIFY(forgot->codeSent());
        // A wrong code: the error shows, the typed code stays, and the page remains on top.
        type(forgot->codeField(), QStringLiteral("999999"));
        type(forgot->passwordField(), QStringLiteral("yeni-sifre"));
        click(forgot->mainButton());
        QTRY_VERIFY(!forgot->errorText().isEmpty());
        QCOMPARE(forgot->errorText(), QStringLiteral("Kod hatalı veya süresi dolmuş"));
        QCOMPARE(forgot->codeField()->text(), QStringLiteral("999999"));
        QCOMPARE(app->navigator()->top(), forgot);
    }

    // --- sign-out ---

    void signOutClosesTheSocketAndBackStaysOnSignIn()
    {
        env.secrets->put(authkey::token, demo->user().token);
        env.prefs->setString(authkey::email, demo->user().email);
        auto app = start();
        auto *home = waitTop<HomePlaceholder>(app->navigator());
        QVERIFY(home);
        QVERIFY(server->waitForClients(1));
        // Waits until the socket has loaded contacts, so clearing them on sign-out is observable.
        // The connection count is recorded for the reconnect check at the end.
        QTRY_VERIFY(!svc().contacts.isEmpty());
        const int connections = int(server->connections().size());

        IconButton *signOut = nullptr;
        for (IconButton *b : home->appBar()->findChildren<IconButton *>())
            if (b->toolTip() == QStringLiteral("Çıkış yap"))
                signOut = b;
        QVERIFY(signOut);
        click(signOut);

        LoginScreen *login = waitTop<LoginScreen>(app->navigator());
        QVERIFY(login);
        QCOMPARE(app->navigator()->depth(), 1);
        // Sign-out removes the stored token, closes the socket and clears the in-memory token and
        // contacts.
        QVERIFY(!env.secrets->entries().contains(authkey::token));
        QVERIFY(server->waitForNoClients());
        QVERIFY(!svc().token);
        QVERIFY(svc().contacts.isEmpty());

        // Neither Escape nor Alt+Left moves away from sign-in, since there is nothing beneath it.
        QTest::keyClick(login->emailField()->lineEdit(), Qt::Key_Escape);
        QTest::keyClick(login->emailField()->lineEdit(), Qt::Key_Left, Qt::AltModifier);
        QCOMPARE(app->navigator()->top(), login);
        // Waiting four reconnect delays with an unchanged connection count shows the closed socket
        // is not reopened after sign-out.
        QTest::qWait(4 * svc().reconnectDelayMs());
        QCOMPARE(int(server->connections().size()), connections);
        // The sign-in form opens with an empty e-mail field.
        QCOMPARE(login->emailField()->text(), QString());
    }
};

TIVU_TEST_MAIN(TestSignIn)
#include "tst_signin.moc"

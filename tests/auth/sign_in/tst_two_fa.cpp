// The two-step verification page against the fake server: its state, the
// setup with the QR code, switching on and switching off through the dialog.
#include "auth/auth_test_util.h"

#include "auth/sign_in/two_fa_screen.h"
#include "platform/clipboard.h"
#include "ui/buttons/icon_button.h"
#include "ui/frame/overlay_host.h"
#include "ui/scaffolds/dialogs.h"
#include "ui/widgets/qr_view.h"

#include <QAbstractButton>

using namespace tivu;
using namespace tivu::test;
using nlohmann::json;

namespace
{

const QString kSecret = QStringLiteral("JBFHX9CSUMMI2IFV");
const QString kOtpauth =
    QStringLiteral("otpauth://totp/Tivu:ayse%40ornek.test?secret=JBFHX9CSUMMI2IFV&issuer=Tivu");

// Returns the first button under root whose text matches exactly and that counts as visible
// relative to root's window, or nullptr when there is none. Tests use it both to find a button to
// click and, through a null result, to show that no such button is offered.
QAbstractButton *buttonWithText(QWidget *root, const QString &text)
{
    // isVisibleTo(window) is used instead of isVisible, so a button counts if it would show once
    // the window does and does not count if it or a parent is hidden.
    for (QAbstractButton *b : root->findChildren<QAbstractButton *>())
        if (b->text() == text && b->isVisibleTo(root->window()))
            return b;
    return nullptr;
}

} // namespace

// The fake server's handlers read the reply fields below each time a request arrives. A test can
// therefore change the next reply just by assigning a field before the click, and init puts every
// field back before the next test function.
class TestTwoFa : public QObject
{
    Q_OBJECT

    FakeServer *server = nullptr;
    AuthEnv env;
    // Points at the in-memory clipboard handed to Clipboard::setInstance, kept so a test can read
    // what the copy button wrote.
    MemoryClipboard *clipboard = nullptr;
    // Read by the status handler on every status request. init resets it to a reply with "enabled"
    // false and status 200.
    json statusReply;
    int statusCode = 200;
    json enableReply;
    json disableReply;

    // Pushes a fresh screen and polls every 5 ms until it stops loading or 20 seconds pass. It
    // returns the page in either case, so each caller checks the state it expects itself.
    TwoFaScreen *open(TivuApp &app)
    {
        auto *page = new TwoFaScreen;
        app.navigator()->push(page);
        QElapsedTimer t;
        t.start();
        while (page->isLoading() && t.elapsed() < 20000)
            QTest::qWait(5);
        return page;
    }

    // Collects the JSON body of every request the server recorded for path, in the order
    // httpRequestsTo gives them. Tests use first, last and size on the result.
    QList<json> bodies(const QString &path)
    {
        QList<json> out;
        for (const HttpRequest &r : server->httpRequestsTo(path))
            out << r.json();
        return out;
    }

private Q_SLOTS:
    // Runs once for the class. Each handler registered here reads a member field through this, so
    // per-test replies only need a field assignment.
    void initTestCase()
    {
        installThemeOnce();
        server = new FakeServer(0, this);
        QVERIFY(server->isListening());
        setDefaultHost(server->host());
        server->onHttp(QStringLiteral("/auth/2fa/status"),
                       [this](const HttpRequest &) { return HttpResponse::json(statusReply, statusCode); });
        // Later tests that replace this setup handler install an identical one again at their end,
        // because the tests after them expect this reply.
        server->onHttp(QStringLiteral("/auth/2fa/setup"), [](const HttpRequest &) {
            return HttpResponse::json(
                {{"secret", kSecret.toStdString()}, {"otpauth", kOtpauth.toStdString()}});
        });
        server->onHttp(QStringLiteral("/auth/2fa/enable"),
                       [this](const HttpRequest &) { return HttpResponse::json(enableReply); });
        server->onHttp(QStringLiteral("/auth/2fa/disable"),
                       [this](const HttpRequest &) { return HttpResponse::json(disableReply); });
        // The raw pointer is taken before the move, since c is empty once ownership passes to
        // Clipboard::setInstance.
        auto c = std::make_unique<MemoryClipboard>();
        clipboard = c.get();
        Clipboard::setInstance(std::move(c));
    }

    // Runs before each test function. It stores token "T2", so every request body is expected to
    // carry it. It clears recorded requests, so counts like size() == 1 cover this test only, and
    // it puts the replies back to "off" and "ok".
    void init()
    {
        env.reset();
        env.secrets->put(authkey::token, QStringLiteral("T2"));
        svc().host = server->host();
        server->clearHttpRequests();
        statusReply = json{{"enabled", false}};
        statusCode = 200;
        enableReply = json{{"ok", true}};
        disableReply = json{{"ok", true}};
    }

    void onShowsOnlyTheSwitchOff()
    {
        statusReply = json{{"enabled", true}};
        auto app = showApp();
        TwoFaScreen *page = open(*app);
        QVERIFY(page->isEnabled2fa());
        QVERIFY(page->disableButton()->isVisible());
        QVERIFY(page->setupButton()->isHidden());
        QVERIFY(buttonWithText(page, QStringLiteral("İki adımlı doğrulamayı kapat")));
        const QList<json> sent = bodies(QStringLiteral("/auth/2fa/status"));
        // Exactly one status request shows that opening the page asks once and sends only the
        // stored token.
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent.first(), json({{"token", "T2"}}));
        shoot(app.get(), QStringLiteral("two_fa_on"));
    }

    void loadingShowsProgressOnly()
    {
        // A 300 ms delay keeps the page loading long enough to inspect it right after the push,
        // which is why open's wait is not used here.
        server->onHttp(QStringLiteral("/auth/2fa/status"), [](const HttpRequest &) {
            HttpResponse r = HttpResponse::json({{"enabled", false}});
            r.delayMs = 300;
            return r;
        });
        auto app = showApp();
        auto *page = new TwoFaScreen;
        app->navigator()->push(page);
        QVERIFY(page->isLoading());
        // Accepts a setup button that is either explicitly hidden or simply not shown yet, as long
        // as it is not on screen while loading.
        QVERIFY(page->setupButton()->isHidden() || !page->setupButton()->isVisible());
        shoot(app.get(), QStringLiteral("two_fa_loading"));
        // The test waits for the delayed reply to finish before reinstalling the handler, so the
        // load completes inside this test.
        QTRY_VERIFY(!page->isLoading());
        // Reinstalls the default status handler that reads statusReply and statusCode, which the
        // later tests rely on.
        server->onHttp(QStringLiteral("/auth/2fa/status"),
                       [this](const HttpRequest &) { return HttpResponse::json(statusReply, statusCode); });
    }

    // Three kinds of failure. An error text in the reply is shown as is. A refusal without text
    // falls back to "Durum alınamadı". A body that is not JSON gives the unreachable prefix with
    // more detail after it, which is why the test compares with startsWith.
    void aFailedStatusOffersNoSetup_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QString>("error");
        QTest::newRow("refused with text")
            << 401 << QByteArray(R"({"error":"Oturum geçersiz"})") << QStringLiteral("Oturum geçersiz");
        QTest::newRow("refused without text") << 500 << QByteArray("{}") << QStringLiteral("Durum alınamadı");
        QTest::newRow("no usable reply")
            << 502 << QByteArray("<html/>") << QStringLiteral("Sunucuya ulaşılamadı: ");
    }

    void aFailedStatusOffersNoSetup()
    {
        QFETCH(int, code);
        QFETCH(QByteArray, reply);
        QFETCH(QString, error);
        // Serves this row's body and code under a JSON content type, even for the HTML row, so the
        // page must cope with a body that does not parse.
        server->onHttp(QStringLiteral("/auth/2fa/status"), [&](const HttpRequest &) {
            return HttpResponse::text(reply, code, "application/json");
        });
        auto app = showApp();
        TwoFaScreen *page = open(*app);
        QVERIFY(page->statusFailed());
        QVERIFY(page->errorText().startsWith(error));
        QVERIFY(page->setupButton()->isHidden());
        QVERIFY(page->disableButton()->isHidden());
        QVERIFY(!buttonWithText(page, QStringLiteral("Kurulumu başlat")));
        // Only the 401 row takes the screenshot, so the image name is written once.
        if (code == 401)
            shoot(app.get(), QStringLiteral("two_fa_status_failed"));
        server->onHttp(QStringLiteral("/auth/2fa/status"),
                       [this](const HttpRequest &) { return HttpResponse::json(statusReply, statusCode); });
    }

    void setUpWithTheQrCodeAndSwitchOn()
    {
        auto app = showApp();
        TwoFaScreen *page = open(*app);
        QVERIFY(!page->isEnabled2fa());
        QVERIFY(page->setupButton()->isVisible());
        QVERIFY(page->setupPanel()->isHidden());
        shoot(app.get(), QStringLiteral("two_fa_off"));

        // Clicking setup requests a secret. The QTRY waits until the page holds it before the
        // panel is checked.
        click(page->setupButton());
        QTRY_VERIFY(page->secret().has_value());
        QVERIFY(page->setupButton()->isHidden());
        QVERIFY(page->setupPanel()->isVisible());
        // The QR view's text is the otpauth address verbatim, and a positive module count shows
        // that it was actually encoded.
        QCOMPARE(page->qrView()->text(), kOtpauth);
        QVERIFY(page->qrView()->moduleCount() > 0);
        QVERIFY(page->qrView()->isVisible());
        click(page->copyButton());
        QCOMPARE(clipboard->text(), kSecret);
        shoot(app.get(), QStringLiteral("two_fa_setup"));

        // A wrong code: the fallback text and the panel stays.
        enableReply = json{{"ok", false}};
        // The code is typed with spaces around it, yet the body checked below holds "1234". The
        // screen trims the code before sending, while the field keeps the text as typed.
        type(page->codeField(), QStringLiteral(" 1234 "));
        click(page->enableButton());
        // The reply { "ok": false } carries no error text, so the page shows its own fallback, and
        // the panel stays open for another try.
        QTRY_COMPARE(page->errorText(), QStringLiteral("Kod hatalı"));
        QVERIFY(page->setupPanel()->isVisible());
        // The next try is typed straight over the wrong one.
        QVERIFY(page->codeField()->lineEdit()->hasFocus());
        QCOMPARE(page->codeField()->lineEdit()->selectedText(), QStringLiteral(" 1234 "));
        QCOMPARE(bodies(QStringLiteral("/auth/2fa/enable")).last(),
                 json({{"token", "T2"}, {"code", "1234"}}));

        // Return in the code field submits just as the enable button does.
        enableReply = json{{"ok", true}};
        type(page->codeField(), QStringLiteral("123456"));
        QTest::keyClick(page->codeField()->lineEdit(), Qt::Key_Return);
        QTRY_VERIFY(page->isEnabled2fa());
        QCOMPARE(page->infoText(), QStringLiteral("İki adımlı doğrulama açıldı"));
        // After a successful enable, the secret is dropped and the setup panel is hidden, leaving
        // only the switch-off button.
        QVERIFY(!page->secret());
        QVERIFY(page->setupPanel()->isHidden());
        QVERIFY(page->disableButton()->isVisible());
    }

    void aSecretWithoutAddressIsShownWithoutQr()
    {
        // The reply has a secret but no otpauth address. The panel still opens with the enable
        // button, and only the QR view stays hidden.
        server->onHttp(QStringLiteral("/auth/2fa/setup"), [](const HttpRequest &) {
            return HttpResponse::json({{"secret", "ABCDEF"}});
        });
        auto app = showApp();
        TwoFaScreen *page = open(*app);
        click(page->setupButton());
        QTRY_VERIFY(page->secret().has_value());
        QVERIFY(page->setupPanel()->isVisible());
        QVERIFY(!page->qrView()->isVisible());
        QVERIFY(buttonWithText(page, QStringLiteral("Etkinleştir")));
        server->onHttp(QStringLiteral("/auth/2fa/setup"), [](const HttpRequest &) {
            return HttpResponse::json(
                {{"secret", kSecret.toStdString()}, {"otpauth", kOtpauth.toStdString()}});
        });
    }

    void aFailedSetupShowsTheButtonAgain()
    {
        // A 500 reply to setup. The test first waits for the request to be recorded and then for
        // the busy state to end, so the checks below see the settled page.
        server->onHttp(QStringLiteral("/auth/2fa/setup"), [](const HttpRequest &) {
            return HttpResponse::json({{"error", "x"}}, 500);
        });
        auto app = showApp();
        TwoFaScreen *page = open(*app);
        click(page->setupButton());
        QTRY_COMPARE(server->httpRequestsTo(QStringLiteral("/auth/2fa/setup")).size(), 1);
        QTRY_VERIFY(!page->setupButton()->isBusy());
        QVERIFY(page->setupButton()->isVisible());
        QVERIFY(page->setupPanel()->isHidden());
        server->onHttp(QStringLiteral("/auth/2fa/setup"), [](const HttpRequest &) {
            return HttpResponse::json(
                {{"secret", kSecret.toStdString()}, {"otpauth", kOtpauth.toStdString()}});
        });
    }

    // Three rounds through the same dialog: cancel, a refused code, then an accepted one. The
    // request count at the end depends on this order.
    void switchOffThroughTheDialog()
    {
        statusReply = json{{"enabled", true}};
        auto app = showApp();
        TwoFaScreen *page = open(*app);

        // "Vazgeç" sends nothing.
        click(page->disableButton());
        // The dialog appears after the click, and disableDialog() returns null when none is open,
        // hence the QTRY.
        QTRY_VERIFY(page->disableDialog());
        Overlay *dialog = page->disableDialog();
        shoot(app.get(), QStringLiteral("two_fa_disable_dialog"));
        click(buttonWithText(dialog, QStringLiteral("Vazgeç")));
        QTRY_VERIFY(!page->disableDialog());
        // A short wait gives any stray disable request time to reach the server before the test
        // checks that none arrived.
        QTest::qWait(50);
        QVERIFY(server->httpRequestsTo(QStringLiteral("/auth/2fa/disable")).isEmpty());
        QVERIFY(page->isEnabled2fa());

        // A refused code keeps it on.
        disableReply = json{{"ok", false}};
        click(page->disableButton());
        QTRY_VERIFY(page->disableDialog());
        // The code field is looked up as a TextField child of the open dialog. It is looked up
        // again in the third round because that round uses a new dialog.
        auto *field = page->disableDialog()->findChild<TextField *>();
        QVERIFY(field);
        // The padded code reaches the server as "000000", as the body check below shows.
        type(field, QStringLiteral("  000000  "));
        click(buttonWithText(page->disableDialog(), QStringLiteral("Kapat")));
        QTRY_VERIFY(!page->disableDialog());
        // A refused disable closes the dialog, shows "Kapatılamadı" and leaves verification on.
        QCOMPARE(page->errorText(), QStringLiteral("Kapatılamadı"));
        QVERIFY(page->isEnabled2fa());
        QCOMPARE(bodies(QStringLiteral("/auth/2fa/disable")).last(),
                 json({{"token", "T2"}, {"code", "000000"}}));

        disableReply = json{{"ok", true}};
        click(page->disableButton());
        QTRY_VERIFY(page->disableDialog());
        field = page->disableDialog()->findChild<TextField *>();
        type(field, QStringLiteral("654321"));
        QTest::keyClick(field->lineEdit(), Qt::Key_Return);
        QTRY_VERIFY(!page->isEnabled2fa());
        QVERIFY(!page->disableDialog());
        QCOMPARE(page->infoText(), QStringLiteral("İki adımlı doğrulama kapatıldı"));
        QVERIFY(page->setupButton()->isVisible());
        // Two requests in total: the cancelled round sent nothing, and the refused and accepted
        // rounds sent one each.
        QCOMPARE(server->httpRequestsTo(QStringLiteral("/auth/2fa/disable")).size(), 2);
    }
};

TIVU_TEST_MAIN(TestTwoFa)
#include "tst_two_fa.moc"

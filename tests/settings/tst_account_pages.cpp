// The account pages against the fake server: the display name, the password,
// and the deletion of the account, which either keeps the session or leaves
// nothing of the account on the device.
#include "assistant/engine/message_manager.h"
#include "assistant/engine/qiro_globals.h"
#include "auth/auth_test_util.h"
#include "auth/sign_in/login_screen.h"
#include "e2e/e2e.h"
#include "e2e/enc_media.h"
#include "e2e/temp_files.h"
#include "platform/clipboard.h"
#include "platform/secrets/sealed_file_store.h"
#include "settings/account_screens.h"
#include "settings/settings_kit.h"
#include "settings/settings_screens.h"
#include "support/stuck_private_folder.h"
#include "ui/buttons/busy_button.h"
#include "ui/frame/app_frame.h"
#include "ui/frame/overlay_host.h"
#include "ui/scaffolds/dialogs.h"
#include "ui/scaffolds/scaffolds_texts.h"

#include <QAbstractButton>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>

using namespace tivu;
using namespace tivu::test;

namespace
{
// Returns the first visible NavRow anywhere under root whose title matches exactly, in the order
// findChildren lists them, or nullptr when none does. Hidden rows are skipped, so a row that
// exists but is not shown does not count as found.
NavRow *navRow(QWidget *root, const QString &title)
{
    for (NavRow *r : root->findChildren<NavRow *>())
        if (r->titleText() == title && r->isVisible())
            return r;
    return nullptr;
}

// Same lookup for buttons, matched on their exact visible text, such as "Kaydet" or "Sil".
// Invisible buttons are skipped and nullptr comes back when nothing matches.
QAbstractButton *buttonText(QWidget *root, const QString &text)
{
    for (QAbstractButton *b : root->findChildren<QAbstractButton *>())
        if (b->text() == text && b->isVisible())
            return b;
    return nullptr;
}

// Finds a TextField by its object name, searching recursively, with no check that it is visible;
// nullptr when no child has that name.
TextField *field(QWidget *root, const char *name)
{
    return root->findChild<TextField *>(QString::fromLatin1(name));
}

// Builds the fake server's JSON answer from a status and a body. The status -1 rows in the data
// tables still register a handler built with this, but the server is set to refuse connections
// before the request is made.
HttpResponse reply(int status, const QByteArray &body)
{
    return HttpResponse::text(body, status, "application/json");
}
} // namespace

// Every test slot runs on a fresh AppFrame with a home page at the bottom of its navigator, built
// in init. cleanup destroys that frame and ends the session, then waits for the fake server to
// drop its client, so no connection or page carries over into the next slot.
class TestAccountPages : public QObject
{
    Q_OBJECT
    AuthEnv env;
    // Created once in initTestCase with this object passed to it, and shared by every slot. init
    // clears its recorded HTTP requests and frames and turns connection refusal back off.
    FakeServer *server = nullptr;
    // Recreated in init and destroyed at the start of cleanup; nav() and overlay() read through
    // it, so they are only valid between those two points.
    std::unique_ptr<AppFrame> frame;

    Navigator *nav() const { return frame->navigator(); }
    OverlayHost *overlay() const { return frame->overlay(); }

    // Runs queued events once after the push, so the page is shown before navRow and buttonText
    // look for it; both of those skip widgets that are not visible.
    Page *open(Page *page)
    {
        nav()->push(page);
        QCoreApplication::processEvents();
        return page;
    }

    // The service signed in as the demo user and connected to the fake server.
    void signIn()
    {
        // The session is saved first with token "T", and only then does the service connect. The
        // pong is sent after a client exists so that the frame has someone to reach. Clearing the
        // frames at the end leaves only the frames the test itself causes for the later checks.
        QVERIFY(_saveSession(QStringLiteral("T"), QStringLiteral("ayse@ornek.com"),
                             QStringLiteral("+905551112233"), QStringLiteral("100200")));
        svc().connect();
        QVERIFY(server->waitForClients(1, 20000));
        server->send(nlohmann::json{{"t", "pong"}});
        QTRY_VERIFY_WITH_TIMEOUT(svc().connected, 20000);
        server->clearFrames();
    }

    Page *accountPage()
    {
        Page *page = open(makeAccountScreen());
        return page;
    }

private Q_SLOTS:
    // The snack time scale of 0.05 shortens snack timers for the whole run. The host of the single
    // fake server becomes the default host before any test builds a screen.
    void initTestCase()
    {
        installThemeOnce();
        SnackHost::setTimeScale(0.05);
        server = new FakeServer(0, this);
        QVERIFY(server->isListening());
        setDefaultHost(server->host());
    }

    // The order is needed: the unsaved token and the env are reset before the frame exists.
    // Refusal is switched off because the offline rows turn it on. The request timeout goes back
    // to 20000 because passwordRequestRunsOnceAndEnds lowers it to 400. Waiting for exposure makes
    // later clicks and screenshots land on a shown window.
    void init()
    {
        _forgetUnsavedToken();
        env.reset();
        svc().host = server->host();
        server->setRefuseConnections(false);
        server->clearHttpRequests();
        server->clearFrames();
        setAccountRequestTimeoutMs(20000);
        frame = std::make_unique<AppFrame>();
        frame->resize(420, 760);
        frame->show();
        QVERIFY(QTest::qWaitForWindowExposed(frame.get()));
        nav()->push(new Page(QStringLiteral("Ana sayfa")));
    }

    // The frame goes first, so its pages are gone before endSession runs. Waiting up to 20000 ms
    // for no clients keeps a closing connection from counting in the next slot's
    // waitForClients(1).
    void cleanup()
    {
        frame.reset();
        svc().endSession();
        QVERIFY(server->waitForNoClients(20000));
    }

    // With no display name set, each screen shows its fallback label instead: "Tivu" on the
    // profile row, "tivu" on the name row, and "@tivu" on this device.
    void fallbackLabelsWithoutName()
    {
        svc().displayName.reset();
        Page *centre = open(makeAccountCenterScreen());
        QCOMPARE(navRow(centre, QStringLiteral("Profil"))->subtitleText(), QStringLiteral("Tivu"));
        Page *account = open(makeAccountScreen());
        QCOMPARE(navRow(account, QStringLiteral("Görünen ad"))->subtitleText(), QStringLiteral("tivu"));
        QCOMPARE(navRow(account, QStringLiteral("Aktif oturumlar"))->subtitleText(),
                 QStringLiteral("Yalnızca bu cihaz gösterilir"));
        // The two-step row leads to its page instead of storing a switch.
        click(navRow(account, QStringLiteral("İki adımlı doğrulama")));
        // Waits until some other page is on top, which shows that the click navigated.
        QTRY_VERIFY_WITH_TIMEOUT(nav()->top() != account, 20000);
        // Nothing is written under the "acc.twofa" key, so the row stores no switch of its own.
        QVERIFY(!env.prefs->contains(AppSettings::storedKey(QStringLiteral("acc.twofa"))));
        Page *devices = open(makeDevicesScreen());
        QCOMPARE(devices->findChild<QLabel *>(QStringLiteral("thisDeviceSubtitle"))->text(),
                 QStringLiteral("Aktif · @tivu"));
    }

    // Every place that shows the own name follows it when it changes (as after
    // "Kaydet": the server's next state carries the new name).
    void shownNameFollowsAChange_data()
    {
        // "place" selects, through the switch in the test, where the name is read. 0 is the
        // settings name label, 1 is the settings avatar letter, 2 is the account centre profile
        // row, 3 is the account page name row, and any other value is the devices page subtitle.
        QTest::addColumn<int>("place");
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("after");
        QTest::newRow("settings card name") << 0 << "Ayşe"
                                            << "Mehmet";
        QTest::newRow("settings card letter") << 1 << "A"
                                              << "M";
        QTest::newRow("account centre profile row") << 2 << "Ayşe"
                                                    << "Mehmet";
        QTest::newRow("account page name row") << 3 << "Ayşe"
                                               << "Mehmet";
        QTest::newRow("this device") << 4 << "Aktif · @Ayşe"
                                     << "Aktif · @Mehmet";
    }
    // Each row signs in, sets the starting name, and opens one screen. It reads the shown text
    // through a lambda, so the same read can be repeated after the server pushes a new name.
    void shownNameFollowsAChange()
    {
        QFETCH(int, place);
        QFETCH(QString, before);
        QFETCH(QString, after);
        signIn();
        svc().displayName = QStringLiteral("Ayşe");
        Page *page = nullptr;
        std::function<QString()> shown;
        switch (place) {
        case 0:
        case 1:
            page = open(new SettingsScreen);
            // place is captured so that one lambda serves both settings rows. For 0 it reads
            // "settingsName"; for 1 it reads "settingsAvatar", which shows only the first letter:
            // "A" before the change and "M" after it.
            shown = [page, place] {
                return page
                    ->findChild<QLabel *>(place == 0 ? QStringLiteral("settingsName")
                                                     : QStringLiteral("settingsAvatar"))
                    ->text();
            };
            break;
        case 2:
            page = open(makeAccountCenterScreen());
            shown = [page] { return navRow(page, QStringLiteral("Profil"))->subtitleText(); };
            break;
        case 3:
            page = open(makeAccountScreen());
            shown = [page] { return navRow(page, QStringLiteral("Görünen ad"))->subtitleText(); };
            break;
        default:
            page = open(makeDevicesScreen());
            shown = [page] {
                return page->findChild<QLabel *>(QStringLiteral("thisDeviceSubtitle"))->text();
            };
        }
        QCOMPARE(shown(), before);
        // A "state" frame carrying a new profile displayName, as the server's next state after a
        // rename would.
        server->send(nlohmann::json{{"t", "state"}, {"profile", {{"displayName", "Mehmet"}}}});
        // The service's own value is checked before the label. If the test fails here, the state
        // frame was not taken; if it fails on the next line, the screen did not follow the value.
        QTRY_COMPARE_WITH_TIMEOUT(svc().displayName, std::optional<QString>(QStringLiteral("Mehmet")), 20000);
        QTRY_COMPARE_WITH_TIMEOUT(shown(), after, 20000);
    }

    // Opens the subscription screen and taps the invoice history row. The overlay must show a
    // close button and the empty history text, and then the screen is captured.
    void infoRowsShowTheirTexts()
    {
        Page *sub = open(makeSubscriptionScreen());
        click(navRow(sub, QStringLiteral("Fatura geçmişi")));
        QVERIFY(buttonText(overlay(), QStringLiteral("Kapat")));
        bool found = false;
        // Checks every label in the overlay, because the empty history text is found by its
        // content, not by an object name.
        for (QLabel *l : overlay()->findChildren<QLabel *>())
            found = found || l->text() == QStringLiteral("Henüz bir işlem yok. Ücretsiz plandasın.");
        QVERIFY(found);
        shoot(sub, QStringLiteral("account_subscription_info"));
    }

    void desktopLinkCopiesAddress()
    {
        // The raw pointer is kept so the copied text can be read back after the unique_ptr below
        // takes ownership.
        auto *clip = new MemoryClipboard;
        Clipboard::setInstance(std::unique_ptr<Clipboard>(clip));
        Page *page = open(makeDesktopLinkScreen());
        const QString shown = page->findChild<QLabel *>(QStringLiteral("desktopLinkAddress"))->text();
        // A host with a port is a development server, reached without TLS.
        QCOMPARE(shown, QStringLiteral("http://") + server->host());
        click(page->findChild<QAbstractButton *>(QStringLiteral("desktopLinkCopy")));
        QCOMPARE(clip->text(), shown);
        QCOMPARE(frame->snacks()->currentText(), QStringLiteral("Adres kopyalandı"));
        // Removes this test's clipboard again, so later slots do not read from it.
        Clipboard::setInstance(nullptr);
    }

    void editName_data()
    {
        // "sent" is the exact name expected in the setName frame. For example, "  Ali " is trimmed
        // to "Ali", and markup is sent as typed. An empty value means the typed text must produce
        // no frame at all.
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("sent"); // empty: nothing is sent
        QTest::newRow("trimmed") << "  Ali "
                                 << "Ali";
        QTest::newRow("spaces only") << "   "
                                     << "";
        QTest::newRow("markup stays text") << "<b>Ali</b>"
                                           << "<b>Ali</b>";
    }

    // The dialog opens filled with the current name. The test types the row's text and taps save,
    // then waits until every overlay has closed before it looks at what reached the server.
    void editName()
    {
        QFETCH(QString, typed);
        QFETCH(QString, sent);
        signIn();
        svc().displayName = QStringLiteral("Ayşe");
        Page *page = accountPage();
        click(navRow(page, QStringLiteral("Görünen ad")));
        auto *dialog = overlay()->top();
        QVERIFY(dialog);
        auto *name = dialog->findChild<TextField *>();
        QCOMPARE(name->text(), QStringLiteral("Ayşe"));
        // Only the "trimmed" row takes the picture, so the image is made once per run rather than
        // once per row.
        if (QTest::currentDataTag() == QByteArray("trimmed"))
            shoot(page, QStringLiteral("account_edit_name"));
        type(name, typed);
        click(buttonText(dialog, QStringLiteral("Kaydet")));
        QTRY_COMPARE_WITH_TIMEOUT(overlay()->count(), 0, 20000);
        if (sent.isEmpty()) {
            // Something else sent after it shows that nothing was sent before.
            svc().sendPresence(true);
            QVERIFY(server->waitForFrame(QStringLiteral("presence")));
            QVERIFY(server->framesOfType(QStringLiteral("setName")).isEmpty());
        } else {
            const auto f = server->waitForFrame(QStringLiteral("setName"));
            QVERIFY(f);
            // Compares the whole frame text, which fixes the key order, "t" before "name", and
            // shows that characters such as < and > are sent unchanged.
            QCOMPARE(f->text,
                     QStringLiteral("{\"t\":\"setName\",\"name\":\"") + sent + QStringLiteral("\"}"));
        }
        // A successful rename, or an empty one, shows no snack.
        QVERIFY(!frame->snacks()->isShowing());
    }

    void changePassword_data()
    {
        // "status" is the HTTP status the fake server answers with. -1 refuses the connection. 0
        // means the dialog rejects the input itself and must send no request. "message" is
        // compared as a prefix, because the server-down text is followed by a detail. "staysOpen"
        // is true only for the local rejections.
        QTest::addColumn<QString>("next");
        QTest::addColumn<QString>("again");
        QTest::addColumn<int>("status"); // -1: no server; 0: no request expected
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("message"); // a prefix
        QTest::addColumn<bool>("staysOpen");
        // Five characters fail the length check (5 < 6) before any request is made, and the dialog
        // stays open.
        QTest::newRow("five characters")
            << "12345"
            << "12345" << 0 << QByteArray() << "Yeni şifre en az 6 karakter olmalı" << true;
        QTest::newRow("mismatch") << "123456"
                                  << "123465" << 0 << QByteArray() << "Yeni şifreler eşleşmiyor" << true;
        // Six spaces pass the length check (6 ≥ 6) and go out untrimmed, unlike the display name;
        // the check below compares newPassword with the typed text.
        QTest::newRow("six spaces go as typed")
            << "      "
            << "      " << 200 << QByteArray(R"({"ok":true})") << "Şifre değiştirildi" << false;
        QTest::newRow("refused with a reason")
            << "yenisifre"
            << "yenisifre" << 400 << QByteArray(R"({"error":"Mevcut şifre hatalı"})") << "Mevcut şifre hatalı"
            << false;
        QTest::newRow("refused without one")
            << "yenisifre"
            << "yenisifre" << 500 << QByteArray("{}") << "Şifre değiştirilemedi" << false;
        QTest::newRow("server down") << "yenisifre"
                                     << "yenisifre" << -1 << QByteArray()
                                     << "Sunucuya ulaşılamadı: " << false;
    }

    void changePassword()
    {
        QFETCH(QString, next);
        QFETCH(QString, again);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, message);
        QFETCH(bool, staysOpen);
        // Only a stored token is needed here, not a connection: the password change goes over HTTP
        // to /auth/changepw.
        env.secrets->put(authkey::token, QStringLiteral("T"));
        server->onHttp(QStringLiteral("/auth/changepw"),
                       [status, body](const HttpRequest &) { return reply(status, body); });
        Page *page = accountPage();
        click(navRow(page, QStringLiteral("Şifreyi değiştir")));
        Overlay *dialog = overlay()->top();
        QVERIFY(dialog);
        type(field(dialog, "currentPassword"), QStringLiteral("eski"));
        type(field(dialog, "newPassword"), next);
        type(field(dialog, "newPasswordAgain"), again);
        if (QTest::currentDataTag() == QByteArray("mismatch"))
            shoot(page, QStringLiteral("account_change_password"));
        // Refusal is switched on only after the fields are filled, right before save, so that only
        // the request meets it.
        if (status < 0)
            QVERIFY(server->setRefuseConnections(true));
        click(buttonText(dialog, QStringLiteral("Kaydet")));
        QTRY_VERIFY_WITH_TIMEOUT(frame->snacks()->currentText().startsWith(message), 20000);
        QCOMPARE(overlay()->count(), staysOpen ? 1 : 0);
        const auto sentTo = server->httpRequestsTo(QStringLiteral("/auth/changepw"));
        // One request is expected for any positive status. Both local rejections (0) and the
        // refused connection (-1) must record none.
        QCOMPARE(sentTo.size(), status > 0 ? 1 : 0);
        if (status > 0)
            QCOMPARE(sentTo.first().json()["newPassword"].get<std::string>(), next.toStdString());
    }

    void passwordRequestRunsOnceAndEnds()
    {
        env.secrets->put(authkey::token, QStringLiteral("T"));
        svc().token = QStringLiteral("T");
        // The 800 ms delay keeps the request in flight long enough to tap again and press Escape
        // while it runs.
        server->onHttp(QStringLiteral("/auth/changepw"), [](const HttpRequest &) {
            HttpResponse r = reply(200, R"({"ok":true,"token":"NEW"})");
            r.delayMs = 800;
            return r;
        });
        Page *page = accountPage();
        click(navRow(page, QStringLiteral("Şifreyi değiştir")));
        Overlay *dialog = overlay()->top();
        type(field(dialog, "currentPassword"), QStringLiteral("eski"));
        type(field(dialog, "newPassword"), QStringLiteral("yenisifre"));
        type(field(dialog, "newPasswordAgain"), QStringLiteral("yenisifre"));
        QAbstractButton *save = buttonText(dialog, QStringLiteral("Kaydet"));
        click(save);
        // Waiting: the buttons are off and a second tap sends nothing.
        QVERIFY(qobject_cast<BusyButton *>(save)->isBusy());
        QVERIFY(!buttonText(dialog, scaffoldstexts::cancelAction())->isEnabled());
        // The second tap and Escape both come while the request is busy. The overlay count staying
        // at 1 shows that Escape did not close the dialog, and the single request checked later
        // shows that the tap sent nothing.
        click(save);
        QTest::keyClick(dialog, Qt::Key_Escape);
        QCOMPARE(overlay()->count(), 1);
        QTRY_COMPARE_WITH_TIMEOUT(frame->snacks()->currentText(), QStringLiteral("Şifre değiştirildi"),
                                  20000);
        QCOMPARE(server->httpRequestsTo(QStringLiteral("/auth/changepw")).size(), 1);
        // The new token, stored and held.
        QCOMPARE(env.secrets->entries().value(authkey::token), QStringLiteral("NEW"));
        QCOMPARE(svc().token, std::optional<QString>(QStringLiteral("NEW")));

        // A server that never answers: the request ends like any failure.
        setAccountRequestTimeoutMs(400);
        server->onHttp(QStringLiteral("/auth/changepw"), [](const HttpRequest &) {
            HttpResponse r;
            r.hold = true;
            return r;
        });
        click(navRow(page, QStringLiteral("Şifreyi değiştir")));
        dialog = overlay()->top();
        type(field(dialog, "newPassword"), QStringLiteral("yenisifre"));
        type(field(dialog, "newPasswordAgain"), QStringLiteral("yenisifre"));
        click(buttonText(dialog, QStringLiteral("Kaydet")));
        QTRY_VERIFY_WITH_TIMEOUT(
            frame->snacks()->currentText().startsWith(QStringLiteral("Sunucuya ulaşılamadı: ")), 20000);
        QCOMPARE(overlay()->count(), 0);
    }

    // A new token that protected storage does not take: the change is not
    // reported as kept, the token stays in memory, and the next change writes it.
    void newTokenThatCannotBeStored()
    {
        // Starts with token "T" stored and held. Both changes reuse one dialog routine through the
        // change lambda.
        env.secrets->put(authkey::token, QStringLiteral("T"));
        svc().token = QStringLiteral("T");
        server->onHttp(QStringLiteral("/auth/changepw"),
                       [](const HttpRequest &) { return reply(200, R"({"ok":true,"token":"NEW"})"); });
        Page *page = accountPage();
        auto change = [&] {
            click(navRow(page, QStringLiteral("Şifreyi değiştir")));
            Overlay *dialog = overlay()->top();
            QVERIFY(dialog);
            type(field(dialog, "currentPassword"), QStringLiteral("eski"));
            type(field(dialog, "newPassword"), QStringLiteral("yenisifre"));
            type(field(dialog, "newPasswordAgain"), QStringLiteral("yenisifre"));
            click(buttonText(dialog, QStringLiteral("Kaydet")));
        };
        // Every write to the secret store fails from here on, so the "NEW" token from the reply
        // cannot be stored.
        env.secrets->setFailWrites(true);
        change();
        const QString unsaved =
            QStringLiteral("Şifre değiştirildi, ancak oturum bu cihaza kaydedilemedi: bir "
                           "sonraki açılışta yeniden giriş yapman gerekebilir.");
        QTRY_COMPARE_WITH_TIMEOUT(frame->snacks()->currentText(), unsaved, 20000);
        QCOMPARE(overlay()->count(), 0);
        // The token is now "NEW" in memory and for sessionToken(), while the store still holds
        // "T".
        QCOMPARE(svc().token, std::optional<QString>(QStringLiteral("NEW")));
        QCOMPARE(env.secrets->entries().value(authkey::token), QStringLiteral("T"));
        QCOMPARE(sessionToken(), std::optional<QString>(QStringLiteral("NEW")));
        shoot(page, QStringLiteral("account_password_not_stored"));

        // The next change writes the held token first and goes out with it.
        env.secrets->setFailWrites(false);
        server->clearHttpRequests();
        server->onHttp(QStringLiteral("/auth/changepw"),
                       [](const HttpRequest &) { return reply(400, R"({"error":"Mevcut şifre hatalı"})"); });
        change();
        QTRY_COMPARE_WITH_TIMEOUT(frame->snacks()->currentText(), QStringLiteral("Mevcut şifre hatalı"),
                                  20000);
        QCOMPARE(env.secrets->entries().value(authkey::token), QStringLiteral("NEW"));
        QCOMPARE(server->httpRequestsTo(QStringLiteral("/auth/changepw")).first().json()["token"], "NEW");
        QVERIFY(!authTokenUnsaved());
    }

    void failedDeletionKeepsTheSession_data()
    {
        QTest::addColumn<int>("status"); // -1: no server
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("tokenStuck");
        QTest::addColumn<QString>("message");
        // Each row pairs a failure with the snack prefix that must name it. For example, 403 with
        // an error field shows that field after "Hesap silinemedi: ", and 500 with an empty body
        // shows the status number instead.
        QTest::newRow("refused with a reason") << 403 << QByteArray(R"({"error":"Önce gruplarını devret"})")
                                               << false << "Hesap silinemedi: Önce gruplarını devret";
        QTest::newRow("server error without one")
            << 500 << QByteArray("{}") << false << "Hesap silinemedi: sunucu isteği kabul etmedi (HTTP 500)";
        QTest::newRow("offline") << -1 << QByteArray() << false << "Hesap silinemedi: Sunucuya ulaşılamadı: ";
        // The server accepts the deletion with 200, but store writes are made to fail, so the
        // token cannot be removed. That still counts as a failed deletion.
        QTest::newRow("token cannot be removed") << 200 << QByteArray(R"({"ok":true})") << true
                                                 << "Hesap silinemedi: Oturum kapatılamadı, tekrar dene";
    }

    void failedDeletionKeepsTheSession()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(bool, tokenStuck);
        QFETCH(QString, message);
        signIn();
        server->onHttp(QStringLiteral("/auth/delete"),
                       [status, body](const HttpRequest &) { return reply(status, body); });
        Page *page = accountPage();
        click(navRow(page, QStringLiteral("Hesabı sil")));
        if (QTest::currentDataTag() == QByteArray("offline"))
            shoot(page, QStringLiteral("account_delete_dialog"));
        // Refusal is turned on and writes are made to fail only after the delete dialog has
        // opened, right before "Sil" is tapped.
        if (status < 0)
            QVERIFY(server->setRefuseConnections(true));
        if (tokenStuck)
            env.secrets->setFailWrites(true);
        click(buttonText(overlay()->top(), QStringLiteral("Sil")));
        QTRY_VERIFY_WITH_TIMEOUT(frame->snacks()->currentText().startsWith(message), 20000);
        QVERIFY(frame->snacks()->currentIsError());
        if (QTest::currentDataTag() == QByteArray("refused with a reason"))
            shoot(page, QStringLiteral("account_delete_failed"));
        // Store writes are restored before the checks that follow, and for the next row.
        env.secrets->setFailWrites(false);
        // Still signed in, on the same page.
        QCOMPARE(nav()->top(), page);
        QCOMPARE(env.secrets->entries().value(authkey::token), QStringLiteral("T"));
        QCOMPARE(svc().token, std::optional<QString>(QStringLiteral("T")));
        QCOMPARE(svc().email, std::optional<QString>(QStringLiteral("ayse@ornek.com")));
        QVERIFY(env.prefs->contains(authkey::email));
    }

    // A decrypted copy that cannot be removed (a file held open) is said on the
    // sign-in page; the next start tries again.
    void deletionSaysWhatStayed()
    {
        signIn();
        // Keeps a file inside the private folder held, so the deletion cannot remove that folder.
        auto stuck = std::make_unique<StuckPrivateFolder>();
        QVERIFY(stuck->stuck());
        server->onHttp(QStringLiteral("/auth/delete"),
                       [](const HttpRequest &) { return reply(200, R"({"ok":true})"); });
        Page *page = accountPage();
        click(navRow(page, QStringLiteral("Hesabı sil")));
        click(buttonText(overlay()->top(), QStringLiteral("Sil")));
        // The deletion still reaches the login screen, and an error snack says files remain. The
        // token is gone from memory.
        QVERIFY(waitTop<LoginScreen>(nav()));
        QTRY_COMPARE(
            frame->snacks()->currentText(),
            QStringLiteral(
                "Bu cihazdaki bazı dosyalar silinemedi; uygulama yeniden açılınca tekrar denenecek"));
        QVERIFY(frame->snacks()->currentIsError());
        QVERIFY(!svc().token);
        // Once the holder is released, cleaning the temp folder succeeds; that is the retry the
        // snack promises.
        stuck.reset();
        QVERIFY(EncMedia::cleanTempFolder());
    }

    void deletionForgetsTheAccountOnDisk()
    {
        // Real stores on disk, as the application has them.
        SecretStore::setInstance(SealedFileStore::createDefault());
        settings().load(std::make_unique<JsonFilePrefStore>());
        E2E::reset();
        E2E::init();
        QVERIFY(E2E::ready());
        signIn();
        env.prefs = nullptr;
        env.secrets = nullptr;
        svc().endSession(); // offline, so the text below waits in the outbox
        QVERIFY(server->waitForNoClients(20000));
        // The token is set by hand while offline, so sendText can queue the text in the outbox.
        // The size check right after confirms that exactly one message waits.
        svc().token = QStringLiteral("T");
        svc().sendText(Chat(QStringLiteral("direct"), 7, QStringLiteral("Mehmet")),
                       QStringLiteral("bekleyen"));
        QCOMPARE(svc().outbox.size(), 1);
        // Group key 11 is added and must be readable from the sealed store under "gk_11". The
        // deletion must remove it while the device key stays.
        E2E::addGroupKey(11, E2E::newGroupKey(), 1);
        QVERIFY(SecretStore::instance().read(QStringLiteral("gk_11")).ok());
        // The assistant message is flushed to preferences at once, so its key exists on disk
        // before the deletion.
        auto m = std::make_shared<QiroMessage>(QiroMessage::text(
            QStringLiteral("q1"), QStringLiteral("merhaba Qiro"), QDateTime::currentDateTime()));
        qiroManager().add(m);
        qiroManager()._flushPersist();
        PrefStore *prefs = settings().prefs();
        QVERIFY(prefs->contains(qiroManager()._prefsKey()));
        settings().setStr(QStringLiteral("ntf.soundPath"), QStringLiteral("zil.wav")); // a setting, stays
        // The host is written to preferences. It must survive the deletion, as the contains check
        // further down shows.
        prefs->setString(authkey::host, server->host());
        svc().connect();
        QVERIFY(server->waitForClients(1, 20000));
        server->send(nlohmann::json{{"t", "pong"}});
        QTRY_VERIFY_WITH_TIMEOUT(svc().connected, 20000);
        // The "state" would flush the outbox; this one is still queued.
        QCOMPARE(svc().outbox.size(), 1);

        // A decrypted attachment of this account in the private folder.
        const std::optional<QString> copy =
            tempfiles::writePrivateFile(QStringLiteral("dec_ek.pdf"), "gizli");
        QVERIFY(copy && QFileInfo::exists(*copy));

        // The delete request must carry token "T". Afterwards only the login screen is left on the
        // stack (depth 1), with no overlay open and no connection.
        server->onHttp(QStringLiteral("/auth/delete"),
                       [](const HttpRequest &) { return reply(200, R"({"ok":true})"); });
        Page *page = accountPage();
        click(navRow(page, QStringLiteral("Hesabı sil")));
        click(buttonText(overlay()->top(), QStringLiteral("Sil")));
        LoginScreen *login = waitTop<LoginScreen>(nav());
        QVERIFY(login);
        // Gone at once, not when the app quits.
        QVERIFY(!QFileInfo::exists(*copy));
        QVERIFY(!QFileInfo::exists(tempfiles::privateFolderPath()));
        QCOMPARE(nav()->depth(), 1);
        QCOMPARE(overlay()->count(), 0);
        QCOMPARE(server->httpRequestsTo(QStringLiteral("/auth/delete")).first().json()["token"], "T");
        QVERIFY(server->waitForNoClients(20000));

        // Gone from memory...
        QVERIFY(!svc().token && !svc().email && !svc().phone && !svc().tivuId);
        QVERIFY(svc().outbox.isEmpty());
        QVERIFY(!E2E::hasGroupKey(11));
        QVERIFY(qiroManager().items.isEmpty());
        QVERIFY(E2E::ready()); // the device key belongs to the installation
        // ...and nothing writes it back.
        qiroManager()._flushPersist();
        QCoreApplication::processEvents();
        prefs->flush();

        // On disk: the preference file and a fresh read of the sealed store.
        QFile file(JsonFilePrefStore::defaultPath());
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QJsonObject stored = QJsonDocument::fromJson(file.readAll()).object();
        // None of the account's keys may remain in the preference file; QVERIFY2 names the key
        // that is found.
        for (const QString &key : {authkey::email, authkey::phone, authkey::id, qiroManager()._prefsKey()})
            QVERIFY2(!stored.contains(key), qPrintable(key));
        // Ordinary settings survive. The stored key of "ntf.soundPath" carries a "set." prefix.
        QCOMPARE(stored.value(QStringLiteral("set.ntf.soundPath")).toString(), QStringLiteral("zil.wav"));
        QVERIFY(stored.contains(authkey::host));
        // A new SealedFileStore reads from disk, not from the instance the app used. With
        // value_or("?"), a failed list gives ["?"], which fails the compare instead of passing as
        // empty.
        auto reread = SealedFileStore::createDefault();
        QVERIFY(!reread->read(authkey::token).ok());
        QCOMPARE(reread->list(QStringLiteral("gk_")).value_or(QStringList{QStringLiteral("?")}),
                 QStringList());
        // The "e2e_seed" entry stays, matching E2E::ready() staying true above.
        QVERIFY(reread->read(QStringLiteral("e2e_seed")).ok());
        // The outbox read back holds nothing of the account.
        svc().loadOutbox();
        QVERIFY(svc().outbox.isEmpty());
        shoot(login, QStringLiteral("account_deleted_login"));
        // E2E is reset again so the real stores' keys are not carried into later slots.
        E2E::reset();
    }

    void pagePictures()
    {
        // A two-word name is shown on each screen for the pictures. Each open() pushes onto the
        // previous page, and the name is cleared at the end so later slots start with none.
        svc().displayName = QStringLiteral("Ayşe Yılmaz");
        shoot(open(makeAccountCenterScreen()), QStringLiteral("account_center"));
        shoot(open(makeAccountScreen()), QStringLiteral("account_page"));
        shoot(open(makeDevicesScreen()), QStringLiteral("account_devices"));
        shoot(open(makeSubscriptionScreen()), QStringLiteral("account_subscription"));
        shoot(open(makeDesktopLinkScreen()), QStringLiteral("account_desktop_link"));
        svc().displayName.reset();
    }
};

TIVU_TEST_MAIN(TestAccountPages)
#include "tst_account_pages.moc"

// The contacts page, adding a contact (by identifier and by the camera
// scanner), the own number and QR code, the invitation page with its share
// targets and fallbacks, and the in-window share sheet.
#include "messaging/contacts_test_util.h"

#include "messaging/contacts/add_contact_screen.h"
#include "messaging/contacts/contacts_screen.h"
#include "messaging/contacts/invite_links.h"
#include "messaging/contacts/invite_screen.h"
#include "messaging/contacts/qr_scan_screen.h"
#include "platform/desktop/desktop_url_opener.h"
#include "platform/qr_scanner.h"
#include "platform/webrtc.h"
#include "support/desktop_profile.h"
#include "ui/buttons/floating_button.h"
#include "ui/buttons/text_button.h"
#include "ui/widgets/qr_view.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>

using namespace tivu;
using namespace tivu::test;

namespace
{

// A scanner the test drives: it reports what the test tells it to.
class ScriptedScanner : public QrScanner
{
public:
    // Every scanner made through the factory records itself in last(), so a test can reach the
    // scanner a page built for itself. A newer scanner replaces the older one there, which is how
    // the second page in scannerShowsWhyTheCameraFailed reaches its own scanner.
    explicit ScriptedScanner(QObject *parent) : QrScanner(parent), _frames(new RtcVideoFrames(this))
    {
        last() = this;
    }
    ~ScriptedScanner() override
    {
        // Cleared only while the slot still points here, so destroying an older scanner after a
        // newer one exists leaves the newer pointer in place.
        if (last() == this)
            last() = nullptr;
    }
    // Counts calls instead of opening a camera; tests compare starts to check that the page
    // started scanning exactly once.
    void start() override { ++starts; }
    void stop() override { ++stops; }
    RtcVideoFrames *frames() override { return _frames; }
    // The signal is emitted directly, so the page's detection handler has already run when see()
    // returns and the test can check its effect on the next line.
    void see(const QStringList &codes) { Q_EMIT detected(codes); }
    // Reports a failure as a real scanner would: a scanner error code plus free-form details,
    // which may be empty.
    void breakDown(const QString &code, const QString &details) { Q_EMIT failed(code, details); }

    // A function-local static returned by reference, so the constructor and destructor can assign
    // it and tests can read it without an instance.
    static ScriptedScanner *&last()
    {
        static ScriptedScanner *s = nullptr;
        return s;
    }
    int starts = 0;
    int stops = 0;

private:
    RtcVideoFrames *_frames;
};

// The system behind the real desktop opener: a desktop profile naming a
// program for each handled scheme, and the toolkit's URL handlers recording
// what would open. A scheme left without a handler is refused, as the
// offscreen platform refuses every address, like a system with no handler.
class SystemUrls : public QObject
{
    Q_OBJECT
public:
    // Every address the toolkit handed to open(), in order; an address whose scheme has no handler
    // never reaches this list.
    QList<QUrl> urls;
    // The desktop profile is built from the same scheme list, so at the start each handled scheme
    // also has a named program.
    explicit SystemUrls(const QStringList &schemes) : _schemes(schemes), _profile(schemes)
    {
        for (const QString &s : _schemes)
            QDesktopServices::setUrlHandler(s, this, "open");
    }
    ~SystemUrls() override
    {
        // Only the schemes still listed are unset here; refuse() has already removed its scheme
        // from both the toolkit and the list. std::as_const keeps the range loop from detaching
        // the list.
        for (const QString &s : std::as_const(_schemes))
            QDesktopServices::unsetUrlHandler(s);
    }
    // Nothing handles scheme any more.
    void refuse(const QString &scheme)
    {
        // All three steps are needed. The toolkit stops taking the address, the destructor no
        // longer unsets the scheme, and the profile no longer names a program for it.
        QDesktopServices::unsetUrlHandler(scheme);
        _schemes.removeAll(scheme);
        _profile.forget(scheme);
    }
    // The desktop names no program for scheme, while the toolkit still takes
    // the address (as a system's opener says yes before it finds nothing).
    void forgetProgram(const QString &scheme) { _profile.forget(scheme); }
public Q_SLOTS:
    // The toolkit calls this slot by the name passed to setUrlHandler, so its name and its single
    // QUrl parameter must stay as they are.
    void open(const QUrl &url) { urls << url; }

private:
    QStringList _schemes;
    DesktopProfile _profile;
};

// Our own reading of URI-component encoding, to check the page's against.
QByteArray uriComponent(const QString &text)
{
    QByteArray out;
    // Works on the UTF-8 bytes rather than on characters, so a non-ASCII letter such as "ş" (bytes
    // C5 9F) becomes two escapes, "%C5%9F".
    for (const char c : text.toUtf8()) {
        // Bytes of 0x80 and above are negative as char; reading them as unsigned keeps both the
        // range tests and the hex number positive.
        const auto u = static_cast<unsigned char>(c);
        // Letters, digits and -_.!~*'() are left as they are; every other byte, space and newline
        // included, is escaped.
        if ((u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') ||
            QByteArray("-_.!~*'()").contains(c))
            out += c;
        else
            out += '%' + QByteArray::number(u, 16).rightJustified(2, '0').toUpper();
    }
    return out;
}

} // namespace

// One HomeEnv serves every test. It starts once in initTestCase and is reset before each test, so
// state changed by one test does not reach the next.
class TestContacts : public QObject
{
    Q_OBJECT

    HomeEnv env;
    // Rebuilt in each init, so every test starts with http, https, mailto and sms all handled,
    // whatever refuse() or forgetProgram() did earlier.
    std::unique_ptr<SystemUrls> opener;
    FakeServer *server() const { return env.server; }

    QString expectedMessage(const QString &id) const
    {
        // Builds the expected invitation independently of the page: a three-line text whose link
        // is the fake server's host followed by /i/ and the number. Tests compare the page's
        // label, the clipboard, the share sheet and the encoded share links against it.
        return QStringLiteral(
                   "🔒 Seni Tivu'ya davet ediyorum — gizli, uçtan uca şifreli sohbet.\n👉 https://") +
               server()->host() + QStringLiteral("/i/") + id +
               QStringLiteral("\n(Bağlantıya dokun: uygulama açılır ve beni otomatik ekler. Kurulu değilse "
                              "önce indirir.)");
    }

private Q_SLOTS:
    void initTestCase()
    {
        env.start(this);
        // A scale of 1.0 keeps message bars at their real lengths, so the 4000 and 2000
        // millisecond durations checked below are the page's own values.
        SnackHost::setTimeScale(1.0);
    }
    void init()
    {
        env.reset();
        svc().hadState = false;
        // The number 100200 is what the invitation texts and the number badge are checked against.
        // The address is cleared, so the add-contact page starts with no QR code.
        svc().tivuId = QStringLiteral("100200");
        svc().email = QStringLiteral("ayse@ornek.test");
        svc().address.reset();
        Clipboard::setInstance(std::make_unique<MemoryClipboard>());
        // The real desktop opener is installed over the fake system in SystemUrls, so share
        // targets take the opener's full path through the toolkit and the desktop profile.
        UrlOpener::setInstance(std::make_unique<DesktopUrlOpener>());
        opener = std::make_unique<SystemUrls>(QStringList{QStringLiteral("http"), QStringLiteral("https"),
                                                          QStringLiteral("mailto"), QStringLiteral("sms")});
        // Each scan page then gets a ScriptedScanner instead of a camera.
        QrScanner::setFactory([](QObject *parent) { return std::make_unique<ScriptedScanner>(parent); });
    }
    void cleanup()
    {
        // Whatever a test did to the fake server's connection refusal, the next test can still
        // connect.
        QVERIFY(server()->setRefuseConnections(false));
        opener.reset();
        env.finish();
        svc().tivuId.reset();
        svc().email.reset();
        // An empty factory leaves no scanner for code that runs after the tests, and
        // noScannerAtAllFails sets the same state on purpose.
        QrScanner::setFactory({});
    }

    // --- contacts page ---

    void contactsPageOffersTheInvitation()
    {
        PageWindow w(new ContactsScreen);
        const QString msg =
            QStringLiteral("Rehber eşleştirmesi masaüstünde yok. Kişi eklemek için Tivu No kullan.");
        // On the desktop the page never loads a contact list; it shows its explanatory error at
        // once instead of a spinner.
        QVERIFY(!w.page->isLoading());
        QCOMPARE(w.page->errorText(), msg);
        QVERIFY(hasLabel(w.page, msg));
        shoot(w.page, QStringLiteral("contacts_page"));
        // "Tekrar dene" gives the same page and sends nothing.
        click(buttonWithText(w.page, QStringLiteral("Tekrar dene")));
        QCOMPARE(w.page->errorText(), msg);
        // The service was never connected in this test, so the server having no frames proves that
        // retrying sent nothing.
        QVERIFY(server()->frames().isEmpty());

        click(buttonWithText(w.page, QStringLiteral("Yine de davet linki paylaş")));
        QCOMPARE(w.overlays()->count(), 1);
        QCOMPARE(shareSheetText(w.overlays()), inviteText());
        shoot(w.page, QStringLiteral("contacts_share_sheet"));
        // The copy button inside the sheet both fills the clipboard and closes the sheet; the bar
        // confirms the copy after the sheet has gone.
        click(w.overlays()->top()->findChild<QAbstractButton *>(QStringLiteral("shareCopy")));
        QCOMPARE(Clipboard::instance().text(), inviteText());
        QTRY_COMPARE(w.overlays()->count(), 0);
        QCOMPARE(w.snacks()->currentText(), QStringLiteral("Kopyalandı"));

        click(w.page->inviteButton());
        QVERIFY(qobject_cast<InviteScreen *>(w.nav()->top()));
    }

    void inviteTextLines_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<int>("lines");
        QTest::addColumn<QString>("ends");
        // With a number the text has three lines and ends with the tap hint. Without one it is a
        // single line ending with the download path.
        QTest::newRow("with number") << "100200" << 3 << "(Dokun: uygulama açılır ve beni otomatik ekler.)";
        QTest::newRow("without number") << "" << 1 << "/apk/tivu.apk";
    }
    void inviteTextLines()
    {
        QFETCH(QString, id);
        QFETCH(int, lines);
        QFETCH(QString, ends);
        // An empty id in the data table stands for no number, since a data column cannot hold an
        // empty optional.
        const QString t = inviteText(id.isEmpty() ? std::nullopt : std::optional<QString>(id));
        QCOMPARE(t.split(u'\n').size(), lines);
        QVERIFY(
            t.startsWith(QStringLiteral("Seni Tivu'ya davet ediyorum — gizli, uçtan uca şifreli sohbet.")));
        QVERIFY2(t.endsWith(ends), qPrintable(t));
        // Only with a number does the second line carry the connect link, that is, the server's
        // host followed by /i/100200.
        if (!id.isEmpty())
            QCOMPARE(t.split(u'\n').at(1),
                     QStringLiteral("Bağlan: https://") + server()->host() + QStringLiteral("/i/100200"));
    }

    // --- adding by identifier ---

    void addByIdentifier_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("enter");
        // The typed text is trimmed before sending, so surrounding spaces never reach the server,
        // and text that is empty after trimming sends nothing.
        QTest::addColumn<QString>("sent"); // empty: nothing sent
        QTest::newRow("spaces around, button") << "  ali@x  " << false << "ali@x";
        QTest::newRow("spaces around, Enter") << " 100301 " << true << "100301";
        QTest::newRow("only spaces") << "   " << false << "";
        QTest::newRow("empty, Enter") << "" << true << "";
    }
    void addByIdentifier()
    {
        QFETCH(QString, typed);
        QFETCH(bool, enter);
        QFETCH(QString, sent);
        connectService();
        PageWindow w(new AddContactScreen);
        // Frames from connecting and from opening the page are dropped, so only what the typing
        // causes is counted.
        server()->clearFrames();
        typeText(w.page->field(), typed);
        if (enter)
            QTest::keyClick(w.page->field(), Qt::Key_Return);
        else
            click(w.page->addButton());
        if (sent.isEmpty()) {
            // A ping marks the end: nothing came before it.
            svc().heartbeatTick();
            QVERIFY(server()->waitForFrame(QStringLiteral("ping")));
            QVERIFY(framesOf(server(), "addContact").isEmpty());
            QVERIFY(!w.snacks()->isShowing());
            // When nothing is sent, the field keeps exactly what was typed, spaces included.
            QCOMPARE(w.page->field()->text(), typed);
            return;
        }
        const auto f = server()->waitForFrame(QStringLiteral("addContact"));
        QVERIFY(f);
        QCOMPARE(f->json, json({{"t", "addContact"}, {"query", sent.toStdString()}}));
        // The bar quotes the trimmed query, e.g. a typed "  ali@x  " is shown as "ali@x" in
        // quotes, followed by the adding note.
        QCOMPARE(w.snacks()->currentText(), QLatin1Char('"') + sent + QStringLiteral("\" ekleniyor…"));
        QCOMPARE(w.snacks()->currentDuration(), 4000);
        // The field is emptied only after a send, ready for the next entry.
        QVERIFY(w.page->field()->text().isEmpty());
    }

    void addOfflineKeepsTheField()
    {
        // Never connected: the command has nowhere to go.
        PageWindow w(new AddContactScreen);
        typeText(w.page->field(), QStringLiteral(" veli@x "));
        click(w.page->addButton());
        QCOMPARE(w.snacks()->currentText(),
                 QStringLiteral("Bağlantı yok — yeniden bağlanılıyor, birazdan tekrar dene"));
        // An offline attempt keeps the untrimmed text, so the user can retry without typing it
        // again.
        QCOMPARE(w.page->field()->text(), QStringLiteral(" veli@x "));
        QVERIFY(framesOf(server(), "addContact").isEmpty());
    }

    void ownNumberAndCodeFollowTheService()
    {
        svc().tivuId.reset();
        svc().email.reset();
        PageWindow w(new AddContactScreen, 420, 980);
        // No number stored: no card. No address yet: the spinner, copying off.
        QVERIFY(!w.page->ownCard()->isVisibleTo(w.page));
        QVERIFY(w.page->qrWaiting()->isVisibleTo(w.page));
        QVERIFY(!w.page->qrView()->isVisibleTo(w.page));
        QVERIFY(!w.page->copyAddressButton()->isEnabled());
        shoot(w.page, QStringLiteral("add_contact_waiting"));

        svc().tivuId = QStringLiteral("100200");
        svc().email = QStringLiteral("ayse@ornek.test");
        // The address arrives in the server's opening state. The page, already shown, updates
        // itself from the service without being reopened, which is why the checks below wait with
        // QTRY.
        env.state["address"] = "tivu:ayse-7f3a";
        connectService();
        QTRY_VERIFY(w.page->ownCard()->isVisibleTo(w.page));
        QCOMPARE(w.page->numberLabel()->text(), QStringLiteral("Tivu no: 100200"));
        QCOMPARE(w.page->emailLabel()->text(), QStringLiteral("ayse@ornek.test"));
        QVERIFY(w.page->qrView()->isVisibleTo(w.page));
        QVERIFY(!w.page->qrWaiting()->isVisibleTo(w.page));
        QCOMPARE(w.page->qrView()->text(), QStringLiteral("tivu:ayse-7f3a"));
        // A module count above zero shows that a code was actually encoded, not just that the text
        // was stored.
        QVERIFY(w.page->qrView()->moduleCount() > 0);
        QVERIFY(w.page->copyAddressButton()->isEnabled());
        shoot(w.page, QStringLiteral("add_contact"));

        click(w.page->copyAddressButton());
        QCOMPARE(Clipboard::instance().text(), QStringLiteral("tivu:ayse-7f3a"));
        QCOMPARE(w.snacks()->currentText(), QStringLiteral("Adres kopyalandı"));
        click(w.page->findChild<QAbstractButton *>(QStringLiteral("copyNumber")));
        QCOMPARE(Clipboard::instance().text(), QStringLiteral("100200"));
        // The second bar queues behind the first instead of replacing it, so its text is read from
        // the queue.
        QCOMPARE(w.snacks()->queuedTexts().value(0), QStringLiteral("Tivu no kopyalandı"));
    }

    // --- the scanner ---

    void scannerAddsTheFirstCodeOnce()
    {
        connectService();
        PageWindow w(new AddContactScreen);
        server()->clearFrames();
        click(w.page->scanButton());
        auto *scan = qobject_cast<QrScanScreen *>(w.nav()->top());
        QVERIFY(scan);
        QCOMPARE(scan->title(), QStringLiteral("QR tara"));
        ScriptedScanner *cam = ScriptedScanner::last();
        QVERIFY(cam);
        // QTRY because the page starts the scanner some time after it is pushed, not while it is
        // being constructed.
        QTRY_COMPARE(cam->starts, 1);
        // An empty code is ignored and the page stays.
        cam->see({QString()});
        QCOMPARE(w.nav()->top(), scan);
        // Of several codes only the first counts; later detections do nothing.
        cam->see({QStringLiteral("100301"), QStringLiteral("100302")});
        // Calls the page's handler directly to show that the page itself ignores detections once
        // it is done, not merely that the scanner stopped reporting.
        scan->_onDetect({QStringLiteral("100303")});
        QVERIFY(scan->isDone());
        QTRY_COMPARE(w.nav()->top(), w.page);
        const auto f = server()->waitForFrame(QStringLiteral("addContact"));
        QVERIFY(f);
        QCOMPARE(f->json["query"], "100301");
        svc().heartbeatTick();
        QVERIFY(server()->waitForFrame(QStringLiteral("ping")));
        // The ping marker proves that the later detections sent no second addContact.
        QCOMPARE(framesOf(server(), "addContact").size(), 1);
    }

    void leavingTheScannerAddsNothing()
    {
        connectService();
        PageWindow w(new AddContactScreen);
        server()->clearFrames();
        click(w.page->scanButton());
        QVERIFY(qobject_cast<QrScanScreen *>(w.nav()->top()));
        // Escape pops the scan page without a detection, so nothing may be sent.
        QTest::keyClick(w.nav()->top(), Qt::Key_Escape);
        QTRY_COMPARE(w.nav()->top(), w.page);
        svc().heartbeatTick();
        QVERIFY(server()->waitForFrame(QStringLiteral("ping")));
        QVERIFY(framesOf(server(), "addContact").isEmpty());
    }

    void scannerShowsWhyTheCameraFailed()
    {
        PageWindow w(new QrScanScreen);
        ScriptedScanner *cam = ScriptedScanner::last();
        QVERIFY(cam);
        cam->breakDown(QrScanner::noCamera(), QStringLiteral("Bu bilgisayarda kamera bulunamadı."));
        // In Turkish, never the scanner's error code.
        QCOMPARE(w.page->failureText(), QStringLiteral("Kamera açılamadı.\nBağlı bir kamera bulunamadı.\n"
                                                       "Bu bilgisayarda kamera bulunamadı."));
        shoot(w.page, QStringLiteral("qr_scan_failed"));
        // Without details there is no last line.
        PageWindow w2(new QrScanScreen);
        // The second page made a newer scanner, so last() now points at it and not at the first
        // page's scanner.
        ScriptedScanner::last()->breakDown(QrScanner::unavailable(), QString());
        QCOMPARE(w2.page->failureText(),
                 QStringLiteral("Kamera açılamadı.\nBu sistemde QR tarama desteklenmiyor."));
    }

    void noScannerAtAllFails()
    {
        QrScanner::setFactory({});
        PageWindow w(new QrScanScreen);
        // With no factory there is no scanner at all; the page reports the failure itself,
        // possibly after being shown, hence the wait.
        QTRY_VERIFY(w.page->failureText().startsWith(QStringLiteral("Kamera açılamadı.\n")));
    }

    // --- invitations ---

    void invitePageShowsNumberAndMessage()
    {
        PageWindow w(new InviteScreen, 420, 900);
        QVERIFY(w.page->numberBadge()->isVisibleTo(w.page));
        QCOMPARE(w.page->numberBadge()->text(), QStringLiteral("No: 100200"));
        QCOMPARE(w.page->messageLabel()->text(), expectedMessage(QStringLiteral("100200")));
        // The page offers six share tiles; the data rows below cover the tiles that open an
        // address.
        QCOMPARE(w.page->tiles().size(), 6);
        shoot(w.page, QStringLiteral("invite_page"));

        svc().tivuId.reset();
        PageWindow w2(new InviteScreen, 420, 900);
        QVERIFY(!w2.page->numberBadge()->isVisibleTo(w2.page));
        const QString msg = w2.page->messageLabel()->text();
        // Without a number there is no badge, and the message drops to two lines: the invitation
        // and a download link ending with the package path.
        QCOMPARE(msg.split(u'\n').size(), 2);
        QVERIFY(msg.split(u'\n').at(1).startsWith(QStringLiteral("📲 İndir: https://")));
        QVERIFY(msg.endsWith(QStringLiteral("/apk/tivu.apk")));
    }

    void shareTargetsOpenTheirLinks_data()
    {
        QTest::addColumn<QString>("tile");
        // %LINK% is replaced in the test by the encoded invitation link, because one share target
        // carries the link separately before the text.
        QTest::addColumn<QString>("prefix"); // the address before the encoded message
        QTest::newRow("WhatsApp") << "WhatsApp"
                                  << "https://wa.me/?text=";
        QTest::newRow("Telegram") << "Telegram"
                                  << "https://t.me/share/url?url=%LINK%&text=";
        QTest::newRow("SMS") << "SMS"
                             << "sms:?body=";
        QTest::newRow("E-posta") << "E-posta"
                                 << "mailto:?subject=Tivu%20davetiyesi&body=";
    }
    void shareTargetsOpenTheirLinks()
    {
        QFETCH(QString, tile);
        QFETCH(QString, prefix);
        PageWindow w(new InviteScreen);
        const QString link = QStringLiteral("https://") + server()->host() + QStringLiteral("/i/100200");
        const QByteArray encoded = uriComponent(expectedMessage(QStringLiteral("100200")));
        // Checks our own encoder first: spaces and newlines must come out as %20 and %0A, so a
        // match with the page's encoding is meaningful.
        QVERIFY(encoded.contains("%20") && encoded.contains("%0A") && !encoded.contains(' '));
        QCOMPARE(w.page->encodedMessage(), encoded);
        click(w.page->tile(tile));
        QTRY_COMPARE(opener->urls.size(), 1);
        // The expected address is the prefix, then the encoded message. For the row with a link,
        // the encoded link replaces the placeholder first.
        const QByteArray expected = prefix.toUtf8().replace("%LINK%", uriComponent(link)) + encoded;
        // Compares the encoded bytes, so any difference in escaping shows, not only a difference
        // in the decoded address.
        QCOMPARE(opener->urls.first().toEncoded(), expected);
        // Opened: nothing else happens.
        QCOMPARE(w.overlays()->count(), 0);
        QVERIFY(!w.snacks()->isShowing());
    }

    // The fallback runs when nothing takes the address, and also when the
    // toolkit would still say it opened one (as a system's opener says yes
    // before it finds nothing) but the desktop names no program for it.
    void refusedTargetFallsBack_data()
    {
        QTest::addColumn<QString>("tile");
        QTest::addColumn<QString>("scheme");
        QTest::addColumn<bool>("toolkitTakesIt");
        QTest::newRow("nothing takes sms") << "SMS"
                                           << "sms" << false;
        QTest::newRow("no mail program") << "E-posta"
                                         << "mailto" << true;
    }
    void refusedTargetFallsBack()
    {
        QFETCH(QString, tile);
        QFETCH(QString, scheme);
        QFETCH(bool, toolkitTakesIt);
        if (toolkitTakesIt) {
            // The toolkit still has a handler, but the profile names no program for the scheme;
            // the opener must treat this as a failure.
            opener->forgetProgram(scheme);
        } else {
            // Only the offscreen platform refuses an address that has no handler; elsewhere the
            // system might really open it, so the row is skipped.
            if (QGuiApplication::platformName() != QLatin1String("offscreen"))
                QSKIP("needs a platform that opens no address");
            opener->refuse(scheme);
        }
        PageWindow w(new InviteScreen);
        click(w.page->tile(tile));
        const QString msg = expectedMessage(QStringLiteral("100200"));
        QTRY_COMPARE(w.snacks()->currentText(),
                     QStringLiteral("Uygulama açılamadı — davet metni kopyalandı"));
        // In both cases the recording handler received nothing, so the fallback ran without the
        // address being passed on.
        QVERIFY(opener->urls.isEmpty());
        QCOMPARE(Clipboard::instance().text(), msg);
        QCOMPARE(w.snacks()->currentDuration(), 2000);
        // The fallback both copies the message and opens the share sheet with the same text, with
        // a 2000 millisecond bar.
        QCOMPARE(shareSheetText(w.overlays()), msg);
        if (!toolkitTakesIt)
            shoot(w.page, QStringLiteral("invite_fallback"));
    }

    void instagramCopiesFirst_data()
    {
        QTest::addColumn<bool>("opens");
        QTest::newRow("site opens") << true;
        QTest::newRow("site refused") << false;
    }
    void instagramCopiesFirst()
    {
        QFETCH(bool, opens);
        if (!opens) {
            if (QGuiApplication::platformName() != QLatin1String("offscreen"))
                QSKIP("needs a platform that opens no address");
            opener->refuse(QStringLiteral("https"));
        }
        PageWindow w(new InviteScreen);
        click(w.page->tile(QStringLiteral("Instagram")));
        // The text is copied in both cases; only the bar differs, depending on whether the site
        // opened.
        QTRY_COMPARE(w.snacks()->currentText(),
                     opens ? QStringLiteral("Metin kopyalandı — Instagram'da DM'e yapıştır")
                           : QStringLiteral("Uygulama açılamadı — davet metni kopyalandı"));
        // value(0) yields an empty QUrl when nothing was opened, and its encoding is an empty byte
        // array, so one comparison covers both rows.
        QCOMPARE(opener->urls.value(0).toEncoded(),
                 opens ? QByteArray("https://www.instagram.com") : QByteArray());
        QCOMPARE(Clipboard::instance().text(), expectedMessage(QStringLiteral("100200")));
        QCOMPARE(w.snacks()->currentDuration(), 2000);
        // On refusal the fallback share sheet stays open; when the site opens there is no sheet.
        QCOMPARE(w.overlays()->count(), opens ? 0 : 1);
    }

    void otherOpensTheSheetWithoutCopying()
    {
        PageWindow w(new InviteScreen);
        // A known earlier clipboard text shows that this tile leaves the clipboard alone.
        Clipboard::instance().setText(QStringLiteral("önceki"));
        click(w.page->tile(QStringLiteral("Diğer")));
        QVERIFY(opener->urls.isEmpty());
        QCOMPARE(Clipboard::instance().text(), QStringLiteral("önceki"));
        QCOMPARE(shareSheetText(w.overlays()), expectedMessage(QStringLiteral("100200")));
        // The sheet is closed, so the following clicks reach the page and not the overlay.
        w.overlays()->closeAll();

        click(w.page->copyButton());
        QCOMPARE(Clipboard::instance().text(), expectedMessage(QStringLiteral("100200")));
        QCOMPARE(w.snacks()->currentText(), QStringLiteral("Davet metni kopyalandı"));
        click(w.page->addContactButton());
        QVERIFY(qobject_cast<AddContactScreen *>(w.nav()->top()));
    }
};

TIVU_TEST_MAIN(TestContacts)
#include "tst_contacts.moc"

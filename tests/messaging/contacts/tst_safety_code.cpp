// The safety-code page: the code grouped by five, progress until this chat's
// code is there, the verify button only after it, and a verified mark only
// from this chat's code or from the answer to this page's own request.
#include "messaging/search_test_util.h"

#include "core/core_texts.h"
#include "messaging/contacts/security_verify_screen.h"
#include "ui/buttons/busy_button.h"

using namespace tivu;
using namespace tivu::test;

// Each test drives a SecurityVerifyScreen against the fake server. The screen asks with a getCode
// frame and waits for a secCode frame for its own chat. Clicking verify sends verifyCode, and the
// badge appears only after a secVerified answer that belongs to this page's request.
class TestSafetyCode : public QObject
{
    Q_OBJECT

    HomeEnv env;
    FakeServer *server() const { return env.server; }
    using Window = ListPageWindow<SecurityVerifyScreen>;

    // Chat ids 12 and 30 match the contactId values that init puts into the contacts list, so each
    // page has a known public key to check against.
    static Chat zeynep() { return Chat(QStringLiteral("direct"), 12, QStringLiteral("Zeynep")); }
    static Chat mehmet() { return Chat(QStringLiteral("direct"), 30, QStringLiteral("Mehmet")); }

    // Builds a secCode frame. The verified field is left out when no value is given, as in
    // openedOfflineGetsTheCodeOnReturn, so the page must cope without it.
    static json code(qint64 chatId, const char *text, std::optional<bool> verified = std::nullopt)
    {
        json j = {{"t", "secCode"}, {"chatId", chatId}, {"code", text}};
        if (verified)
            j["verified"] = *verified;
        return j;
    }

    // Opens the page and waits for its request; the code is not there yet.
    std::unique_ptr<Window> open(const Chat &chat)
    {
        // Clearing the frames first means the wait below matches this page's getCode request and
        // not one sent by an earlier page in the same test.
        server()->clearFrames();
        auto w = std::make_unique<Window>(new SecurityVerifyScreen(chat));
        // The checks run inside a void lambda because QVERIFY and QCOMPARE return from the
        // enclosing function on failure, and open itself returns a unique_ptr.
        [&] {
            const auto f = server()->waitForFrame(QStringLiteral("getCode"));
            QVERIFY(f);
            QCOMPARE(f->json.dump(), json({{"t", "getCode"}, {"chatId", chat.chatId}}).dump());
        }();
        return w;
    }

private Q_SLOTS:
    void initTestCase() { env.start(this); }
    // The contacts' keys as the server hands them out.
    static QString key(char c) { return QString::fromLatin1(QByteArray(32, c).toBase64()); }

    // Each contact gets the base64 of 32 repeated bytes as its key. Zeynep's is built from 'z' and
    // Mehmet's from 'm', so a test can later swap one for a different key.
    void init()
    {
        env.reset();
        clearSearchState();
        env.state["contacts"] =
            json::array({{{"contactId", 12}, {"name", "Zeynep"}, {"pubkey", key('z').toStdString()}},
                         {{"contactId", 30}, {"name", "Mehmet"}, {"pubkey", key('m').toStdString()}}});
    }
    void cleanup()
    {
        // Puts back a getCode handler that answers nothing, so the auto-reply installed by
        // openedOfflineGetsTheCodeOnReturn does not reach later tests. It also lets connections
        // through again after the offline tests.
        server()->onFrame(QStringLiteral("getCode"), [](const WsFrame &) { return std::vector<json>{}; });
        QVERIFY(server()->setRefuseConnections(false));
        env.finish();
    }

    // _grouped drops the spaces and regroups by five. For example, "AB CDEFG HIJKL" becomes the 12
    // characters ABCDEFGHIJKL, shown as "ABCDE FGHIJ KL". Exactly ten characters leave no trailing
    // group, and empty input stays empty.
    void grouping_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("shown");
        QTest::newRow("12 with spaces") << "AB CDEFG HIJKL"
                                        << "ABCDE FGHIJ KL";
        QTest::newRow("exactly 10") << "ABCDEFGHIJ"
                                    << "ABCDE FGHIJ";
        QTest::newRow("short") << "12 3"
                               << "123";
        QTest::newRow("empty") << ""
                               << "";
    }
    void grouping()
    {
        QFETCH(QString, code);
        QFETCH(QString, shown);
        QCOMPARE(SecurityVerifyScreen::_grouped(code), shown);
    }

    void codeThenVerified()
    {
        connectAndClear(server());
        auto w = open(zeynep());
        QCOMPARE(w->page->title(), QStringLiteral("Güvenlik doğrulama"));
        QVERIFY(w->page->isSpinnerShown());
        QVERIFY(!w->page->verifyButton()->isEnabled());
        shoot(w->page, QStringLiteral("safety_waiting"));

        // Another chat's code changes nothing here.
        server()->send(code(99, "ZZZZZ ZZZZZ", true));
        // Waiting until the service has recorded chat 99's code proves the frame was handled. Only
        // then does checking that the spinner and badge are unchanged mean anything.
        QTRY_COMPARE(svc().secCodeChatId, std::optional<qint64>(99));
        settle();
        QVERIFY(w->page->isSpinnerShown());
        QVERIFY(!w->page->isBadgeShown());

        server()->send(code(12, "ABCDE FGHIJ KL", false));
        QTRY_COMPARE(w->page->shownCode(), QStringLiteral("ABCDE FGHIJ KL"));
        QVERIFY(!w->page->isSpinnerShown());
        QVERIFY(w->page->verifyButton()->isEnabled());
        QCOMPARE(w->page->verifyButton()->text(), QStringLiteral("Kodları karşılaştırdım, doğrula"));
        shoot(w->page, QStringLiteral("safety_code"));

        click(w->page->verifyButton());
        const auto f = server()->waitForFrame(QStringLiteral("verifyCode"));
        QVERIFY(f);
        QCOMPARE(f->json.dump(), json({{"t", "verifyCode"}, {"chatId", 12}}).dump());
        // The snack appears once the request is sent, but the badge still waits for the server's
        // secVerified answer.
        QTRY_COMPARE(w.get()->snacks()->currentText(),
                     QStringLiteral("Bağlantı doğrulandı olarak işaretlendi"));
        // Not until the server says so.
        QVERIFY(!w->page->isBadgeShown());
        server()->send({{"t", "secVerified"}, {"verified", true}});
        QTRY_VERIFY(w->page->isBadgeShown());
        // Once verified, the button stays visible but is disabled and relabelled, so the code
        // cannot be verified twice.
        QVERIFY(!w->page->verifyButton()->isEnabled());
        QCOMPARE(w->page->verifyButton()->text(), QStringLiteral("Zaten doğrulandı"));
        shoot(w->page, QStringLiteral("safety_verified"));
    }

    // Zeynep's page asked for verification and was left; the answer comes
    // while Mehmet's page is open.
    void lateAnswerForAnotherContact_data()
    {
        QTest::addColumn<bool>("mehmetVerified");
        QTest::addColumn<bool>("lateAnswer");
        QTest::newRow("late true marks nothing") << false << true;
        QTest::newRow("late false erases nothing") << true << false;
    }
    // Zeynep's verifyCode is still unanswered when her page is closed. The secVerified that
    // arrives on Mehmet's page must neither add nor remove Mehmet's mark, whichever value it
    // carries.
    void lateAnswerForAnotherContact()
    {
        QFETCH(bool, mehmetVerified);
        QFETCH(bool, lateAnswer);
        connectAndClear(server());
        {
            auto w = open(zeynep());
            server()->send(code(12, "AAAAA BBBBB", false));
            QTRY_VERIFY(w->page->verifyButton()->isEnabled());
            click(w->page->verifyButton());
            QVERIFY(server()->waitForFrame(QStringLiteral("verifyCode")));
            // The page is popped and the test waits until its pointer is null, so the late answer
            // can only reach Mehmet's page or the service.
            w->nav()->pop();
            QTRY_VERIFY(w->page.isNull());
        }
        // Mehmet was verified on this device earlier, for the key he has now.
        if (mehmetVerified)
            svc().keyPins.recordVerified(30, key('m'));
        auto w = open(mehmet());
        server()->send(code(30, "CCCCC DDDDD", mehmetVerified));
        QTRY_COMPARE(w->page->shownCode(), QStringLiteral("CCCCC DDDDD"));
        QCOMPARE(w->page->isBadgeShown(), mehmetVerified);
        server()->send({{"t", "secVerified"}, {"verified", lateAnswer}});
        // Waiting on the recorded event shows the late answer was processed. The service's
        // secVerified still holds the value from Mehmet's code frame, not the late answer.
        QTRY_COMPARE(svc().secVerifiedEvent, std::optional<bool>(lateAnswer));
        settle();
        QCOMPARE(w->page->isBadgeShown(), mehmetVerified);
        QCOMPARE(w->page->verified(), mehmetVerified);
        QCOMPARE(svc().secVerified, std::optional<bool>(mehmetVerified));
    }

    // Zeynep's page asked and was left; Mehmet's page asks too. The first
    // answer is Zeynep's and marks only her.
    void lateAnswerMarksOnlyItsOwnContact()
    {
        connectAndClear(server());
        {
            auto w = open(zeynep());
            server()->send(code(12, "AAAAA BBBBB", false));
            QTRY_VERIFY(w->page->verifyButton()->isEnabled());
            click(w->page->verifyButton());
            QVERIFY(server()->waitForFrame(QStringLiteral("verifyCode")));
            w->nav()->pop();
            QTRY_VERIFY(w->page.isNull());
        }
        auto w = open(mehmet());
        server()->send(code(30, "CCCCC DDDDD", false));
        QTRY_VERIFY(w->page->verifyButton()->isEnabled());
        click(w->page->verifyButton());
        QVERIFY(server()->waitForFrame(QStringLiteral("verifyCode")));
        // Both answers carry the same value, so the test counts events instead of comparing
        // values. The first secVerified is counted but leaves Mehmet's badge off, because it
        // answers Zeynep's earlier request.
        const quint64 before = svc().secVerifiedEvents;
        server()->send({{"t", "secVerified"}, {"verified", true}});
        QTRY_COMPARE(svc().secVerifiedEvents, before + 1);
        settle();
        QVERIFY(!w->page->isBadgeShown());
        server()->send({{"t", "secVerified"}, {"verified", true}});
        QTRY_VERIFY(w->page->isBadgeShown());
    }

    // A verified mark that cannot be stored on this device is said.
    void failedWriteOfTheMarkIsSaid()
    {
        connectAndClear(server());
        auto w = open(zeynep());
        server()->send(code(12, "AAAAA BBBBB", false));
        QTRY_VERIFY(w->page->verifyButton()->isEnabled());
        // setFailWrites makes the store refuse writes, so the verified mark cannot be saved when
        // the server's answer arrives.
        auto &store = static_cast<MemorySecretStore &>(SecretStore::instance());
        store.setFailWrites(true);
        click(w->page->verifyButton());
        QVERIFY(server()->waitForFrame(QStringLiteral("verifyCode")));
        server()->send({{"t", "secVerified"}, {"verified", true}});
        const QString said = QStringLiteral("Doğrulama bu cihaza kaydedilemedi; uygulama kapanınca unutulur");
        // The earlier "marked as verified" snack may still be on screen, so the failure text is
        // accepted either as the current snack or as a queued one.
        QTRY_VERIFY(w->snacks()->currentText() == said || w->snacks()->queuedTexts().contains(said));
        // Writes are allowed again so later tests can record pins.
        store.setFailWrites(false);
    }

    // The badge, the filled icon and "Zaten doğrulandı" need the server's mark
    // and the key the user compared.
    void badgeNeedsTheServerAndTheComparedKey_data()
    {
        QTest::addColumn<bool>("serverSays");
        QTest::addColumn<QString>("recorded");
        QTest::addColumn<bool>("badge");
        QTest::newRow("both") << true << "current" << true;
        QTest::newRow("server only") << true << "none" << false;
        QTest::newRow("key changed since") << true << "old" << false;
        QTest::newRow("compared key only") << false << "current" << false;
    }
    // The badge needs both the verified field in the server's code frame and a pin recorded for
    // the key the service holds now. In the "old" row the pin is made for the 'z' key, then state
    // is resent with a 'y' key. The service now holds 'y', so the server's mark alone no longer
    // shows the badge.
    void badgeNeedsTheServerAndTheComparedKey()
    {
        QFETCH(bool, serverSays);
        QFETCH(QString, recorded);
        QFETCH(bool, badge);
        connectAndClear(server());
        if (recorded != QLatin1String("none"))
            svc().keyPins.recordVerified(12, key('z'));
        if (recorded == QLatin1String("old")) {
            env.state["contacts"][0]["pubkey"] = key('y').toStdString();
            server()->send(env.state);
            QTRY_COMPARE(svc().pubkeys.value(12), std::optional<QString>(key('y')));
        }
        auto w = open(zeynep());
        server()->send(code(12, "ABCDE FGHIJ", serverSays));
        QTRY_COMPARE(w->page->shownCode(), QStringLiteral("ABCDE FGHIJ"));
        settle();
        QCOMPARE(w->page->isBadgeShown(), badge);
        QCOMPARE(w->page->verified(), badge);
        QCOMPARE(w->page->verifyButton()->isEnabled(), !badge);
        QCOMPARE(w->page->verifyButton()->text(), badge ? QStringLiteral("Zaten doğrulandı")
                                                        : QStringLiteral("Kodları karşılaştırdım, doğrula"));
        if (recorded != QLatin1String("old"))
            return;
        // Only the changed-key row continues. Verifying again records the new key, so the badge
        // returns and keyVerified reports the chat as verified.
        shoot(w->page, QStringLiteral("safety_key_changed"));
        // Compared again for the new key: verified again.
        click(w->page->verifyButton());
        QVERIFY(server()->waitForFrame(QStringLiteral("verifyCode")));
        server()->send({{"t", "secVerified"}, {"verified", true}});
        QTRY_VERIFY(w->page->isBadgeShown());
        QVERIFY(svc().keyVerified(12));
    }

    void openedOfflineGetsTheCodeOnReturn()
    {
        // Every getCode is answered with a code for the chat it asks about. So the request the
        // page sends after reconnecting gets a reply without the test having to send one.
        server()->onFrame(QStringLiteral("getCode"), [](const WsFrame &f) {
            return std::vector<json>{code(f.json.value("chatId", qint64(0)), "12345 67890")};
        });
        QVERIFY(!svc().connected);
        // open() is not used because no getCode can go out while the service is disconnected.
        Window w(new SecurityVerifyScreen(zeynep()));
        settle();
        QVERIFY(w.page->isSpinnerShown());
        QVERIFY(!w.page->verifyButton()->isEnabled());
        svc().connect();
        // The long timeout allows time for the connection to come up and for the answer to arrive.
        QTRY_COMPARE_WITH_TIMEOUT(w.page->shownCode(), QStringLiteral("12345 67890"), 20000);
        QVERIFY(w.page->verifyButton()->isEnabled());
    }

    void verifyOfflineSaysSo()
    {
        connectAndClear(server());
        auto w = open(zeynep());
        server()->send(code(12, "AAAAA", false));
        QTRY_VERIFY(w->page->verifyButton()->isEnabled());
        // Refusing connections and closing the clients keeps the service offline. Otherwise it
        // could reconnect before the click.
        QVERIFY(server()->setRefuseConnections(true));
        server()->closeClients();
        QTRY_VERIFY(!svc().connected);
        // Clearing the frames makes the empty verifyCode list below prove that the click sent
        // nothing.
        server()->clearFrames();
        click(w->page->verifyButton());
        QTRY_COMPARE(w->snacks()->currentText(), coretexts::offlineRetry());
        QVERIFY(framesOf(server(), "verifyCode").isEmpty());
        QVERIFY(!w->page->isBadgeShown());
    }

    void hostileNameIsPlain()
    {
        connectAndClear(server());
        auto w = open(Chat(QStringLiteral("direct"), 5, QStringLiteral("<b>kalın</b>\u202E")));
        server()->send(code(5, "<i>x</i>", false));
        // The code is grouped like any other text. The eight characters of "<i>x</i>" split into
        // "<i>x<" and "/i>", so the tags are shown as characters and not rendered.
        QTRY_COMPARE(w->page->shownCode(), QStringLiteral("<i>x< /i>"));
        QVERIFY(hasLabel(w->page, QStringLiteral("<b>kalın</b>\u202E")));
    }
};

TIVU_TEST_MAIN(TestSafetyCode)
#include "tst_safety_code.moc"

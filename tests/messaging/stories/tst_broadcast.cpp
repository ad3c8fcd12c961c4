// The broadcast page: one text to each ticked contact, sealed for each one
// that has a key, queued while offline, with the checks before sending.
#include "messaging/home_test_util.h"

#include "e2e/e2e.h"
#include "messaging/stories/broadcast_screen.h"

#include <sodium.h>

using namespace tivu;
using namespace tivu::test;

// Each test gets a fresh HomeEnv state and a new key pair for contact 12 from init(). A copy
// sealed for that contact can therefore be opened here with peerSecret, and no keys carry over
// from one test to the next.
class TestBroadcast : public QObject
{
    Q_OBJECT

    HomeEnv env;
    // The key pair of contact 12, made here with libsodium alone.
    QByteArray peerPub, peerSecret;

    FakeServer *server() const { return env.server; }

    // The QTRY macro returns on failure, but inside the lambda that return only leaves the lambda.
    // The wait allows up to 10 s for both the opening state and the connected flag. clearFrames
    // then drops the connect traffic, so framesOf later counts only what the test itself caused.
    void connectService()
    {
        svc().connect();
        [&] { QTRY_VERIFY_WITH_TIMEOUT(svc().hadState && svc().connected, 10000); }();
        server()->clearFrames();
    }

    // The broadcast page is pushed over a plain base page, so when the page closes after a send
    // the navigator still has a top. The tests detect closing as top() != page.
    struct Window {
        std::unique_ptr<AppFrame> frame;
        BroadcastComposeScreen *page = nullptr;
        Window()
        {
            frame = std::make_unique<AppFrame>();
            frame->resize(420, 760);
            frame->navigator()->replaceAll(new Page(QStringLiteral("base")));
            page = new BroadcastComposeScreen;
            frame->navigator()->push(page);
            frame->show();
            [[maybe_unused]] const bool exposed = QTest::qWaitForWindowExposed(frame.get());
            settle();
        }
        // Finds a contact row by its shown text, first match wins, and returns nullptr when no row
        // has that name.
        BroadcastContactRow *row(const QString &name) const
        {
            for (BroadcastContactRow *r : page->rows())
                if (r->text() == name)
                    return r;
            return nullptr;
        }
    };

    // Lists each frame's chatId in frame order; a frame without chatId contributes "0".
    static QStringList sendTargets(const QList<WsFrame> &frames)
    {
        QStringList out;
        for (const WsFrame &f : frames)
            out << QString::number(f.json.value("chatId", qint64(0)));
        return out;
    }

    // Opens a crypto_box sealed by this client, using its E2E public key, for contact 12, using
    // the secret made in init(). It returns an empty string on a short cipher, a nonce whose
    // length is not crypto_box_NONCEBYTES (24), or a failed MAC check.
    QString openBox(const json &frame) const
    {
        const QByteArray cipher = QByteArray::fromBase64(QByteArray::fromStdString(frame.value("text", "")));
        const QByteArray nonce = QByteArray::fromBase64(QByteArray::fromStdString(frame.value("nonce", "")));
        const QByteArray senderPub = QByteArray::fromBase64(E2E::myPublicKeyB64()->toLatin1());
        if (cipher.size() < int(crypto_box_MACBYTES) || nonce.size() != int(crypto_box_NONCEBYTES))
            return {};
        // The plain text is the cipher minus the 16-byte MAC; for example, a 38-byte cipher gives
        // 22 bytes.
        QByteArray plain(cipher.size() - int(crypto_box_MACBYTES), '\0');
        if (crypto_box_open_easy(reinterpret_cast<unsigned char *>(plain.data()),
                                 reinterpret_cast<const unsigned char *>(cipher.constData()),
                                 quint64(cipher.size()),
                                 reinterpret_cast<const unsigned char *>(nonce.constData()),
                                 reinterpret_cast<const unsigned char *>(senderPub.constData()),
                                 reinterpret_cast<const unsigned char *>(peerSecret.constData())) != 0)
            return {};
        return QString::fromUtf8(plain);
    }

private Q_SLOTS:
    void initTestCase()
    {
        // sodium_init returns 0, or 1 if already initialised, and -1 only on failure, so >= 0
        // accepts both success cases.
        QVERIFY(sodium_init() >= 0);
        env.start(this);
        // Bars stay for their real length, so a slow machine still sees them.
        SnackHost::setTimeScale(1.0);
    }
    // Keys are rebuilt each test: E2E is reset and reinitialised, and contact 12 gets a new pair.
    // The contact list order 12, 7, 30 is the order later expected for sends and outbox keys. Only
    // contact 12 is given a pubkey here.
    void init()
    {
        env.reset();
        svc().hadState = false;
        svc().outbox.clear();
        svc().history.clear();
        E2E::reset();
        E2E::init();
        peerPub.resize(crypto_box_PUBLICKEYBYTES);
        peerSecret.resize(crypto_box_SECRETKEYBYTES);
        crypto_box_keypair(reinterpret_cast<unsigned char *>(peerPub.data()),
                           reinterpret_cast<unsigned char *>(peerSecret.data()));
        env.state["contacts"] = json::array(
            {{{"contactId", 12}, {"name", "Zeynep"}, {"pubkey", peerPub.toBase64().toStdString()}},
             contact(7, "Ali"),
             contact(30, "Mehmet")});
    }
    // Connections are re-allowed first, since the offline test leaves the server refusing them,
    // and env.finish must not run against a refusing server.
    void cleanup()
    {
        QVERIFY(server()->setRefuseConnections(false));
        env.finish();
    }

    // The empty-text check comes before the no-recipient check. The first click shows "Mesaj yaz".
    // The second bar is queued behind it, which is why the test reads queuedTexts rather than
    // currentText. The page stays and nothing is sent.
    void noContacts()
    {
        env.state["contacts"] = json::array();
        connectService();
        Window w;
        QVERIFY(hasLabel(w.page, QStringLiteral("Önce kişi ekle")));
        QCOMPARE(w.page->field()->placeholderText(), QStringLiteral("Mesaj (0 kişi)"));
        click(w.page->sendButton());
        QCOMPARE(w.frame->snacks()->currentText(), QStringLiteral("Mesaj yaz"));
        typeText(w.page->field(), QStringLiteral("selam"));
        click(w.page->sendButton());
        QCOMPARE(w.frame->snacks()->queuedTexts().value(0), QStringLiteral("En az bir kişi seç"));
        QCOMPARE(w.frame->navigator()->top(), w.page);
        QVERIFY(framesOf(server(), "send").isEmpty());
    }

    // The third row ticks Ali twice, so the second click unticks him and the count in the hint
    // falls back to 0.
    void refusesBeforeSending_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("ticks");
        QTest::addColumn<QString>("bar");
        QTest::addColumn<QString>("hint");
        QTest::newRow("spaces only, contacts ticked")
            << QStringLiteral("   ") << QStringList{"Ali", "Mehmet"} << QStringLiteral("Mesaj yaz")
            << QStringLiteral("Mesaj (2 kişi)");
        QTest::newRow("text, nobody ticked")
            << QStringLiteral("merhaba") << QStringList{} << QStringLiteral("En az bir kişi seç")
            << QStringLiteral("Mesaj (0 kişi)");
        QTest::newRow("ticked and unticked again")
            << QStringLiteral("merhaba") << QStringList{"Ali", "Ali"} << QStringLiteral("En az bir kişi seç")
            << QStringLiteral("Mesaj (0 kişi)");
    }
    // Return in the text field runs the same checks as the send button. The placeholder is
    // compared before typing, while it still shows the ticked count.
    void refusesBeforeSending()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, ticks);
        QFETCH(QString, bar);
        QFETCH(QString, hint);
        connectService();
        Window w;
        for (const QString &name : ticks)
            click(w.row(name));
        QCOMPARE(w.page->field()->placeholderText(), hint);
        typeText(w.page->field(), text);
        QTest::keyClick(w.page->field(), Qt::Key_Return);
        QCOMPARE(w.frame->snacks()->currentText(), bar);
        QCOMPARE(w.frame->navigator()->top(), w.page);
        // settle gives any wrongly sent frame time to reach the server before the check for no
        // "send" frames.
        settle();
        QVERIFY(framesOf(server(), "send").isEmpty());
    }

    // The contacts are ticked in the order Mehmet, Zeynep, Ali, yet the sends must follow the list
    // order 12, 7, 30. The text's outer spaces are trimmed in every copy.
    void sendsOneSealedCopyPerContactInListOrder()
    {
        connectService();
        Window w;
        // Ticked in another order than the list's.
        for (const char *name : {"Mehmet", "Zeynep", "Ali"})
            click(w.row(QString::fromUtf8(name)));
        QCOMPARE(w.page->field()->placeholderText(), QStringLiteral("Mesaj (3 kişi)"));
        typeText(w.page->field(), QStringLiteral("  Cumartesi toplanıyoruz  "));
        shoot(w.frame.get(), QStringLiteral("broadcast_compose"));
        click(w.page->sendButton());

        // QTRY waits for all three frames; the list is then taken once so the later checks see one
        // fixed snapshot.
        QTRY_COMPARE(framesOf(server(), "send").size(), 3);
        const QList<WsFrame> sends = framesOf(server(), "send");
        QCOMPARE(sends.size(), 3);
        QCOMPARE(sendTargets(sends), QStringList({"12", "7", "30"}));
        // The keyed contact's copy is sealed for it alone; the others go plain.
        QCOMPARE(sends[0].json.value("enc", false), true);
        // openBox only succeeds if the copy was sealed with contact 12's public key, so a match
        // here proves that copy is encrypted for that contact.
        QCOMPARE(openBox(sends[0].json), QStringLiteral("Cumartesi toplanıyoruz"));
        for (int i : {1, 2}) {
            QCOMPARE(sends[i].json.value("chatKind", ""), "direct");
            QCOMPARE(sends[i].json.value("text", ""), "Cumartesi toplanıyoruz");
            QVERIFY(!sends[i].json.contains("enc"));
        }
        // After sending, the page leaves the navigator. The bar names the number of recipients and
        // lasts 4000 ms.
        QTRY_VERIFY(w.frame->navigator()->top() != w.page);
        QCOMPARE(w.frame->snacks()->currentText(), QStringLiteral("3 kişiye gönderildi"));
        QCOMPARE(w.frame->snacks()->currentDuration(), 4000);
    }

    // Refusing connections and then closing the clients keeps the service offline. Each copy is
    // then queued in svc().outbox under the key "direct:<id>", in list order, and the last history
    // entry of each chat is marked pending.
    void offlineEveryCopyWaitsInTheOutbox()
    {
        connectService();
        Window w;
        QVERIFY(server()->setRefuseConnections(true));
        server()->closeClients();
        QTRY_VERIFY_WITH_TIMEOUT(!svc().connected, 10000);
        for (const char *name : {"Ali", "Zeynep", "Mehmet"})
            click(w.row(QString::fromUtf8(name)));
        typeText(w.page->field(), QStringLiteral("Yarın görüşürüz"));
        click(w.page->sendButton());

        // No wait is needed here; the copies are already queued when the click returns.
        QCOMPARE(svc().outbox.size(), 3);
        QStringList keys;
        for (const auto &e : svc().outbox)
            keys << QString::fromStdString(e.value("key", ""));
        QCOMPARE(keys, QStringList({"direct:12", "direct:7", "direct:30"}));
        for (const QString &k : keys) {
            const auto &h = svc().history.value(k);
            QVERIFY(!h.isEmpty() && h.last()->pending);
        }
        QTRY_VERIFY(w.frame->navigator()->top() != w.page);
        QCOMPARE(w.frame->snacks()->currentText(), QStringLiteral("3 kişiye gönderildi"));

        // Back online, the queued copies go out once each.
        QVERIFY(server()->setRefuseConnections(false));
        // The longer timeout leaves room for the reconnect before the queued copies are flushed,
        // and each target must appear exactly once.
        QTRY_COMPARE_WITH_TIMEOUT(framesOf(server(), "send").size(), 3, 15000);
        QCOMPARE(sendTargets(framesOf(server(), "send")), QStringList({"12", "7", "30"}));
    }

    // Mehmet is ticked, then dropped by a new state from the server. Only contacts still in
    // svc().contacts are sent to, so one frame goes out and the bar counts one.
    void countsOnlyContactsStillListed()
    {
        connectService();
        Window w;
        click(w.row(QStringLiteral("Ali")));
        click(w.row(QStringLiteral("Mehmet")));
        // Mehmet leaves the contact list while the page is open.
        env.state["contacts"] = json::array({contact(7, "Ali")});
        server()->send(env.state);
        QTRY_COMPARE(svc().contacts.size(), 1);
        typeText(w.page->field(), QStringLiteral("selam"));
        click(w.page->sendButton());
        QTRY_COMPARE(framesOf(server(), "send").size(), 1);
        QTRY_VERIFY(w.frame->navigator()->top() != w.page);
        QCOMPARE(w.frame->snacks()->currentText(), QStringLiteral("1 kişiye gönderildi"));
    }
};

TIVU_TEST_MAIN(TestBroadcast)
#include "tst_broadcast.moc"

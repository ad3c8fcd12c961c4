// The composer's uploads against the fake server: a picked file shows its
// placeholder, is sealed for a keyed chat and uploaded, and the echo replaces
// it; refusals and the 20-second rule; voice notes and their size limit.
#include "messaging/chat_test_util.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTimer>

using namespace tivu;
using namespace tivu::test;

namespace
{
// Text handed up by FailingRecorder in recorderFailureShowsItsText, where the snack bar must show
// this exact string and nothing more.
const QString kText = QStringLiteral("Mikrofon açılamadı — bir mikrofon bağlı mı?");
}

// Each private slot is a Qt Test case: initTestCase runs once, while init and cleanup wrap every
// test, so env and dir are shared across all tests and env is reset between them.
class TestChatComposer : public QObject
{
    Q_OBJECT

    ChatEnv env;
    // Holds the files that fileWith writes; the oversized-file test also builds a path inside it
    // that is never written.
    QTemporaryDir dir;
    FakeServer *server() const { return env.server(); }

    // Writes bytes to a real file under dir and returns the PickedFile the fake dialog hands back;
    // the size comes from bytes.size(), so it matches the file. Open and write results are not
    // checked.
    PickedFile fileWith(const QString &name, const QByteArray &bytes)
    {
        const QString path = dir.path() + QLatin1Char('/') + name;
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
        f.close();
        return PickedFile{path, name, bytes.size(), std::nullopt};
    }

    // Encodes a 30 by 20 solid green image as PNG in memory, so a picture upload has real image
    // bytes for the preview and for comparison after decryption.
    static QByteArray png()
    {
        QImage img(30, 20, QImage::Format_RGB32);
        img.fill(Qt::green);
        QByteArray b;
        QBuffer buf(&b);
        buf.open(QIODevice::WriteOnly);
        img.save(&buf, "PNG");
        return b;
    }

    // Counts the rows whose message exists and is still marked uploading; rows without a message
    // are skipped, so one pending placeholder plus any number of delivered messages gives 1.
    static int uploading(ChatHistoryModel *m)
    {
        int n = 0;
        for (const ChatRow &r : m->rows())
            if (r.msg && r.msg->uploading)
                ++n;
        return n;
    }

private Q_SLOTS:
    void initTestCase() { env.start(this); }
    void init() { env.reset(); }
    void cleanup() { env.finish(); }

    void pickedFileIsSealedUploadedAndReplacedByEcho()
    {
        env.connect();
        ChatWindow w(directChat());
        const QByteArray bytes = png();
        env.media.dialog->next = {fileWith(QStringLiteral("Photo.JPG"), bytes)};
        env.uploadAnswer.delayMs = 300; // time to see the placeholder
        click(w.composer()->attachButton());
        // The 300 ms answer delay keeps the placeholder alive long enough for this wait, the
        // preview checks and the screenshot.
        QTRY_COMPARE(uploading(w.model()), 1);
        // The placeholder is appended as the newest row, so it is read from the end.
        const MsgPtr placeholder = w.model()->rows().last().msg;
        QCOMPARE(placeholder->localBytes(), bytes); // a picture shows itself while it uploads
        // At a width of 400 the delegate must choose the upload preview layout for the placeholder
        // row.
        QCOMPARE(w.view()->bubbleDelegate()->geometry(w.model()->rows().last(), 400).content,
                 BubbleGeometry::Content::UploadPreview);
        shoot(w.screen, QStringLiteral("chat_uploading_picture"));

        QTRY_COMPARE(env.uploads.size(), 1);
        const HttpRequest &up = env.uploads.first();
        QCOMPARE(up.method, QByteArray("POST"));
        // The query must carry the chat kind and id, the file name with its case unchanged, enc=1
        // and the session token; the nonce is kept to decrypt the body and to build the echo.
        QCOMPARE(up.queryValue(QStringLiteral("kind")), QStringLiteral("direct"));
        QCOMPARE(up.queryValue(QStringLiteral("id")), QStringLiteral("12"));
        QCOMPARE(up.queryValue(QStringLiteral("name")), QStringLiteral("Photo.JPG"));
        QCOMPARE(up.queryValue(QStringLiteral("enc")), QStringLiteral("1"));
        QCOMPARE(up.queryValue(QStringLiteral("token")), QStringLiteral("T1"));
        const QString nonce = up.queryValue(QStringLiteral("nonce"));
        // The sealed body is the plaintext plus 16 bytes, so a PNG of N bytes goes out as N + 16.
        // Bob's decryption with the query nonce and our public key proves it was sealed for the
        // peer.
        QCOMPARE(up.body.size(), bytes.size() + 16);
        QCOMPARE(env.bob->decryptBytes(up.body, nonce, env.myPub()), bytes);

        // The echo reuses the upload's nonce and names the same file; the checks below expect it
        // to take the placeholder's place rather than sit beside it.
        json echo = {{"id", 20},
                     {"dir", "snd"},
                     {"text", ""},
                     {"enc", true},
                     {"nonce", nonce.toStdString()},
                     {"file", {{"name", "Photo.JPG"}, {"url", "/files/p.jpg"}}}};
        server()->send(messageEvent(directChat(), echo));
        QTRY_COMPARE(uploading(w.model()), 0);
        QCOMPARE(w.model()->rows().last().msg->id, 20);
        // Only one bubble text remains, so the echo did not leave a second message next to the
        // placeholder.
        QCOMPARE(bubbleTexts(w.model()).size(), 1);
    }

    void plainChatUploadsUnsealedAndPlaceholderLeavesAfterWait()
    {
        env.connect();
        // Shortens how long the service waits for an echo before dropping a placeholder, so the
        // wait at the end finishes quickly.
        svc().setUploadEchoWaitMs(150);
        // A chat with kPlainPeer has no key, so the upload must go out with neither enc nor nonce
        // and with the raw bytes as its body.
        const Chat ali(QStringLiteral("direct"), kPlainPeer, QStringLiteral("Ali"));
        ChatWindow w(ali);
        env.media.dialog->next = {fileWith(QStringLiteral("rapor son.pdf"), QByteArrayLiteral("%PDF belge"))};
        click(w.composer()->attachButton());
        QTRY_COMPARE(env.uploads.size(), 1);
        const HttpRequest &up = env.uploads.first();
        QVERIFY(!up.query.contains(QStringLiteral("enc=")));
        QVERIFY(!up.query.contains(QStringLiteral("nonce=")));
        // The space in the name is percent-encoded as %20 in the query.
        QVERIFY(up.query.contains(QStringLiteral("name=rapor%20son.pdf")));
        QCOMPARE(up.body, QByteArrayLiteral("%PDF belge"));
        // No echo came: the service drops the placeholder a while later, even with the page gone.
        QCOMPARE(uploading(w.model()), 1);
        // Leaving the page must not stop the service's timer: the chat's history still empties
        // without the window.
        w.screen->back();
        QTRY_VERIFY(svc().history.value(ali.key()).isEmpty());
    }

    void refusedUploads_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("text");
        // Each refused status must show the same prefix followed by the HTTP code.
        QTest::newRow("too large for the server") << 413 << "Gönderilemedi: HTTP 413";
        QTest::newRow("server error") << 500 << "Gönderilemedi: HTTP 500";
    }
    void refusedUploads()
    {
        QFETCH(int, status);
        QFETCH(QString, text);
        env.connect();
        ChatWindow w(directChat());
        SnackLog log(w.frame->snacks());
        env.uploadAnswer = HttpResponse::text("no", status);
        env.media.dialog->next = {fileWith(QStringLiteral("a.pdf"), QByteArrayLiteral("x"))};
        click(w.composer()->attachButton());
        QTRY_VERIFY(log.has(text));
        // No snack may contain exception text; only the prefixed wording reaches the user, and the
        // placeholder is removed.
        QVERIFY(std::none_of(log.texts.cbegin(), log.texts.cend(),
                             [](const QString &t) { return t.contains(QStringLiteral("Exception")); }));
        QCOMPARE(uploading(w.model()), 0);
    }

    void unreachableServerAndOversizedFile()
    {
        env.connect();
        ChatWindow w(directChat());
        SnackLog log(w.frame->snacks());
        // Larger than the client reads: refused before anything is shown or sent.
        env.media.dialog->next = {PickedFile{dir.path() + QStringLiteral("/nope.bin"),
                                             QStringLiteral("big.bin"), TivuService::kMaxUploadBytes + 1,
                                             std::nullopt}};
        click(w.composer()->attachButton());
        QTRY_VERIFY(log.has(QStringLiteral("Dosya çok büyük (en fazla 200 MB)")));
        QCOMPARE(uploading(w.model()), 0);
        QVERIFY(env.uploads.isEmpty());

        // A host nobody listens on: the failure follows the prefix in the user's words.
        svc().host = QStringLiteral("127.0.0.1:1");
        env.media.dialog->next = {fileWith(QStringLiteral("b.pdf"), QByteArrayLiteral("y"))};
        click(w.composer()->attachButton());
        QTRY_VERIFY_WITH_TIMEOUT(log.has(QStringLiteral("Gönderilemedi: sunucu bağlantıyı reddetti")), 10000);
        QCOMPARE(uploading(w.model()), 0);
        svc().host = server()->host();
    }

    // 799 and 800 bytes bracket the smallest note that is sent: 800 goes out, 799 is refused as
    // too short.
    void voiceNoteLimits_data()
    {
        QTest::addColumn<int>("bytes");
        QTest::addColumn<bool>("sent");
        QTest::newRow("799 bytes") << 799 << false;
        QTest::newRow("800 bytes") << 800 << true;
    }
    void voiceNoteLimits()
    {
        QFETCH(int, bytes);
        QFETCH(bool, sent);
        env.connect();
        ChatWindow w(directChat());
        SnackLog log(w.frame->snacks());
        // The fake recorder writes this many 'a' bytes, which is why the decrypted body is
        // compared with QByteArray(bytes, 'a').
        env.media.recorder->bytesToWrite = bytes;
        click(w.composer()->micButton());
        QTRY_VERIFY(w.composer()->isRecording());
        QVERIFY(w.composer()->recordingBar()->isVisible());
        // The desktop records until the button is clicked again.
        QVERIFY(hasLabel(w.composer()->recordingBar(),
                         QStringLiteral("Kaydediliyor… kaydı bitirmek için tekrar tıkla")));
        // The snack wording differs from the recording bar's label, and both are checked.
        QVERIFY(log.has(QStringLiteral("🎤 Kaydediliyor… bitince mikrofona tekrar dokun")));
        QCOMPARE(env.media.recorder->lastFormat, RecordFormat::AacM4a);
        const QString path = env.media.recorder->lastPath;
        QVERIFY(path.endsWith(QStringLiteral(".m4a")));
        if (sent)
            shoot(w.screen, QStringLiteral("chat_recording"));
        click(w.composer()->micButton());
        QTRY_VERIFY(!w.composer()->isRecording());
        if (sent) {
            QTRY_COMPARE(env.uploads.size(), 1);
            const HttpRequest &up = env.uploads.first();
            // The note's upload name must be ses_, then digits only, then .m4a.
            QVERIFY(QRegularExpression(QStringLiteral("^ses_\\d+\\.m4a$"))
                        .match(up.queryValue(QStringLiteral("name")))
                        .hasMatch());
            QCOMPARE(up.queryValue(QStringLiteral("enc")), QStringLiteral("1"));
            QCOMPARE(env.bob->decryptBytes(up.body, up.queryValue(QStringLiteral("nonce")), env.myPub()),
                     QByteArray(bytes, 'a'));
        } else {
            QTRY_VERIFY(log.has(QStringLiteral("Kayıt çok kısa")));
            QVERIFY(env.uploads.isEmpty());
        }
        // The recording never stays behind in the temporary folder.
        QTRY_VERIFY(!QFile::exists(path));
        QCOMPARE(uploading(w.model()), 0); // voice notes have no placeholder
    }

    // While the device key cannot be read, a picture or a voice note for a
    // keyed contact waits with the texts' bar, and goes out sealed once it can.
    void attachmentsWaitForTheDeviceKey_data()
    {
        QTest::addColumn<bool>("voice");
        QTest::newRow("picture") << false;
        QTest::newRow("voice note") << true;
    }
    // The seed is made unreadable and E2E is reset and initialised again, so it reports the key as
    // unreadable; the 50 ms retry interval lets the service notice quickly once the store answers.
    void attachmentsWaitForTheDeviceKey()
    {
        QFETCH(bool, voice);
        auto *secrets = dynamic_cast<MemorySecretStore *>(&SecretStore::instance());
        QVERIFY(secrets);
        secrets->setUnreadable(QStringLiteral("e2e_seed"));
        E2E::reset();
        E2E::init();
        QVERIFY(E2E::keyUnreadable());
        svc().setKeyRetryIntervalMs(50);
        svc().loadOutbox(); // what the start does: it listens for the store to answer
        env.connect();
        ChatWindow w(directChat());
        SnackLog log(w.frame->snacks());
        QByteArray bytes;
        if (voice) {
            env.media.recorder->bytesToWrite = 900;
            bytes = QByteArray(900, 'a');
            click(w.composer()->micButton());
            QTRY_VERIFY(w.composer()->isRecording());
            click(w.composer()->micButton());
        } else {
            bytes = png();
            env.media.dialog->next = {fileWith(QStringLiteral("foto.png"), bytes)};
            click(w.composer()->attachButton());
            QTRY_COMPARE(uploading(w.model()), 1);
        }
        // It lives in memory only (the key that would seal it on disk is in
        // the same store): the bar says it is lost if the program closes first.
        QTRY_VERIFY(
            log.has(QStringLiteral("Şifreleme anahtarı okunamadı — dosyan anahtar okununca gönderilecek; "
                                   "uygulama kapanırsa gönderilmez")));
        // After things settle, no upload may have gone out while the key was unreadable.
        settle();
        QVERIFY(env.uploads.isEmpty());

        // Once the seed is readable, exactly one upload must follow, sealed like any other; the
        // retry interval is set back to 60 seconds at the end.
        secrets->setUnreadable(QStringLiteral("e2e_seed"), false);
        QTRY_COMPARE(env.uploads.size(), 1);
        QVERIFY(!E2E::keyUnreadable());
        const HttpRequest &up = env.uploads.first();
        QCOMPARE(up.queryValue(QStringLiteral("enc")), QStringLiteral("1"));
        QCOMPARE(env.bob->decryptBytes(up.body, up.queryValue(QStringLiteral("nonce")), env.myPub()), bytes);
        svc().setKeyRetryIntervalMs(60000);
    }

    void voiceNoteFailures()
    {
        env.connect();
        ChatWindow w(directChat());
        SnackLog log(w.frame->snacks());
        // Without permission the composer must report it and never start recording.
        env.media.recorder->permission = false;
        click(w.composer()->micButton());
        QTRY_VERIFY(log.has(QStringLiteral("Mikrofon izni yok")));
        QVERIFY(!w.composer()->isRecording());
        // No phone's settings path on the desktop.
        QVERIFY(std::none_of(log.texts.cbegin(), log.texts.cend(),
                             [](const QString &t) { return t.contains(QStringLiteral("Ayarlar")); }));

        env.media.recorder->permission = true;
        // With permission restored, a server error on upload must end in the voice-note failure
        // snack.
        env.uploadAnswer = HttpResponse::text("no", 500);
        click(w.composer()->micButton());
        QTRY_VERIFY(w.composer()->isRecording());
        click(w.composer()->micButton());
        QTRY_VERIFY(log.has(QStringLiteral("Sesli mesaj gönderilemedi")));
    }

    void closingWhileRecordingDropsTheFile()
    {
        env.connect();
        QString path;
        {
            ChatWindow w(directChat());
            click(w.composer()->micButton());
            QTRY_VERIFY(w.composer()->isRecording());
            path = env.media.recorder->lastPath;
            w.screen->back();
            QTRY_VERIFY(!env.media.recorder->isRecording());
        }
        QTRY_VERIFY(!QFile::exists(path));
        QVERIFY(env.uploads.isEmpty());
    }

    // A recorder that cannot start hands up its text; the composer shows it as it stands.
    void recorderFailureShowsItsText()
    {
        // start reports failure through a zero-delay timer, so started(false, kText) arrives after
        // start returns, as an asynchronous recorder's would; isRecording is always false.
        class FailingRecorder : public AudioRecorder
        {
        public:
            bool hasPermission() override { return true; }
            void start(const QString &, RecordFormat) override
            {
                QTimer::singleShot(0, this, [this] { Q_EMIT started(false, kText); });
            }
            void stop() override {}
            bool isRecording() const override { return false; }
        };
        // Replaces the recorder instance for this test before the window is built.
        AudioRecorder::setInstance(std::make_unique<FailingRecorder>());
        env.connect();
        ChatWindow w(directChat());
        SnackLog log(w.frame->snacks());
        click(w.composer()->micButton());
        QTRY_VERIFY(log.has(kText));
        // Exactly one snack: the composer adds no prefix or second message of its own.
        QCOMPARE(log.texts.size(), 1);
        QVERIFY(!w.composer()->isRecording());
        QVERIFY(!w.composer()->recordingBar()->isVisible());
        shoot(w.screen, QStringLiteral("chat_recorder_error"));
        QVERIFY(env.uploads.isEmpty());
    }
};

TIVU_TEST_MAIN(TestChatComposer)
#include "tst_composer.moc"

// The camera QR scanner over GStreamer, fed a still picture as its camera:
// the zbar decoder reads the code, the add-contact page adds it once, and a
// missing decoder or a broken camera is reported with its code.
#include "messaging/contacts_test_util.h"

#include "messaging/contacts/add_contact_screen.h"
#include "messaging/contacts/qr_scan_screen.h"
#include "platform/media/gst_qr_scanner.h"
#include "platform/webrtc.h"
#include "ui/widgets/qr_view.h"

#include <QPainter>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>

using namespace tivu;
using namespace tivu::test;

// Builds two PNG pictures once in a temporary directory, then feeds each to a GstQrScanner as an
// endless camera through stillSource. The scanner is either built directly or installed with
// QrScanner::setFactory so the screens create it themselves. Tests watch its detected and failed
// signals with QSignalSpy; failed carries a short code first and a message second. The HomeEnv and
// its FakeServer are started once, reset before each test and finished after it, and cleanup also
// clears the factory so one test's scanner cannot carry into the next.
class TestQrScan : public QObject
{
    Q_OBJECT

    HomeEnv env;
    QTemporaryDir dir;
    QString codePicture;  // a QR code of "100301" on white
    QString plainPicture; // a picture without a code
    FakeServer *server() const { return env.server; }

    // A GStreamer pipeline that reads the PNG, decodes it and repeats its single frame with
    // imagefreeze, so the scanner sees a camera that keeps producing frames; the path is quoted so
    // that spaces in it still parse.
    static QString stillSource(const QString &path)
    {
        return QStringLiteral("filesrc location=\"%1\" ! pngdec ! imagefreeze").arg(path);
    }

private Q_SLOTS:
    void initTestCase()
    {
        env.start(this);
        QVERIFY(dir.isValid());
        codePicture = dir.filePath(QStringLiteral("code.png"));
        // The 300-pixel code drawn at (90, 30) sits centred on the dark ground: 90 + 300 + 90 =
        // 480 across and 30 + 300 + 30 = 360 down.
        QImage code(480, 360, QImage::Format_RGB32);
        code.fill(QColor(0x30, 0x30, 0x30));
        {
            QPainter p(&code);
            p.drawImage(QPoint(90, 30), QrView(QStringLiteral("100301"), 300).toImage(300));
        }
        QVERIFY(code.save(codePicture));
        plainPicture = dir.filePath(QStringLiteral("plain.png"));
        // An orange square on a blue-grey ground, with no code, lets a test watch live frames
        // without any detection ending the scan.
        QImage plain(480, 360, QImage::Format_RGB32);
        plain.fill(QColor(0x40, 0x60, 0x70));
        {
            QPainter p(&plain);
            p.fillRect(QRect(140, 80, 200, 200), QColor(0xE5, 0x7A, 0x35));
        }
        QVERIFY(plain.save(plainPicture));
    }
    void init() { env.reset(); }
    void cleanup()
    {
        QrScanner::setFactory({});
        env.finish();
    }

    void readsTheCodeOfAStillPicture()
    {
        GstQrScanner scanner(GstQrSource{stillSource(codePicture)});
        QSignalSpy seen(&scanner, &QrScanner::detected);
        QSignalSpy failed(&scanner, &QrScanner::failed);
        scanner.start();
        // wait returns false when the signal came before it started waiting, so an already filled
        // spy must pass as well.
        QVERIFY(seen.wait(20000) || !seen.isEmpty());
        // On failure, the message argument of the first failed signal becomes the diagnostic.
        QVERIFY2(failed.isEmpty(), failed.isEmpty() ? "" : qPrintable(failed.first().at(1).toString()));
        QCOMPARE(seen.first().at(0).toStringList(), QStringList{QStringLiteral("100301")});
        // The picture reaches the view too.
        QTRY_VERIFY_WITH_TIMEOUT(scanner.frames()->frameCount() > 0, 20000);
        QCOMPARE(scanner.frames()->frame().size(), QSize(480, 360));
        scanner.stop();
    }

    void failures_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("decoder");
        QTest::addColumn<QString>("code");
        // An empty source means the good code picture, so only the unknown decoder element can
        // fail, giving no-decoder.
        QTest::newRow("no decoder") << QString() << "tivu-no-such-decoder"
                                    << "no-decoder";
        // "missing" becomes a PNG that was never written, so filesrc cannot open it once the
        // pipeline runs.
        QTest::newRow("broken camera") << "missing"
                                       << "zbar"
                                       << "camera-error";
        // An element name that does not exist, so the source cannot be built at all.
        QTest::newRow("not a video source") << "nosuchsource name=x"
                                            << "zbar"
                                            << "camera-error";
    }
    void failures()
    {
        QFETCH(QString, source);
        QFETCH(QString, decoder);
        QFETCH(QString, code);
        const QString src = source == u"missing" ? stillSource(dir.filePath(QStringLiteral("none.png")))
                            : source.isEmpty()   ? stillSource(codePicture)
                                                 : source;
        GstQrScanner scanner(GstQrSource{src, decoder});
        QSignalSpy failed(&scanner, &QrScanner::failed);
        scanner.start();
        QVERIFY(failed.wait(20000) || !failed.isEmpty());
        // failed must fire exactly once for the broken setup, not once per error.
        QCOMPARE(failed.size(), 1);
        QCOMPARE(failed.first().at(0).toString(), code);
        QVERIFY(!failed.first().at(1).toString().isEmpty());
    }

    // Destroyed right after a code or a failure, with more of them on the way
    // from the streaming thread: nothing reaches the half-destroyed scanner.
    void destroyedRightAfterFinishing_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("decoder");
        QTest::addColumn<bool>("waitDetected");
        QTest::newRow("after a code") << "code"
                                      << "zbar" << true;
        QTest::newRow("while decoding") << "code"
                                        << "zbar" << false;
        QTest::newRow("failed at start") << "code"
                                         << "tivu-no-such-decoder" << false;
        QTest::newRow("broken camera") << "missing"
                                       << "zbar" << false;
    }
    void destroyedRightAfterFinishing()
    {
        QFETCH(QString, source);
        QFETCH(QString, decoder);
        QFETCH(bool, waitDetected);
        const QString src =
            stillSource(source == u"code" ? codePicture : dir.filePath(QStringLiteral("none.png")));
        auto *scanner = new GstQrScanner(GstQrSource{src, decoder});
        QSignalSpy seen(scanner, &QrScanner::detected);
        QSignalSpy failed(scanner, &QrScanner::failed);
        scanner->start();
        // Without this wait the scanner is deleted while its pipeline is still starting or
        // decoding.
        if (waitDetected)
            QVERIFY(seen.wait(20000) || !seen.isEmpty());
        // Counts every signal that arrived before deletion; sendPostedEvents then flushes queued
        // cross-thread deliveries, and the sum must stay at this count.
        const qsizetype before = seen.size() + failed.size();
        delete scanner;
        QCoreApplication::sendPostedEvents();
        QCOMPARE(seen.size() + failed.size(), before);
    }

    void addContactScansTheCodeOnce()
    {
        const QString src = stillSource(codePicture);
        // The scan button opens a QrScanScreen, which builds its scanner through this factory on
        // the still code picture instead of a real camera.
        QrScanner::setFactory(
            [src](QObject *parent) { return std::make_unique<GstQrScanner>(GstQrSource{src}, parent); });
        connectService();
        PageWindow w(new AddContactScreen);
        server()->clearFrames();
        click(w.page->scanButton());
        QVERIFY(qobject_cast<QrScanScreen *>(w.nav()->top()));
        // The decoder reports the code on every frame; it is added once.
        QTRY_COMPARE_WITH_TIMEOUT(w.nav()->top(), w.page, 20000);
        const auto f = server()->waitForFrame(QStringLiteral("addContact"));
        QVERIFY(f);
        QCOMPARE(f->json, json({{"t", "addContact"}, {"query", "100301"}}));
        QCOMPARE(w.snacks()->currentText(), QStringLiteral("\"100301\" ekleniyor…"));
        // A heartbeat ping gives a later frame to wait for; by the time it arrives, a second
        // addContact from a repeated detection would already be among the server's frames, so a
        // count of 1 shows the code was added once.
        svc().heartbeatTick();
        QVERIFY(server()->waitForFrame(QStringLiteral("ping")));
        QCOMPARE(framesOf(server(), "addContact").size(), 1);
    }

    void showsTheCameraPicture()
    {
        const QString src = stillSource(plainPicture);
        QrScanner::setFactory(
            [src](QObject *parent) { return std::make_unique<GstQrScanner>(GstQrSource{src}, parent); });
        PageWindow w(new QrScanScreen);
        // With no code in the picture the screen stays live: frames reach the view, no failure
        // text is shown and it is not done.
        QTRY_VERIFY_WITH_TIMEOUT(w.page->scanner()->frames()->frameCount() > 0, 20000);
        QVERIFY(w.page->failureText().isEmpty());
        QVERIFY(!w.page->isDone());
        shoot(w.page, QStringLiteral("qr_scan_live"));
    }
};

TIVU_TEST_MAIN(TestQrScan)
#include "tst_qr_scan.moc"

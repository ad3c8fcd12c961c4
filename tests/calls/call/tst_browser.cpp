// One client side against a real browser: headless Chromium with fake devices
// loads a small page from the fake server that speaks the same signalling with
// its own RTCPeerConnection. It calls the client and is called by it; media
// is counted on both sides (the page reports what it decoded over the socket).
#include "calls/call/call_screen.h"
#include "calls/call/call_texts.h"
#include "calls/call/call_watcher.h"
#include "messaging/home_test_util.h"
#include "platform/media/webrtc_gst.h"
#include "platform/media_failure.h"
#include "support/call_media.h"
#include "support/fake_media.h"

#include <QAbstractButton>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

using namespace tivu;
using namespace tivu::test;

namespace
{

// Reads the whole file again on every request, so the page and script served are whatever is on
// disk at that moment. A file that cannot be opened gives a 404 with the body "missing" instead of
// an empty page.
HttpResponse fileResponse(const QString &path, const QByteArray &type)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return HttpResponse::text("missing", 404);
    return HttpResponse::text(f.readAll(), 200, type);
}

} // namespace

// Drives one real call per test between the client window and a headless Chromium page. Each test
// starts its own browser process with its own profile. `cleanup` kills it before the client window
// goes, so no signalling from a leftover page reaches the next test.
class TstCallBrowser : public QObject
{
    Q_OBJECT

    HomeEnv env;
    // Found once in `initTestCase`; when it is empty the whole case is skipped, so every test may
    // assume it names an executable.
    QString chromium;
    // Replaced by each `startBrowser`; it stays set even when the start fails, which is why
    // callers check both it and the call page.
    std::unique_ptr<QProcess> browser;
    // A fresh directory per start so no cookies, permissions or cache carry over between tests;
    // the previous one is removed when this pointer is replaced.
    std::unique_ptr<QTemporaryDir> profile;
    // Rebuilt in `init` and destroyed in `cleanup`; destroying it closes any call screen still
    // open.
    std::unique_ptr<AppFrame> frame;
    // Parented to the root page, so the frame's teardown deletes it; the raw pointer is never
    // freed here.
    CallWatcher *watcher = nullptr;

    // The id the fake server gives token "TC", the token in the page's URL, so incoming calls from
    // the browser carry this chat id and outgoing calls address it.
    static constexpr qint64 kBrowserUser = 3;

    // Starts the browser on the page; false when it never connects back.
    bool startBrowser(const QString &mode)
    {
        // Created before the process so `--user-data-dir` below names a directory that exists.
        profile = std::make_unique<QTemporaryDir>();
        browser = std::make_unique<QProcess>();
        // Merged channels let the skip message in the tests show stdout and stderr together.
        browser->setProcessChannelMode(QProcess::MergedChannels);
        // `mode` decides whether the page calls or waits to be called; `token=TC` logs it in as
        // user 3, and `peer=1` is the id the server maps to the client's token "TA".
        const QString url =
            env.server->httpUrl(QStringLiteral("/call_peer.html?mode=%1&token=TC&peer=1").arg(mode));
        // The fake UI and fake device flags let `getUserMedia` succeed with generated audio and
        // video and no permission prompt. With mDNS hiding off, the page's ICE host candidates
        // carry plain addresses the client can reach. The background, sync, update and extension
        // flags keep Chromium from making other connections during the test.
        browser->start(chromium, {QStringLiteral("--headless=new"), QStringLiteral("--no-sandbox"),
                                  QStringLiteral("--use-fake-ui-for-media-stream"),
                                  QStringLiteral("--use-fake-device-for-media-stream"),
                                  QStringLiteral("--autoplay-policy=no-user-gesture-required"),
                                  QStringLiteral("--disable-features=WebRtcHideLocalIpsWithMdns"),
                                  // Nothing but loopback: every other name fails to resolve.
                                  QStringLiteral("--host-resolver-rules=MAP * ~NOTFOUND , EXCLUDE 127.0.0.1"),
                                  QStringLiteral("--disable-background-networking"),
                                  QStringLiteral("--disable-component-update"),
                                  QStringLiteral("--disable-sync"), QStringLiteral("--disable-default-apps"),
                                  QStringLiteral("--disable-extensions"), QStringLiteral("--no-first-run"),
                                  QStringLiteral("--no-pings"), QStringLiteral("--disable-gpu"),
                                  QStringLiteral("--user-data-dir=") + profile->path(), url});
        // Ten seconds for the process itself; a failure here makes the caller skip rather than
        // fail.
        if (!browser->waitForStarted(10000))
            return false;
        // Success means the page loaded from the fake server, ran its script and sent
        // "browserReady" over its socket, all within 30 seconds.
        return env.server
            ->waitForFrame([](const WsFrame &f) { return f.type() == QLatin1String("browserReady"); }, 30000)
            .has_value();
    }
    // The browser's latest report.
    json stats() const
    {
        // The page sends a fresh report again and again, so only the last one counts; with none
        // yet an empty object makes every `value(...)` below fall back to its default of 0.
        const QList<WsFrame> all = env.server->framesOfType(QStringLiteral("browserStats"));
        return all.isEmpty() ? json::object() : all.last().json;
    }
    // Joins the text of every "browserError" frame, one per line; an empty result means the page
    // reported nothing.
    QString browserErrors() const
    {
        QString out;
        for (const WsFrame &f : env.server->framesOfType(QStringLiteral("browserError")))
            out += f.text + QLatin1Char('\n');
        return out;
    }
    // Null whenever the top page is not a call screen, which lets `QTRY_VERIFY(call())` poll for
    // an incoming call to appear.
    CallScreen *call() const { return qobject_cast<CallScreen *>(frame->navigator()->top()); }

    // Which direction and which track is missing: both sides' counts and the two descriptions.
    QString diagnosis(CallScreen *page) const
    {
        // Builds the failure text in a fixed order: the page's latest counts, then the client's
        // own media report (empty without a page or peer connection), then every offer and answer
        // the server relayed, then the page's errors.
        QString out = QStringLiteral("\nbrowser: ") + QString::fromStdString(stats().dump()) +
                      QStringLiteral("\nclient: ") +
                      (page && page->peerConnection() ? page->peerConnection()->mediaReport() : QString());
        // A relayed description sits at `json["sdp"]["sdp"]`; a frame without it adds an empty
        // section instead of throwing.
        for (const QString &type : {QStringLiteral("callOffer"), QStringLiteral("callAnswer")})
            for (const WsFrame &f : env.server->framesOfType(type))
                out +=
                    QStringLiteral("\n%1:\n").arg(type) +
                    QString::fromStdString(f.json.value("sdp", json::object()).value("sdp", std::string()));
        return out + QLatin1Char('\n') + browserErrors();
    }

    // Checks the connected status first, then the browser-to-client direction, then
    // client-to-browser, each with its own 30-second wait. A failure message therefore names the
    // first direction that is missing. The thresholds of more than 20 decoded frames rule out a
    // single keyframe or a few packets passing for a working stream.
    void checkMediaBothWays(CallScreen *page)
    {
        QTRY_COMPARE_WITH_TIMEOUT(page->status(), calltexts::callConnected(), 30000);
        QTRY_VERIFY2_WITH_TIMEOUT(page->peerConnection()->decodedAudioFrames() > 20 &&
                                      page->peerConnection()->decodedVideoFrames() > 20,
                                  qPrintable(QStringLiteral("browser → client") + diagnosis(page)), 30000);
        QTRY_VERIFY2_WITH_TIMEOUT(stats().value("audio", 0) > 0 && stats().value("video", 0) > 10,
                                  qPrintable(QStringLiteral("client → browser") + diagnosis(page)), 30000);
        // Errors the page met while setting up count even when media flowed.
        QVERIFY2(browserErrors().isEmpty(), qPrintable(browserErrors()));
    }

private Q_SLOTS:
    // Skips rather than fails when Chromium is absent or the machine has only loopback, since ICE
    // host candidates need another interface.
    void initTestCase()
    {
        chromium = QStandardPaths::findExecutable(QStringLiteral("chromium"));
        if (chromium.isEmpty())
            QSKIP("Chromium is not installed");
        if (!haveHostInterface())
            QSKIP("no network interface besides loopback for ICE host candidates");
        env.start(this);
        // The real GStreamer stack with the test devices; `init` installs it again because
        // `callBrowser` swaps in other devices.
        RtcFactory::setInstance(std::make_unique<GstRtcFactory>(testRtcDevices()));
        // A short ringer pulse interval keeps the ringing state quick while tests wait on it.
        CallRinger::setPulseIntervalMs(200);
        // Token to (user id, name) table the fake server uses for both sides; the second name is
        // the one incoming call screens must show.
        env.server->setCallUsers({{QStringLiteral("TA"), {1, QStringLiteral("Ayşe")}},
                                  {QStringLiteral("TC"), {kBrowserUser, QStringLiteral("Tarayıcı")}}});
        // The compiler saw this file relative to the build folder, the parent of the test's own.
        const QFileInfo self(QStringLiteral(__FILE__));
        // An absolute `__FILE__` is used as it is; a relative one is joined onto the parent of the
        // test binary's folder. Its directory then holds the `browser/` assets.
        const QDir here = self.isAbsolute()
                              ? self.dir()
                              : QFileInfo(QDir(QCoreApplication::applicationDirPath() + QStringLiteral("/.."))
                                              .filePath(self.filePath()))
                                    .dir();
        const QString html = here.filePath(QStringLiteral("browser/call_peer.html"));
        const QString js = here.filePath(QStringLiteral("browser/call_peer.js"));
        // Fails early with the expected HTML path when either asset is missing, instead of a
        // browser that never reports ready.
        QVERIFY2(QFileInfo(html).isFile() && QFileInfo(js).isFile(), qPrintable(html));
        // The lambdas capture the paths by value, so the routes stay valid after this function
        // returns.
        env.server->onHttp(QStringLiteral("/call_peer.html"), [html](const HttpRequest &) {
            return fileResponse(html, "text/html; charset=utf-8");
        });
        env.server->onHttp(QStringLiteral("/call_peer.js"), [js](const HttpRequest &) {
            return fileResponse(js, "text/javascript; charset=utf-8");
        });
    }
    // Each test gets a fresh server state, fake media hooks and client window, and waits until the
    // client has connected and received its first state.
    void init()
    {
        // Undoes any device set a previous `callBrowser` installed.
        RtcFactory::setInstance(std::make_unique<GstRtcFactory>(testRtcDevices()));
        env.reset();
        FakeMedia::install();
        // Cleared so the wait at the end of `init` sees the state sent after this connect, not one
        // left from the previous test.
        svc().hadState = false;
        // The ICE server list the client receives in its state.
        env.state["iceServers"] = json::array({{{"urls", "stun:127.0.0.1:3478"}}});
        // Token "TA" makes the client user 1, the peer the page calls or is called by.
        svc().token = QStringLiteral("TA");
        frame = std::make_unique<AppFrame>();
        frame->resize(420, 760);
        // A plain root page so call screens push above it and `call()` can find them at the top.
        frame->navigator()->replaceAll(new Page(QStringLiteral("Ana")));
        frame->show();
        QVERIFY(QTest::qWaitForWindowExposed(frame.get()));
        // Incoming call offers reach the client through service changes; the watcher turns them
        // into a call screen on the navigator.
        watcher = new CallWatcher(frame->navigator()->top());
        connect(&svc(), &TivuService::changed, watcher, &CallWatcher::_checkIncomingCall);
        svc().connect();
        // Ten seconds for the socket to connect and the first state to arrive.
        QTRY_VERIFY_WITH_TIMEOUT(svc().connected && svc().hadState, 10000);
    }
    // Order matters: the browser dies first so no more signalling arrives, then the window goes
    // and ends any call, and the global call flag must drop before the server environment is
    // finished.
    void cleanup()
    {
        if (browser) {
            browser->kill();
            browser->waitForFinished(10000);
            browser.reset();
        }
        frame.reset();
        QTRY_VERIFY_WITH_TIMEOUT(!inCall, 10000);
        env.finish();
    }

    // The browser rings the client. The incoming screen must name the browser's user, carry its
    // chat id and video, and be ringing before it is accepted. After media flows both ways,
    // hanging up must reach the page, and the screen must delete itself.
    void browserCallsClient()
    {
        if (!startBrowser(QStringLiteral("caller")))
            QSKIP(qPrintable(QStringLiteral("Chromium cannot start: ") +
                             QString::fromLocal8Bit(browser->readAll())));
        QTRY_VERIFY_WITH_TIMEOUT(call(), 30000);
        // A guarded pointer so the final check can see the screen delete itself.
        QPointer<CallScreen> page = call();
        QCOMPARE(page->args().fromName, QStringLiteral("Tarayıcı"));
        QCOMPARE(page->args().chatId, kBrowserUser);
        QVERIFY(page->args().video);
        QVERIFY(page->isRinging());
        page->_accept();
        checkMediaBothWays(page);
        page->_hangUp();
        QVERIFY(env.server->waitForFrame(QStringLiteral("browserEnded"), 20000));
        QTRY_VERIFY_WITH_TIMEOUT(page.isNull(), 10000);
    }

    // The browser process dies in mid-call without sending "callEnd". The client must notice on
    // its own, end the call, stop its devices and tell the server within the time limits.
    void browserVanishesMidCall()
    {
        if (!startBrowser(QStringLiteral("caller")))
            QSKIP(qPrintable(QStringLiteral("Chromium cannot start: ") +
                             QString::fromLocal8Bit(browser->readAll())));
        QTRY_VERIFY_WITH_TIMEOUT(call(), 30000);
        QPointer<CallScreen> page = call();
        page->_accept();
        checkMediaBothWays(page);
        // Kept to prove the devices are stopped at once and freed later.
        QPointer<RtcMediaSource> microphone = page->localMedia();
        QVERIFY(microphone && microphone->isActive());
        // Frames so far are dropped so the "callEnd" waited for below can only be one the client
        // sent after the kill.
        env.server->clearFrames();
        // The browser is gone without a word: no "callEnd" ever comes.
        browser->kill();
        browser->waitForFinished(10000);
        // Timed separately so a failure prints how long detection actually took.
        QElapsedTimer since;
        since.start();
        QTRY_VERIFY_WITH_TIMEOUT(!page || page->isEnded(), 20000);
        QVERIFY2(since.elapsed() < 20000, qPrintable(QString::number(since.elapsed())));
        // The screen may already be deleted; if it is still there it must say the call dropped.
        if (page)
            QCOMPARE(page->status(), calltexts::callDropped());
        QVERIFY(!inCall);
        QVERIFY(!microphone || !microphone->isActive());
        // The "callEnd" comes from the client itself, since the browser is gone.
        QVERIFY(env.server->waitForFrame(QStringLiteral("callEnd"), 10000));
        QTRY_VERIFY_WITH_TIMEOUT(page.isNull(), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(microphone.isNull(), 10000);
    }

    // The client places a video call to the browser, which waits in callee mode. The call screen
    // is opened directly rather than through the UI, and a screenshot of the connected call is
    // kept.
    void clientCallsBrowser()
    {
        if (!startBrowser(QStringLiteral("callee")))
            QSKIP(qPrintable(QStringLiteral("Chromium cannot start: ") +
                             QString::fromLocal8Bit(browser->readAll())));
        CallArgs args;
        args.outgoing = true;
        args.chatId = kBrowserUser;
        args.fromName = QStringLiteral("Tarayıcı");
        args.video = true;
        args.callId = newCallId(kBrowserUser);
        QPointer<CallScreen> page = openCallScreen(frame->navigator()->top(), args);
        QVERIFY(page);
        checkMediaBothWays(page);
        // Saved to the output folder for inspection; the test does not compare it.
        page->grab().save(outDir() + QStringLiteral("/call_browser_connected_video.png"));
        page->_hangUp();
        QVERIFY(env.server->waitForFrame(QStringLiteral("browserEnded"), 20000));
        QTRY_VERIFY_WITH_TIMEOUT(page.isNull(), 10000);
    }

    // The client calls the browser with its devices and waits until they talk.
    QPointer<CallScreen> callBrowser(const GstRtcDevices &devices, bool video)
    {
        RtcFactory::setInstance(std::make_unique<GstRtcFactory>(devices));
        if (!startBrowser(QStringLiteral("callee")))
            return {};
        CallArgs args;
        args.outgoing = true;
        args.chatId = kBrowserUser;
        args.fromName = QStringLiteral("Tarayıcı");
        args.video = video;
        args.callId = newCallId(kBrowserUser);
        return openCallScreen(frame->navigator()->top(), args);
    }

    // A single row: a video call placed by a client whose camera cannot open.
    void withoutCamera_data()
    {
        QTest::addColumn<bool>("video");
        QTest::newRow(
            "client without a camera calls a browser with one: the client shows the browser's picture")
            << true;
    }

    // A video source element that does not exist makes the camera fail. The call must go on as
    // receive-only video: the notice appears in the snack bar above the buttons and the browser's
    // picture arrives. Nothing, not even a test pattern, is sent the other way.
    void withoutCamera()
    {
        QFETCH(bool, video);
        GstRtcDevices devices = testRtcDevices();
        // An element name that cannot be built, so opening the camera fails.
        devices.videoSource = QStringLiteral("no_such_camera_element");
        QPointer<CallScreen> page = callBrowser(devices, video);
        if (!browser || !page)
            QSKIP("Chromium cannot start");
        // The camera's notice sits above the buttons.
        auto *mute = page->findChild<QAbstractButton *>(QStringLiteral("muteButton"));
        QVERIFY(mute);
        QTRY_COMPARE_WITH_TIMEOUT(frame->snacks()->currentText(), mediaFailureText(MediaFailure::Camera),
                                  10000);
        // Both rectangles are mapped into the frame's coordinates so the snack bar's bottom edge
        // can be compared with the top of the button row that holds the mute button.
        const QRect bar(frame->snacks()->mapTo(frame.get(), QPoint(0, 0)), frame->snacks()->size());
        const QPoint buttonsTop = mute->parentWidget()->mapTo(frame.get(), QPoint(0, 0));
        QVERIFY2(bar.bottom() < buttonsTop.y(),
                 qPrintable(QStringLiteral("%1 over %2").arg(bar.bottom()).arg(buttonsTop.y())));
        frame->grab().save(outDir() + QStringLiteral("/call_browser_without_camera_bar.png"));
        QTRY_COMPARE_WITH_TIMEOUT(page->status(), calltexts::callConnected(), 30000);
        // The browser counts played samples; more than 48000 at 48 kHz means over a second of the
        // client's audio was heard.
        QTRY_VERIFY2_WITH_TIMEOUT(stats().value("audio", 0) > 48000, qPrintable(diagnosis(page)), 30000);
        // The browser's camera is seen here although this side has none.
        QTRY_VERIFY2_WITH_TIMEOUT(page->peerConnection()->decodedVideoFrames() > 10,
                                  qPrintable(QStringLiteral("browser → client") + diagnosis(page)), 30000);
        QVERIFY(page->isCamOff());
        // No picture goes out, neither colour bars nor anything else.
        QCOMPARE(stats().value("video", 0), 0);
        QCOMPARE(stats().value("videoPackets", 0), 0);
        // The browser's video receiver never gets anything.
        for (const auto &r : stats().value("receivers", json::array())) {
            const std::string receiver = r.get<std::string>();
            QVERIFY2(receiver.rfind("video", 0) != 0 || receiver.find(":muted") != std::string::npos,
                     qPrintable(diagnosis(page)));
        }
        // Exactly one offer was made, and it still has a video section with `a=recvonly` somewhere
        // in it, so the client asks for the browser's video without offering its own.
        const QList<WsFrame> offers = env.server->framesOfType(QStringLiteral("callOffer"));
        QCOMPARE(offers.size(), 1);
        const std::string sdp = offers.first().json.value("sdp", json::object()).value("sdp", std::string());
        QVERIFY(sdp.find("m=video") != std::string::npos);
        QVERIFY(sdp.find("a=recvonly") != std::string::npos);
        page->grab().save(outDir() + QStringLiteral("/call_browser_without_camera.png"));
        page->_hangUp();
        QVERIFY(env.server->waitForFrame(QStringLiteral("browserEnded"), 20000));
    }

    // The microphone reads a raw tone from a file. Deleting the file makes the device vanish in
    // mid-call. The call must end with the sound-device-lost text soon after, stop the source and
    // send one "callEnd" for the browser's chat.
    void lostMicrophoneEndsTheCall()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("mic.raw"));
        QVERIFY(writeRawTone(file));
        GstRtcDevices devices = testRtcDevices();
        devices.audioSource = fileMicrophone(file);
        // A voice call, so only the microphone is involved.
        QPointer<CallScreen> page = callBrowser(devices, false);
        if (!browser || !page)
            QSKIP("Chromium cannot start");
        QTRY_COMPARE_WITH_TIMEOUT(page->status(), calltexts::callConnected(), 30000);
        // The browser hears the microphone, half a second at a time.
        QTRY_VERIFY2_WITH_TIMEOUT(stats().value("audio", 0) > 48000, qPrintable(diagnosis(page)), 30000);
        QPointer<RtcMediaSource> microphone = page->localMedia();
        QVERIFY(microphone && microphone->isActive());
        // Dropped so the "callEnd" counted below is only the one caused by the lost device.
        env.server->clearFrames();

        // The device goes for good once its last half second has played.
        QVERIFY(QFile::remove(file));
        QElapsedTimer since;
        since.start();
        // The wait allows 15 seconds, but the limit below is 6.5. A slow end therefore fails with
        // the measured time rather than a bare timeout.
        QTRY_VERIFY_WITH_TIMEOUT(!page || page->isEnded(), 15000);
        const qint64 took = since.elapsed();
        QVERIFY2(took < 6500, qPrintable(QString::number(took)));
        if (page)
            QCOMPARE(page->status(), mediaFailureText(MediaFailure::SoundDeviceLost));
        QVERIFY(!inCall);
        QVERIFY(!microphone || !microphone->isActive());
        // The other side is told and stops too (the frame may still be on its way).
        QVERIFY(env.server->waitForFrame(QStringLiteral("callEnd"), 10000));
        // The single "callEnd" must address the browser's user; a missing chat id reads as 0 and
        // fails.
        const QList<WsFrame> ends = env.server->framesOfType(QStringLiteral("callEnd"));
        QCOMPARE(ends.size(), 1);
        QCOMPARE(ends.first().json.value("chatId", qint64(0)), kBrowserUser);
        QVERIFY(env.server->waitForFrame(QStringLiteral("browserEnded"), 20000));
        QTRY_VERIFY_WITH_TIMEOUT(page.isNull(), 10000);
    }

    // The microphone delivers 96000 samples at once, two seconds at 48 kHz, split into 20 ms
    // pieces: 100 buffers in a burst every two seconds. The browser must play back what was sent.
    // It must not fill the gaps with concealment.
    void burstyMicrophoneIsHeardWhole()
    {
        // Two seconds of sound at a time, in a hundred pieces at once.
        GstRtcDevices devices = testRtcDevices();
        devices.audioSource =
            QStringLiteral("audiotestsrc is-live=true samplesperbuffer=96000 wave=sine"
                           " ! audio/x-raw,rate=48000 ! audiobuffersplit output-buffer-duration=1/50");
        QPointer<CallScreen> page = callBrowser(devices, false);
        if (!browser || !page)
            QSKIP("Chromium cannot start");
        QTRY_COMPARE_WITH_TIMEOUT(page->status(), calltexts::callConnected(), 30000);
        // Past the first burst, over four seconds of playing, nearly everything played
        // is what was sent, not made up for sound that came too late or never.
        QTRY_VERIFY2_WITH_TIMEOUT(stats().value("audio", 0) > 3 * 48000, qPrintable(diagnosis(page)), 30000);
        // Snapshot of the counters; the next wait needs 4 × 48000 = 192000 more samples played.
        const json from = stats();
        QTRY_VERIFY2_WITH_TIMEOUT(stats().value("audio", 0) > from.value("audio", 0) + 4 * 48000,
                                  qPrintable(diagnosis(page)), 30000);
        const json to = stats();
        // Concealed samples are what the browser invented; subtracting their growth gives what was
        // really received. With 192000 played, at most 19200 may be concealed to reach the 90 %
        // floor.
        const double played = to.value("audio", 0) - from.value("audio", 0);
        const double heard = played - (to.value("audioConcealed", 0) - from.value("audioConcealed", 0));
        QVERIFY2(heard >= 0.9 * played,
                 qPrintable(QStringLiteral("%1 of %2 samples").arg(heard).arg(played) + diagnosis(page)));
        page->_hangUp();
        QVERIFY(env.server->waitForFrame(QStringLiteral("browserEnded"), 20000));
    }
};

TIVU_TEST_MAIN(TstCallBrowser)
#include "tst_browser.moc"

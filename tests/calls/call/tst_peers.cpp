// Two real client sides in one process call each other through the fake
// server: two services, two call pages, real peer connections with test
// sources. The callee rings, accepts, both connect and decode the other's media;
// hanging up ends both pages with one "callEnd".
#include "calls/call/call_screen.h"
#include "calls/call/call_texts.h"
#include "calls/call/call_watcher.h"
#include "messaging/home_test_util.h"
#include "platform/media/webrtc_gst.h"
#include "support/call_media.h"
#include "support/fake_media.h"

using namespace tivu;
using namespace tivu::test;

namespace
{

// One client: its service, a window with a page to call from, and the watcher.
struct Side {
    TivuService *service = nullptr;
    std::unique_ptr<AppFrame> frame;
    CallWatcher *watcher = nullptr;

    void open(TivuService *s, const QString &host, const QString &token)
    {
        service = s;
        s->host = host;
        s->token = token;
        s->setReconnectDelayMs(50);
        frame = std::make_unique<AppFrame>();
        frame->resize(420, 760);
        frame->navigator()->replaceAll(new Page(QStringLiteral("Ana")));
        frame->show();
        [[maybe_unused]] const bool exposed = QTest::qWaitForWindowExposed(frame.get());
        watcher = new CallWatcher(frame->navigator()->top(), s);
        QObject::connect(s, &TivuService::changed, watcher, &CallWatcher::_checkIncomingCall);
        s->connect();
    }
    CallScreen *call() const { return qobject_cast<CallScreen *>(frame->navigator()->top()); }
};

} // namespace

class TstCallPeers : public QObject
{
    Q_OBJECT

    HomeEnv env;
    TivuService *second = nullptr;

private Q_SLOTS:
    void initTestCase()
    {
        env.start(this);
        RtcFactory::setInstance(std::make_unique<GstRtcFactory>(testRtcDevices()));
        CallRinger::setPulseIntervalMs(200);
        second = new TivuService(this);
        env.server->setCallUsers({{QStringLiteral("TA"), {1, QStringLiteral("Ayşe")}},
                                  {QStringLiteral("TB"), {2, QStringLiteral("Burak")}}});
    }
    void init()
    {
        env.reset();
        FakeMedia::install();
        svc().hadState = false;
        // Only loopback STUN: nothing answers there, so no address outside is tried.
        env.state["iceServers"] = json::array({{{"urls", "stun:127.0.0.1:3478"}}});
    }
    void cleanup()
    {
        second->endSession();
        env.finish();
    }

    void twoPeersCall_data()
    {
        QTest::addColumn<bool>("video");
        QTest::newRow("voice") << false;
        QTest::newRow("video") << true;
    }
    void twoPeersCall()
    {
        QFETCH(bool, video);
        if (!haveHostInterface())
            QSKIP("no network interface besides loopback for ICE host candidates");
        Side a, b;
        a.open(&svc(), env.server->host(), QStringLiteral("TA"));
        b.open(second, env.server->host(), QStringLiteral("TB"));
        // The flags are the process's; the callee's side has no call of its own.
        b.watcher->setBusyCheck([&b] { return b.frame->navigator()->depth() > 1; });
        QTRY_VERIFY_WITH_TIMEOUT(svc().connected && second->connected && svc().hadState && second->hadState,
                                 10000);
        // The answer is held so the caller's early candidates must wait in its queue.
        env.server->setCallRelayDelay(QStringLiteral("callAnswer"), 500);

        CallArgs args;
        args.outgoing = true;
        args.chatId = 2;
        args.fromName = QStringLiteral("Burak");
        args.video = video;
        args.callId = newCallId(2);
        QPointer<CallScreen> caller = openCallScreen(a.frame->navigator()->top(), args, a.service);
        QVERIFY(caller);

        // The callee rings. The caller keeps its candidates until the answer is
        // applied, so none reach the callee before it accepts.
        QTRY_VERIFY_WITH_TIMEOUT(b.call(), 20000);
        QPointer<CallScreen> callee = b.call();
        QCOMPARE(callee->args().fromName, QStringLiteral("Ayşe"));
        QCOMPARE(callee->args().chatId, 1);
        QCOMPARE(callee->args().video, video);
        QVERIFY(callee->isRinging());
        QTRY_COMPARE_WITH_TIMEOUT(caller->status(), calltexts::callRinging(), 20000);
        QCOMPARE(callee->pendingCandidateCount(), 0);
        callee->grab().save(outDir() + QStringLiteral("/call_peers_ringing.png"));
        callee->_accept();

        QTRY_COMPARE_WITH_TIMEOUT(caller->status(), calltexts::callConnected(), 30000);
        QTRY_COMPARE_WITH_TIMEOUT(callee->status(), calltexts::callConnected(), 30000);
        const quint64 enough = 20;
        const auto report = [&] {
            return QStringLiteral("\ncaller: %1\ncallee: %2")
                .arg(caller->peerConnection()->mediaReport(), callee->peerConnection()->mediaReport());
        };
        QTRY_VERIFY2_WITH_TIMEOUT(caller->peerConnection()->decodedAudioFrames() > enough &&
                                      callee->peerConnection()->decodedAudioFrames() > enough,
                                  qPrintable(report()), 30000);
        if (video) {
            QTRY_VERIFY2_WITH_TIMEOUT(caller->peerConnection()->decodedVideoFrames() > enough &&
                                          callee->peerConnection()->decodedVideoFrames() > enough,
                                      qPrintable(report()), 30000);
            auto *view = callee->findChild<RtcVideoView *>(QStringLiteral("remoteVideo"));
            QTRY_VERIFY_WITH_TIMEOUT(view->hasFrame(), 10000);
            QTRY_VERIFY_WITH_TIMEOUT(callee->localMedia()->preview()->frameCount() > 0, 10000);
            settle();
            callee->grab().save(outDir() + QStringLiteral("/call_peers_connected_video.png"));
        } else {
            QCOMPARE(caller->peerConnection()->decodedVideoFrames(), 0u);
        }

        // Hang-up ends both pages; "callEnd" goes out once, from the caller.
        RtcMediaSource *callerMedia = caller->localMedia();
        QVERIFY(callerMedia->isActive());
        caller->_hangUp();
        QTRY_VERIFY_WITH_TIMEOUT(callee.isNull(), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(caller.isNull(), 10000);
        QVERIFY(!inCall);
        settle();
        const QList<WsFrame> ends = env.server->framesOfType(QStringLiteral("callEnd"));
        QCOMPARE(ends.size(), 1);
        QCOMPARE(env.server->connections()[ends.first().client].queryValue(QStringLiteral("token")),
                 QStringLiteral("TA"));
        QCOMPARE(env.server->framesOfType(QStringLiteral("callOffer")).size(), 1);
        QCOMPARE(env.server->framesOfType(QStringLiteral("callAnswer")).size(), 1);
    }
};

TIVU_TEST_MAIN(TstCallPeers)
#include "tst_peers.moc"

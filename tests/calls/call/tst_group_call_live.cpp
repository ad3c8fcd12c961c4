// Three participants in one group call through the fake server, each with its
// own service, page and test sources over the real WebRTC stack: everyone
// hears and sees the other two, one leaves, the other two keep talking.
#include "calls/call/call_pages.h"
#include "calls/call/group_call_screen.h"
#include "core/app_settings.h"
#include "core/app_state.h"
#include "core/service/tivu_service.h"
#include "platform/media.h"
#include "platform/media/webrtc_gst.h"
#include "platform/pref_store.h"
#include "platform/secrets/secret_store.h"
#include "platform/webrtc.h"
#include "support/call_media.h"
#include "support/fake_server.h"
#include "support/test_main.h"
#include "ui/frame/app_frame.h"
#include "ui/frame/navigator.h"
#include "ui/frame/page.h"
#include "ui/style/theme.h"

using namespace tivu;
using namespace tivu::test;
using nlohmann::json;

namespace
{

// Holds one participant in the test; members are destroyed in reverse order, so the frame and the
// call page it shows go before the service that the page was given as a raw pointer.
struct Party {
    QString uid;
    std::unique_ptr<TivuService> svc;
    std::unique_ptr<AppFrame> frame;
    QPointer<GroupCallScreen> page;

    RtcPeerConnection *pcTo(const Party &other) const
    {
        // The QPointer becomes null once the call screen is deleted, so this yields nullptr
        // instead of a dangling pointer after hang-up or call end.
        return page ? page->peerConnection(other.uid) : nullptr;
    }
    bool hears(const Party &other, quint64 audio, quint64 video) const
    {
        RtcPeerConnection *pc = pcTo(other);
        // All conditions must hold: a missing connection, a state other than connected, or counts
        // only equal to the thresholds all return false; the thresholds are exclusive, so hears(x,
        // 20, 5) needs 21 audio and 6 video frames.
        return pc && pc->connectionState() == u"connected" && pc->decodedAudioFrames() > audio &&
               pc->decodedVideoFrames() > video;
    }
};

} // namespace

class TstGroupCallLive : public QObject
{
    Q_OBJECT

    FakeServer *server = nullptr;
    // Each Party lives on the heap, so references returned by join stay valid while the vector
    // grows.
    std::vector<std::unique_ptr<Party>> parties;

    Party &join(const QString &uid)
    {
        auto p = std::make_unique<Party>();
        p->uid = uid;
        p->svc = std::make_unique<TivuService>();
        p->svc->host = server->host();
        // The token is the uid, the same ids that relayGroupCalls is given below with display
        // names.
        p->svc->token = uid;
        p->svc->connect();
        p->frame = std::make_unique<AppFrame>();
        p->frame->resize(360, 560);
        // Gives the navigator a base page under which the call screen is later pushed.
        p->frame->navigator()->replaceAll(new Page(QStringLiteral("Ana")));
        p->frame->show();
        parties.push_back(std::move(p));
        return *parties.back();
    }

private Q_SLOTS:
    void initTestCase()
    {
        // ICE needs a host candidate on a non-loopback interface, so without one the whole case is
        // skipped.
        if (!haveHostInterface())
            QSKIP("no network interface besides loopback for ICE host candidates");
        installTheme(*qApp);
        settings().load(std::make_unique<MemoryPrefStore>());
        SecretStore::setInstance(std::make_unique<MemorySecretStore>());
        // Every audio player the app creates is silent, so playback makes no sound during the run.
        AudioPlayer::setFactory([](QObject *parent) { return std::make_unique<SilentPlayer>(parent); });
        GstRtcDevices d = testRtcDevices(QStringLiteral("ball"));
        d.videoWidth = 160;
        // A small 160x120 stream at 10 fps keeps three parties with two encoders each light; at
        // that rate the 5-frame video threshold is about half a second of video.
        d.videoHeight = 120;
        d.videoFps = 10;
        RtcFactory::setInstance(std::make_unique<GstRtcFactory>(d));
        // Port 0 lets the system pick a free port; join reads it back through host().
        server = new FakeServer(0, this);
        QVERIFY(server->isListening());
        // Only loopback is named: nothing answers there, so ICE stays on this machine.
        server->onFrame(QStringLiteral("init"), [](const WsFrame &) {
            return std::vector<json>{
                {{"t", "state"}, {"iceServers", json::array({{{"urls", "stun:127.0.0.1:3478"}}})}}};
        });
        server->relayGroupCalls({{"101", QStringLiteral("Ayşe")},
                                 {"102", QStringLiteral("Bora")},
                                 {"103", QStringLiteral("Cem")}});
    }

    void threeParticipants()
    {
        Party &a = join(QStringLiteral("101"));
        Party &b = join(QStringLiteral("102"));
        Party &c = join(QStringLiteral("103"));
        // Each service must both have received the init state, including the STUN list, and be
        // connected before a call is placed.
        for (Party *p : {&a, &b, &c})
            QTRY_VERIFY_WITH_TIMEOUT(p->svc->hadState && p->svc->connected, 10000);

        // The caller's screen has no call id yet, while the joiners below pass the id taken from
        // the ring they received.
        a.page = new GroupCallScreen({true, 5, QStringLiteral("Proje Ekibi"), true, {}}, a.svc.get());
        a.frame->navigator()->push(a.page);
        QTRY_COMPARE_WITH_TIMEOUT(a.page->status(), QStringLiteral("Bekleniyor…"), 20000);
        for (Party *p : {&b, &c}) {
            // The ring reaches the others; each joins it.
            QTRY_VERIFY_WITH_TIMEOUT(p->svc->pendingGroupCall.has_value(), 10000);
            const QString callId =
                QString::fromStdString((*p->svc->pendingGroupCall)["callId"].get<std::string>());
            p->page =
                new GroupCallScreen({false, 5, QStringLiteral("Proje Ekibi"), true, callId}, p->svc.get());
            p->frame->navigator()->push(p->page);
            // Accepts through the slot directly instead of clicking, so the join starts at once.
            p->page->_accept();
        }
        QCOMPARE(liveGroupCallPages(), 3);

        // Later arrivals offer to earlier ones: one connection per pair.
        QTRY_VERIFY_WITH_TIMEOUT(a.page->peerIds().size() == 2 && b.page->peerIds().size() == 2 &&
                                     c.page->peerIds().size() == 2,
                                 20000);
        // Tiles come in the order the others joined, which depends on whose devices start first.
        const auto sortedPeers = [](const Party &p) {
            QStringList ids = p.page->peerIds();
            ids.sort();
            return ids;
        };
        QCOMPARE(sortedPeers(a), (QStringList{"102", "103"}));
        QCOMPARE(sortedPeers(c), (QStringList{"101", "102"}));
        QCOMPARE(a.page->peerName(QStringLiteral("103")), QStringLiteral("Cem"));
        QCOMPARE(b.page->peerName(QStringLiteral("101")), QStringLiteral("Ayşe"));
        const auto everyoneHears = [&](quint64 audio, quint64 video) {
            for (Party *p : {&a, &b, &c})
                for (Party *q : {&a, &b, &c})
                    if (p != q && !p->hears(*q, audio, video))
                        return false;
            return true;
        };
        // On failure: who does not hear whom, with each connection's counts.
        const auto report = [&] {
            QString out;
            for (Party *p : {&a, &b, &c})
                for (Party *q : {&a, &b, &c})
                    if (p != q)
                        out += QStringLiteral("\n%1 from %2%3: %4")
                                   .arg(p->uid, q->uid, p->hears(*q, 20, 5) ? "" : " MISSING",
                                        p->pcTo(*q) ? p->pcTo(*q)->mediaReport() : QStringLiteral("no pc"));
            return out;
        };
        // Each of the six directed pairs must decode media; the long timeout covers ICE and device
        // start on all three.
        QTRY_VERIFY2_WITH_TIMEOUT(everyoneHears(20, 5), qPrintable(report()), 45000);
        for (Party *p : {&a, &b, &c}) {
            QCOMPARE(p->page->headerCount(), QStringLiteral("3 kişi · Bağlandı"));
            for (const QString &uid : p->page->peerIds())
                QVERIFY(p->page->peerHasVideo(uid));
        }
        const int offers = server->framesOfType(QStringLiteral("groupCallSignal")).size();
        // At least some signaling must have gone through the server relay.
        QVERIFY(offers > 0);
        int offerCount = 0;
        for (const WsFrame &f : server->framesOfType(QStringLiteral("groupCallSignal")))
            offerCount += f.json["kind"] == "offer";
        // One offer per pair: three parties make 3 pairs, so exactly 3 offers, none repeated.
        QCOMPARE(offerCount, 3);

        // A picture of three tiles: the own camera off shows the avatar.
        a.page->_toggleCam();
        // Remote tiles keep their video while the own tile, index 0, switches to the avatar.
        QTRY_VERIFY_WITH_TIMEOUT(a.page->tiles().at(1)->showsVideo() && a.page->tiles().at(2)->showsVideo(),
                                 10000);
        QVERIFY(!a.page->tiles().at(0)->showsVideo());
        // The screenshot goes to the test output directory for inspection.
        a.frame->grab().save(outDir() + QStringLiteral("/group_call_three_video.png"));

        // Cem leaves; Ayşe and Bora keep talking.
        QTest::mouseClick(c.page->hangUpButton(), Qt::LeftButton);
        // Hang-up deletes the screen, which the QPointer reports as null.
        QTRY_VERIFY_WITH_TIMEOUT(c.page.isNull(), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(
            a.page->peerIds() == QStringList{"102"} && b.page->peerIds() == QStringList{"101"}, 10000);
        // Counts are taken after the third party has gone, so the check below needs fresh frames
        // on the surviving connection rather than ones decoded earlier.
        const quint64 abefore = a.pcTo(b)->decodedAudioFrames(), bbefore = b.pcTo(a)->decodedAudioFrames();
        const quint64 vbefore = b.pcTo(a)->decodedVideoFrames();
        // The 20-frame audio margin on both sides and 3 new video frames at the second party show
        // that the remaining pair still exchanges media.
        QTRY_VERIFY_WITH_TIMEOUT(a.hears(b, abefore + 20, 0) && b.hears(a, bbefore + 20, vbefore + 3), 30000);
        QCOMPARE(a.page->headerCount(), QStringLiteral("2 kişi · Bağlandı"));

        // The server ends the call: every page closes without leaving.
        server->clearFrames();
        server->send({{"t", "groupCallEnded"}, {"callId", a.page->callId()->toStdString()}});
        QTRY_VERIFY_WITH_TIMEOUT(a.page.isNull() && b.page.isNull(), 10000);
        // A call ended by the server closes the pages without any leave frame being sent back.
        QVERIFY(server->framesOfType(QStringLiteral("groupCallLeave")).isEmpty());
        QCOMPARE(liveGroupCallPages(), 0);
        // The global call flag must be reset too, not only the pages closed.
        QVERIFY(!inGroupCall);
    }

    // Services and frames are destroyed here, while the application and the fake server still
    // exist.
    void cleanupTestCase() { parties.clear(); }
};

TIVU_TEST_MAIN(TstGroupCallLive)
#include "tst_group_call_live.moc"

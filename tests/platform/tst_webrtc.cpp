#include "platform/webrtc.h"
#include "platform/webrtc_gst.h"
#include "support/call_media.h"
#include "support/test_main.h"

#include <QAbstractEventDispatcher>
#include <QSignalSpy>

#include <gst/app/gstappsink.h>

using namespace tivu;

namespace
{

// Only loopback: nothing listens there, so gathering stays on this machine.
QList<RtcIceServer> loopbackIce()
{
    return {RtcIceServer{{QStringLiteral("stun:127.0.0.1:3478")}, {}, {}}};
}

// One side of a call, wired the way the call page does it: candidates from the
// peer wait until the remote description is in.
struct Side {
    std::unique_ptr<RtcMediaSource> media;
    std::unique_ptr<RtcPeerConnection> pc;
    bool remoteSet = false;
    QList<std::tuple<QString, int, QString>> pending;
    QStringList states;
    QStringList tracks;
    QString localSdp;

    void addCandidate(const QString &mid, int line, const QString &cand)
    {
        if (!remoteSet)
            pending.append({mid, line, cand});
        else
            pc->addIceCandidate(mid, line, cand);
    }
    void flush()
    {
        remoteSet = true;
        for (const auto &[mid, line, cand] : std::as_const(pending))
            pc->addIceCandidate(mid, line, cand);
        pending.clear();
    }
};

// The ssrc each m-line of a description names together with a stream, 0 for none.
QList<quint32> namedSsrcs(const QString &sdp)
{
    QList<quint32> out;
    for (const QString &section : sdp.split(QStringLiteral("\r\nm=")).mid(1)) {
        quint32 ssrc = 0;
        for (const QString &line : section.split(QStringLiteral("\r\n"))) {
            if (line.startsWith(QLatin1String("a=ssrc:")) && line.contains(QLatin1String(" msid:")))
                ssrc = line.mid(7, line.indexOf(QLatin1Char(' ')) - 7).toUInt();
        }
        out.append(ssrc);
    }
    return out;
}

} // namespace

class WebRtcTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        RtcFactory::setInstance(
            std::make_unique<GstRtcFactory>(test::testRtcDevices(QStringLiteral("ball"))));
    }

    void glibLoopRunsUnderQt()
    {
        // GStreamer's own main contexts run on its threads; the default context is
        // iterated by Qt's dispatcher, so GLib sources on it also fire.
        QVERIFY(QCoreApplication::eventDispatcher()->inherits("QEventDispatcherGlib"));
        bool fired = false;
        g_idle_add(
            [](gpointer flag) -> gboolean {
                *static_cast<bool *>(flag) = true;
                return G_SOURCE_REMOVE;
            },
            &fired);
        QTRY_VERIFY_WITH_TIMEOUT(fired, 10000);
    }

    void iceServers_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<QString>("stun");
        QTest::addColumn<QStringList>("turn");
        QTest::newRow("string urls") << "[{\"urls\":\"stun:127.0.0.1:3478\"}]"
                                     << "stun://127.0.0.1:3478" << QStringList{};
        QTest::newRow("first stun wins, turn with credentials")
            << "[{\"urls\":[\"stun:10.0.0.1:1\",\"stun:10.0.0.2:2\"]}, "
               "{\"urls\":\"turn:10.0.0.3:3478?transport=udp\",\"username\":\"a:b\",\"credential\":\"p@ss\"}]"
            << "stun://10.0.0.1:1"
            << QStringList{QStringLiteral("turn://a%3Ab:p%40ss@10.0.0.3:3478?transport=udp")};
        QTest::newRow("turn without user skipped") << "[{\"urls\":\"turn:10.0.0.3:3478\"}]"
                                                   << "" << QStringList{};
        QTest::newRow("default port") << "[{\"urls\":\"stun:example.org\"}]"
                                      << "stun://example.org:3478" << QStringList{};
        QTest::newRow("malformed entries skipped")
            << "[5,{\"urls\":7},{\"nourls\":\"x\"},{\"urls\":[1,\"http://x\"]},{\"urls\":\"stun:user@h:1\"}, "
               "{\"urls\":\"stun:127.0.0.1:9\"}]"
            << "stun://127.0.0.1:9" << QStringList{};
        QTest::newRow("not a list") << "{\"urls\":\"stun:127.0.0.1:1\"}"
                                    << "" << QStringList{};
    }

    void iceServers()
    {
        QFETCH(QString, json);
        QFETCH(QString, stun);
        QFETCH(QStringList, turn);
        const GstIceSettings s =
            gstIceSettings(rtcIceServersFromJson(nlohmann::json::parse(json.toStdString())));
        QCOMPARE(s.stunServer, stun);
        QCOMPARE(s.turnServers, turn);
    }

    void defaultIceServers()
    {
        const QList<RtcIceServer> d = rtcDefaultIceServers();
        QCOMPARE(d.size(), 2);
        for (const RtcIceServer &s : d) {
            QCOMPARE(s.urls.size(), 1);
            QVERIFY(s.urls.first().startsWith(QLatin1String("stun:")));
            QVERIFY(s.urls.first().endsWith(QLatin1String(":19302")));
        }
        QVERIFY(d[0].urls != d[1].urls);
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
        // ICE gathers host candidates on non-loopback interfaces only.
        if (!test::haveHostInterface())
            QSKIP("no network interface besides loopback for ICE host candidates");
        Side a, b;
        for (Side *s : {&a, &b}) {
            s->media = RtcFactory::instance().openMedia(true, video);
            QSignalSpy ready(s->media.get(), &RtcMediaSource::ready);
            QSignalSpy failed(s->media.get(), &RtcMediaSource::failed);
            QVERIFY2(ready.wait(15000), failed.isEmpty() ? "" : qPrintable(failed.first().at(0).toString()));
            QVERIFY(s->media->isActive());
            s->pc = RtcFactory::instance().createPeerConnection(loopbackIce(), s->media.get());
            connect(s->pc.get(), &RtcPeerConnection::connectionStateChanged, this,
                    [s](const QString &st) { s->states.append(st); });
            connect(s->pc.get(), &RtcPeerConnection::remoteTrack, this,
                    [s](const QString &kind) { s->tracks.append(kind); });
        }
        QSignalSpy aFailed(a.pc.get(), &RtcPeerConnection::failed);
        QSignalSpy bFailed(b.pc.get(), &RtcPeerConnection::failed);
        // Signalling by direct calls, as the server would relay it.
        connect(a.pc.get(), &RtcPeerConnection::localCandidate, this,
                [&b](const QString &mid, int line, const QString &c) { b.addCandidate(mid, line, c); });
        connect(b.pc.get(), &RtcPeerConnection::localCandidate, this,
                [&a](const QString &mid, int line, const QString &c) { a.addCandidate(mid, line, c); });
        connect(a.pc.get(), &RtcPeerConnection::localDescription, this,
                [&](const QString &type, const QString &sdp) {
                    QCOMPARE(type, QStringLiteral("offer"));
                    a.localSdp = sdp;
                    b.pc->setRemoteDescription(type, sdp);
                });
        connect(b.pc.get(), &RtcPeerConnection::remoteDescriptionSet, this, [&](bool ok, const QString &) {
            QVERIFY(ok);
            b.flush();
            b.pc->createAnswer();
        });
        connect(b.pc.get(), &RtcPeerConnection::localDescription, this,
                [&](const QString &type, const QString &sdp) {
                    QCOMPARE(type, QStringLiteral("answer"));
                    b.localSdp = sdp;
                    a.pc->setRemoteDescription(type, sdp);
                });
        connect(a.pc.get(), &RtcPeerConnection::remoteDescriptionSet, this, [&](bool ok, const QString &) {
            QVERIFY(ok);
            a.flush();
        });
        a.pc->createOffer();

        QTRY_VERIFY_WITH_TIMEOUT(a.pc->connectionState() == QLatin1String("connected") &&
                                     b.pc->connectionState() == QLatin1String("connected"),
                                 30000);
        const quint64 enough = 20;
        QTRY_VERIFY_WITH_TIMEOUT(a.pc->decodedAudioFrames() > enough && b.pc->decodedAudioFrames() > enough,
                                 30000);
        if (video) {
            QTRY_VERIFY_WITH_TIMEOUT(
                a.pc->decodedVideoFrames() > enough && b.pc->decodedVideoFrames() > enough, 30000);
            QTRY_VERIFY_WITH_TIMEOUT(!a.pc->remoteVideo()->frame().isNull(), 10000);
            QTRY_VERIFY_WITH_TIMEOUT(a.media->preview()->frameCount() > 0, 10000);
            RtcVideoView remote, local;
            remote.resize(320, 240);
            remote.setFrames(a.pc->remoteVideo());
            QVERIFY(remote.hasFrame());
            remote.grab().save(tivu::test::outDir() + QStringLiteral("/webrtc_remote_video.png"));
            local.resize(110, 150);
            local.setMirrored(true);
            local.setCover(false);
            local.setFrames(a.media->preview());
            local.grab().save(tivu::test::outDir() + QStringLiteral("/webrtc_local_preview.png"));
            QCOMPARE(a.tracks.count(QStringLiteral("video")), 1);
        } else {
            QCOMPARE(a.pc->decodedVideoFrames(), 0u);
            QVERIFY(!a.localSdp.contains(QLatin1String("m=video")));
        }
        QCOMPARE(a.tracks.count(QStringLiteral("audio")), 1);
        QCOMPARE(b.tracks.count(QStringLiteral("audio")), 1);
        // Opus and VP8 only, both ways.
        for (const QString &sdp : {a.localSdp, b.localSdp}) {
            QVERIFY(sdp.contains(QLatin1String("OPUS/48000"), Qt::CaseInsensitive));
            QCOMPARE(sdp.contains(QLatin1String("VP8/90000")), video);
            QVERIFY(!sdp.contains(QLatin1String("H264")));
            QVERIFY(!sdp.contains(QLatin1String("a=recvonly")));
        }
        // Every m-line names the ssrc it is sent with before any packet flows, so
        // the peer can tie each stream to its m-line; the far end receives on it.
        for (const auto &[sdp, far] : {std::pair{a.localSdp, &b}, std::pair{b.localSdp, &a}}) {
            const QList<quint32> ssrcs = namedSsrcs(sdp);
            QCOMPARE(ssrcs.size(), video ? 2 : 1);
            const QString report = far->pc->mediaReport();
            for (quint32 ssrc : ssrcs) {
                QVERIFY2(ssrc != 0, qPrintable(sdp));
                QVERIFY2(report.contains(QStringLiteral("in ssrc %1:").arg(ssrc)), qPrintable(report));
            }
            if (video)
                QVERIFY(ssrcs[0] != ssrcs[1]);
        }
        QVERIFY2(aFailed.isEmpty(), aFailed.isEmpty() ? "" : qPrintable(aFailed.first().at(0).toString()));
        QVERIFY2(bFailed.isEmpty(), bFailed.isEmpty() ? "" : qPrintable(bFailed.first().at(0).toString()));

        // Mute and camera off keep the call running with silence and black frames.
        a.media->setAudioEnabled(false);
        a.media->setVideoEnabled(false);
        QVERIFY(!a.media->audioEnabled());
        const quint64 before = b.pc->decodedAudioFrames();
        QTRY_VERIFY_WITH_TIMEOUT(b.pc->decodedAudioFrames() > before + enough, 30000);
        a.media->setSpeakerphone(false);
        QVERIFY(!a.media->speakerphone());

        // Hanging up releases the devices and ends the connection.
        a.pc->close();
        a.media->stop();
        QCOMPARE(a.pc->connectionState(), QStringLiteral("closed"));
        QVERIFY(!a.media->isActive());
        b.pc->close();
        b.media->stop();
        QVERIFY(!b.media->isActive());
    }

    void unusableDescriptionsAndCandidates_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("sdp");
        QTest::newRow("empty") << "offer"
                               << "";
        QTest::newRow("garbage") << "offer"
                                 << "hello";
        QTest::newRow("bad type") << "pranswer"
                                  << "v=0\r\n";
        QTest::newRow("no usable codec")
            << "offer"
            << "v=0\r\no=- 1 0 IN IP4 0.0.0.0\r\ns=-\r\nt=0 0\r\nm=video 9 UDP/TLS/RTP/SAVPF 102\r\n"
               "c=IN IP4 0.0.0.0\r\na=mid:video0\r\na=rtpmap:102 H264/90000\r\na=sendrecv\r\n";
        QTest::newRow("huge") << "offer" << QString(300 * 1024, QLatin1Char('a'));
    }

    void unusableDescriptionsAndCandidates()
    {
        QFETCH(QString, type);
        QFETCH(QString, sdp);
        auto media = RtcFactory::instance().openMedia(true, false);
        auto pc = RtcFactory::instance().createPeerConnection(loopbackIce(), media.get());
        QSignalSpy set(pc.get(), &RtcPeerConnection::remoteDescriptionSet);
        pc->setRemoteDescription(type, sdp);
        QVERIFY(set.wait(10000));
        QCOMPARE(set.first().at(0).toBool(), false);
        // Candidates that cannot be used are skipped without harm.
        pc->addIceCandidate(QStringLiteral("audio0"), 0, QString());
        pc->addIceCandidate(QStringLiteral("x"), -1,
                            QStringLiteral("candidate:1 1 UDP 1 127.0.0.1 9 typ host"));
        pc->addIceCandidate(QStringLiteral("audio0"), 0, QStringLiteral("not a candidate"));
        pc->close();
        media->stop();
    }

    void captureFeedsOnlyPlayingPeers()
    {
        // A peer pipeline that is not playing yet has no clock to stamp buffers
        // with; whatever the capture handed it then would go out untimed.
        auto media = RtcFactory::instance().openMedia(false, true);
        auto *source = qobject_cast<GstMediaSource *>(media.get());
        QVERIFY(source);
        QSignalSpy ready(media.get(), &RtcMediaSource::ready);
        QVERIFY(ready.wait(15000));
        GstElement *pipe = gst_parse_launch(
            "appsrc name=src is-live=true do-timestamp=true format=time ! appsink name=out sync=false",
            nullptr);
        QVERIFY(pipe);
        GstElement *appsrc = gst_bin_get_by_name(GST_BIN(pipe), "src");
        GstElement *out = gst_bin_get_by_name(GST_BIN(pipe), "out");
        gst_element_set_state(pipe, GST_STATE_PAUSED);
        source->addTarget(true, appsrc);
        const quint64 seen = media->preview()->frameCount();
        QTRY_VERIFY_WITH_TIMEOUT(media->preview()->frameCount() > seen + 3, 10000);
        guint64 queued = 1;
        g_object_get(appsrc, "current-level-buffers", &queued, nullptr);
        QCOMPARE(queued, guint64(0));
        gst_element_set_state(pipe, GST_STATE_PLAYING);
        for (int i = 0; i < 3; ++i) {
            GstSample *sample = gst_app_sink_try_pull_sample(GST_APP_SINK(out), 10 * GST_SECOND);
            QVERIFY(sample);
            const bool timed = GST_BUFFER_PTS_IS_VALID(gst_sample_get_buffer(sample));
            gst_sample_unref(sample);
            QVERIFY(timed);
        }
        source->removeTarget(appsrc);
        gst_element_set_state(pipe, GST_STATE_NULL);
        gst_object_unref(out);
        gst_object_unref(appsrc);
        gst_object_unref(pipe);
        media->stop();
    }

    void missingDeviceFails()
    {
        GstRtcDevices broken = test::testRtcDevices(QStringLiteral("ball"));
        broken.videoSource = QStringLiteral("no_such_camera_element");
        GstRtcFactory factory(broken);
        auto media = factory.openMedia(true, true);
        QSignalSpy failed(media.get(), &RtcMediaSource::failed);
        QSignalSpy ready(media.get(), &RtcMediaSource::ready);
        QVERIFY(failed.wait(15000));
        QVERIFY(!failed.first().at(0).toString().isEmpty());
        QCOMPARE(ready.count(), 0);
        QVERIFY(!media->isActive());
    }
};

TIVU_TEST_MAIN(WebRtcTest)
#include "tst_webrtc.moc"

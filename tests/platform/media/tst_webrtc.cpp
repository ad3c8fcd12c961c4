#include "platform/media/gst_audio_timing.h"
#include "platform/media/gst_media_source.h"
#include "platform/media/gst_support.h"
#include "platform/media/webrtc_gst.h"
#include "platform/media/webrtc_sdp.h"
#include "platform/media_failure.h"
#include "platform/webrtc.h"
#include "support/call_media.h"
#include "support/private_sound_server.h"
#include "support/test_main.h"

#include <QAbstractEventDispatcher>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gst/app/gstappsink.h>

#include <cmath>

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

// A peer's app source as the capture sees it, with what reaches it kept for the test.
struct PeerProbe {
    GstMediaSource *source;
    GstElement *pipe = nullptr;
    GstElement *src = nullptr;
    GstElement *out = nullptr;

    PeerProbe(GstMediaSource *s, bool video) : source(s)
    {
        pipe = gst_parse_launch("appsrc name=src is-live=true do-timestamp=true format=time max-bytes=0"
                                " ! appsink name=out sync=false max-buffers=0",
                                nullptr);
        src = gst_bin_get_by_name(GST_BIN(pipe), "src");
        out = gst_bin_get_by_name(GST_BIN(pipe), "out");
        gst_element_set_state(pipe, GST_STATE_PLAYING);
        source->addTarget(video, src);
    }
    ~PeerProbe()
    {
        source->removeTarget(src);
        gst_element_set_state(pipe, GST_STATE_NULL);
        gst_object_unref(out);
        gst_object_unref(src);
        gst_object_unref(pipe);
    }
    // The next buffer's time, size and, for a picture, whether it is all black; nullopt after 10 s.
    struct Got {
        GstClockTime pts;
        GstClockTime duration;
        gsize size;
        bool black;
    };
    std::optional<Got> next(int waitSeconds = 10)
    {
        GstSample *sample = gst_app_sink_try_pull_sample(GST_APP_SINK(out), waitSeconds * GST_SECOND);
        if (!sample)
            return std::nullopt;
        GstBuffer *b = gst_sample_get_buffer(sample);
        Got got{GST_BUFFER_PTS(b), GST_BUFFER_DURATION(b), gst_buffer_get_size(b), true};
        GstMapInfo map;
        if (gst_buffer_map(b, &map, GST_MAP_READ)) {
            // The luma plane of I420 comes first; 16 is black.
            const gsize luma = map.size * 2 / 3;
            for (gsize i = 0; i < luma && got.black; ++i)
                got.black = map.data[i] == 16;
            gst_buffer_unmap(b, &map);
        }
        gst_sample_unref(sample);
        return got;
    }
};

bool systemLists(const char *deviceClass)
{
    GstDeviceMonitor *monitor = gst_device_monitor_new();
    gst_device_monitor_add_filter(monitor, deviceClass, nullptr);
    GList *devices = gst_device_monitor_get_devices(monitor);
    const bool any = devices != nullptr;
    g_list_free_full(devices, gst_object_unref);
    gst_object_unref(monitor);
    return any;
}

// Devices that take two seconds to open and two to close, as on a sound server
// or a camera that hangs: a bin around a generated source, or around a sink that
// drops everything. How many have opened and closed tells when teardown is done.
std::atomic<int> slowDevicesOpened{0};
std::atomic<int> slowDevicesClosed{0};

GstStateChangeReturn slowChangeState(GstElement *element, GstStateChange transition)
{
    if (transition == GST_STATE_CHANGE_READY_TO_PAUSED || transition == GST_STATE_CHANGE_PAUSED_TO_READY)
        g_usleep(2 * G_USEC_PER_SEC);
    auto *parent = static_cast<GstElementClass *>(g_type_class_peek(GST_TYPE_BIN));
    const GstStateChangeReturn result = parent->change_state(element, transition);
    if (transition == GST_STATE_CHANGE_READY_TO_PAUSED)
        ++slowDevicesOpened;
    else if (transition == GST_STATE_CHANGE_PAUSED_TO_READY)
        ++slowDevicesClosed;
    return result;
}

// A camera that opens at once and takes ten seconds to close, or until the
// test lets it go: a test need not wait out the ten seconds.
std::atomic<int> closingCamerasStarted{0};
std::atomic<int> closingCamerasClosed{0};
std::atomic<bool> closingCamerasLetGo{false};

GstStateChangeReturn closingChangeState(GstElement *element, GstStateChange transition)
{
    if (transition == GST_STATE_CHANGE_PAUSED_TO_READY) {
        ++closingCamerasStarted;
        for (int waited = 0; waited < 10000 && !closingCamerasLetGo; waited += 10)
            g_usleep(10 * 1000);
    }
    auto *parent = static_cast<GstElementClass *>(g_type_class_peek(GST_TYPE_BIN));
    const GstStateChangeReturn result = parent->change_state(element, transition);
    if (transition == GST_STATE_CHANGE_PAUSED_TO_READY)
        ++closingCamerasClosed;
    return result;
}

struct SlowDeviceKind {
    const char *name;
    const char *inner;
    const char *pad;
    GstStateChangeReturn (*changeState)(GstElement *, GstStateChange) = slowChangeState;
    GType type = 0;
};
SlowDeviceKind slowDeviceKinds[] = {
    {"tivuslowmicrophone", "audiotestsrc is-live=true wave=sine", "src"},
    {"tivuslowcamera", "videotestsrc is-live=true pattern=ball", "src"},
    {"tivuslowspeaker", "fakesink sync=false async=false", "sink"},
    {"tivuclosingcamera", "videotestsrc is-live=true pattern=ball", "src", closingChangeState},
};

void registerSlowDevices()
{
    for (SlowDeviceKind &kind : slowDeviceKinds) {
        if (kind.type)
            continue;
        kind.type = g_type_register_static_simple(
            GST_TYPE_BIN, QByteArray(QByteArray("TivuTest_") + kind.name).constData(), sizeof(GstBinClass),
            [](gpointer klass, gpointer) {
                for (const SlowDeviceKind &k : slowDeviceKinds)
                    if (k.type == G_TYPE_FROM_CLASS(klass))
                        GST_ELEMENT_CLASS(klass)->change_state = k.changeState;
                gst_element_class_set_static_metadata(GST_ELEMENT_CLASS(klass), "Slow device", "Generic",
                                                      "Opens and closes slowly", "tests");
            },
            sizeof(GstBin),
            [](GTypeInstance *instance, gpointer klass) {
                const GType type = G_TYPE_FROM_CLASS(klass);
                for (const SlowDeviceKind &k : slowDeviceKinds) {
                    if (k.type != type)
                        continue;
                    GstElement *inner = gst_parse_launch(k.inner, nullptr);
                    gst_bin_add(GST_BIN(instance), inner);
                    GstPad *target = gst_element_get_static_pad(inner, k.pad);
                    gst_element_add_pad(GST_ELEMENT(instance), gst_ghost_pad_new(k.pad, target));
                    gst_object_unref(target);
                }
            },
            GTypeFlags(0));
        gst_element_register(nullptr, kind.name, GST_RANK_NONE, kind.type);
    }
}

// Signalling between two sides by direct calls, as the server would relay it:
// a offers, b answers.
void wireCall(QObject *context, Side &a, Side &b)
{
    QObject::connect(a.pc.get(), &RtcPeerConnection::localCandidate, context,
                     [&b](const QString &mid, int line, const QString &c) { b.addCandidate(mid, line, c); });
    QObject::connect(b.pc.get(), &RtcPeerConnection::localCandidate, context,
                     [&a](const QString &mid, int line, const QString &c) { a.addCandidate(mid, line, c); });
    QObject::connect(a.pc.get(), &RtcPeerConnection::localDescription, context,
                     [&](const QString &type, const QString &sdp) {
                         QCOMPARE(type, QStringLiteral("offer"));
                         a.localSdp = sdp;
                         b.pc->setRemoteDescription(type, sdp);
                     });
    QObject::connect(b.pc.get(), &RtcPeerConnection::remoteDescriptionSet, context,
                     [&](bool ok, const QString &) {
                         QVERIFY(ok);
                         b.flush();
                         b.pc->createAnswer();
                     });
    QObject::connect(b.pc.get(), &RtcPeerConnection::localDescription, context,
                     [&](const QString &type, const QString &sdp) {
                         QCOMPARE(type, QStringLiteral("answer"));
                         b.localSdp = sdp;
                         a.pc->setRemoteDescription(type, sdp);
                     });
    QObject::connect(a.pc.get(), &RtcPeerConnection::remoteDescriptionSet, context,
                     [&](bool ok, const QString &) {
                         QVERIFY(ok);
                         a.flush();
                     });
}

// The longest the UI thread went without answering a timer that asks every frame.
struct FrameWatch {
    QTimer timer;
    QElapsedTimer since;
    qint64 worst = 0;

    FrameWatch()
    {
        timer.setTimerType(Qt::PreciseTimer);
        timer.setInterval(16);
        QObject::connect(&timer, &QTimer::timeout, [this] { worst = std::max(worst, since.restart()); });
        since.start();
        timer.start();
    }
    qint64 worstNow() { return std::max(worst, since.elapsed()); }
};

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
        wireCall(this, a, b);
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
        QVERIFY(mediaFailureTexts().contains(set.first().at(1).toString()));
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

    // A minute of 20 ms buffers from a capture whose clock runs at rate times the
    // peer's, handed over burst ms at a time: the delay (how far ahead of now the
    // audio is stamped) stays bounded, and only what a fast clock gained is dropped.
    void audioStaysInTime_data()
    {
        QTest::addColumn<double>("rate");
        QTest::addColumn<int>("burstMs");
        QTest::addColumn<int>("maxDelayMs");
        QTest::addColumn<int>("maxDroppedMs");
        QTest::newRow("clock right") << 1.0 << 20 << 20 << 0;
        QTest::newRow("clock 1% fast") << 1.01 << 20 << 200 << 700;
        QTest::newRow("clock 0.01% fast") << 1.0001 << 20 << 200 << 20;
        QTest::newRow("clock 1% slow") << 0.99 << 20 << 200 << 0;
        QTest::newRow("two-second bursts") << 1.0 << 2000 << 2000 + 20 << 0;
        QTest::newRow("two-second bursts, clock 1% fast") << 1.01 << 2000 << 2000 + 200 << 700;
    }

    void audioStaysInTime()
    {
        QFETCH(double, rate);
        QFETCH(int, burstMs);
        QFETCH(int, maxDelayMs);
        QFETCH(int, maxDroppedMs);
        const GstClockTime piece = 20 * GST_MSECOND;
        AudioAnchor anchor;
        GstClockTimeDiff worst = 0;
        GstClockTime dropped = 0, lastEnd = 0;
        const int pieces = 60 * 50;
        const int perBurst = burstMs / 20;
        for (int i = 0; i < pieces; ++i) {
            // The capture's own time, and when (on the peer's clock) it is handed over:
            // at the end of its burst.
            const GstClockTime captured = GstClockTime(i) * piece;
            const int burstEnd = (i / perBurst + 1) * perBurst;
            const auto now = GstClockTime(double(burstEnd) * double(piece) / rate);
            const std::optional<GstClockTime> stamp = audioStamp(anchor, now, captured, piece);
            if (!stamp) {
                dropped += piece;
                continue;
            }
            // In order and without overlap.
            QVERIFY2(*stamp >= lastEnd, qPrintable(QString::number(i)));
            lastEnd = *stamp + piece;
            worst = std::max(worst, GstClockTimeDiff(*stamp + piece) - GstClockTimeDiff(now));
        }
        QVERIFY2(worst <= GstClockTimeDiff(maxDelayMs) * GST_MSECOND,
                 qPrintable(QStringLiteral("%1 ms").arg(worst / GST_MSECOND)));
        QVERIFY2(dropped <= GstClockTime(maxDroppedMs) * GST_MSECOND,
                 qPrintable(QStringLiteral("%1 ms dropped").arg(dropped / GST_MSECOND)));
    }

    void missingMicrophoneFails_data()
    {
        QTest::addColumn<QString>("microphone");
        QTest::newRow("only the speakers' monitor listed") << QString();
        QTest::newRow("no such element") << QStringLiteral("no_such_microphone_element");
        QTest::newRow("cannot open") << QStringLiteral("filesrc location=/nonexistent/tivu-microphone");
        QTest::newRow("ends at once") << QStringLiteral("audiotestsrc is-live=true num-buffers=0");
    }

    void missingMicrophoneFails()
    {
        QFETCH(QString, microphone);
        // A sound server without any input lists the monitor of its output as its
        // default source; the speakers play a tone into it meanwhile.
        std::unique_ptr<test::PrivateSoundServer> server;
        GstElement *tone = nullptr;
        if (microphone.isEmpty()) {
            server = std::make_unique<test::PrivateSoundServer>(
                QStringList{QStringLiteral("module-null-sink sink_name=speakers")});
            if (!server->isUp())
                QSKIP("pulseaudio cannot start here");
            QByteArray info;
            QVERIFY(server->pactl({QStringLiteral("info")}, &info));
            QVERIFY2(info.contains("Default Source: speakers.monitor"), info.constData());
            ensureGstInit();
            GError *error = nullptr;
            tone = gst_parse_launch("audiotestsrc is-live=true wave=sine volume=0.5 ! pulsesink", &error);
            QVERIFY2(tone, error ? error->message : "");
            QCOMPARE_NE(gst_element_set_state(tone, GST_STATE_PLAYING), GST_STATE_CHANGE_FAILURE);
            QTRY_VERIFY_WITH_TIMEOUT(GST_STATE(tone) == GST_STATE_PLAYING, 15000);
        }
        GstRtcDevices broken = test::testRtcDevices(QStringLiteral("ball"));
        broken.audioSource = microphone;
        GstRtcFactory factory(broken);
        auto media = factory.openMedia(true, true);
        auto *source = qobject_cast<GstMediaSource *>(media.get());
        QVERIFY(source);
        PeerProbe peer(source, false);
        QSignalSpy failed(media.get(), &RtcMediaSource::failed);
        QSignalSpy ready(media.get(), &RtcMediaSource::ready);
        QVERIFY(failed.wait(15000));
        // The user reads the table's words; the stack's English stays in the log.
        QCOMPARE(failed.first().at(0).toString(), mediaFailureText(MediaFailure::Microphone));
        QCOMPARE(ready.count(), 0);
        QVERIFY(!media->isActive());
        // Nothing of what the speakers played went to the peer.
        QVERIFY(!peer.next(0));
        if (tone) {
            gst_element_set_state(tone, GST_STATE_NULL);
            gst_object_unref(tone);
        }
    }

    // Whichever source the sound server makes its default, only a real input is taken.
    void microphoneIsNeverAMonitor_data()
    {
        QTest::addColumn<QStringList>("modules");
        QTest::addColumn<QString>("defaultSource");
        QTest::addColumn<QString>("chosen");
        const QString sink = QStringLiteral("module-null-sink sink_name=speakers");
        const QString mic = QStringLiteral("module-null-source source_name=mic");
        QTest::newRow("monitor only") << QStringList{sink} << QString() << QString();
        QTest::newRow("real input is the default")
            << QStringList{sink, mic} << QStringLiteral("mic") << QStringLiteral("mic");
        QTest::newRow("monitor made the default")
            << QStringList{sink, mic} << QStringLiteral("speakers.monitor") << QStringLiteral("mic");
        QTest::newRow("monitor of a second output made the default")
            << QStringList{sink, QStringLiteral("module-null-sink sink_name=headset"), mic}
            << QStringLiteral("headset.monitor") << QStringLiteral("mic");
    }

    void microphoneIsNeverAMonitor()
    {
        QFETCH(QStringList, modules);
        QFETCH(QString, defaultSource);
        QFETCH(QString, chosen);
        test::PrivateSoundServer server(modules);
        if (!server.isUp())
            QSKIP("pulseaudio cannot start here");
        if (!defaultSource.isEmpty())
            QVERIFY(server.pactl({QStringLiteral("set-default-source"), defaultSource}));
        // Listed here before any other part of the client has started GStreamer.
        ensureGstInit();
        // The monitors are listed, and known for what they are.
        GstDeviceMonitor *monitor = gst_device_monitor_new();
        gst_device_monitor_add_filter(monitor, "Audio/Source", nullptr);
        GList *devices = gst_device_monitor_get_devices(monitor);
        int monitors = 0;
        for (GList *l = devices; l; l = l->next) {
            const bool isMonitor = isSinkMonitor(GST_DEVICE(l->data));
            QCOMPARE(isMonitor, gstDeviceName(GST_DEVICE(l->data)).endsWith(QLatin1String(".monitor")));
            monitors += isMonitor;
        }
        g_list_free_full(devices, gst_object_unref);
        gst_object_unref(monitor);
        QCOMPARE(monitors, int(modules.count() - (chosen.isEmpty() ? 0 : 1)));
        GstDevice *microphone = chooseMicrophone();
        QCOMPARE(microphone ? gstDeviceName(microphone) : QString(), chosen);
        if (microphone)
            gst_object_unref(microphone);
    }

    // Media and a peer connection destroyed right after their finishing paths,
    // with the streaming threads' calls still on the way: nothing reaches them
    // while they are being destroyed.
    void destroyedRightAfterFinishing_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("media failed") << QStringLiteral("failed");
        QTest::newRow("media opening") << QStringLiteral("opening");
        QTest::newRow("media ready") << QStringLiteral("ready");
        QTest::newRow("offer made") << QStringLiteral("offer");
        QTest::newRow("closed") << QStringLiteral("closed");
    }

    void destroyedRightAfterFinishing()
    {
        QFETCH(QString, how);
        GstRtcDevices devices = test::testRtcDevices(QStringLiteral("ball"));
        if (how == QLatin1String("failed"))
            devices.audioSource = QStringLiteral("audiotestsrc is-live=true num-buffers=0");
        GstRtcFactory factory(devices);
        std::unique_ptr<RtcMediaSource> media = factory.openMedia(true, true);
        QSignalSpy ready(media.get(), &RtcMediaSource::ready);
        QSignalSpy failed(media.get(), &RtcMediaSource::failed);
        QSignalSpy notice(media.get(), &RtcMediaSource::notice);
        std::unique_ptr<RtcPeerConnection> pc;
        std::unique_ptr<QSignalSpy> described, pcFailed, candidates, states;
        if (how == QLatin1String("failed")) {
            QVERIFY(failed.wait(15000));
        } else if (how != QLatin1String("opening")) {
            QVERIFY2(ready.wait(15000), failed.isEmpty() ? "" : qPrintable(failed.first().at(0).toString()));
            if (how != QLatin1String("ready")) {
                pc = factory.createPeerConnection(loopbackIce(), media.get());
                described = std::make_unique<QSignalSpy>(pc.get(), &RtcPeerConnection::localDescription);
                pcFailed = std::make_unique<QSignalSpy>(pc.get(), &RtcPeerConnection::failed);
                candidates = std::make_unique<QSignalSpy>(pc.get(), &RtcPeerConnection::localCandidate);
                states = std::make_unique<QSignalSpy>(pc.get(), &RtcPeerConnection::connectionStateChanged);
                pc->createOffer();
                QVERIFY(described->wait(15000) || !described->isEmpty());
                if (how == QLatin1String("closed"))
                    pc->close();
            }
        }
        const auto count = [&] {
            qsizetype n = ready.size() + failed.size() + notice.size();
            for (QSignalSpy *s : {described.get(), pcFailed.get(), candidates.get(), states.get()})
                n += s ? s->size() : 0;
            return n;
        };
        const qsizetype before = count();
        pc.reset();
        media.reset();
        QCoreApplication::sendPostedEvents();
        QCOMPARE(count(), before);
    }

    // Devices that hang for seconds while they open and close never hold the UI
    // thread up: not at call start, not while the peer's sound starts, not at
    // hang-up, not when the call is put down while the devices are still opening.
    void devicesThatHangLeaveTheUiAnswering_data()
    {
        QTest::addColumn<bool>("video");
        QTest::addColumn<bool>("connect");
        QTest::newRow("voice call, hang up while opening") << false << false;
        QTest::newRow("video call, hang up while opening") << true << false;
        QTest::newRow("voice call start to hang-up") << false << true;
        QTest::newRow("video call start to hang-up") << true << true;
    }

    void devicesThatHangLeaveTheUiAnswering()
    {
        QFETCH(bool, video);
        QFETCH(bool, connect);
        if (connect && !test::haveHostInterface())
            QSKIP("no network interface besides loopback for ICE host candidates");
        ensureGstInit();
        registerSlowDevices();
        GstRtcDevices slow = test::testRtcDevices(QStringLiteral("ball"));
        slow.audioSource = QStringLiteral("tivuslowmicrophone");
        slow.videoSource = QStringLiteral("tivuslowcamera");
        slow.audioSink = QStringLiteral("tivuslowspeaker");
        GstRtcFactory slowFactory(slow);
        const int opened = slowDevicesOpened.load(), closed = slowDevicesClosed.load();
        FrameWatch watch;
        Side a, b;
        a.media = slowFactory.openMedia(true, video);
        QSignalSpy ready(a.media.get(), &RtcMediaSource::ready);
        QSignalSpy failed(a.media.get(), &RtcMediaSource::failed);
        if (!connect) {
            // Put down while the microphone is still opening: nothing comes back later.
            QTest::qWait(500);
            QVERIFY(a.media->isActive());
            a.media.reset();
        } else {
            QVERIFY2(ready.wait(20000), failed.isEmpty() ? "" : qPrintable(failed.first().at(0).toString()));
            b.media = RtcFactory::instance().openMedia(true, video);
            QSignalSpy bReady(b.media.get(), &RtcMediaSource::ready);
            QVERIFY(bReady.wait(15000));
            for (Side *s : {&a, &b})
                s->pc = (s == &a ? static_cast<RtcFactory &>(slowFactory) : RtcFactory::instance())
                            .createPeerConnection(loopbackIce(), s->media.get());
            QSignalSpy aFailed(a.pc.get(), &RtcPeerConnection::failed);
            wireCall(this, a, b);
            a.pc->createOffer();
            // Both hear each other: the slow side's microphone and its slow output work.
            QTRY_VERIFY_WITH_TIMEOUT(a.pc->decodedAudioFrames() > 20 && b.pc->decodedAudioFrames() > 20,
                                     30000);
            QTRY_COMPARE_WITH_TIMEOUT(slowDevicesOpened.load() - opened, video ? 3 : 2, 10000);
            // The output opens on its own time: the call goes on over it, a second
            // of sound more each way once every slow device is open.
            const quint64 aHeard = a.pc->decodedAudioFrames();
            const quint64 bHeard = b.pc->decodedAudioFrames();
            QTRY_VERIFY_WITH_TIMEOUT(
                a.pc->decodedAudioFrames() > aHeard + 50 && b.pc->decodedAudioFrames() > bHeard + 50, 30000);
            QVERIFY2(aFailed.isEmpty(),
                     aFailed.isEmpty() ? "" : qPrintable(aFailed.first().at(0).toString()));
            // Hanging up the way the call page does.
            a.pc->close();
            a.media->stop();
            QVERIFY(!a.media->isActive());
            a.pc.reset();
            a.media.reset();
            b.pc->close();
            b.media->stop();
        }
        const qsizetype heard = ready.size() + failed.size();
        // Every slow device opened is closed again, in the background. A device's two
        // seconds on the UI thread would show; a loaded machine's hiccups stay well under.
        const int devices = (connect ? 2 : 1) + (video ? 1 : 0);
        QTRY_COMPARE_WITH_TIMEOUT(slowDevicesOpened.load() - opened, devices, 20000);
        QTRY_COMPARE_WITH_TIMEOUT(slowDevicesClosed.load() - closed, devices, 20000);
        QCOMPARE(ready.size() + failed.size(), heard);
        QVERIFY2(watch.worstNow() < 250,
                 qPrintable(QStringLiteral("%1 ms without an answer").arg(watch.worstNow())));
    }

    // A video call whose camera takes ten seconds to close, then a voice call
    // with a working microphone: it connects while the camera is still closing.
    void slowCloseNeverFailsTheNextCall()
    {
        if (!test::haveHostInterface())
            QSKIP("no network interface besides loopback for ICE host candidates");
        ensureGstInit();
        registerSlowDevices();
        GstRtcDevices devices = test::testRtcDevices(QStringLiteral("ball"));
        devices.videoSource = QStringLiteral("tivuclosingcamera");
        GstRtcFactory factory(devices);
        closingCamerasLetGo = false;
        const int closing = closingCamerasStarted.load(), closed = closingCamerasClosed.load();
        {
            std::unique_ptr<RtcMediaSource> video = factory.openMedia(true, true);
            QSignalSpy ready(video.get(), &RtcMediaSource::ready);
            QVERIFY(ready.wait(15000));
            video->stop();
        }
        QTRY_COMPARE_WITH_TIMEOUT(closingCamerasStarted.load() - closing, 1, 10000);

        Side a, b;
        for (Side *s : {&a, &b}) {
            s->media = (s == &a ? static_cast<RtcFactory &>(factory) : RtcFactory::instance())
                           .openMedia(true, false);
            QSignalSpy ready(s->media.get(), &RtcMediaSource::ready);
            QSignalSpy failed(s->media.get(), &RtcMediaSource::failed);
            QVERIFY2(ready.wait(15000), failed.isEmpty() ? "" : qPrintable(failed.first().at(0).toString()));
            s->pc = (s == &a ? static_cast<RtcFactory &>(factory) : RtcFactory::instance())
                        .createPeerConnection(loopbackIce(), s->media.get());
        }
        QSignalSpy aFailed(a.pc.get(), &RtcPeerConnection::failed);
        wireCall(this, a, b);
        a.pc->createOffer();
        QTRY_VERIFY_WITH_TIMEOUT(a.pc->connectionState() == QLatin1String("connected") &&
                                     b.pc->decodedAudioFrames() > 20 && a.pc->decodedAudioFrames() > 20,
                                 30000);
        QVERIFY(aFailed.isEmpty());
        QCOMPARE(closingCamerasClosed.load() - closed, 0);
        for (Side *s : {&a, &b}) {
            s->pc->close();
            s->media->stop();
        }
        closingCamerasLetGo = true;
        QTRY_COMPARE_WITH_TIMEOUT(closingCamerasClosed.load() - closed, 1, 15000);
    }

    void missingCameraGoesOnAsVoice_data()
    {
        QTest::addColumn<QString>("camera");
        QTest::newRow("none listed") << QString();
        QTest::newRow("no such element") << QStringLiteral("no_such_camera_element");
        QTest::newRow("cannot open") << QStringLiteral("filesrc location=/nonexistent/tivu-camera");
        QTest::newRow("ends at once") << QStringLiteral("videotestsrc is-live=true num-buffers=0");
    }

    void missingCameraGoesOnAsVoice()
    {
        QFETCH(QString, camera);
        if (camera.isEmpty() && systemLists("Video/Source"))
            QSKIP("this machine has a camera");
        GstRtcDevices devices = test::testRtcDevices(QStringLiteral("ball"));
        devices.videoSource = camera;
        GstRtcFactory factory(devices);
        auto media = factory.openMedia(true, true);
        QSignalSpy failed(media.get(), &RtcMediaSource::failed);
        QSignalSpy notice(media.get(), &RtcMediaSource::notice);
        QSignalSpy ready(media.get(), &RtcMediaSource::ready);
        QVERIFY(ready.wait(15000));
        QCOMPARE(failed.count(), 0);
        QCOMPARE(notice.count(), 1);
        // Said as it is: this side's picture does not go out, the call goes on.
        QCOMPARE(notice.first().at(0).toString(),
                 QStringLiteral("Kamera açılamadı — görüntün gitmiyor, arama sürüyor"));
        QVERIFY(media->isActive());
        QVERIFY(media->hasAudio());
        QVERIFY(!media->hasVideo());
        // The camera shows as off and cannot be switched on; nothing is previewed.
        QVERIFY(!media->videoEnabled());
        media->setVideoEnabled(true);
        QVERIFY(!media->videoEnabled());
        QVERIFY(!media->switchCamera());
        QVERIFY(media->preview()->frame().isNull());
        // No picture goes out, so no test pattern either; the other side's is still received.
        auto pc = factory.createPeerConnection(loopbackIce(), media.get());
        QSignalSpy description(pc.get(), &RtcPeerConnection::localDescription);
        pc->createOffer();
        QVERIFY(description.wait(15000));
        const QString sdp = description.first().at(1).toString();
        QVERIFY(sdp.contains(QLatin1String("m=audio")));
        const qsizetype videoAt = sdp.indexOf(QLatin1String("m=video"));
        QVERIFY(videoAt > 0);
        const QString video = sdp.mid(videoAt);
        QVERIFY2(video.contains(QLatin1String("a=recvonly")), qPrintable(sdp));
        QCOMPARE(namedSsrcs(sdp).value(1), 0u);
        pc->close();
        media->stop();
    }

    void cameraOffSendsAndShowsBlack()
    {
        auto media = RtcFactory::instance().openMedia(false, true);
        auto *source = qobject_cast<GstMediaSource *>(media.get());
        QSignalSpy ready(media.get(), &RtcMediaSource::ready);
        QVERIFY(ready.wait(15000));
        PeerProbe peer(source, true);
        QTRY_VERIFY_WITH_TIMEOUT(!media->preview()->frame().isNull(), 10000);
        bool live = false;
        for (int i = 0; i < 30 && !live; ++i) {
            const auto got = peer.next();
            QVERIFY(got);
            live = !got->black;
        }
        QVERIFY(live);
        media->setVideoEnabled(false);
        QVERIFY(!media->videoEnabled());
        QVERIFY(media->preview()->frame().isNull());
        // At most the frame under way is live; then the peer gets black, and so
        // does the preview, however many frames pass.
        int black = 0;
        for (int i = 0; i < 40 && black < 20; ++i) {
            const auto got = peer.next();
            QVERIFY(got);
            if (got->black)
                ++black;
            else
                QCOMPARE(black, 0);
        }
        QCOMPARE(black, 20);
        QTest::qWait(0);
        QVERIFY(media->preview()->frame().isNull());
        media->setVideoEnabled(true);
        QTRY_VERIFY_WITH_TIMEOUT(!media->preview()->frame().isNull(), 10000);
        media->stop();
    }

    void lostSoundDevice_data()
    {
        QTest::addColumn<bool>("comesBack");
        QTest::newRow("gone for good") << false;
        QTest::newRow("opens again") << true;
    }

    void lostSoundDevice()
    {
        QFETCH(bool, comesBack);
        // The microphone is a file that ends after half a second; opening it
        // again works while the file is there.
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("mic.raw"));
        QVERIFY(test::writeRawTone(file));
        GstRtcDevices devices = test::testRtcDevices();
        devices.audioSource = test::fileMicrophone(file);
        GstRtcFactory factory(devices);
        auto media = factory.openMedia(true, false);
        auto *source = qobject_cast<GstMediaSource *>(media.get());
        QSignalSpy ready(media.get(), &RtcMediaSource::ready);
        QSignalSpy failed(media.get(), &RtcMediaSource::failed);
        QVERIFY(ready.wait(15000));
        PeerProbe peer(source, false);
        if (!comesBack) {
            QVERIFY(QFile::remove(file));
            QElapsedTimer clock;
            clock.start();
            QVERIFY(failed.wait(15000));
            const qint64 took = clock.elapsed();
            QCOMPARE(failed.first().at(0).toString(), mediaFailureText(MediaFailure::SoundDeviceLost));
            // Tried again for five seconds after it went, ended soon after.
            QVERIFY2(took >= 4000 && took < 6500, qPrintable(QString::number(took)));
            QVERIFY(!media->isActive());
            return;
        }
        // The device goes and comes back every half second: the call goes on.
        GstClockTime heard = 0;
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                while (const auto got = peer.next(0))
                    heard += gst_util_uint64_scale(got->size / 2, GST_SECOND, 48000);
                return heard >= 2 * GST_SECOND;
            }(),
            20000);
        QCOMPARE(failed.count(), 0);
        QVERIFY(media->isActive());
        media->stop();
    }

    void burstsKeepTheirTimes_data()
    {
        QTest::addColumn<QString>("handOver");
        QTest::addColumn<int>("joinAfterMs");
        QTest::newRow("all at once") << QString() << 0;
        // Handed over in a second, and the peer joins most of the way through it.
        QTest::newRow("peer joins halfway") << QStringLiteral(" ! identity sleep-time=10000") << 800;
    }

    void burstsKeepTheirTimes()
    {
        QFETCH(QString, handOver);
        QFETCH(int, joinAfterMs);
        // Two seconds at a time, handed over as a hundred pieces.
        GstRtcDevices devices = test::testRtcDevices();
        devices.audioSource =
            QStringLiteral("audiotestsrc is-live=true samplesperbuffer=96000 wave=sine"
                           " ! audio/x-raw,rate=48000 ! audiobuffersplit output-buffer-duration=1/50") +
            handOver;
        GstRtcFactory factory(devices);
        auto media = factory.openMedia(true, false);
        auto *source = qobject_cast<GstMediaSource *>(media.get());
        QSignalSpy ready(media.get(), &RtcMediaSource::ready);
        QVERIFY(ready.wait(15000));
        if (joinAfterMs > 0)
            QTest::qWait(joinAfterMs);
        PeerProbe peer(source, false);
        // Each piece follows the one before without a gap or an overlap, so the
        // peer gets the whole burst, in order, spread over the time it covers. A
        // peer that joined during a burst has the rest of it tied to the time it
        // joined; the next burst then comes later than that, and the peer's time
        // moves on once, to now. Nothing is lost or overlaps either way.
        std::optional<PeerProbe::Got> previous;
        GstClockTime first = GST_CLOCK_TIME_NONE;
        int moves = 0;
        for (int i = 0; i < 250; ++i) {
            const auto got = peer.next();
            QVERIFY(got);
            QVERIFY(GST_CLOCK_TIME_IS_VALID(got->pts));
            if (!GST_CLOCK_TIME_IS_VALID(first))
                first = got->pts;
            if (previous) {
                const GstClockTimeDiff gap =
                    GstClockTimeDiff(got->pts) - GstClockTimeDiff(previous->pts + 20 * GST_MSECOND);
                const QString where = QStringLiteral("piece %1: %2 ns off").arg(i).arg(gap);
                QVERIFY2(gap > -GstClockTimeDiff(GST_MSECOND), qPrintable(where));
                if (gap >= GstClockTimeDiff(GST_MSECOND)) {
                    QVERIFY2(moves == 0 && i <= 100 && gap <= 2 * GstClockTimeDiff(GST_SECOND),
                             qPrintable(where));
                    ++moves;
                }
            }
            previous = got;
        }
        QVERIFY(previous->pts - first >= 249 * 20 * GST_MSECOND - GST_MSECOND);
        media->stop();
    }
};

TIVU_TEST_MAIN(WebRtcTest)
#include "tst_webrtc.moc"

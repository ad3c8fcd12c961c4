// The group call page against the fake server, with scripted peer connections
// in place of the WebRTC stack: who offers to whom, what each signal does, and
// that a call that has been left sends nothing more.
#include "calls/call/call_pages.h"
#include "calls/call/group_call_screen.h"
#include "core/app_settings.h"
#include "core/app_state.h"
#include "core/service/tivu_service.h"
#include "install_routes.h"
#include "platform/media.h"
#include "platform/pref_store.h"
#include "platform/secrets/secret_store.h"
#include "platform/webrtc.h"
#include "support/fake_server.h"
#include "support/test_main.h"
#include "ui/frame/app_frame.h"
#include "ui/frame/navigator.h"
#include "ui/frame/page.h"
#include "ui/frame/routes.h"
#include "ui/frame/snack_host.h"
#include "ui/style/theme.h"

#include <QSignalSpy>

using namespace tivu;
using namespace tivu::test;
using nlohmann::json;

namespace
{

// Scripted media source. Each static flag is read and cleared by the next source built, so it
// affects exactly one call. Unless held, the source reports its outcome on the next turn of the
// event loop. The page has connected to its signals by then.
class ScriptMedia : public RtcMediaSource
{
public:
    // The next source emits `failed(kNoMicrophone)` instead of `ready()`.
    static inline bool failNext = false;
    // The next source emits nothing until the test calls `open()`, so a test can act while devices
    // are still opening.
    static inline bool holdNext = false;
    // The next video call has no camera: voice only, and it says so.
    static inline bool noCameraNext = false;
    // The texts tests compare with the snack bar.
    static inline const QString kNoMicrophone = QStringLiteral("Mikrofon açılamadı — bir mikrofon bağlı mı?");
    static inline const QString kNoCamera =
        QStringLiteral("Kamera açılamadı — görüntün gitmiyor, arama sürüyor");
    // A source built with the camera flag set has no video and will raise the camera notice once
    // it is ready.
    ScriptMedia(bool video)
        : _video(video && !noCameraNext), _notice(video && std::exchange(noCameraNext, false))
    {
        // Both flags are taken at construction, so a held source cannot be made to fail later
        // through `failNext`.
        const bool fail = std::exchange(failNext, false);
        if (!std::exchange(holdNext, false))
            QTimer::singleShot(0, this, [this, fail] { fail ? Q_EMIT failed(kNoMicrophone) : open(); });
    }
    // What a source does once its devices open: `ready()` first, then the camera notice if it has
    // one. Tests call it directly on held sources.
    void open()
    {
        Q_EMIT ready();
        if (_notice)
            Q_EMIT notice(kNoCamera);
    }
    // Lets a test lose the device in mid-call.
    void breakOff(const QString &text) { Q_EMIT failed(text); }
    bool hasAudio() const override { return true; }
    bool hasVideo() const override { return _video; }
    void setAudioEnabled(bool on) override { _audio = on; }
    bool audioEnabled() const override { return _audio; }
    void setVideoEnabled(bool on) override { _videoOn = on; }
    bool videoEnabled() const override { return _videoOn; }
    bool switchCamera() override { return false; }
    void setSpeakerphone(bool on) override { _speaker = on; }
    bool speakerphone() const override { return _speaker; }
    // Only marks the source inactive, which tests check after the call ends.
    void stop() override { _active = false; }
    bool isActive() const override { return _active; }
    RtcVideoFrames *preview() override { return &_preview; }

private:
    bool _video;
    bool _notice;
    bool _audio = true, _videoOn = true, _speaker = true, _active = true;
    RtcVideoFrames _preview;
};

// Descriptions are made and applied on the next turn of the event loop, or
// when the test says so (hold); signals still come after close(), so the page
// must not rely on the stack going quiet.
class ScriptPc : public RtcPeerConnection
{
public:
    // Set from `ScriptFactory::holdNextPc`; while true, every description result waits in `held`.
    bool hold = false;
    // The ICE servers the page passed in, kept so tests can check they came from the server's
    // state.
    QList<RtcIceServer> ice;
    QStringList log; // "offer", "answer", "remote:<type>", "close"
    // Remote candidates handed in by the page, in order; the mid and line index are not recorded.
    QStringList candidates;
    // Callbacks queued while held, run in order by `release()`.
    std::vector<std::function<void()>> held;

    // Posts with the connection as context, so a connection deleted before the next turn never
    // emits its result.
    void later(std::function<void()> f)
    {
        if (hold)
            held.push_back(std::move(f));
        else
            QTimer::singleShot(0, this, std::move(f));
    }
    // Clears `hold` before running the queue, so anything a callback schedules is posted at once
    // instead of being queued again. The list is taken out first, so the loop runs over a stable
    // copy.
    void release()
    {
        hold = false;
        for (auto &f : std::exchange(held, {}))
            f();
    }
    // Logs at once but delivers the fixed offer text later, as a real stack would.
    void createOffer() override
    {
        log << QStringLiteral("offer");
        later([this] { Q_EMIT localDescription(QStringLiteral("offer"), QStringLiteral("v=0 offer")); });
    }
    void createAnswer() override
    {
        log << QStringLiteral("answer");
        later([this] { Q_EMIT localDescription(QStringLiteral("answer"), QStringLiteral("v=0 answer")); });
    }
    // A description that starts with "bad" is reported as not applied, which tests use for a
    // refused offer.
    void setRemoteDescription(const QString &type, const QString &sdp) override
    {
        log << QStringLiteral("remote:") + type;
        const bool ok = !sdp.startsWith(QLatin1String("bad"));
        later([this, ok] { Q_EMIT remoteDescriptionSet(ok, {}); });
    }
    void addIceCandidate(const QString &, int, const QString &candidate) override { candidates << candidate; }
    void close() override { log << QStringLiteral("close"); }
    // Always "new"; tests drive state changes by emitting `connectionStateChanged` themselves.
    QString connectionState() const override { return QStringLiteral("new"); }
    RtcVideoFrames *remoteVideo() override { return &_video; }
    // Raised by a test to stand for media arriving from the participant; video stays at 0.
    quint64 decodedAudioFrames() const override { return frames; }
    quint64 decodedVideoFrames() const override { return 0; }
    quint64 frames = 0; // what arrived from the participant so far

private:
    RtcVideoFrames _video;
};

// Every source and connection the factory made, in creation order. The guarded pointers turn null
// once the page deletes them. `init` clears the lists.
QList<QPointer<ScriptPc>> g_pcs;
QList<QPointer<ScriptMedia>> g_media;

// Hands out scripted objects owned by the page that asked. It records each one in the global lists
// so tests can drive it.
class ScriptFactory : public RtcFactory
{
public:
    // Holds only the next connection made, and clears itself then.
    static inline bool holdNextPc = false;
    std::unique_ptr<RtcMediaSource> openMedia(bool, bool video, QObject *parent) override
    {
        auto m = std::make_unique<ScriptMedia>(video);
        m->setParent(parent);
        g_media << m.get();
        return m;
    }
    std::unique_ptr<RtcPeerConnection> createPeerConnection(const QList<RtcIceServer> &ice, RtcMediaSource *,
                                                            QObject *parent) override
    {
        auto pc = std::make_unique<ScriptPc>();
        pc->setParent(parent);
        pc->ice = ice;
        pc->hold = std::exchange(holdNextPc, false);
        g_pcs << pc.get();
        return pc;
    }
};

// Tracks only whether it would be playing, so ringing makes no sound.
class MutedPlayer : public AudioPlayer
{
public:
    using AudioPlayer::AudioPlayer;
    void playUrl(const QUrl &, bool) override { _on = true; }
    void playFile(const QString &, bool) override { _on = true; }
    void stop() override { _on = false; }
    bool isPlaying() const override { return _on; }

private:
    bool _on = false;
};

// Builds a server event with type `t` and call id `callId`, "c1" by default, the id `inCall()`
// gives the call. Keys in `members` are written after these two and so override them.
json ev(const char *t, json members, const char *callId = "c1")
{
    json e = {{"t", t}, {"callId", callId}};
    for (auto it = members.begin(); it != members.end(); ++it)
        e[it.key()] = it.value();
    return e;
}
// Replaces one key, used to give a call id of another JSON type.
json with(json e, const char *key, json value)
{
    e[key] = std::move(value);
    return e;
}
// An offer signal from `from`, which may be a number or a string; the default description is
// applied as accepted.
json offerFrom(json from, const char *sdp = "v=0 remote")
{
    return ev("groupCallSignal",
              {{"from", from}, {"kind", "offer"}, {"data", {{"type", "offer"}, {"sdp", sdp}}}});
}
json iceFrom(json from, const char *cand)
{
    return ev("groupCallSignal", {{"from", from},
                                  {"kind", "ice"},
                                  {"data", {{"candidate", cand}, {"sdpMid", "0"}, {"sdpMLineIndex", 0}}}});
}

// Five rounds of posted events, each followed by an explicit flush of deferred deletions, so
// `deleteLater` pages and connections are gone. Short chains of posted work have finished by the
// time it returns.
void settleCalls()
{
    for (int i = 0; i < 5; ++i) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

} // namespace

// Tests the group call page against a fake server with scripted media and connections. Signals and
// state are fed either straight into `_onEvent` or through the server. Frames the client sent are
// read back from the server to check what went out and in what order.
class TstGroupCall : public QObject
{
    Q_OBJECT

    FakeServer *server = nullptr;
    // The page's own service, connected once to the fake server and shared by every test.
    TivuService *svc = nullptr;
    std::unique_ptr<AppFrame> frame;
    // Increments on each `drain()` so every ping carries a mark no earlier frame can match.
    int sentinel = 0;

    // Every command sent before this call has reached the server once it returns.
    void drain()
    {
        settleCalls();
        const QString mark = QStringLiteral("mark%1").arg(++sentinel);
        svc->_send(CmdBuilder("ping").add("mark", mark).cmd());
        QVERIFY(server->waitForFrame([&](const WsFrame &f) {
            return f.type() == u"ping" && f.json.value("mark", std::string()) == mark.toStdString();
        }));
    }
    QList<WsFrame> sent(const char *t) const { return server->framesOfType(QString::fromLatin1(t)); }
    // One "to:kind" entry for each signal sent, in arrival order; `to` is read as a string, the
    // form the page sends.
    QStringList signalsSent() const
    {
        QStringList out;
        for (const WsFrame &f : sent("groupCallSignal"))
            out << QString::fromStdString(f.json["to"].get<std::string>() + ":" +
                                          f.json["kind"].get<std::string>());
        return out;
    }

    // Arguments, in order: outgoing, group id, title, video, and the call id of an incoming call.
    QPointer<GroupCallScreen> open(GroupCallArgs args)
    {
        auto *page = new GroupCallScreen(args, svc);
        frame->navigator()->push(page);
        return page;
    }
    // An outgoing call whose first state (no one else there) has arrived.
    QPointer<GroupCallScreen> inCall(bool video = false)
    {
        auto page = open({true, 5, QStringLiteral("Proje Ekibi"), video, {}});
        [&] { QVERIFY(server->waitForFrame(QStringLiteral("groupCallStart"))); }();
        page->_onEvent(ev("groupCallState", {{"participants", json::array()}}));
        return page;
    }
    void shot(QWidget *w, const QString &name)
    {
        w->grab().save(outDir() + QLatin1Char('/') + name + ".png");
    }

private Q_SLOTS:
    // Memory-backed settings and secrets, scripted media and a silent player go in before any page
    // exists. The fake server picks a free port and answers "init" with a state whose ICE list
    // later reaches every connection.
    void initTestCase()
    {
        installTheme(*qApp);
        settings().load(std::make_unique<MemoryPrefStore>());
        SecretStore::setInstance(std::make_unique<MemorySecretStore>());
        RtcFactory::setInstance(std::make_unique<ScriptFactory>());
        AudioPlayer::setFactory([](QObject *parent) { return std::make_unique<MutedPlayer>(parent); });
        server = new FakeServer(0, this);
        QVERIFY(server->isListening());
        server->onFrame(QStringLiteral("init"), [](const WsFrame &) {
            return std::vector<json>{{{"t", "state"},
                                      {"profile", {{"displayName", "ayse"}}},
                                      {"iceServers", json::array({{{"urls", "stun:127.0.0.1:3478"}}})}}};
        });
        // Connected once here; the tests reuse this socket.
        svc = new TivuService(this);
        svc->host = server->host();
        svc->token = QStringLiteral("T1");
        svc->connect();
        QTRY_VERIFY_WITH_TIMEOUT(svc->hadState && svc->connected, 10000);
        frame = std::make_unique<AppFrame>();
        frame->resize(420, 760);
        frame->navigator()->replaceAll(new Page(QStringLiteral("Ana")));
        frame->show();
    }

    // Each test starts with empty object lists and no frames. Earlier deletions have been settled
    // first, so a late frame from the last test cannot count.
    void init()
    {
        g_pcs.clear();
        g_media.clear();
        settleCalls();
        server->clearFrames();
    }

    // Restores the default timeouts one test shortens. It then closes every page and checks that
    // no group call page or call flag is left behind.
    void cleanup()
    {
        callTimeouts() = CallTimeouts{};
        frame->navigator()->popToFirst();
        settleCalls();
        QCOMPARE(liveGroupCallPages(), 0);
        QVERIFY(!inGroupCall);
    }

    // An outgoing call sends nothing until its devices open. Events before the first state are
    // ignored. That state names the call, and hanging up leaves it by that name exactly once.
    void startingCall()
    {
        ScriptMedia::holdNext = true;
        auto page = open({true, 5, QStringLiteral("Proje Ekibi"), false, {}});
        QVERIFY(inGroupCall);
        QVERIFY(!page->promptShown());
        QCOMPARE(page->headerTitle(), QStringLiteral("Proje Ekibi · grup araması"));
        QCOMPARE(page->headerCount(), QStringLiteral("1 kişi · Bağlanıyor…"));
        drain();
        // The held source has not reported ready, so the start must wait.
        QVERIFY(sent("groupCallStart").isEmpty()); // not before the microphone is open
        g_media.last()->open();
        const auto start = server->waitForFrame(QStringLiteral("groupCallStart"));
        QVERIFY(start);
        // Compared as exact text, so key order and the absence of other keys matter.
        QCOMPARE(start->text, QStringLiteral("{\"t\":\"groupCallStart\",\"groupId\":5,\"video\":false}"));
        // Until the first state the call has no id: other events change nothing.
        page->_onEvent(ev("groupCallPeerJoined", {{"uid", 3}, {"name", "Ali"}}));
        QVERIFY(page->peerIds().isEmpty());
        page->_onEvent(ev("groupCallState", {{"participants", json::array()}}, "g77"));
        QCOMPARE(page->callId(), std::optional<QString>(QStringLiteral("g77")));
        QCOMPARE(page->headerCount(), QStringLiteral("1 kişi · Bekleniyor…"));
        QCOMPARE(page->gridColumns(), 1);
        drain();
        QVERIFY(signalsSent().isEmpty());
        page->_hangUp();
        // The page may already have been deleted.
        QVERIFY(!page || page->isEnded());
        drain();
        QCOMPARE(sent("groupCallLeave").size(), 1);
        QCOMPARE(sent("groupCallLeave").first().json["callId"], json("g77"));
        QTRY_VERIFY_WITH_TIMEOUT(page.isNull(), 10000);
    }

    // Hanging up before the server names the call sends no leave. When the state arrives after the
    // page is gone, that call is left at once. A second call's state must then belong only to that
    // call. Clicking twice checks that a second hang-up on a closing page adds nothing.
    void hangUpBeforeStateLeavesOnceNamed()
    {
        auto page = open({true, 5, QStringLiteral("Proje Ekibi"), false, {}});
        QVERIFY(server->waitForFrame(QStringLiteral("groupCallStart")));
        QTest::mouseClick(page->hangUpButton(), Qt::LeftButton);
        QTest::mouseClick(page->hangUpButton(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(page.isNull(), 10000);
        drain();
        QVERIFY(sent("groupCallLeave").isEmpty()); // no id to leave yet
        // The server names the call after the page has gone: it is left at once.
        server->send(ev("groupCallState", {{"participants", json::array()}}, "g5"));
        const auto leave = server->waitForFrame(QStringLiteral("groupCallLeave"));
        QVERIFY(leave);
        QCOMPARE(leave->json["callId"], json("g5"));
        // The next call's own state is its own.
        auto next = open({true, 5, QStringLiteral("Proje Ekibi"), false, {}});
        // Two starts: the earlier page's and this one's.
        QTRY_COMPARE_WITH_TIMEOUT(sent("groupCallStart").size(), 2, 10000);
        server->send(ev("groupCallState", {{"participants", json::array()}}, "g6"));
        QTRY_COMPARE_WITH_TIMEOUT(next->callId(), std::optional<QString>(QStringLiteral("g6")), 10000);
        drain();
        // Still only the leave for "g5"; the state for "g6" went to the new page.
        QCOMPARE(sent("groupCallLeave").size(), 1);
        next->_hangUp();
        drain();
        QCOMPARE(sent("groupCallLeave").size(), 2);
        QCOMPARE(sent("groupCallLeave").last().json["callId"], json("g6"));
    }

    // A call id that arrives as the number 4242 is kept as "4242". Events whose id is the number
    // or the string both match it. A floating 4242.0 does not, so that leave is ignored.
    void numericCallIdsCompareAsText()
    {
        auto page = open({true, 5, QStringLiteral("Proje Ekibi"), false, {}});
        QVERIFY(server->waitForFrame(QStringLiteral("groupCallStart")));
        page->_onEvent(with(ev("groupCallState", {{"participants", json::array()}}), "callId", 4242));
        QCOMPARE(page->callId(), std::optional<QString>(QStringLiteral("4242")));
        page->_onEvent(with(ev("groupCallPeerJoined", {{"uid", 3}, {"name", "Ali"}}), "callId", 4242));
        page->_onEvent(with(ev("groupCallPeerJoined", {{"uid", 4}, {"name", "Ece"}}), "callId", "4242"));
        QCOMPARE(page->peerIds(), (QStringList{"3", "4"}));
        page->_onEvent(with(ev("groupCallPeerLeft", {{"uid", 3}}), "callId", 4242.0));
        QCOMPARE(page->peerIds(), (QStringList{"3", "4"})); // a fraction is no id
        page->_hangUp();
        drain();
        QCOMPARE(sent("groupCallLeave").first().json["callId"], json("4242"));
    }

    // All three timeouts are cut to 800 ms, with polling every 20 ms. Participant 7 gets media
    // every 10 ms. Participant 9 connects but stays silent, and 11 never connects. Only 7 may
    // remain. When 7 then stays disconnected it goes too, but the page stays open with its own
    // tile and leaves nothing.
    void vanishedParticipantsGo()
    {
        CallTimeouts &t = callTimeouts();
        t.connectMs = t.noMediaMs = t.disconnectedMs = 800;
        t.mediaPollMs = 20;
        auto page = inCall();
        page->_onEvent(
            ev("groupCallState", {{"participants", json::array({{{"uid", 7}, {"name", "Ali"}},
                                                                {{"uid", 9}, {"name", "Ece"}},
                                                                {{"uid", 11}, {"name", "Can"}}})}}));
        QCOMPARE(g_pcs.size(), 3);
        QPointer<ScriptPc> talking = g_pcs[0];
        QTimer flow;
        // The connection is the context, so the timer's slot stops once the connection is deleted.
        connect(&flow, &QTimer::timeout, talking, [talking] { ++talking->frames; });
        flow.start(10);
        Q_EMIT g_pcs[0]->connectionStateChanged(QStringLiteral("connected"));
        Q_EMIT g_pcs[1]->connectionStateChanged(QStringLiteral("connected")); // and then silent
        // 11 never connects.
        QTRY_COMPARE_WITH_TIMEOUT(page->peerIds(), QStringList{"7"}, 10000);
        // Two tiles: the own one and participant 7's.
        QCOMPARE(page->tiles().size(), 2);
        QCOMPARE(page->status(), QStringLiteral("Bağlandı"));
        // A lasting loss takes the last one too; the page stays with the own tile.
        Q_EMIT talking->connectionStateChanged(QStringLiteral("disconnected"));
        QTRY_VERIFY_WITH_TIMEOUT(page->peerIds().isEmpty(), 10000);
        QVERIFY(page && !page->isEnded());
        drain();
        QVERIFY(sent("groupCallLeave").isEmpty());
    }

    // A state offers to each listed participant in list order. A string uid counts, a fractional
    // one is dropped, and a missing name shows as "?". Offers and candidates carry the call id and
    // go to their own participant. Later joiners get no offer of ours.
    void stateOffersToEveryoneInOrder()
    {
        auto page = open({true, 5, QStringLiteral("Proje Ekibi"), true, {}});
        QVERIFY(server->waitForFrame(QStringLiteral("groupCallStart")));
        page->_onEvent(ev(
            "groupCallState",
            {{"participants",
              json::array({{{"uid", 7}, {"name", "Ali"}}, {{"uid", "9"}}, {{"uid", 1.5}, {"name", "x"}}})}}));
        QCOMPARE(page->peerIds(), (QStringList{"7", "9"}));
        QCOMPARE(page->peerName(QStringLiteral("9")), QStringLiteral("?"));
        QCOMPARE(page->tiles().size(), 3);
        // Three tiles take two columns.
        QCOMPARE(page->gridColumns(), 2);
        QCOMPARE(page->headerCount(), QStringLiteral("3 kişi · Bağlanıyor…"));
        drain();
        // Only two offers: the entry with uid 1.5 got no connection.
        QCOMPARE(signalsSent(), (QStringList{"7:offer", "9:offer"}));
        const WsFrame first = sent("groupCallSignal").first();
        QCOMPARE(first.json["callId"], json("c1"));
        QCOMPARE(first.json["data"], (json{{"type", "offer"}, {"sdp", "v=0 offer"}}));
        // The server's ICE list reaches every connection.
        QCOMPARE(g_pcs.first()->ice.size(), 1);
        QCOMPARE(g_pcs.first()->ice.first().urls, QStringList{QStringLiteral("stun:127.0.0.1:3478")});
        // Local candidates go to their own participant.
        Q_EMIT g_pcs[1]->localCandidate(QStringLiteral("0"), 0, QStringLiteral("candidate:1"));
        drain();
        const WsFrame ice = sent("groupCallSignal").last();
        QCOMPARE(ice.json["to"], json("9"));
        QCOMPARE(ice.json["kind"], json("ice"));
        QCOMPARE(ice.json["data"],
                 (json{{"candidate", "candidate:1"}, {"sdpMid", "0"}, {"sdpMLineIndex", 0}}));
        // One connected participant is enough for the header to say connected.
        Q_EMIT g_pcs[0]->connectionStateChanged(QStringLiteral("connected"));
        QCOMPARE(page->headerCount(), QStringLiteral("3 kişi · Bağlandı"));
        // Five tiles take three columns, four two.
        page->_onEvent(ev("groupCallPeerJoined", {{"uid", 11}, {"name", "Can"}}));
        QCOMPARE(page->gridColumns(), 2);
        page->_onEvent(ev("groupCallPeerJoined", {{"uid", 12}, {"name", "Ece"}}));
        QCOMPARE(page->tiles().size(), 5);
        QCOMPARE(page->gridColumns(), 3);
        drain();
        // Two offers and one candidate; the two joiners get nothing from us.
        QCOMPARE(signalsSent().size(), 3); // no offer to the newcomers: they offer
    }

    // The first participant's connection is slower to make its offer than the
    // second's: the offers still go out in the order of "participants", each
    // with its candidates after it; one that never comes holds up no other.
    void offersGoInListOrderWhateverTheTiming()
    {
        // The first connection made, for participant 7, holds its offer. Participant 9's candidate
        // and both later offers wait behind it until it is released. Then all go out in list
        // order, the candidate after its own offer.
        auto page = inCall();
        ScriptFactory::holdNextPc = true;
        page->_onEvent(ev("groupCallState",
                          {{"participants", json::array({{{"uid", 7}, {"name", "Ali"}},
                                                         {{"uid", 9}, {"name", "Ece"}},
                                                         {{"uid", 11}, {"name", "Can"}}})}},
                          "c1"));
        settleCalls();
        QCOMPARE(g_pcs.size(), 3);
        Q_EMIT g_pcs[1]->localCandidate(QStringLiteral("0"), 0, QStringLiteral("candidate:9"));
        drain();
        QCOMPARE(signalsSent(), QStringList{});
        g_pcs[0]->release();
        drain();
        QCOMPARE(signalsSent(), (QStringList{"7:offer", "9:offer", "9:ice", "11:offer"}));

        // A participant whose offer is still being made leaves: the next one's goes out.
        ScriptFactory::holdNextPc = true;
        page->_onEvent(ev("groupCallState",
                          {{"participants",
                            json::array({{{"uid", 20}, {"name", "Ada"}}, {{"uid", 21}, {"name", "Efe"}}})}}));
        settleCalls();
        drain();
        QCOMPARE(signalsSent().size(), 4);
        page->_onEvent(ev("groupCallPeerLeft", {{"uid", 20}}));
        drain();
        QCOMPARE(signalsSent().mid(4), QStringList{"21:offer"});
    }

    // Each row is a list of events fed to a call that starts empty. It checks the participants
    // that remain, as "uid:name" in order, and the signals sent, as "to:kind". Events are stored
    // as dumped JSON text and parsed back in the test.
    void peerEvents_data()
    {
        QTest::addColumn<QString>("events");
        QTest::addColumn<QStringList>("peers");
        QTest::addColumn<QStringList>("sigs");
        const auto row = [](const char *name, std::vector<json> events, QStringList peers, QStringList sigs) {
            QTest::newRow(name) << QString::fromStdString(json(events).dump()) << peers << sigs;
        };
        const json joined5 = ev("groupCallPeerJoined", {{"uid", 5}, {"name", "Ali"}});
        row("joined: record without offer", {joined5}, {"5:Ali"}, {});
        row("joined, then its offer is answered", {joined5, offerFrom(5)}, {"5:Ali"}, {"5:answer"});
        // An offer is enough to create a participant, named "?", and answer it.
        row("offer from an unannounced participant", {offerFrom("8")}, {"8:?"}, {"8:answer"});
        // The name from the first record stays; a later join with a name does not replace it.
        row("a later join does not rename",
            {offerFrom(8), ev("groupCallPeerJoined", {{"uid", 8}, {"name", "Veli"}})}, {"8:?"}, {"8:answer"});
        // A number and a string with the same digits are the same participant, so the second join
        // adds nothing.
        row("number and text name one participant", {joined5, ev("groupCallPeerJoined", {{"uid", "5"}})},
            {"5:Ali"}, {});
        row("left removes the record", {joined5, ev("groupCallPeerLeft", {{"uid", "5"}})}, {}, {});
        row("left for someone unknown", {joined5, ev("groupCallPeerLeft", {{"uid", 6}})}, {"5:Ali"}, {});
        row("missing or empty name",
            {ev("groupCallPeerJoined", {{"uid", 6}}), ev("groupCallPeerJoined", {{"uid", 4}, {"name", ""}})},
            {"6:?", "4:?"}, {});
        // A fractional, null, empty or missing uid creates no participant.
        row("unusable ids",
            {ev("groupCallPeerJoined", {{"uid", 1.5}}), ev("groupCallPeerJoined", {{"uid", nullptr}}),
             ev("groupCallPeerJoined", {{"uid", ""}}), ev("groupCallPeerJoined", {})},
            {}, {});
        // Events for call "c2" are ignored by a page on "c1".
        row("another call",
            {ev("groupCallPeerJoined", {{"uid", 5}}, "c2"), with(offerFrom(5), "callId", "c2")}, {}, {});
        // A number or null as call id does not match the text "c1".
        row("call id of another type", {with(joined5, "callId", 1), with(joined5, "callId", nullptr)}, {},
            {});
        row("answer from an unknown participant",
            {ev("groupCallSignal",
                {{"from", 8}, {"kind", "answer"}, {"data", {{"type", "answer"}, {"sdp", "v=0"}}}})},
            {}, {});
        row("unknown kind", {ev("groupCallSignal", {{"from", 8}, {"kind", "bye"}, {"data", json::object()}})},
            {}, {});
        row("offer without a description",
            {ev("groupCallSignal", {{"from", 8}, {"kind", "offer"}, {"data", "x"}})}, {}, {});
        // The offer's participant stays, but a description that fails to apply gets no answer.
        row("refused offer: no answer", {offerFrom(8, "bad")}, {"8:?"}, {});
        row("candidate from someone unknown", {iceFrom(8, "candidate:1")}, {}, {});
        // One-to-one call events and ring events do nothing on a page already in a call.
        row("one-to-one and ring events",
            {json{{"t", "callOffer"}, {"callId", "c1"}}, ev("groupCallRing", {{"uid", 5}})}, {}, {});
    }

    // Feeds the row's events into a fresh call and checks participants, signals and tiles, one
    // tile per participant plus the own one. The status must stay waiting throughout, and no leave
    // goes out.
    void peerEvents()
    {
        QFETCH(QString, events);
        QFETCH(QStringList, peers);
        QFETCH(QStringList, sigs);
        auto page = inCall();
        for (const json &e : json::parse(events.toStdString()))
            page->_onEvent(e);
        drain();
        QStringList shown;
        for (const QString &uid : page->peerIds())
            shown << uid + QLatin1Char(':') + page->peerName(uid);
        QCOMPARE(shown, peers);
        QCOMPARE(signalsSent(), sigs);
        QCOMPARE(page->tiles().size(), 1 + peers.size());
        // Participants coming and going never change the status.
        QCOMPARE(page->status(), QStringLiteral("Bekleniyor…"));
        QVERIFY(sent("groupCallLeave").isEmpty());
    }

    // Candidates are never handed to a connection before its remote description is applied. On the
    // answering side, ones sent before the offer are kept per uid, and 8 and "8" share a bucket.
    // Once the offer comes they move to the participant, together with ones that arrive while it
    // is applied. On the offering side a candidate waits for the answer.
    void candidatesWaitForTheirDescription()
    {
        auto page = inCall();
        // Answering side: early candidates, then some that arrive while the offer is applied.
        page->_onEvent(iceFrom(8, "c-early1"));
        page->_onEvent(iceFrom("8", "c-early2"));
        QCOMPARE(page->earlyCandidates().count(QStringLiteral("8")), 2);
        page->_onEvent(offerFrom(8));
        QCOMPARE(page->earlyCandidates().peers(), 0);
        ScriptPc *pc = g_pcs.last();
        page->_onEvent(iceFrom(8, "c-during"));
        // Two early ones plus one during: 3 waiting, none given to the connection yet.
        QCOMPARE(page->peerPending(QStringLiteral("8")), 3);
        QVERIFY(pc->candidates.isEmpty());
        QTRY_VERIFY_WITH_TIMEOUT(page->peerRemoteSet(QStringLiteral("8")), 10000);
        page->_onEvent(iceFrom(8, "c-after"));
        // A candidate that is not a string is dropped, so the list below has four entries.
        page->_onEvent(ev("groupCallSignal", {{"from", 8}, {"kind", "ice"}, {"data", {{"candidate", 5}}}}));
        QCOMPARE(pc->candidates, (QStringList{"c-early1", "c-early2", "c-during", "c-after"}));
        // The offer was applied before the answer was made.
        QCOMPARE(pc->log.mid(0, 2), (QStringList{"remote:offer", "answer"}));

        // Offering side: candidates before the answer wait for it.
        page->_onEvent(
            ev("groupCallState", {{"participants", json::array({{{"uid", 7}, {"name", "Ali"}}})}}));
        ScriptPc *offerer = g_pcs.last();
        page->_onEvent(iceFrom(7, "o1"));
        QVERIFY(offerer->candidates.isEmpty());
        page->_onEvent(ev("groupCallSignal",
                          {{"from", 7}, {"kind", "answer"}, {"data", {{"type", "answer"}, {"sdp", "v=0"}}}}));
        QTRY_VERIFY_WITH_TIMEOUT(page->peerRemoteSet(QStringLiteral("7")), 10000);
        QCOMPARE(offerer->candidates, QStringList{"o1"});
        QCOMPARE(offerer->log, (QStringList{"offer", "remote:answer"}));
    }

    // One candidate each from kMaxEarlyPeers + 4 unknown participants, then kMaxCandidatesPerPeer
    // + 10 more from 1000. The buffer keeps kMaxEarlyPeers participants and kMaxCandidatesPerPeer
    // candidates for each. Participant 1017 keeps none. An offer from 1000 moves exactly the
    // capped number over.
    void earlyCandidatesAreCapped()
    {
        auto page = inCall();
        for (int peer = 0; peer < groupcall::kMaxEarlyPeers + 4; ++peer)
            page->_onEvent(iceFrom(1000 + peer, "c"));
        for (int i = 0; i < groupcall::kMaxCandidatesPerPeer + 10; ++i)
            page->_onEvent(iceFrom(1000, "c"));
        QCOMPARE(page->earlyCandidates().peers(), groupcall::kMaxEarlyPeers);
        QCOMPARE(page->earlyCandidates().count(QStringLiteral("1000")), groupcall::kMaxCandidatesPerPeer);
        QCOMPARE(page->earlyCandidates().count(QStringLiteral("1017")), 0);
        page->_onEvent(offerFrom(1000));
        QCOMPARE(page->peerPending(QStringLiteral("1000")), groupcall::kMaxCandidatesPerPeer);
    }

    // "disconnected" alone keeps a participant, while "failed" removes it at once. The call stays
    // connected through participant 9. The connection is deleted only after its signal returns. A
    // new offer from the same uid makes a fresh participant named "?" and placed last, which is
    // answered.
    void failedConnectionRemovesOnlyThatPeer()
    {
        auto page = inCall();
        page->_onEvent(ev(
            "groupCallState",
            {{"participants", json::array({{{"uid", 7}, {"name", "Ali"}}, {{"uid", 9}, {"name", "Ece"}}})}}));
        drain();
        Q_EMIT g_pcs[1]->connectionStateChanged(QStringLiteral("connected"));
        Q_EMIT g_pcs[0]->connectionStateChanged(QStringLiteral("disconnected"));
        QCOMPARE(page->peerIds(), (QStringList{"7", "9"}));
        Q_EMIT g_pcs[0]->connectionStateChanged(QStringLiteral("failed"));
        QCOMPARE(page->peerIds(), QStringList{"9"});
        QCOMPARE(page->status(), QStringLiteral("Bağlandı"));
        QTRY_VERIFY_WITH_TIMEOUT(g_pcs[0].isNull(), 10000); // released once its signal has returned
        page->_onEvent(offerFrom(7));
        QCOMPARE(page->peerIds(), (QStringList{"9", "7"}));
        QCOMPARE(page->peerName(QStringLiteral("7")), QStringLiteral("?"));
        drain();
        QCOMPARE(signalsSent(), (QStringList{"7:offer", "9:offer", "7:answer"}));
    }

    // A participant's pipeline that fails (its sound output gone, a bus error) drops
    // it: while the call goes on, that participant is said to be lost, not the
    // call; the last one ends the call with the table's text.
    void failedPipelineDropsThePeer()
    {
        // The failure text the pipeline reports.
        const QString lost = QStringLiteral("Ses aygıtı kayboldu — arama bitti");
        auto page = inCall();
        page->_onEvent(ev(
            "groupCallState",
            {{"participants", json::array({{{"uid", 7}, {"name", "Ali"}}, {{"uid", 9}, {"name", "Ece"}}})}}));
        drain();
        Q_EMIT g_pcs[0]->connectionStateChanged(QStringLiteral("connected"));
        Q_EMIT g_pcs[1]->connectionStateChanged(QStringLiteral("connected"));
        Q_EMIT g_pcs[0]->failed(lost);
        // The first failure only drops participant 7; the snack bar names that participant's lost
        // connection and does not mention the call ending.
        QCOMPARE(page->peerIds(), QStringList{"9"});
        QTRY_COMPARE_WITH_TIMEOUT(frame->snacks()->currentText(), QStringLiteral("Ali bağlantısı koptu"),
                                  10000);
        QVERIFY(!frame->snacks()->currentText().contains(QStringLiteral("arama bitti")));
        QVERIFY(!page->isEnded());
        QVERIFY(sent("groupCallLeave").isEmpty());
        Q_EMIT g_pcs[1]->failed(lost);
        QVERIFY(page->peerIds().isEmpty());
        // The last participant's failure ends the call, and the header and snack bar show the
        // pipeline's own text.
        QTRY_VERIFY_WITH_TIMEOUT(page && page->isShowingEnd(), 10000);
        QCOMPARE(page->headerCount(), QStringLiteral("1 kişi · ") + lost);
        QTRY_COMPARE_WITH_TIMEOUT(frame->snacks()->currentText(), lost, 10000);
        QVERIFY(server->waitForFrame(QStringLiteral("groupCallLeave")));
        QTRY_VERIFY_WITH_TIMEOUT(page.isNull(), 10000);
        drain();
        QCOMPARE(sent("groupCallLeave").size(), 1);
    }

    // The order tracks arrive in, and whether the participant's tile should then show video.
    void tileVideoWhateverTheTrackOrder_data()
    {
        QTest::addColumn<QStringList>("tracks");
        QTest::addColumn<bool>("video");
        QTest::newRow("audio, then video") << QStringList{"audio", "video"} << true;
        QTest::newRow("video, then audio") << QStringList{"video", "audio"} << true;
        QTest::newRow("audio only") << QStringList{"audio"} << false;
        QTest::newRow("none") << QStringList{} << false;
    }

    // A participant's tile shows video once any video track arrives, whichever track comes first,
    // and is never mirrored. The own tile is first, carries the own label, and in a video call
    // shows mirrored video.
    void tileVideoWhateverTheTrackOrder()
    {
        QFETCH(QStringList, tracks);
        QFETCH(bool, video);
        auto page = inCall(true);
        page->_onEvent(ev("groupCallPeerJoined", {{"uid", 5}, {"name", "Ali"}}));
        for (const QString &kind : tracks)
            Q_EMIT g_pcs.last()->remoteTrack(kind);
        QCOMPARE(page->peerHasVideo(QStringLiteral("5")), video);
        QCOMPARE(page->tiles().at(1)->showsVideo(), video);
        QCOMPARE(page->tiles().at(1)->mirrored(), false);
        QCOMPARE(page->tiles().at(0)->name(), QStringLiteral("Sen"));
        QVERIFY(page->tiles().at(0)->showsVideo());
        QVERIFY(page->tiles().at(0)->mirrored());
    }

    // Each row leaves the call while one step is still in flight, then lets that step finish.
    void afterLeavingNothingIsSent_data()
    {
        QTest::addColumn<QString>("step");
        QTest::newRow("media opens after leaving") << "media";
        QTest::newRow("offer made after leaving") << "offer";
        QTest::newRow("answer made after leaving") << "answer";
        QTest::newRow("candidate found after leaving") << "ice";
        QTest::newRow("events after leaving") << "events";
    }

    // Every row sets up a step that is still pending, clears the frames, hangs up, then lets the
    // step complete. Late media, offers, answers, candidates, state changes and server events must
    // send nothing. Only the single "groupCallLeave" may reach the server.
    void afterLeavingNothingIsSent()
    {
        QFETCH(QString, step);
        QPointer<GroupCallScreen> page;
        if (step == u"media") {
            ScriptMedia::holdNext = true;
            // An incoming call already named "c1", accepted while its devices are still opening;
            // no connection exists in this row.
            page = open({false, 5, QStringLiteral("Proje Ekibi"), false, QStringLiteral("c1")});
            page->_accept();
        } else {
            page = inCall();
            // Only the offer and answer rows need their first connection held; in the candidate
            // row the joiner's connection makes no offer.
            ScriptFactory::holdNextPc = step == u"offer" || step == u"answer";
            if (step == u"offer")
                page->_onEvent(ev("groupCallState", {{"participants", json::array({{{"uid", 7}}})}}));
            else if (step == u"answer")
                page->_onEvent(offerFrom(8));
            else if (step == u"ice")
                page->_onEvent(ev("groupCallPeerJoined", {{"uid", 8}}));
        }
        // Every row has built a source by now; the connection exists in every row but "media" and
        // "events".
        QPointer<ScriptMedia> media = g_media.last();
        QPointer<ScriptPc> pc = g_pcs.isEmpty() ? nullptr : g_pcs.last();
        drain();
        // Cleared after the drain, so only frames caused by hanging up and what follows are
        // counted.
        server->clearFrames();
        page->_hangUp();
        if (step == u"media" && media)
            media->open();
        if (pc) {
            pc->release();
            Q_EMIT pc->localCandidate(QStringLiteral("0"), 0, QStringLiteral("candidate:late"));
            Q_EMIT pc->connectionStateChanged(QStringLiteral("connected"));
        }
        if (page) {
            page->_onEvent(offerFrom(9));
            page->_onEvent(ev("groupCallPeerJoined", {{"uid", 10}}));
        }
        drain();
        QStringList types;
        for (const WsFrame &f : server->frames())
            if (f.type() != u"ping")
                types << f.type();
        QCOMPARE(types, QStringList{"groupCallLeave"});
        QTRY_VERIFY_WITH_TIMEOUT(page.isNull(), 10000);
    }

    // What the ring prompt sends for each way of leaving it: declining, Escape and an ended call
    // send nothing, and joining sends one "groupCallJoin".
    void incomingRing_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QStringList>("sent");
        QTest::newRow("decline") << "decline" << QStringList{};
        QTest::newRow("back on the prompt") << "back" << QStringList{};
        QTest::newRow("ended while ringing") << "ended" << QStringList{};
        QTest::newRow("join") << "join" << QStringList{"groupCallJoin"};
    }

    // An incoming group call with a pending ring shows the prompt and rings at once, with one
    // pulse so far. For each action the page must close, clear the pending ring and drop the call
    // flag. After joining, an end from the server is not answered with a leave.
    void incomingRing()
    {
        QFETCH(QString, action);
        QFETCH(QStringList, sent);
        // The ring the page finds pending on the service when it opens.
        svc->pendingGroupCall = json{{"t", "groupCallRing"}, {"callId", "c1"}};
        auto page = open({false, 5, QStringLiteral("Aile"), true, QStringLiteral("c1")});
        QVERIFY(page->promptShown());
        QVERIFY(page->isRinging());
        QCOMPARE(page->ringPulses(), 1);
        QVERIFY(inGroupCall);
        shot(page, QStringLiteral("group_call_ring"));
        if (action == u"decline")
            QTest::mouseClick(page->declineButton(), Qt::LeftButton);
        else if (action == u"back")
            QTest::keyClick(page, Qt::Key_Escape);
        else if (action == u"ended")
            page->_onEvent(ev("groupCallEnded", json::object()));
        else
            QTest::mouseClick(page->acceptButton(), Qt::LeftButton);
        drain();
        QStringList types;
        for (const WsFrame &f : server->frames())
            if (f.type() != u"ping")
                types << f.type();
        QCOMPARE(types, sent);
        if (action == u"join") {
            // The join carries the call id from the page's arguments.
            QCOMPARE(server->frames().first().json["callId"], json("c1"));
            QVERIFY(!svc->pendingGroupCall);
            QVERIFY(!page->promptShown());
            QVERIFY(!page->isRinging());
            page->_onEvent(ev("groupCallEnded", json::object()));
            drain();
            QVERIFY(server->framesOfType(QStringLiteral("groupCallLeave")).isEmpty());
        }
        QTRY_VERIFY_WITH_TIMEOUT(page.isNull(), 10000);
        QVERIFY(!svc->pendingGroupCall);
        QVERIFY(!inGroupCall);
    }

    // When the devices fail before the call starts, the page shows its own permission text in the
    // header and the device's words in the snack bar. It then closes without sending a start or a
    // leave and without making any connection.
    void mediaFailureBeforeTheCallEndsIt()
    {
        ScriptMedia::failNext = true;
        auto page = open({true, 5, QStringLiteral("Proje Ekibi"), true, {}});
        // Said at once: the page's own text, the device's words in a bar; then the page goes.
        QTRY_VERIFY_WITH_TIMEOUT(page && page->isShowingEnd(), 10000);
        QCOMPARE(page->headerCount(), QStringLiteral("1 kişi · Mikrofon/kamera izni gerekli olabilir"));
        QTRY_COMPARE_WITH_TIMEOUT(frame->snacks()->currentText(), ScriptMedia::kNoMicrophone, 10000);
        QVERIFY(!inGroupCall);
        shot(frame.get(), QStringLiteral("group_call_no_microphone"));
        QTRY_VERIFY_WITH_TIMEOUT(page.isNull(), 10000);
        drain();
        QVERIFY(sent("groupCallStart").isEmpty());
        QVERIFY(sent("groupCallLeave").isEmpty());
        QVERIFY(g_pcs.isEmpty());
    }

    // Losing the device in mid-call shows the loss in the header and snack bar and stops the
    // source. It then leaves call "c1" exactly once.
    void deviceLostMidCallLeaves()
    {
        const QString lost = QStringLiteral("Ses aygıtı kayboldu — arama bitti");
        auto page = inCall();
        QTRY_VERIFY_WITH_TIMEOUT(!g_media.isEmpty() && g_media.last(), 10000);
        g_media.last()->breakOff(lost);
        QTRY_VERIFY_WITH_TIMEOUT(page && page->isShowingEnd(), 10000);
        QCOMPARE(page->headerCount(), QStringLiteral("1 kişi · ") + lost);
        QTRY_COMPARE_WITH_TIMEOUT(frame->snacks()->currentText(), lost, 10000);
        QVERIFY(!g_media.last() || !g_media.last()->isActive());
        const auto leave = server->waitForFrame(QStringLiteral("groupCallLeave"));
        QVERIFY(leave);
        QCOMPARE(leave->json["callId"], json("c1"));
        QTRY_VERIFY_WITH_TIMEOUT(page.isNull(), 10000);
        drain();
        QCOMPARE(sent("groupCallLeave").size(), 1);
    }

    // A video call whose camera cannot open goes on as voice. The camera notice appears, the
    // camera button shows off and cannot be turned on, and the own tile shows no video.
    void videoCallWithoutCameraGoesOnAsVoice()
    {
        ScriptMedia::noCameraNext = true;
        auto page = inCall(true);
        QTRY_COMPARE_WITH_TIMEOUT(frame->snacks()->currentText(), ScriptMedia::kNoCamera, 10000);
        QVERIFY(page->isCamOff());
        QCOMPARE(page->cameraButton()->iconName(), QStringLiteral("videocam_off"));
        QTest::mouseClick(page->cameraButton(), Qt::LeftButton);
        QVERIFY(page->isCamOff());
        QVERIFY(!page->tiles().first()->showsVideo());
        QVERIFY(!page->isEnded());
        page->_hangUp();
        QTRY_VERIFY_WITH_TIMEOUT(page.isNull(), 10000);
    }

    // The video page has no speaker button. Muting while the devices are still opening makes the
    // microphone start muted. Turning the camera off switches the own tile to its avatar. The
    // voice page has a speaker button instead of a camera one, and it turns the source's
    // speakerphone off.
    void controls()
    {
        ScriptMedia::holdNext = true;
        auto page = open({true, 5, QStringLiteral("Proje Ekibi"), true, {}});
        QVERIFY(!page->speakerButton());
        // Muted while the devices open: the microphone starts muted.
        QTest::mouseClick(page->muteButton(), Qt::LeftButton);
        QCOMPARE(page->muteButton()->iconName(), QStringLiteral("mic_off"));
        g_media.last()->open();
        QVERIFY(!g_media.last()->audioEnabled());
        QTest::mouseClick(page->muteButton(), Qt::LeftButton);
        QVERIFY(g_media.last()->audioEnabled());
        QTest::mouseClick(page->cameraButton(), Qt::LeftButton);
        QVERIFY(!g_media.last()->videoEnabled());
        QCOMPARE(page->cameraButton()->iconName(), QStringLiteral("videocam_off"));
        QVERIFY(!page->tiles().first()->showsVideo()); // own tile shows the avatar
        // The video page goes before its start is answered; the state the server sends later names
        // that call, which must be left.
        frame->navigator()->popToFirst();
        settleCalls();
        // The server answers the start of the page that has gone; that call is left.
        server->send(ev("groupCallState", {{"participants", json::array()}}, "gone"));
        QVERIFY(server->waitForFrame(QStringLiteral("groupCallLeave")));

        auto voice = open({true, 5, QStringLiteral("Proje Ekibi"), false, {}});
        QVERIFY(!voice->cameraButton());
        QCOMPARE(voice->speakerButton()->iconName(), QStringLiteral("volume_up"));
        QTRY_COMPARE_WITH_TIMEOUT(sent("groupCallStart").size(), 2, 10000); // one for each page
        QTest::mouseClick(voice->speakerButton(), Qt::LeftButton);
        QVERIFY(!voice->isSpeakerOn());
        QVERIFY(!g_media.last()->speakerphone());
        QCOMPARE(voice->speakerButton()->iconName(), QStringLiteral("hearing"));
        QVERIFY(!voice->tiles().first()->showsVideo());
        voice->_onEvent(ev(
            "groupCallState",
            {{"participants", json::array({{{"uid", 7}, {"name", "Ali"}}, {{"uid", 9}, {"name", "Ece"}}})}},
            "x1"));
        // One connected participant out of two makes the header say connected.
        Q_EMIT g_pcs[0]->connectionStateChanged(QStringLiteral("connected"));
        QCOMPARE(voice->headerCount(), QStringLiteral("3 kişi · Bağlandı"));
        shot(voice, QStringLiteral("group_call_voice_three"));
    }

    // The calls route opener pushes a group call page onto the root navigator, bound to the
    // application's own service. Exactly one live page results; `cleanup` pops it.
    void openerPushesOnTheRootStack()
    {
        installCallsRoutes();
        QVERIFY(routes().groupCallPage);
        // The opener's page talks to the application's own service.
        routes().groupCallPage(frame->navigator()->top(), {true, 3, QStringLiteral("Aile"), false, {}});
        auto *page = qobject_cast<GroupCallScreen *>(frame->navigator()->top());
        QVERIFY(page);
        QCOMPARE(page->args().groupId, qint64(3));
        QVERIFY(inGroupCall);
        QCOMPARE(liveGroupCallPages(), 1);
    }
};

TIVU_TEST_MAIN(TstGroupCall)
#include "tst_group_call.moc"

// The one-to-one call page against the fake server, over a scripted WebRTC
// layer whose descriptions, candidates and states the test hands out.
#include "calls/call_fakes.h"
#include "calls/call_screen.h"
#include "calls/texts.h"
#include "messaging/home_test_util.h"
#include "support/fake_media.h"

#include <QPainter>
#include <QTemporaryFile>

using namespace tivu;
using namespace tivu::test;

namespace
{

// A player whose every playback fails, as a broken file would.
class FailingPlayer : public AudioPlayer
{
public:
    using AudioPlayer::AudioPlayer;
    // Both entry points go through play(), so the log records either the URL text or the path, and
    // every attempt then fails.
    void playUrl(const QUrl &url, bool) override { play(url.toString()); }
    void playFile(const QString &path, bool) override { play(path); }
    void stop() override {}
    bool isPlaying() const override { return false; }
    // A function-local static, so the log is shared by every FailingPlayer and outlives each one;
    // the ringtone test clears it before each row.
    static QStringList &log()
    {
        static QStringList l;
        return l;
    }

private:
    void play(const QString &what)
    {
        log() << what;
        // The failure comes from a zero-delay timer after playUrl or playFile has returned, so the
        // caller gets it later, as from a real player. Tying the lambda to this drops it if the
        // player is destroyed first.
        QTimer::singleShot(0, this, [this] { Q_EMIT failed(QStringLiteral("cannot play")); });
    }
};

// The default remote offer for incoming calls; incomingCallKeepsCandidatesWhileRinging expects
// this type and text to reach the connection's remote description.
json offerSdp()
{
    return {{"type", "offer"}, {"sdp", "v=0 remote offer"}};
}

} // namespace

// init installs fresh fakes for each slot, and cleanup tears the window down and waits for inCall
// to clear before the environment finishes.
class TstCallScreen : public QObject
{
    Q_OBJECT

    HomeEnv env;
    // Replaced in every init; lastPc and lastMedia give the objects the page under test created.
    ScriptedRtc *rtc = nullptr;
    // Held here so that cleanup can destroy the window, and any call page in it, before it checks
    // that inCall is false.
    std::unique_ptr<AppFrame> frame;

    // Waits until the client is connected and holds a state before building the window, so the
    // page's first frames reach the fake server. QTRY macros return void on failure, so they sit
    // in a lambda inside this pointer-returning function.
    CallScreen *open(CallArgs args)
    {
        svc().connect();
        [&] { QTRY_VERIFY_WITH_TIMEOUT(svc().hadState && svc().connected, 10000); }();
        frame = std::make_unique<AppFrame>();
        frame->resize(420, 760);
        // The call page is opened on top of this plain page, through the navigator's top().
        frame->navigator()->replaceAll(new Page(QStringLiteral("Ana")));
        frame->show();
        // The result is ignored; each test's later checks wait on their own conditions.
        [[maybe_unused]] const bool exposed = QTest::qWaitForWindowExposed(frame.get());
        return openCallScreen(frame->navigator()->top(), args);
    }
    // Chat 12 under a fixed callId; the tests compare the server frames' callId and chatId with
    // these values.
    static CallArgs outgoing(bool video = false)
    {
        CallArgs a;
        a.outgoing = true;
        a.chatId = 12;
        a.fromName = QStringLiteral("Zeynep");
        a.video = video;
        a.callId = QStringLiteral("1700000000000000-12");
        return a;
    }
    // Built from outgoing so chatId and name match. A nullopt sdp models an offer that arrived
    // without one, as in setUpFailures.
    static CallArgs incoming(bool video = false, std::optional<json> sdp = offerSdp())
    {
        CallArgs a = outgoing(video);
        a.outgoing = false;
        a.callId = QStringLiteral("c-77");
        a.sdp = std::move(sdp);
        return a;
    }
    // The event is extra plus t, callId and chatId, and these three override the same keys in
    // extra. For example, callEvent("callEnd", other) gives
    // {"t":"callEnd","callId":"other","chatId":12}.
    json callEvent(const char *t, const CallArgs &a, json extra = json::object())
    {
        extra["t"] = t;
        extra["callId"] = a.callId.toStdString();
        extra["chatId"] = a.chatId;
        return extra;
    }
    static json cand(const char *c, const char *mid = "audio0", int line = 0)
    {
        return {{"candidate", {{"candidate", c}, {"sdpMid", mid}, {"sdpMLineIndex", line}}}};
    }
    // True once the QPointer has gone null, that is once the page widget is deleted, with a 10 s
    // limit.
    bool pageGone(QPointer<CallScreen> &p)
    {
        return QTest::qWaitFor([&] { return p.isNull(); }, 10000);
    }
    // Saves a screenshot as name.png under outDir().
    void grab(QWidget *w, const char *name)
    {
        w->grab().save(outDir() + QStringLiteral("/") + QLatin1String(name) + QStringLiteral(".png"));
    }
    // Makes the caller's page reach the point where its offer went out.
    ScriptedPc *toOfferSent(CallScreen *page)
    {
        // The page makes its peer connection only after its media has opened. giveLocal then plays
        // the stack producing the local offer, which is the point at which the page sends
        // callOffer.
        [&] { QTRY_VERIFY_WITH_TIMEOUT(page->peerConnection(), 10000); }();
        auto *pc = rtc->lastPc();
        pc->giveLocal(QStringLiteral("offer"));
        return pc;
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Short intervals keep duration ticks and ringer pulses well inside the tests' waits.
        env.start(this);
        CallScreen::setDurationIntervalMs(20);
        CallRinger::setPulseIntervalMs(30);
    }
    void init()
    {
        env.reset();
        svc().hadState = false;
        svc().iceServers = json::array();
        // The client's own ICE list is cleared and the server state carries a single STUN entry;
        // outgoingCallRunsAndEndsOnce expects the connection to get exactly that one.
        env.state["iceServers"] = json::array({{{"urls", "stun:127.0.0.1:3478"}}});
        FakeMedia::install();
        // Installed for each test, so the lists of connections and media, and their counters,
        // start empty.
        rtc = ScriptedRtc::install();
    }
    void cleanup()
    {
        // Destroying the frame destroys any call page still open; the wait then checks that inCall
        // drops once no page is left.
        frame.reset();
        QTRY_VERIFY_WITH_TIMEOUT(!inCall, 10000);
        env.finish();
    }

    // With no servers known, _iceConfig falls back to two STUN entries on port 19302. Given
    // servers, it passes them through unchanged, and iceServersFor turns each entry into one with
    // a urls list.
    void iceConfig()
    {
        svc().iceServers = json::array();
        const json d = _iceConfig(svc());
        QCOMPARE(d["iceServers"].size(), 2u);
        for (const json &s : d["iceServers"]) {
            const QString url = QString::fromStdString(s["urls"].get<std::string>());
            QVERIFY(url.startsWith(QLatin1String("stun:")) && url.endsWith(QLatin1String(":19302")));
        }
        svc().iceServers = json::array({{{"urls", "stun:127.0.0.1:9"}}, {{"urls", "turn:127.0.0.1:9"}}});
        QCOMPARE(_iceConfig(svc()), json({{"iceServers", svc().iceServers}}));
        QCOMPARE(iceServersFor(svc()).size(), 2);
        QCOMPARE(iceServersFor(svc()).first().urls, QStringList{QStringLiteral("stun:127.0.0.1:9")});
    }

    // Minutes are never folded into hours: 750 s is 12·60+30, so 12:30, and 6000 s gives 100:00.
    void durationLabel_data()
    {
        QTest::addColumn<int>("seconds");
        QTest::addColumn<QString>("label");
        QTest::newRow("0") << 0 << "00:00";
        QTest::newRow("7") << 7 << "00:07";
        QTest::newRow("65") << 65 << "01:05";
        QTest::newRow("750") << 750 << "12:30";
        QTest::newRow("6000") << 6000 << "100:00";
        QTest::newRow("6005") << 6005 << "100:05";
    }
    void durationLabel()
    {
        QFETCH(int, seconds);
        QFETCH(QString, label);
        QCOMPARE(CallScreen::_durationLabel(seconds), label);
    }

    // Follows a caller's page from opening to hang-up: when candidates are held, how the answer is
    // applied, the duration display, and a single callEnd.
    void outgoingCallRunsAndEndsOnce()
    {
        const CallArgs a = outgoing();
        QPointer<CallScreen> page = open(a);
        QVERIFY(page);
        QVERIFY(inCall);
        QVERIFY(page->isAccepted());
        // Right after opening, before any connection exists, the status is the connecting text.
        QCOMPARE(page->status(), calltexts::callConnecting());
        QTRY_VERIFY_WITH_TIMEOUT(page->peerConnection(), 10000);
        ScriptedPc *pc = rtc->lastPc();
        // offers counts the offers asked of the scripted connection; the page asks exactly one.
        QCOMPARE(pc->offers, 1);
        // The server's ICE list, nothing else.
        QCOMPARE(pc->ice.size(), 1);
        QCOMPARE(pc->ice.first().urls.first(), QStringLiteral("stun:127.0.0.1:3478"));

        // A candidate found before the offer went out waits for it.
        pc->giveCandidate(QStringLiteral("candidate:early"));
        // settle() runs pending events, so an empty frame list here means the candidate is being
        // held, not just still on its way.
        settle();
        QVERIFY(framesOf(env.server, "callIceCandidate").isEmpty());
        pc->giveLocal(QStringLiteral("offer"), QStringLiteral("v=0 mine"));
        const auto offer = env.server->waitForFrame(QStringLiteral("callOffer"));
        QVERIFY(offer);
        QCOMPARE(offer->json["chatId"], 12);
        QCOMPARE(offer->json["video"], false);
        QCOMPARE(offer->json["callId"], a.callId.toStdString());
        QCOMPARE(offer->json["sdp"], json({{"type", "offer"}, {"sdp", "v=0 mine"}}));
        const auto ice = env.server->waitForFrame(QStringLiteral("callIceCandidate"));
        QVERIFY(ice);
        QCOMPARE(ice->json["candidate"],
                 json({{"candidate", "candidate:early"}, {"sdpMid", "audio0"}, {"sdpMLineIndex", 0}}));
        // Keeping only call* frames checks their order: the held candidate goes out after the
        // offer, never before it.
        QStringList order;
        for (const WsFrame &f : env.server->frames())
            if (f.type().startsWith(QLatin1String("call")))
                order << f.type();
        QCOMPARE(order, (QStringList{QStringLiteral("callOffer"), QStringLiteral("callIceCandidate")}));
        // Once the offer has been sent, the status becomes the ringing text.
        QCOMPARE(page->status(), calltexts::callRinging());

        // Peer candidates before the answer are queued; other calls' events change nothing.
        env.server->send(callEvent("callIceCandidate", a, cand("candidate:1")));
        env.server->send(callEvent("callIceCandidate", a, cand("candidate:2", "video1", 1)));
        CallArgs other = a;
        other.callId = QStringLiteral("other");
        // Events with another callId are ignored: that callEnd leaves the page open and that
        // answer is never applied.
        env.server->send(callEvent("callEnd", other));
        env.server->send(callEvent("callAnswer", other, {{"sdp", {{"type", "answer"}, {"sdp", "x"}}}}));
        // Waiting for both candidates to be queued makes the following checks mean "held", not
        // "not arrived".
        QTRY_COMPARE_WITH_TIMEOUT(page->pendingCandidateCount(), 2, 10000);
        QVERIFY(pc->added.isEmpty());
        QVERIFY(pc->remote.isEmpty());
        env.server->send(callEvent("callAnswer", a, {{"sdp", {{"type", "answer"}, {"sdp", "v=0 theirs"}}}}));
        // The answer reaches the connection as its remote description, but queued candidates still
        // wait until remoteApplied reports that it was set.
        QTRY_COMPARE_WITH_TIMEOUT(pc->remote.size(), 1, 10000);
        QCOMPARE(pc->remote.first(), std::make_pair(QStringLiteral("answer"), QStringLiteral("v=0 theirs")));
        QVERIFY(pc->added.isEmpty());
        // The flush adds the queue in arrival order and keeps each candidate's mid and line index,
        // as entries 0 and 1 show.
        pc->remoteApplied();
        QCOMPARE(pc->added.size(), 2);
        QCOMPARE(std::get<2>(pc->added[0]), QStringLiteral("candidate:1"));
        QCOMPARE(std::get<0>(pc->added[1]), QStringLiteral("video1"));
        QCOMPARE(std::get<1>(pc->added[1]), 1);
        // A second answer is not applied again; later candidates go straight in.
        env.server->send(callEvent("callAnswer", a, {{"sdp", {{"type", "answer"}, {"sdp", "again"}}}}));
        env.server->send(callEvent("callIceCandidate", a, cand("candidate:3")));
        // Waiting for the third candidate also lets the repeated answer be handled first, so
        // remote size 1 shows that it was dropped.
        QTRY_COMPARE_WITH_TIMEOUT(pc->added.size(), 3, 10000);
        QCOMPARE(pc->remote.size(), 1);

        pc->state(QStringLiteral("connected"));
        QCOMPARE(page->status(), calltexts::callConnected());
        // With the short tick, seconds() passes 2 well inside the wait. Once connected, the status
        // line is the duration label for the current seconds.
        QTRY_VERIFY_WITH_TIMEOUT(page->seconds() >= 2, 10000);
        QCOMPARE(page->statusLine(), CallScreen::_durationLabel(page->seconds()));
        grab(page, "call_connected_voice");

        // Two taps on hang-up: one "callEnd"; the devices go.
        QPointer<ScriptedMedia> media = rtc->lastMedia();
        env.server->clearFrames();
        auto *end = page->findChild<QAbstractButton *>(QStringLiteral("hangUpButton"));
        QVERIFY(end);
        click(end);
        // The second hang-up is a direct call, made only if the page survived the click, so that
        // hang-up is tried twice.
        if (page)
            page->_hangUp();
        QVERIFY(pageGone(page));
        QVERIFY(!inCall);
        QVERIFY(env.server->waitForFrame(QStringLiteral("callEnd")));
        settle();
        // After settling, exactly one callEnd went out for the two hang-ups.
        QCOMPARE(framesOf(env.server, "callEnd").size(), 1);
        QVERIFY(!media || media->stopped);
    }

    // An incoming call rings and holds peer candidates until the user accepts, then applies the
    // offer, flushes the candidates and sends its answer.
    void incomingCallKeepsCandidatesWhileRinging()
    {
        const CallArgs a = incoming();
        QPointer<CallScreen> page = open(a);
        QVERIFY(page->isPromptShown());
        QVERIFY(page->isRinging());
        // The ringer has pulsed at least once as the prompt appears, and keeps pulsing at the 30
        // ms interval.
        QVERIFY(page->ringer()->pulses() >= 1);
        QTRY_VERIFY_WITH_TIMEOUT(page->ringer()->pulses() >= 3, 10000);
        // With no ringtone setting, the first item played is the bundled ringtone, logged with a
        // file: prefix.
        QCOMPARE(playerLog().value(0), QStringLiteral("file:") + CallRinger::bundledRingtone());
        QVERIFY(!CallRinger::bundledRingtone().isEmpty());
        // The incoming offer's own copy on the stream is ignored.
        env.server->send(callEvent("callOffer", a, {{"sdp", offerSdp()}}));
        for (const char *c : {"candidate:a", "candidate:b", "candidate:c"})
            env.server->send(callEvent("callIceCandidate", a, cand(c)));
        QTRY_COMPARE_WITH_TIMEOUT(page->pendingCandidateCount(), 3, 10000);
        // No connection exists before accepting, so the three candidates can only be queued on the
        // page.
        QVERIFY(rtc->pcs.isEmpty());
        grab(page, "call_incoming_prompt");

        auto *accept = page->findChild<QAbstractButton *>(QStringLiteral("acceptButton"));
        QVERIFY(accept);
        click(accept);
        QVERIFY(!page->isRinging());
        // Accepting stops the ringer, which the player log records as "stop".
        QVERIFY(playerLog().contains(QStringLiteral("stop")));
        QVERIFY(!page->isPromptShown());
        QTRY_VERIFY_WITH_TIMEOUT(page->peerConnection(), 10000);
        ScriptedPc *pc = rtc->lastPc();
        // The offer from CallArgs becomes the remote description; candidates wait until it is
        // applied.
        QCOMPARE(pc->remote.value(0),
                 std::make_pair(QStringLiteral("offer"), QStringLiteral("v=0 remote offer")));
        QVERIFY(pc->added.isEmpty());
        pc->remoteApplied();
        QCOMPARE(pc->added.size(), 3);
        QCOMPARE(std::get<2>(pc->added[0]), QStringLiteral("candidate:a"));
        QCOMPARE(std::get<2>(pc->added[2]), QStringLiteral("candidate:c"));
        // answers counts the answers asked of the connection: one, once the remote offer is in.
        QCOMPARE(pc->answers, 1);
        pc->giveLocal(QStringLiteral("answer"), QStringLiteral("v=0 answer"));
        const auto answer = env.server->waitForFrame(QStringLiteral("callAnswer"));
        QVERIFY(answer);
        QCOMPARE(answer->json["sdp"], json({{"type", "answer"}, {"sdp", "v=0 answer"}}));
        QCOMPARE(answer->json["chatId"], 12);
        // Sending the answer leaves the status at connecting; only a connected state changes it.
        QCOMPARE(page->status(), calltexts::callConnecting());
        // The caller's page reads "callAnswer"; here it is not an answer to wait for.
        env.server->send(callEvent("callAnswer", a, {{"sdp", offerSdp()}}));
        settle();
        QCOMPARE(pc->remote.size(), 1);
        env.server->send(callEvent("callEnd", a));
        QVERIFY(pageGone(page));
        // When the peer ends the call, the page closes without sending a callEnd back.
        QVERIFY(framesOf(env.server, "callEnd").isEmpty());
    }

    // Rows beginning with "state:" feed that connection state; the others are server events of
    // that type for this call.
    void endCauses_data()
    {
        QTest::addColumn<QString>("cause");
        QTest::newRow("callEnd") << "callEnd";
        QTest::newRow("callReject") << "callReject";
        QTest::newRow("callBusy") << "callBusy";
        QTest::newRow("disconnected") << "state:disconnected";
        QTest::newRow("failed") << "state:failed";
    }
    void endCauses()
    {
        QFETCH(QString, cause);
        const CallArgs a = outgoing();
        QPointer<CallScreen> page = open(a);
        ScriptedPc *pc = toOfferSent(page);
        QVERIFY(env.server->waitForFrame(QStringLiteral("callOffer")));
        QPointer<ScriptedMedia> media = rtc->lastMedia();
        QStringList statuses;
        // Statuses are collected as they change, because the page may be deleted before they could
        // be read; only the busy row checks them.
        connect(page, &CallScreen::stateChanged, this, [&] { statuses << page->status(); });
        if (cause.startsWith(QLatin1String("state:")))
            pc->state(cause.mid(6));
        else
            env.server->send(callEvent(cause.toUtf8().constData(), a));
        QVERIFY(pageGone(page));
        QVERIFY(!inCall);
        QVERIFY(!media || media->stopped);
        if (cause == QLatin1String("callBusy"))
            QVERIFY(statuses.contains(calltexts::callBusy()));
        settle();
        // No cause here makes the page send a callEnd of its own.
        QVERIFY(framesOf(env.server, "callEnd").isEmpty());
    }

    // true hangs up before any connection exists; false hangs up after the connection is made but
    // before its local offer.
    void hangUpDuringSetUpSendsNoOffer_data()
    {
        QTest::addColumn<bool>("beforeMedia");
        QTest::newRow("before the media opened") << true;
        QTest::newRow("while the offer is made") << false;
    }
    void hangUpDuringSetUpSendsNoOffer()
    {
        QFETCH(bool, beforeMedia);
        QPointer<CallScreen> page = open(outgoing());
        QPointer<ScriptedPc> pc;
        if (!beforeMedia) {
            QTRY_VERIFY_WITH_TIMEOUT(page->peerConnection(), 10000);
            pc = rtc->lastPc();
        }
        // Hanging up during setup still sends callEnd, but never an offer.
        page->_hangUp();
        // What the stack still reports after the hang-up goes nowhere.
        if (pc) {
            pc->giveCandidate(QStringLiteral("candidate:late"));
            pc->giveLocal(QStringLiteral("offer"));
        }
        QVERIFY(pageGone(page));
        QVERIFY(env.server->waitForFrame(QStringLiteral("callEnd")));
        settle();
        QVERIFY(framesOf(env.server, "callOffer").isEmpty());
        QVERIFY(framesOf(env.server, "callIceCandidate").isEmpty());
        // A hang-up before the media opened means no connection was ever made.
        if (beforeMedia)
            QVERIFY(rtc->pcs.isEmpty());
        // Every media object made is either deleted or stopped.
        for (const auto &m : std::as_const(rtc->media))
            QVERIFY(!m || m->stopped);
    }

    // sent is the single call* frame expected; empty means none at all.
    void declineAndBack_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("sent");
        QTest::newRow("decline") << "decline"
                                 << "callReject";
        // Escape on the prompt closes the page without telling the server; escape after accepting
        // ends the call with callEnd.
        QTest::newRow("back on the prompt") << "escape" << QString();
        QTest::newRow("back in the call view") << "accept+escape"
                                               << "callEnd";
    }
    void declineAndBack()
    {
        QFETCH(QString, how);
        QFETCH(QString, sent);
        QPointer<CallScreen> page = open(incoming());
        if (how.startsWith(QLatin1String("accept"))) {
            // Accepting and waiting for the connection makes the later Escape reach the call view
            // rather than the prompt.
            page->_accept();
            QTRY_VERIFY_WITH_TIMEOUT(page->peerConnection(), 10000);
        }
        if (how == QLatin1String("decline"))
            click(page->findChild<QAbstractButton *>(QStringLiteral("declineButton")));
        else
            QTest::keyClick(page, Qt::Key_Escape);
        QVERIFY(pageGone(page));
        QVERIFY(!inCall);
        settle();
        QStringList calls;
        for (const WsFrame &f : env.server->frames())
            if (f.type().startsWith(QLatin1String("call")))
                calls << f.type();
        QCOMPARE(calls, sent.isEmpty() ? QStringList{} : QStringList{sent});
    }

    // Each malformed offer, and a microphone that won't open, must end in the setup-failed status
    // with no connection left.
    void setUpFailures_data()
    {
        QTest::addColumn<bool>("withSdp");
        QTest::addColumn<json>("sdp");
        QTest::addColumn<QString>("mediaError");
        QTest::newRow("offer without sdp") << false << json() << QString();
        QTest::newRow("sdp not a map") << true << json("v=0") << QString();
        QTest::newRow("sdp text of the wrong type")
            << true << json({{"type", "offer"}, {"sdp", 5}}) << QString();
        // One character over kMaxSdpChars, the smallest text that breaks the limit.
        QTest::newRow("absurd sdp") << true
                                    << json({{"type", "offer"},
                                             {"sdp", std::string(CallScreen::kMaxSdpChars + 1, 'a')}})
                                    << QString();
        // A non-empty mediaError makes the scripted media fail to open with that text.
        QTest::newRow("no microphone") << true << offerSdp() << "Mikrofon açılamadı: cihaz yok";
    }
    void setUpFailures()
    {
        QFETCH(bool, withSdp);
        QFETCH(json, sdp);
        QFETCH(QString, mediaError);
        rtc->failMedia = mediaError;
        // For the row without sdp, the offer is left out entirely rather than set to a null json.
        const CallArgs a = incoming(false, withSdp ? std::optional<json>(sdp) : std::nullopt);
        QPointer<CallScreen> page = open(a);
        page->_accept();
        // A failed setup keeps the page open with the failed status instead of closing it.
        QTRY_COMPARE_WITH_TIMEOUT(page->status(), calltexts::callSetupFailed(), 10000);
        QVERIFY(page);
        QCOMPARE(page->statusLine(), calltexts::callSetupFailed());
        QVERIFY(!page->peerConnection());
        for (const auto &m : std::as_const(rtc->media))
            QVERIFY(!m || m->stopped);
        if (!mediaError.isEmpty()) {
            // The device's own words are shown too.
            QTRY_COMPARE_WITH_TIMEOUT(frame->snacks()->currentText(), mediaError, 10000);
            QVERIFY(frame->snacks()->currentIsError());
        }
        // A late answer has no connection to go to; the page stays until hung up.
        env.server->send(callEvent("callAnswer", a, {{"sdp", {{"type", "answer"}, {"sdp", "v=0"}}}}));
        settle();
        QVERIFY(page);
        // No answer frame goes out for the late answer, since no connection exists.
        QVERIFY(framesOf(env.server, "callAnswer").isEmpty());
        page->_hangUp();
        QVERIFY(pageGone(page));
        QVERIFY(env.server->waitForFrame(QStringLiteral("callEnd")));
    }

    // Each row is a candidate payload that must be dropped: missing, not a map, wrong field types,
    // a line index of 100000, or text one character over kMaxCandidateChars.
    void malformedCandidatesDropped_data()
    {
        QTest::addColumn<json>("extra");
        QTest::newRow("no candidate") << json::object();
        QTest::newRow("candidate not a map") << json({{"candidate", "candidate:1"}});
        QTest::newRow("text of the wrong type") << json({{"candidate", {{"candidate", 1}}}});
        QTest::newRow("mid of the wrong type")
            << json({{"candidate", {{"candidate", "c"}, {"sdpMid", 3}, {"sdpMLineIndex", 0}}}});
        QTest::newRow("line of the wrong type")
            << json({{"candidate", {{"candidate", "c"}, {"sdpMid", "0"}, {"sdpMLineIndex", "0"}}}});
        QTest::newRow("absurd line") << json(
            {{"candidate", {{"candidate", "c"}, {"sdpMLineIndex", 100000}}}});
        QTest::newRow("absurd text") << json(
            {{"candidate", {{"candidate", std::string(CallScreen::kMaxCandidateChars + 1, 'c')}}}});
    }
    void malformedCandidatesDropped()
    {
        QFETCH(json, extra);
        const CallArgs a = incoming();
        QPointer<CallScreen> page = open(a);
        env.server->send(callEvent("callIceCandidate", a, extra));
        // A good one after it shows the bad one was passed over, not queued.
        env.server->send(callEvent("callIceCandidate", a, cand("candidate:good")));
        // Events are handled in order, so a count of 1 after the good candidate means the bad one
        // was already dealt with.
        QTRY_COMPARE_WITH_TIMEOUT(page->pendingCandidateCount(), 1, 10000);
        settle();
        // After settling, the count is still 1, so nothing was queued late.
        QCOMPARE(page->pendingCandidateCount(), 1);
        page->_decline();
        QVERIFY(pageGone(page));
    }

    // Checks which buttons show for voice and for video calls, and that each toggles the media and
    // its icon.
    void controls()
    {
        QPointer<CallScreen> page = open(outgoing(false));
        QTRY_VERIFY_WITH_TIMEOUT(page->peerConnection(), 10000);
        ScriptedMedia *media = rtc->lastMedia();
        auto *speaker = page->findChild<QAbstractButton *>(QStringLiteral("speakerButton"));
        auto *mute = page->findChild<QAbstractButton *>(QStringLiteral("muteButton"));
        QVERIFY(speaker && mute);
        QVERIFY(!page->findChild<QAbstractButton *>(QStringLiteral("cameraButton")));
        QCOMPARE(speaker->property("iconName").toString(), QStringLiteral("volume_up"));
        click(speaker);
        // The speaker button passes false once to the media, and its icon switches from volume_up
        // to hearing.
        QCOMPARE(media->speakerCalls, QList<bool>{false});
        QCOMPARE(speaker->property("iconName").toString(), QStringLiteral("hearing"));
        click(mute);
        // Mute disables the audio track and shows mic_off; a second click enables it again.
        QVERIFY(!media->audioEnabled());
        QCOMPARE(mute->property("iconName").toString(), QStringLiteral("mic_off"));
        click(mute);
        QVERIFY(media->audioEnabled());
        page->_hangUp();
        QVERIFY(pageGone(page));

        // A video call: camera in place of the speaker, pictures once connected.
        page = open(outgoing(true));
        QTRY_VERIFY_WITH_TIMEOUT(page->peerConnection(), 10000);
        media = rtc->lastMedia();
        auto *cam = page->findChild<QAbstractButton *>(QStringLiteral("cameraButton"));
        QVERIFY(cam);
        // A video call has the camera button and no speaker button.
        QVERIFY(!page->findChild<QAbstractButton *>(QStringLiteral("speakerButton")));
        click(cam);
        // The camera button disables video and shows videocam_off; a second click enables it
        // again.
        QVERIFY(!media->videoEnabled());
        QCOMPARE(cam->property("iconName").toString(), QStringLiteral("videocam_off"));
        click(cam);
        QVERIFY(media->videoEnabled());
        ScriptedPc *pc = rtc->lastPc();
        pc->giveLocal(QStringLiteral("offer"));
        pc->state(QStringLiteral("connected"));
        // Distinct coloured remote and local frames make the screenshot show both views.
        QImage remote(640, 480, QImage::Format_RGB32);
        remote.fill(QColor(0x3A, 0x6E, 0x8F));
        QPainter(&remote).fillRect(200, 120, 240, 240, QColor(0xE5, 0x7A, 0x35));
        pc->remoteVideo()->deliver(remote);
        QImage local(640, 480, QImage::Format_RGB32);
        local.fill(QColor(0x2F, 0xA3, 0x9A));
        media->preview()->deliver(local);
        // Waits until the remote view has received a frame.
        QTRY_VERIFY_WITH_TIMEOUT(page->findChild<RtcVideoView *>(QStringLiteral("remoteVideo"))->hasFrame(),
                                 10000);
        auto *top = page->findChild<PlainLabel *>(QStringLiteral("callTopLine"));
        QVERIFY(top->isVisibleTo(page));
        // With video, the top line starts with the caller's name followed by " · ".
        QVERIFY(top->text().startsWith(QStringLiteral("Zeynep · ")));
        settle();
        grab(page, "call_connected_video");
        page->_hangUp();
        QVERIFY(pageGone(page));
    }

    // first is "bundled" or "chosen"; thenBundled marks the row where the bundled tone is tried
    // after the chosen one fails.
    void ringtone_data()
    {
        QTest::addColumn<QString>("setting");
        QTest::addColumn<bool>("failing");
        QTest::addColumn<QString>("first");
        QTest::addColumn<bool>("thenBundled");
        QTest::newRow("not set") << "" << false << "bundled" << false;
        QTest::newRow("chosen file") << "chosen" << false << "chosen" << false;
        QTest::newRow("file gone") << "/no/such/tone.wav" << false << "bundled" << false;
        QTest::newRow("chosen fails to play") << "chosen" << true << "chosen" << true;
    }
    void ringtone()
    {
        QFETCH(QString, setting);
        QFETCH(bool, failing);
        QFETCH(QString, first);
        QFETCH(bool, thenBundled);
        // The temporary file gives an existing ringtone file for the "chosen" rows; open() creates
        // it.
        QTemporaryFile tone;
        QVERIFY(tone.open());
        tone.write("RIFF");
        // flush writes the bytes to the file while the QTemporaryFile stays open.
        tone.flush();
        if (setting == QLatin1String("chosen"))
            setting = tone.fileName();
        // The "file gone" row sets a path that does not exist and expects the bundled tone to play
        // instead.
        settings().setStr(QStringLiteral("ntf.ringtonePath"), setting);
        FailingPlayer::log().clear();
        if (failing)
            AudioPlayer::setFactory([](QObject *p) { return std::make_unique<FailingPlayer>(p); });
        QPointer<CallScreen> page = open(incoming());
        const QString bundled = CallRinger::bundledRingtone();
        const QString expected = first == QLatin1String("bundled") ? bundled : tone.fileName();
        if (failing) {
            // FailingPlayer fails every attempt, so the log shows the chosen tone and then the
            // bundled one.
            QTRY_COMPARE_WITH_TIMEOUT(FailingPlayer::log().size(), 2, 10000);
            QCOMPARE(FailingPlayer::log(), (QStringList{expected, bundled}));
            // The bundled tone failing as well leaves the pulse alone.
            settle();
            QCOMPARE(FailingPlayer::log().size(), 2);
            // Both tones failing still leaves the page ringing.
            QVERIFY(page->isRinging());
        } else {
            // Rows that play normally log file: followed by the expected path first.
            QCOMPARE(playerLog().value(0), QStringLiteral("file:") + expected);
            QVERIFY(!thenBundled);
        }
        page->_decline();
        QVERIFY(pageGone(page));
        // Clears the setting so later tests have no chosen ringtone.
        settings().setStr(QStringLiteral("ntf.ringtonePath"), QString());
    }

    // A device breaking off mid-call shows its text as a snack, while the call stays connected.
    void deviceBreaksOffMidCall()
    {
        QPointer<CallScreen> page = open(outgoing());
        ScriptedPc *pc = toOfferSent(page);
        pc->state(QStringLiteral("connected"));
        rtc->lastMedia()->breakOff(QStringLiteral("Mikrofon bağlantısı koptu"));
        QTRY_COMPARE_WITH_TIMEOUT(frame->snacks()->currentText(), QStringLiteral("Mikrofon bağlantısı koptu"),
                                  10000);
        QCOMPARE(page->status(), calltexts::callConnected());
        page->_hangUp();
        QVERIFY(pageGone(page));
    }
};

TIVU_TEST_MAIN(TstCallScreen)
#include "tst_call_screen.moc"

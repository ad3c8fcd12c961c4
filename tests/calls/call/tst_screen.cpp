// The one-to-one call page against the fake server, over a scripted WebRTC
// layer whose descriptions, candidates and states the test hands out.
#include "calls/call/call_fakes.h"
#include "calls/call/call_screen.h"
#include "calls/call/call_texts.h"
#include "messaging/home_test_util.h"
#include "platform/media_failure.h"
#include "support/fake_media.h"

#include <QElapsedTimer>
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
    // Both playback entry points log what was asked and then fail; a URL is logged in its string
    // form.
    void playUrl(const QUrl &url, bool) override { play(url.toString()); }
    void playFile(const QString &path, bool) override { play(path); }
    void stop() override {}
    bool isPlaying() const override { return false; }
    // This is a function-local static, so it is shared by every FailingPlayer and survives across
    // test rows. ringtone clears it before each row.
    static QStringList &log()
    {
        static QStringList l;
        return l;
    }

private:
    void play(const QString &what)
    {
        log() << what;
        // The failure comes from a zero-delay timer, after playUrl or playFile has returned, so
        // the ringer sees it asynchronously. Because this is the timer's context, the lambda never
        // runs if the player is destroyed first.
        QTimer::singleShot(0, this, [this] { Q_EMIT failed(QStringLiteral("cannot play")); });
    }
};

// This is the remote offer an incoming call carries by default. Its sdp text is what the scripted
// connection must receive as the remote description.
json offerSdp()
{
    return {{"type", "offer"}, {"sdp", "v=0 remote offer"}};
}

} // namespace

// Drives CallScreen against the fake server (env.server) and the ScriptedRtc layer. ScriptedRtc
// records remote descriptions, added candidates and media calls, and lets the test emit local
// descriptions, candidates and connection states.
class TstCallScreen : public QObject
{
    Q_OBJECT

    HomeEnv env;
    // Installed again in init, so pcs and media hold only what the current test created.
    ScriptedRtc *rtc = nullptr;
    // Owns the test window. cleanup resets it, destroying any page still open before it waits for
    // inCall to clear.
    std::unique_ptr<AppFrame> frame;

    // Waits until the service is connected and has its state, so the page's first frames reach the
    // server. It then builds a window with a base page and opens the call page on top.
    CallScreen *open(CallArgs args)
    {
        svc().connect();
        // QTRY macros return void on failure. The immediately called lambda keeps that return out
        // of a function that returns a pointer; the failure is still recorded and open carries on.
        [&] { QTRY_VERIFY_WITH_TIMEOUT(svc().hadState && svc().connected, 10000); }();
        frame = std::make_unique<AppFrame>();
        frame->resize(420, 760);
        frame->navigator()->replaceAll(new Page(QStringLiteral("Ana")));
        frame->show();
        [[maybe_unused]] const bool exposed = QTest::qWaitForWindowExposed(frame.get());
        return openCallScreen(frame->navigator()->top(), args);
    }
    // Chat 12 and this call id are the values the offer and answer frames are compared against.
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
    // Uses the same chat as outgoing but a different call id. Passing std::nullopt as sdp models
    // an offer that arrived with no sdp field at all.
    static CallArgs incoming(bool video = false, std::optional<json> sdp = offerSdp())
    {
        CallArgs a = outgoing(video);
        a.outgoing = false;
        a.callId = QStringLiteral("c-77");
        a.sdp = std::move(sdp);
        return a;
    }
    // Builds a server-to-client frame of type t tagged with the call's id and chat, merged into
    // the extra fields. Sending it for a copy with another callId models another call's events.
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
    // What the page draws as its status: the centre line, or the top line of a picture.
    static QString drawnStatus(CallScreen *page)
    {
        // Returns an empty string when the label is absent or hidden relative to the page, so a
        // hidden status can never match expected text.
        auto *centre = page->findChild<PlainLabel *>(QStringLiteral("callStatus"));
        return centre && centre->isVisibleTo(page) ? centre->text() : QString();
    }
    // Collects the types of every frame starting with "call", in the order the server got them.
    // Comparing with this list checks both which call frames went out and their order.
    QStringList callFrames()
    {
        QStringList calls;
        for (const WsFrame &f : env.server->frames())
            if (f.type().startsWith(QLatin1String("call")))
                calls << f.type();
        return calls;
    }
    // The QPointer turns null when the page is deleted, so this waits up to 10 s for the page to
    // close itself.
    bool pageGone(QPointer<CallScreen> &p)
    {
        return QTest::qWaitFor([&] { return p.isNull(); }, 10000);
    }
    void grab(QWidget *w, const char *name)
    {
        w->grab().save(outDir() + QStringLiteral("/") + QLatin1String(name) + QStringLiteral(".png"));
    }
    // Makes the caller's page reach the point where its offer went out.
    ScriptedPc *toOfferSent(CallScreen *page)
    {
        // Waits for the page to create its peer connection, then has the scripted connection
        // produce the local offer, which the page sends as "callOffer". The lambda is used for the
        // same reason as in open.
        [&] { QTRY_VERIFY_WITH_TIMEOUT(page->peerConnection(), 10000); }();
        auto *pc = rtc->lastPc();
        pc->giveLocal(QStringLiteral("offer"));
        return pc;
    }

private Q_SLOTS:
    void initTestCase()
    {
        env.start(this);
        // Short duration ticks and ring pulses let the tests watch several of each within a short
        // wait.
        CallScreen::setDurationIntervalMs(20);
        CallRinger::setPulseIntervalMs(30);
    }
    void init()
    {
        env.reset();
        svc().hadState = false;
        // The service's own ICE list is cleared, so the page must take the list from the server
        // state set on the next line.
        svc().iceServers = json::array();
        env.state["iceServers"] = json::array({{{"urls", "stun:127.0.0.1:3478"}}});
        FakeMedia::install();
        rtc = ScriptedRtc::install();
    }
    void cleanup()
    {
        // callTimeouts() is shared, and several tests shorten its limits. Restoring the defaults
        // keeps a short limit from ending the next test's call.
        callTimeouts() = CallTimeouts{};
        frame.reset();
        QTRY_VERIFY_WITH_TIMEOUT(!inCall, 10000);
        env.finish();
    }

    // With no servers set on the service, the config holds two default STUN entries on port 19302.
    // A list set on the service goes through unchanged under "iceServers", and iceServersFor keeps
    // its order.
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

    // The label is minutes and seconds with two digits each, and minutes never roll into hours.
    // For example, 6005 s is 100 min 5 s, which gives "100:05".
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

    void outgoingCallRunsAndEndsOnce()
    {
        const CallArgs a = outgoing();
        QPointer<CallScreen> page = open(a);
        QVERIFY(page);
        // An outgoing call counts as accepted from the start and sets inCall before any connection
        // exists.
        QVERIFY(inCall);
        QVERIFY(page->isAccepted());
        QCOMPARE(page->status(), calltexts::callConnecting());
        QTRY_VERIFY_WITH_TIMEOUT(page->peerConnection(), 10000);
        ScriptedPc *pc = rtc->lastPc();
        QCOMPARE(pc->offers, 1);
        // The server's ICE list, nothing else.
        QCOMPARE(pc->ice.size(), 1);
        QCOMPARE(pc->ice.first().urls.first(), QStringLiteral("stun:127.0.0.1:3478"));

        // A candidate found before the offer went out waits for it.
        pc->giveCandidate(QStringLiteral("candidate:early"));
        // A candidate found before the local offer exists is held, so no candidate frame has gone
        // out yet.
        settle();
        QVERIFY(framesOf(env.server, "callIceCandidate").isEmpty());
        pc->giveLocal(QStringLiteral("offer"), QStringLiteral("v=0 mine"));
        const auto offer = env.server->waitForFrame(QStringLiteral("callOffer"));
        QVERIFY(offer);
        QCOMPARE(offer->json["chatId"], 12);
        QCOMPARE(offer->json["video"], false);
        QCOMPARE(offer->json["callId"], a.callId.toStdString());
        QCOMPARE(offer->json["sdp"], json({{"type", "offer"}, {"sdp", "v=0 mine"}}));
        // Once the offer goes out, the held candidate follows it with its mid and line unchanged.
        // The order check below pins offer first, then candidate.
        const auto ice = env.server->waitForFrame(QStringLiteral("callIceCandidate"));
        QVERIFY(ice);
        QCOMPARE(ice->json["candidate"],
                 json({{"candidate", "candidate:early"}, {"sdpMid", "audio0"}, {"sdpMLineIndex", 0}}));
        QStringList order;
        for (const WsFrame &f : env.server->frames())
            if (f.type().startsWith(QLatin1String("call")))
                order << f.type();
        QCOMPARE(order, (QStringList{QStringLiteral("callOffer"), QStringLiteral("callIceCandidate")}));
        // After the offer is sent, the caller's status moves from connecting to ringing.
        QCOMPARE(page->status(), calltexts::callRinging());

        // Peer candidates before the answer are queued; other calls' events change nothing.
        env.server->send(callEvent("callIceCandidate", a, cand("candidate:1")));
        env.server->send(callEvent("callIceCandidate", a, cand("candidate:2", "video1", 1)));
        CallArgs other = a;
        other.callId = QStringLiteral("other");
        env.server->send(callEvent("callEnd", other));
        env.server->send(callEvent("callAnswer", other, {{"sdp", {{"type", "answer"}, {"sdp", "x"}}}}));
        // The two candidates wait on the page because no answer has been applied. The end and the
        // answer for "other" leave the page open and set no remote description.
        QTRY_COMPARE_WITH_TIMEOUT(page->pendingCandidateCount(), 2, 10000);
        QVERIFY(pc->added.isEmpty());
        QVERIFY(pc->remote.isEmpty());
        env.server->send(callEvent("callAnswer", a, {{"sdp", {{"type", "answer"}, {"sdp", "v=0 theirs"}}}}));
        QTRY_COMPARE_WITH_TIMEOUT(pc->remote.size(), 1, 10000);
        QCOMPARE(pc->remote.first(), std::make_pair(QStringLiteral("answer"), QStringLiteral("v=0 theirs")));
        // Setting the answer is not enough: queued candidates are added only after remoteApplied
        // reports that the answer took effect.
        QVERIFY(pc->added.isEmpty());
        pc->remoteApplied();
        QCOMPARE(pc->added.size(), 2);
        QCOMPARE(std::get<2>(pc->added[0]), QStringLiteral("candidate:1"));
        QCOMPARE(std::get<0>(pc->added[1]), QStringLiteral("video1"));
        QCOMPARE(std::get<1>(pc->added[1]), 1);
        // A second answer is not applied again; later candidates go straight in.
        env.server->send(callEvent("callAnswer", a, {{"sdp", {{"type", "answer"}, {"sdp", "again"}}}}));
        env.server->send(callEvent("callIceCandidate", a, cand("candidate:3")));
        QTRY_COMPARE_WITH_TIMEOUT(pc->added.size(), 3, 10000);
        // The repeated answer leaves a single remote description, while candidate:3 is added at
        // once because the remote side is already applied.
        QCOMPARE(pc->remote.size(), 1);

        pc->state(QStringLiteral("connected"));
        QCOMPARE(page->status(), calltexts::callConnected());
        // Waits for the duration counter to reach 2, then checks that the status line shows that
        // count as a duration label.
        QTRY_VERIFY_WITH_TIMEOUT(page->seconds() >= 2, 10000);
        QCOMPARE(page->statusLine(), CallScreen::_durationLabel(page->seconds()));
        grab(page, "call_connected_voice");

        // Two taps on hang-up: one "callEnd"; the devices go.
        QPointer<ScriptedMedia> media = rtc->lastMedia();
        // Clearing the frames means the later count covers only what the hang-up sent.
        env.server->clearFrames();
        auto *end = page->findChild<QAbstractButton *>(QStringLiteral("hangUpButton"));
        QVERIFY(end);
        click(end);
        // The click may already have closed the page. If the page still exists, a second hang-up
        // is made, and it must not send another "callEnd".
        if (page)
            page->_hangUp();
        QVERIFY(pageGone(page));
        QVERIFY(!inCall);
        QVERIFY(env.server->waitForFrame(QStringLiteral("callEnd")));
        settle();
        QCOMPARE(framesOf(env.server, "callEnd").size(), 1);
        QVERIFY(!media || media->stopped);
    }

    void incomingCallKeepsCandidatesWhileRinging()
    {
        const CallArgs a = incoming();
        QPointer<CallScreen> page = open(a);
        // An incoming call opens ringing with the accept prompt shown, and the ringer pulses from
        // the start.
        QVERIFY(page->isPromptShown());
        QVERIFY(page->isRinging());
        QVERIFY(page->ringer()->pulses() >= 1);
        QTRY_VERIFY_WITH_TIMEOUT(page->ringer()->pulses() >= 3, 10000);
        // With no ringtone chosen, the first thing played is the bundled ringtone, logged as a
        // "file:" path.
        QCOMPARE(playerLog().value(0), QStringLiteral("file:") + CallRinger::bundledRingtone());
        QVERIFY(!CallRinger::bundledRingtone().isEmpty());
        // The incoming offer's own copy on the stream is ignored.
        env.server->send(callEvent("callOffer", a, {{"sdp", offerSdp()}}));
        for (const char *c : {"candidate:a", "candidate:b", "candidate:c"})
            env.server->send(callEvent("callIceCandidate", a, cand(c)));
        QTRY_COMPARE_WITH_TIMEOUT(page->pendingCandidateCount(), 3, 10000);
        // While ringing, candidates are queued and no peer connection exists yet.
        QVERIFY(rtc->pcs.isEmpty());
        grab(page, "call_incoming_prompt");

        auto *accept = page->findChild<QAbstractButton *>(QStringLiteral("acceptButton"));
        QVERIFY(accept);
        click(accept);
        QVERIFY(!page->isRinging());
        // Accepting stops the ringer, which the player log records as "stop", and hides the
        // prompt.
        QVERIFY(playerLog().contains(QStringLiteral("stop")));
        QVERIFY(!page->isPromptShown());
        QTRY_VERIFY_WITH_TIMEOUT(page->peerConnection(), 10000);
        ScriptedPc *pc = rtc->lastPc();
        // The offer carried in the call's args becomes the remote description. The three queued
        // candidates wait for remoteApplied, then go in in arrival order, and exactly one answer
        // is created.
        QCOMPARE(pc->remote.value(0),
                 std::make_pair(QStringLiteral("offer"), QStringLiteral("v=0 remote offer")));
        QVERIFY(pc->added.isEmpty());
        pc->remoteApplied();
        QCOMPARE(pc->added.size(), 3);
        QCOMPARE(std::get<2>(pc->added[0]), QStringLiteral("candidate:a"));
        QCOMPARE(std::get<2>(pc->added[2]), QStringLiteral("candidate:c"));
        QCOMPARE(pc->answers, 1);
        pc->giveLocal(QStringLiteral("answer"), QStringLiteral("v=0 answer"));
        const auto answer = env.server->waitForFrame(QStringLiteral("callAnswer"));
        QVERIFY(answer);
        QCOMPARE(answer->json["sdp"], json({{"type", "answer"}, {"sdp", "v=0 answer"}}));
        QCOMPARE(answer->json["chatId"], 12);
        // Sending the answer leaves the callee at connecting until the connection reports a state.
        QCOMPARE(page->status(), calltexts::callConnecting());
        // The caller's page reads "callAnswer"; here it is not an answer to wait for.
        env.server->send(callEvent("callAnswer", a, {{"sdp", offerSdp()}}));
        settle();
        // On the callee a "callAnswer" is not applied, so the remote description stays the
        // original offer.
        QCOMPARE(pc->remote.size(), 1);
        env.server->send(callEvent("callEnd", a));
        QVERIFY(pageGone(page));
        // A remote "callEnd" closes the page, and the callee sends no "callEnd" of its own.
        QVERIFY(framesOf(env.server, "callEnd").isEmpty());
    }

    // A cause is either a server frame type or "state:" followed by states applied in order. An
    // empty shown means the page closes without an end text. A failure before connecting and a
    // failure after connecting show different texts.
    void endCauses_data()
    {
        QTest::addColumn<QString>("cause");
        QTest::addColumn<QString>("shown");
        QTest::newRow("callEnd") << "callEnd" << QString();
        QTest::newRow("callReject") << "callReject" << calltexts::callRejected();
        QTest::newRow("callBusy") << "callBusy" << calltexts::callBusy();
        QTest::newRow("failed") << "state:failed" << calltexts::callConnectFailed();
        QTest::newRow("failed once connected") << "state:connected,failed" << calltexts::callDropped();
    }
    void endCauses()
    {
        QFETCH(QString, cause);
        QFETCH(QString, shown);
        const CallArgs a = outgoing();
        QPointer<CallScreen> page = open(a);
        ScriptedPc *pc = toOfferSent(page);
        QVERIFY(env.server->waitForFrame(QStringLiteral("callOffer")));
        QPointer<ScriptedMedia> media = rtc->lastMedia();
        QElapsedTimer since;
        since.start();
        if (cause.startsWith(QLatin1String("state:"))) {
            // mid(6) strips the six characters of "state:", so "connected,failed" gives two states
            // in order.
            for (const QString &st : cause.mid(6).split(QLatin1Char(',')))
                pc->state(st);
        } else {
            env.server->send(callEvent(cause.toUtf8().constData(), a));
        }
        if (!shown.isEmpty()) {
            // The caller reads why, on the page, before it closes; the devices are already let go.
            QTRY_VERIFY_WITH_TIMEOUT(page && page->isShowingEnd(), 10000);
            QCOMPARE(drawnStatus(page), shown);
            QVERIFY(!inCall);
            QVERIFY(!media || media->stopped);
            const QByteArray name =
                QByteArray("call_end_") + cause.toUtf8().replace(':', '_').replace(',', '_');
            grab(page, name.constData());
        }
        QVERIFY(pageGone(page));
        if (!shown.isEmpty())
            QVERIFY2(since.elapsed() >= 1900, qPrintable(QString::number(since.elapsed())));
        QVERIFY(!inCall);
        QVERIFY(!media || media->stopped);
        settle();
        // None of these causes makes this side send "callEnd".
        QVERIFY(framesOf(env.server, "callEnd").isEmpty());
    }

    // Every stage has its limit; the reason shows and the other side is told.
    void timeouts_data()
    {
        QTest::addColumn<QString>("stage");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<bool>("sendsEnd");
        QTest::newRow("nobody answers") << "ringing" << calltexts::callNoAnswer() << true;
        QTest::newRow("answered, never connected") << "answered" << calltexts::callConnectFailed() << true;
        QTest::newRow("accepted, never connected") << "accepted" << calltexts::callConnectFailed() << true;
        QTest::newRow("no media from the other side") << "silent" << calltexts::callDropped() << true;
        QTest::newRow("disconnected for good") << "disconnected" << calltexts::callDropped() << true;
    }
    void timeouts()
    {
        QFETCH(QString, stage);
        QFETCH(QString, shown);
        QFETCH(bool, sendsEnd);
        // Only the stage under test is short; the others keep limits no loaded machine reaches.
        CallTimeouts &t = callTimeouts();
        // Returns 400 ms for the stage under test and 60 s otherwise. connectMs is short for both
        // the answered and the accepted stage, since both wait for a connection that never comes.
        const auto limit = [&](const char *s) { return stage == QLatin1String(s) ? 400 : 60000; };
        t.noAnswerMs = limit("ringing");
        t.connectMs = stage == QLatin1String("answered") || stage == QLatin1String("accepted") ? 400 : 60000;
        t.noMediaMs = limit("silent");
        t.disconnectedMs = limit("disconnected");
        t.mediaPollMs = 20;
        // Only "accepted" runs as the callee. It accepts, applies the offer and hands out an
        // answer, then never connects.
        const bool callee = stage == QLatin1String("accepted");
        const CallArgs a = callee ? incoming() : outgoing();
        QPointer<CallScreen> page = open(a);
        QPointer<ScriptedPc> pc;
        if (callee) {
            page->_accept();
            QTRY_VERIFY_WITH_TIMEOUT(page->peerConnection(), 10000);
            pc = rtc->lastPc();
            pc->remoteApplied();
            pc->giveLocal(QStringLiteral("answer"));
        } else {
            pc = toOfferSent(page);
            // Every stage except "ringing" gets an answer. "silent" and "disconnected" also wait
            // for the answer to be applied and reach connected, and "silent" then gets no media
            // until noMediaMs ends the call.
            if (stage != QLatin1String("ringing"))
                env.server->send(callEvent("callAnswer", a, {{"sdp", {{"type", "answer"}, {"sdp", "v=0"}}}}));
            if (stage == QLatin1String("silent") || stage == QLatin1String("disconnected")) {
                QTRY_COMPARE_WITH_TIMEOUT(pc->remote.size(), 1, 10000);
                pc->state(QStringLiteral("connected"));
            }
            if (stage == QLatin1String("disconnected")) {
                // Media flows up to the loss: only the lasting loss ends the call.
                QTimer flow;
                // Audio frames rise every 10 ms, so missing media cannot be what ends this call.
                // Only a disconnected state lasting past its 400 ms limit does.
                connect(&flow, &QTimer::timeout, pc, [pc] { ++pc->audioFrames; });
                flow.start(10);
                pc->state(QStringLiteral("disconnected"));
                QTRY_VERIFY_WITH_TIMEOUT(!page || page->isEnded(), 10000);
            }
        }
        QTRY_VERIFY_WITH_TIMEOUT(page && page->isShowingEnd(), 10000);
        QCOMPARE(drawnStatus(page), shown);
        QVERIFY(!inCall);
        for (const auto &m : std::as_const(rtc->media))
            QVERIFY(!m || m->stopped);
        // The connection is either closed or already deleted once the end is shown.
        QVERIFY(!pc || pc->closed);
        if (stage == QLatin1String("ringing"))
            grab(page, "call_no_answer");
        QVERIFY(pageGone(page));
        // Every stage's timeout tells the other side with exactly one "callEnd".
        QCOMPARE(framesOf(env.server, "callEnd").size(), sendsEnd ? 1 : 0);
    }

    void callGoesOnWhileMediaFlowsOrHeals()
    {
        CallTimeouts &t = callTimeouts();
        // Both limits are 1500 ms, so the 3000 ms run below outlasts each of them twice over.
        t.noMediaMs = t.disconnectedMs = 1500;
        t.mediaPollMs = 20;
        QPointer<CallScreen> page = open(outgoing());
        ScriptedPc *pc = toOfferSent(page);
        // outgoing() returns the same call id each time, so this answer matches the open call.
        env.server->send(
            callEvent("callAnswer", outgoing(), {{"sdp", {{"type", "answer"}, {"sdp", "v=0"}}}}));
        QTRY_COMPARE_WITH_TIMEOUT(pc->remote.size(), 1, 10000);
        pc->state(QStringLiteral("connected"));
        QTimer flow;
        // On this voice call only the video frame counter rises, and the call still stays up while
        // it does.
        connect(&flow, &QTimer::timeout, pc, [pc] { ++pc->videoFrames; });
        flow.start(10);
        // A short loss that heals, then media for well past every limit.
        pc->state(QStringLiteral("disconnected"));
        // A 100 ms loss, well under the 1500 ms limit, heals before it can end the call.
        QTest::qWait(100);
        pc->state(QStringLiteral("connected"));
        QElapsedTimer running;
        running.start();
        while (running.elapsed() < 3000) {
            QTest::qWait(50);
            QVERIFY(page && !page->isEnded());
        }
        QCOMPARE(page->status(), calltexts::callConnected());
        flow.stop();
        // The media stops: the call ends once the limit has passed.
        QTRY_VERIFY_WITH_TIMEOUT(!page || page->isEnded(), 10000);
        QVERIFY(pageGone(page));
        QCOMPARE(framesOf(env.server, "callEnd").size(), 1);
    }

    void ringWithoutEndStops()
    {
        // An incoming call left ringing for 300 ms closes by itself and sends no call frame at
        // all, not even a reject.
        callTimeouts().ringMs = 300;
        QPointer<CallScreen> page = open(incoming());
        QVERIFY(page->isRinging());
        QVERIFY(pageGone(page));
        QVERIFY(!inCall);
        settle();
        QCOMPARE(callFrames(), QStringList{});
    }

    void hangUpDuringSetUpSendsNoOffer_data()
    {
        QTest::addColumn<bool>("beforeMedia");
        QTest::newRow("before the media opened") << true;
        QTest::newRow("while the offer is made") << false;
    }
    // Hanging up before the offer exists still sends "callEnd" but never an offer or a candidate.
    // The first row hangs up right after opening, so no peer connection is ever made.
    void hangUpDuringSetUpSendsNoOffer()
    {
        QFETCH(bool, beforeMedia);
        QPointer<CallScreen> page = open(outgoing());
        QPointer<ScriptedPc> pc;
        if (!beforeMedia) {
            QTRY_VERIFY_WITH_TIMEOUT(page->peerConnection(), 10000);
            pc = rtc->lastPc();
        }
        page->_hangUp();
        // What the stack still reports after the hang-up goes nowhere.
        if (pc) {
            // The scripted stack still emits a candidate and an offer after the hang-up; neither
            // may reach the server.
            pc->giveCandidate(QStringLiteral("candidate:late"));
            pc->giveLocal(QStringLiteral("offer"));
        }
        QVERIFY(pageGone(page));
        QVERIFY(env.server->waitForFrame(QStringLiteral("callEnd")));
        settle();
        QVERIFY(framesOf(env.server, "callOffer").isEmpty());
        QVERIFY(framesOf(env.server, "callIceCandidate").isEmpty());
        if (beforeMedia)
            QVERIFY(rtc->pcs.isEmpty());
        for (const auto &m : std::as_const(rtc->media))
            QVERIFY(!m || m->stopped);
    }

    // The decline button and Escape on the prompt both send "callReject". Escape after accepting
    // sends "callEnd". In every row that frame is the only call frame.
    void declineAndBack_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("sent");
        QTest::newRow("decline") << "decline"
                                 << "callReject";
        QTest::newRow("back on the prompt") << "escape"
                                            << "callReject";
        QTest::newRow("back in the call view") << "accept+escape"
                                               << "callEnd";
    }
    void declineAndBack()
    {
        QFETCH(QString, how);
        QFETCH(QString, sent);
        QPointer<CallScreen> page = open(incoming());
        if (how.startsWith(QLatin1String("accept"))) {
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
        QCOMPARE(callFrames(), sent.isEmpty() ? QStringList{} : QStringList{sent});
    }

    // The first four rows give an accepted incoming call a bad offer: absent, not an object, sdp
    // that is not a string, or one character over kMaxSdpChars. The last two make the media fail.
    // A failing outgoing call has sent no offer, so it sends nothing.
    void setUpFailures_data()
    {
        QTest::addColumn<bool>("outgoingCall");
        QTest::addColumn<bool>("withSdp");
        QTest::addColumn<json>("sdp");
        QTest::addColumn<QString>("mediaError");
        QTest::addColumn<QStringList>("sent");
        const QStringList end{QStringLiteral("callEnd")};
        QTest::newRow("offer without sdp") << false << false << json() << QString() << end;
        QTest::newRow("sdp not a map") << false << true << json("v=0") << QString() << end;
        QTest::newRow("sdp text of the wrong type")
            << false << true << json({{"type", "offer"}, {"sdp", 5}}) << QString() << end;
        QTest::newRow("absurd sdp") << false << true
                                    << json({{"type", "offer"},
                                             {"sdp", std::string(CallScreen::kMaxSdpChars + 1, 'a')}})
                                    << QString() << end;
        // The caller stops ringing; a call whose offer never went out tells nobody.
        QTest::newRow("no microphone, answering")
            << false << true << offerSdp() << "Mikrofon açılamadı — bir mikrofon bağlı mı?" << end;
        QTest::newRow("no microphone, calling")
            << true << false << json() << "Mikrofon açılamadı — bir mikrofon bağlı mı?" << QStringList{};
    }
    void setUpFailures()
    {
        QFETCH(bool, outgoingCall);
        QFETCH(bool, withSdp);
        QFETCH(json, sdp);
        QFETCH(QString, mediaError);
        QFETCH(QStringList, sent);
        // An empty text lets the media open; any other text makes opening fail with those words.
        rtc->failMedia = mediaError;
        const CallArgs a =
            outgoingCall ? outgoing() : incoming(false, withSdp ? std::optional<json>(sdp) : std::nullopt);
        QPointer<CallScreen> page = open(a);
        if (!outgoingCall)
            page->_accept();
        // Said at once and ended cleanly: the page's own text, the device's words in a bar.
        QTRY_VERIFY_WITH_TIMEOUT(page && page->isShowingEnd(), 10000);
        // Every setup failure shows the same setup-failed text, and no peer connection is created.
        QCOMPARE(drawnStatus(page), calltexts::callSetupFailed());
        QVERIFY(!page->peerConnection());
        QVERIFY(!inCall);
        for (const auto &m : std::as_const(rtc->media))
            QVERIFY(!m || m->stopped);
        if (!mediaError.isEmpty()) {
            // The device's own words appear in the snack bar, flagged as an error.
            QTRY_COMPARE_WITH_TIMEOUT(frame->snacks()->currentText(), mediaError, 10000);
            QVERIFY(frame->snacks()->currentIsError());
            grab(frame.get(), outgoingCall ? "call_no_microphone_calling" : "call_no_microphone_answering");
        }
        QVERIFY(pageGone(page));
        settle();
        QCOMPARE(callFrames(), sent);
    }

    // Each row is a frame whose candidate must be dropped: missing, not a map, or with a field of
    // the wrong type. The last two rows use a line of 100000 and text one character over
    // kMaxCandidateChars.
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
        QTRY_COMPARE_WITH_TIMEOUT(page->pendingCandidateCount(), 1, 10000);
        settle();
        // The count reaches 1 for the good candidate and is still 1 after settling, so the bad one
        // was dropped rather than queued late.
        QCOMPARE(page->pendingCandidateCount(), 1);
        page->_decline();
        QVERIFY(pageGone(page));
    }

    // A voice call shows speaker and mute but no camera. The speaker tap calls the media once with
    // false and switches its icon, and mute toggles the audio track and its icon.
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
        QCOMPARE(media->speakerCalls, QList<bool>{false});
        QCOMPARE(speaker->property("iconName").toString(), QStringLiteral("hearing"));
        click(mute);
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
        QVERIFY(!page->findChild<QAbstractButton *>(QStringLiteral("speakerButton")));
        click(cam);
        QVERIFY(!media->videoEnabled());
        QCOMPARE(cam->property("iconName").toString(), QStringLiteral("videocam_off"));
        click(cam);
        QVERIFY(media->videoEnabled());
        ScriptedPc *pc = rtc->lastPc();
        pc->giveLocal(QStringLiteral("offer"));
        pc->state(QStringLiteral("connected"));
        QImage remote(640, 480, QImage::Format_RGB32);
        remote.fill(QColor(0x3A, 0x6E, 0x8F));
        // The orange square on the blue field makes it visible in the screenshot that the remote
        // picture was drawn.
        QPainter(&remote).fillRect(200, 120, 240, 240, QColor(0xE5, 0x7A, 0x35));
        pc->remoteVideo()->deliver(remote);
        QImage local(640, 480, QImage::Format_RGB32);
        local.fill(QColor(0x2F, 0xA3, 0x9A));
        media->preview()->deliver(local);
        QTRY_VERIFY_WITH_TIMEOUT(page->findChild<RtcVideoView *>(QStringLiteral("remoteVideo"))->hasFrame(),
                                 10000);
        auto *top = page->findChild<PlainLabel *>(QStringLiteral("callTopLine"));
        QVERIFY(top->isVisibleTo(page));
        // Once a picture shows, the top line starts with the caller's name and a separator.
        QVERIFY(top->text().startsWith(QStringLiteral("Zeynep · ")));
        settle();
        grab(page, "call_connected_video");
        page->_hangUp();
        QVERIFY(pageGone(page));
    }

    // setting is the ringtone path to store: "" for none, "chosen" for a temporary file, or a path
    // that does not exist. first says what plays first, and thenBundled says whether the bundled
    // tone follows.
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
        QTemporaryFile tone;
        QVERIFY(tone.open());
        tone.write("RIFF");
        tone.flush();
        if (setting == QLatin1String("chosen"))
            setting = tone.fileName();
        settings().setStr(QStringLiteral("ntf.ringtonePath"), setting);
        FailingPlayer::log().clear();
        if (failing)
            AudioPlayer::setFactory([](QObject *p) { return std::make_unique<FailingPlayer>(p); });
        QPointer<CallScreen> page = open(incoming());
        const QString bundled = CallRinger::bundledRingtone();
        // A missing path falls back to the bundled tone, and the missing file is never handed to
        // the player.
        const QString expected = first == QLatin1String("bundled") ? bundled : tone.fileName();
        if (failing) {
            QTRY_COMPARE_WITH_TIMEOUT(FailingPlayer::log().size(), 2, 10000);
            // The chosen tone fails, the bundled tone is tried next, and that fails too. There is
            // no third attempt and the page keeps ringing.
            QCOMPARE(FailingPlayer::log(), (QStringList{expected, bundled}));
            // The bundled tone failing as well leaves the pulse alone.
            settle();
            QCOMPARE(FailingPlayer::log().size(), 2);
            QVERIFY(page->isRinging());
        } else {
            QCOMPARE(playerLog().value(0), QStringLiteral("file:") + expected);
        }
        // The bundled tone follows only a chosen one that failed.
        const QStringList played =
            failing ? FailingPlayer::log() : playerLog().filter(QStringLiteral("file:"));
        QCOMPARE(played.size(), thenBundled ? 2 : 1);
        if (thenBundled)
            QCOMPARE(QString(played.last()).remove(QStringLiteral("file:")), bundled);
        page->_decline();
        QVERIFY(pageGone(page));
        // The setting is emptied again so later tests ring the bundled tone.
        settings().setStr(QStringLiteral("ntf.ringtonePath"), QString());
    }

    // Each step: "media:<text>" (the capture breaks off), "pc:<text>" (the connection's
    // pipeline reports), "state:<state>".
    void deviceBreaksOffMidCall_data()
    {
        // Only the first cause's text is shown. A connection report with the device-lost text
        // shows that text, while the connection's own failure text shows the dropped status
        // instead.
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QString>("shown");
        const QString lost = QStringLiteral("Ses aygıtı kayboldu — arama bitti");
        const QString mic = QStringLiteral("Mikrofon açılamadı — bir mikrofon bağlı mı?");
        const QString noLink = QStringLiteral("Bağlantı kurulamadı");
        QTest::newRow("microphone lost") << QStringList{"media:" + lost} << lost;
        QTest::newRow("sound output lost") << QStringList{"pc:" + lost} << lost;
        QTest::newRow("output lost, then the microphone")
            << QStringList{"pc:" + lost, "media:" + mic, "state:failed"} << lost;
        QTest::newRow("microphone lost, then the output") << QStringList{"media:" + mic, "pc:" + lost} << mic;
        QTest::newRow("the connection's pipeline breaks")
            << QStringList{"pc:" + noLink, "pc:" + lost} << calltexts::callDropped();
    }

    void deviceBreaksOffMidCall()
    {
        QFETCH(QStringList, steps);
        QFETCH(QString, shown);
        QPointer<CallScreen> page = open(outgoing());
        ScriptedPc *pc = toOfferSent(page);
        pc->state(QStringLiteral("connected"));
        env.server->clearFrames();
        QPointer<ScriptedMedia> media = rtc->lastMedia();
        for (const QString &step : std::as_const(steps)) {
            // section(':', 1) keeps everything after the first colon as the text to report.
            const QString what = step.section(QLatin1Char(':'), 1);
            // media is checked because an earlier step may already have ended the call and freed
            // it.
            if (step.startsWith(QLatin1String("media:")) && media)
                media->breakOff(what);
            else if (step.startsWith(QLatin1String("pc:")))
                Q_EMIT pc->failed(what);
            else if (step.startsWith(QLatin1String("state:")))
                pc->state(what);
        }
        // The call ends with the first cause's text, and the other side is told.
        QTRY_VERIFY_WITH_TIMEOUT(page && page->isShowingEnd(), 10000);
        QCOMPARE(drawnStatus(page), shown);
        // A snack bar with the same text appears only for device causes, not for the dropped
        // status.
        if (shown != calltexts::callDropped())
            QTRY_COMPARE_WITH_TIMEOUT(frame->snacks()->currentText(), shown, 10000);
        QVERIFY(env.server->waitForFrame(QStringLiteral("callEnd")));
        QVERIFY(pageGone(page));
        // However many causes arrive, exactly one "callEnd" goes out.
        QCOMPARE(framesOf(env.server, "callEnd").size(), 1);
    }

    // Without a camera the call goes on: this side's picture does not go out,
    // the other side's still shows, and the text says just that.
    void videoCallWithoutCameraGoesOnAsVoice()
    {
        const QString said = mediaFailureText(MediaFailure::Camera);
        // mediaFailureText for the camera must equal this exact notice, so the page and the media
        // layer show the same words.
        QCOMPARE(said, QStringLiteral("Kamera açılamadı — görüntün gitmiyor, arama sürüyor"));
        rtc->noCamera = true;
        rtc->noCameraNotice = said;
        QPointer<CallScreen> page = open(outgoing(true));
        ScriptedPc *pc = toOfferSent(page);
        QVERIFY(env.server->waitForFrame(QStringLiteral("callOffer")));
        QTRY_COMPARE_WITH_TIMEOUT(frame->snacks()->currentText(), said, 10000);
        auto *cam = page->findChild<QAbstractButton *>(QStringLiteral("cameraButton"));
        QVERIFY(cam);
        // The page starts with the camera off, and tapping the button cannot turn it on.
        QVERIFY(page->isCamOff());
        QCOMPARE(cam->property("iconName").toString(), QStringLiteral("videocam_off"));
        // There is no camera to switch on.
        click(cam);
        QVERIFY(page->isCamOff());
        QCOMPARE(cam->property("iconName").toString(), QStringLiteral("videocam_off"));
        pc->state(QStringLiteral("connected"));
        QVERIFY(!page->isEnded());
        QCOMPARE(page->status(), calltexts::callConnected());
        QImage picture(64, 48, QImage::Format_RGB32);
        picture.fill(Qt::darkCyan);
        pc->remoteVideo()->deliver(picture);
        // Looks for any video view bound to the remote frames that is visible and has a frame,
        // wherever the page placed it.
        const auto remoteShown = [&] {
            for (RtcVideoView *v : page->findChildren<RtcVideoView *>())
                if (v->frames() == pc->remoteVideo() && v->isVisible() && v->hasFrame())
                    return true;
            return false;
        };
        QTRY_VERIFY(remoteShown());
        grab(frame.get(), "call_video_without_camera");
        page->_hangUp();
        QVERIFY(pageGone(page));
    }
};

TIVU_TEST_MAIN(TstCallScreen)
#include "tst_screen.moc"

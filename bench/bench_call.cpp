// A one-to-one call against two bare webrtcbin pipelines negotiating the same
// media (Opus from a test tone) on loopback, side by side in one run:
//  - set-up: from the callee's accept to both ends "connected"; for the bare
//    pair, from the answerer's pipeline being made (the offer in hand) to both
//    connected. Target: the call at most 1.5 times the bare pair.
//  - CPU of a running audio-only call over a few seconds, as a share of one
//    core. Target: the call at most 1.3 times the bare pair.
// The call runs two client sides in this process (two services, two pages)
// through a fake server on 127.0.0.1; nothing leaves loopback.
#include <benchmark/benchmark.h>

#include "bench_env.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QPointer>
#include <QTemporaryDir>
#include <QTimer>

#include <gst/gst.h>
#define GST_USE_UNSTABLE_API
#include <gst/webrtc/webrtc.h>

#include <atomic>
#include <cstdio>
#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "calls/call/call_screen.h"
#include "calls/call/call_watcher.h"
#include "core/app_settings.h"
#include "core/app_state.h"
#include "core/service/tivu_service.h"
#include "platform/media.h"
#include "platform/media/webrtc_gst.h"
#include "platform/pref_store.h"
#include "platform/secrets/secret_store.h"
#include "support/call_media.h"
#include "support/fake_server.h"
#include "ui/frame/app_frame.h"
#include "ui/frame/navigator.h"
#include "ui/frame/page.h"

using namespace tivu;

namespace
{

// Wall-clock length of the idle window over which cpuShare measures, 3 seconds.
constexpr int kCpuWindowMs = 3000;
// STUN server for the bare pair, on loopback like the server the call's state names.
const char *kIce = "stun://127.0.0.1:3478";

// CPU time of the whole process, so GStreamer's streaming threads count as well as the UI thread.
double cpuSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

// Runs the event loop until done() or the limit; false on time-out.
bool waitFor(const std::function<bool()> &done, int limitMs = 30000)
{
    // done() is checked before any event loop runs, so a condition that already holds returns at
    // once. Each pass runs a nested loop for about 2 ms so that timers and calls queued with
    // onMain are handled. The limit is checked only between passes.
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > limitMs)
            return false;
        QEventLoop loop;
        QTimer::singleShot(2, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}

// The CPU share of this process while the event loop idles for the window.
double cpuShare()
{
    // Process CPU seconds over wall seconds. For example, 0.45 s of CPU over a 3.0 s window gives
    // 0.15, i.e. 15 % of one core; with several busy threads it can exceed 1.
    const double before = cpuSeconds();
    QElapsedTimer wall;
    wall.start();
    QEventLoop loop;
    QTimer::singleShot(kCpuWindowMs, &loop, &QEventLoop::quit);
    loop.exec();
    return (cpuSeconds() - before) / (double(wall.elapsed()) / 1000.0);
}

// Queues fn to run on qApp's thread. GStreamer signals fire on streaming threads, and this moves
// their work onto the main thread, where held, otherReady and offer are read and changed.
void onMain(std::function<void()> fn)
{
    QMetaObject::invokeMethod(qApp, std::move(fn), Qt::QueuedConnection);
}

// --- the bare pair ---

struct BarePeer {
    // Owned pipeline and a reference to its webrtcbin, both dropped in release().
    GstElement *pipe = nullptr;
    GstElement *webrtc = nullptr;
    // Atomic because the state callback and the buffer probe set them from streaming threads.
    std::atomic<bool> connected{false};
    std::atomic<quint64> buffers{0};
    BarePeer *other = nullptr;
    bool otherReady = false; // the other side may take candidates (main thread)
    // Candidates made before the other side could take them, as (m-line, text), sent once it has a
    // remote description.
    std::vector<std::pair<guint, std::string>> held;

    // Sends a live 48 kHz mono sine, encoded to Opus with payload type 111, into webrtcbin with
    // max-bundle. Incoming streams get a decode bin; "connected" is recorded from the connection
    // state; and local candidates go through the main thread to deliver(). The pipeline starts
    // playing at once.
    void build()
    {
        pipe = gst_parse_launch(
            "audiotestsrc is-live=true wave=sine ! audio/x-raw,rate=48000,channels=1 ! audioconvert ! "
            "audioresample ! opusenc ! rtpopuspay pt=111 ! "
            "application/x-rtp,media=audio,encoding-name=OPUS,payload=111 ! webrtcbin name=w "
            "bundle-policy=max-bundle",
            nullptr);
        webrtc = gst_bin_get_by_name(GST_BIN(pipe), "w");
        g_object_set(webrtc, "stun-server", kIce, nullptr);
        g_signal_connect(webrtc, "pad-added", G_CALLBACK(+[](GstElement *, GstPad *pad, BarePeer *self) {
                             // Only source pads carry media arriving from the remote side.
                             if (GST_PAD_DIRECTION(pad) != GST_PAD_SRC)
                                 return;
                             GstElement *bin = gst_parse_bin_from_description(
                                 "queue ! rtpopusdepay ! opusdec name=dec ! audioconvert ! audioresample ! "
                                 "fakesink sync=false async=false",
                                 TRUE, nullptr);
                             gst_bin_add(GST_BIN(self->pipe), bin);
                             // The bin is added to a pipeline that is already playing, so it must
                             // be raised to the pipeline's state to pass data.
                             gst_element_sync_state_with_parent(bin);
                             GstPad *sink = gst_element_get_static_pad(bin, "sink");
                             gst_pad_link(pad, sink);
                             gst_object_unref(sink);
                             GstElement *dec = gst_bin_get_by_name(GST_BIN(bin), "dec");
                             GstPad *out = gst_element_get_static_pad(dec, "src");
                             // Counts every buffer leaving the decoder; the CPU benchmark waits
                             // for more than 50 of them as proof that audio really flows.
                             gst_pad_add_probe(
                                 out, GST_PAD_PROBE_TYPE_BUFFER,
                                 +[](GstPad *, GstPadProbeInfo *, gpointer p) {
                                     ++static_cast<BarePeer *>(p)->buffers;
                                     return GST_PAD_PROBE_OK;
                                 },
                                 self, nullptr);
                             gst_object_unref(out);
                             gst_object_unref(dec);
                         }),
                         this);
        g_signal_connect(webrtc, "notify::connection-state",
                         G_CALLBACK(+[](GstElement *w, GParamSpec *, BarePeer *self) {
                             GstWebRTCPeerConnectionState st;
                             g_object_get(w, "connection-state", &st, nullptr);
                             if (st == GST_WEBRTC_PEER_CONNECTION_STATE_CONNECTED)
                                 self->connected = true;
                         }),
                         this);
        g_signal_connect(webrtc, "on-ice-candidate",
                         G_CALLBACK(+[](GstElement *, guint mline, gchar *cand, BarePeer *self) {
                             // The candidate text is copied because the queued lambda runs after
                             // the signal handler has returned.
                             std::string c(cand);
                             onMain([self, mline, c] { self->deliver(mline, c); });
                         }),
                         this);
        gst_element_set_state(pipe, GST_STATE_PLAYING);
    }
    // Holds the candidate while the other side is not ready; otherwise it goes straight to the
    // other webrtcbin.
    void deliver(guint mline, const std::string &c)
    {
        if (!otherReady) {
            held.emplace_back(mline, c);
            return;
        }
        g_signal_emit_by_name(other->webrtc, "add-ice-candidate", mline, c.c_str());
    }
    // Stops the pipeline before dropping both references. pipe being null makes a second call do
    // nothing.
    void release()
    {
        if (!pipe)
            return;
        gst_element_set_state(pipe, GST_STATE_NULL);
        gst_object_unref(webrtc);
        gst_object_unref(pipe);
        pipe = webrtc = nullptr;
    }
};

// a makes the offer and b answers. The offer is kept until destruction so that answer() can hand
// it to b.
struct BarePair {
    BarePeer a, b;
    GstWebRTCSessionDescription *offer = nullptr;

    // The offerer has its offer set before the clock starts.
    bool prepare()
    {
        a.other = &b;
        b.other = &a;
        a.build();
        GstPromise *p = gst_promise_new_with_change_func(
            +[](GstPromise *promise, gpointer data) {
                auto *self = static_cast<BarePair *>(data);
                GstWebRTCSessionDescription *d = nullptr;
                gst_structure_get(gst_promise_get_reply(promise), "offer",
                                  GST_TYPE_WEBRTC_SESSION_DESCRIPTION, &d, nullptr);
                gst_promise_unref(promise);
                onMain([self, d] {
                    g_signal_emit_by_name(self->a.webrtc, "set-local-description", d, nullptr);
                    self->offer = d;
                });
            },
            this, nullptr);
        g_signal_emit_by_name(a.webrtc, "create-offer", nullptr, p);
        return waitFor([this] { return offer != nullptr; });
    }
    // The answerer's whole side, then both connected.
    bool answer()
    {
        b.build();
        g_signal_emit_by_name(b.webrtc, "set-remote-description", offer, nullptr);
        // a's candidates may reach b only once b holds the offer. Those already held are sent now,
        // and later ones go directly.
        a.otherReady = true;
        for (const auto &[m, c] : a.held)
            g_signal_emit_by_name(b.webrtc, "add-ice-candidate", m, c.c_str());
        a.held.clear();
        GstPromise *p = gst_promise_new_with_change_func(
            +[](GstPromise *promise, gpointer data) {
                auto *self = static_cast<BarePair *>(data);
                GstWebRTCSessionDescription *d = nullptr;
                gst_structure_get(gst_promise_get_reply(promise), "answer",
                                  GST_TYPE_WEBRTC_SESSION_DESCRIPTION, &d, nullptr);
                gst_promise_unref(promise);
                // Applied on the main thread: b's local and a's remote description. Then b's held
                // candidates can reach a, which now knows the answer.
                onMain([self, d] {
                    g_signal_emit_by_name(self->b.webrtc, "set-local-description", d, nullptr);
                    g_signal_emit_by_name(self->a.webrtc, "set-remote-description", d, nullptr);
                    gst_webrtc_session_description_free(d);
                    self->b.otherReady = true;
                    for (const auto &[m, c] : self->b.held)
                        g_signal_emit_by_name(self->a.webrtc, "add-ice-candidate", m, c.c_str());
                    self->b.held.clear();
                });
            },
            this, nullptr);
        g_signal_emit_by_name(b.webrtc, "create-answer", nullptr, p);
        return waitFor([this] { return a.connected && b.connected; });
    }
    // Both pipelines are stopped before the offer they were built on is freed.
    ~BarePair()
    {
        a.release();
        b.release();
        if (offer)
            gst_webrtc_session_description_free(offer);
    }
};

// --- the call: two client sides through the fake server ---

struct Side {
    TivuService *service = nullptr;
    std::unique_ptr<AppFrame> frame;
    CallWatcher *watcher = nullptr;
    // The top page as a call screen, or null when the top page is something else.
    CallScreen *call() const { return qobject_cast<CallScreen *>(frame->navigator()->top()); }
};

// Two client sides in one process: a uses the global service, and b uses second, a service
// parented to the application.
struct Calls {
    std::unique_ptr<test::FakeServer> server;
    TivuService *second = nullptr;
    Side a, b;

    // The server answers every "init" with the same state, which names a loopback STUN server.
    // Tokens TA and TB map to users 1 and 2. b counts as busy only when more than its base page is
    // stacked. start() waits until both services are connected and have state.
    void start()
    {
        server = std::make_unique<test::FakeServer>();
        const nlohmann::json state = {
            {"t", "state"},
            {"profile", {{"displayName", "ayse"}}},
            {"contacts", nlohmann::json::array()},
            {"groups", nlohmann::json::array()},
            {"channels", nlohmann::json::array()},
            {"communities", nlohmann::json::array()},
            {"iceServers", nlohmann::json::array({{{"urls", "stun:127.0.0.1:3478"}}})}};
        server->onFrame(QStringLiteral("init"),
                        [state](const test::WsFrame &) { return std::vector<nlohmann::json>{state}; });
        server->setCallUsers({{QStringLiteral("TA"), {1, QStringLiteral("Ayşe")}},
                              {QStringLiteral("TB"), {2, QStringLiteral("Burak")}}});
        second = new TivuService(qApp);
        open(a, &tivu::tivu(), QStringLiteral("TA"));
        open(b, second, QStringLiteral("TB"));
        b.watcher->setBusyCheck([this] { return b.frame->navigator()->depth() > 1; });
        waitFor([this] {
            return tivu::tivu().connected && second->connected && tivu::tivu().hadState && second->hadState;
        });
    }
    // Points the service at the fake server with its token and opens a frame on a base page. The
    // watcher on that page is told of each service change so it can notice incoming calls. The
    // service connects last.
    void open(Side &s, TivuService *service, const QString &token)
    {
        s.service = service;
        service->host = server->host();
        service->token = token;
        s.frame = std::make_unique<AppFrame>();
        s.frame->resize(420, 760);
        s.frame->navigator()->replaceAll(new Page(QStringLiteral("Ana")));
        s.frame->show();
        s.watcher = new CallWatcher(s.frame->navigator()->top(), service);
        QObject::connect(service, &TivuService::changed, s.watcher, &CallWatcher::_checkIncomingCall);
        service->connect();
    }
    // The caller rings the callee, whose page holds the caller's candidates.
    bool ring(QPointer<CallScreen> &caller, QPointer<CallScreen> &callee)
    {
        CallArgs args;
        args.outgoing = true;
        args.chatId = 2;
        args.fromName = QStringLiteral("Burak");
        args.callId = newCallId(2);
        caller = openCallScreen(a.frame->navigator()->top(), args, a.service);
        // The caller keeps its candidates until the answer: ringing is all there is to wait for.
        if (!waitFor([this] { return b.call() && b.call()->isRinging(); }))
            return false;
        callee = b.call();
        return true;
    }
    static bool connected(CallScreen *p)
    {
        return p && p->peerConnection() &&
               p->peerConnection()->connectionState() == QLatin1String("connected");
    }
    // Waits until both call screens are destroyed (their QPointers are null), so the next
    // iteration again starts from the base pages.
    void end(QPointer<CallScreen> &caller, QPointer<CallScreen> &callee)
    {
        if (caller)
            caller->_hangUp();
        waitFor([&] { return caller.isNull() && callee.isNull(); });
    }
};

// Set by main before the benchmarks run. The four results below are kept so main can print the
// ratios after all the benchmarks have finished.
Calls *g_calls = nullptr;
double g_bareSetupMs = 0;
double g_callSetupMs = 0;
double g_bareCpu = 0;
double g_callCpu = 0;

// Manual timing: the clock starts only after the offer is set, and it stops when both peers are
// connected. The mean of five runs, e.g. 180, 190, 200, 210 and 220 ms, gives 200 ms.
void BM_BarePairSetUp(benchmark::State &state)
{
    double total = 0;
    int n = 0;
    for (auto _ : state) {
        BarePair pair;
        if (!pair.prepare()) {
            state.SkipWithError("the bare offer did not come");
            return;
        }
        QElapsedTimer t;
        t.start();
        if (!pair.answer()) {
            state.SkipWithError("the bare pair did not connect");
            return;
        }
        const double ms = double(t.nsecsElapsed()) / 1e6;
        // In seconds, as UseManualTime expects.
        state.SetIterationTime(ms / 1000.0);
        total += ms;
        ++n;
    }
    g_bareSetupMs = total / n;
    state.counters["ms"] = g_bareSetupMs;
}
BENCHMARK(BM_BarePairSetUp)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// Ringing stays outside the clock, which runs from the callee's accept to both screens connected.
// Hanging up happens after the time is taken.
void BM_CallSetUp(benchmark::State &state)
{
    double total = 0;
    int n = 0;
    for (auto _ : state) {
        QPointer<CallScreen> caller, callee;
        if (!g_calls->ring(caller, callee)) {
            state.SkipWithError("the callee did not ring");
            return;
        }
        QElapsedTimer t;
        t.start();
        callee->_accept();
        if (!waitFor([&] { return Calls::connected(caller) && Calls::connected(callee); })) {
            state.SkipWithError("the call did not connect");
            return;
        }
        const double ms = double(t.nsecsElapsed()) / 1e6;
        state.SetIterationTime(ms / 1000.0);
        total += ms;
        ++n;
        g_calls->end(caller, callee);
    }
    g_callSetupMs = total / n;
    state.counters["ms"] = g_callSetupMs;
}
BENCHMARK(BM_CallSetUp)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// The pair must have decoded more than 50 buffers on each side before the 3 s CPU window starts.
void BM_BarePairAudioCpu(benchmark::State &state)
{
    for (auto _ : state) {
        BarePair pair;
        if (!pair.prepare() || !pair.answer() ||
            !waitFor([&] { return pair.a.buffers > 50 && pair.b.buffers > 50; })) {
            state.SkipWithError("the bare pair did not run");
            return;
        }
        g_bareCpu = cpuShare();
    }
    state.counters["cpu_%"] = g_bareCpu * 100;
}
BENCHMARK(BM_BarePairAudioCpu)->Unit(benchmark::kMillisecond)->Iterations(1);

// Waits, as the bare pair does, for more than 50 decoded audio frames on each side before
// measuring. The call is then ended so its pages are gone.
void BM_CallAudioCpu(benchmark::State &state)
{
    for (auto _ : state) {
        QPointer<CallScreen> caller, callee;
        if (!g_calls->ring(caller, callee)) {
            state.SkipWithError("the callee did not ring");
            return;
        }
        callee->_accept();
        if (!waitFor([&] {
                return Calls::connected(caller) && Calls::connected(callee) &&
                       caller->peerConnection()->decodedAudioFrames() > 50 &&
                       callee->peerConnection()->decodedAudioFrames() > 50;
            })) {
            state.SkipWithError("the call did not run");
            return;
        }
        g_callCpu = cpuShare();
        g_calls->end(caller, callee);
    }
    state.counters["cpu_%"] = g_callCpu * 100;
}
BENCHMARK(BM_CallAudioCpu)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

// GStreamer is initialised after the application. The ring sound is silenced and calls use
// GStreamer with test devices. Both clients connect before any benchmark runs.
int main(int argc, char **argv)
{
    BenchHome env;
    QApplication app(argc, argv);
    gst_init(nullptr, nullptr);
    env.ready(app, false);
    // The ringing's sound is not measured.
    AudioPlayer::setFactory([](QObject *parent) { return std::make_unique<test::SilentPlayer>(parent); });
    RtcFactory::setInstance(std::make_unique<GstRtcFactory>(test::testRtcDevices()));

    Calls calls;
    calls.start();
    g_calls = &calls;

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Printed only when both results of a pair exist; for example, a call taking 300 ms against a
    // bare pair's 200 ms gives 1.50, exactly the target.
    if (g_bareSetupMs > 0 && g_callSetupMs > 0)
        std::printf("set-up: call %.1f ms, bare pair %.1f ms, ratio %.2f (target <= 1.5)\n", g_callSetupMs,
                    g_bareSetupMs, g_callSetupMs / g_bareSetupMs);
    if (g_bareCpu > 0 && g_callCpu > 0)
        std::printf("audio CPU: call %.1f %%, bare pair %.1f %%, ratio %.2f (target <= 1.3)\n",
                    g_callCpu * 100, g_bareCpu * 100, g_callCpu / g_bareCpu);
    calls.a.frame.reset();
    calls.b.frame.reset();
    return 0;
}

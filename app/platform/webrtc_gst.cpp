/*
 * Implements the Rtc interfaces on GStreamer. GstRtcFactory makes a GstMediaSource, whose two
 * capture pipelines (microphone and camera) open on the media thread; from the capture thread the
 * source pushes a copy of each captured buffer into the appsrc of every registered peer connection
 * that is already playing. Each GstPeerConnection owns one pipeline around webrtcbin. Its send
 * chains are built once, from our default payload types or from the remote offer's, and a decoder
 * is attached to each remote pad as it appears, with remote audio handed to a separate playback
 * pipeline. Bus errors, candidates, descriptions and new pads are posted from GStreamer threads to
 * the UI thread, where generation counters drop results that belong to a pipeline stopped or
 * replaced meanwhile. A lost microphone or sound output is reopened every kRetryStepMs until
 * deviceRetryMs has passed; a lost camera leaves a voice call or black frames.
 */
#include "platform/webrtc_gst.h"

#include "platform/gst_support.h"
#include "platform/media_failure.h"

#include <QTimer>
#include <QUrl>

#include <gst/app/gstappsink.h>
#include <gst/app/gstappsrc.h>
#include <gst/sdp/sdp.h>
#define GST_USE_UNSTABLE_API
#include <gst/webrtc/webrtc.h>

#include <algorithm>
#include <utility>

namespace tivu
{

namespace
{
// Payload types for our own offer, and for a kind that a remote offer does not carry, which is
// then never sent.
constexpr int kOpusPt = 111;
constexpr int kVp8Pt = 96;
// How long start() waits for the first sample of each requested device before treating that device
// as missing.
constexpr int kReadyTimeoutMs = 8000;
// Tick of both retry timers: reopening the microphone (_retry) and the sound output (_playRetry).
constexpr int kRetryStepMs = 250;
// What the peer's decoded audio is handed to the sound output as.
constexpr const char *kPlayCaps = "audio/x-raw,format=S16LE,layout=interleaved,rate=48000,channels=2";
// Captured audio this far behind the peer's clock is timed afresh.
constexpr GstClockTime kAudioLateNs = 500 * GST_MSECOND;
// A lead over now that lasts this long, by more than kAudioAheadNs, is taken back.
constexpr GstClockTime kAudioLeadWindowNs = 2 * GST_SECOND;
constexpr GstClockTime kAudioAheadNs = 40 * GST_MSECOND;
// Upper bounds, in characters, on a remote description and on a remote candidate; anything longer
// is refused before parsing.
constexpr qsizetype kMaxSdp = 256 * 1024;
constexpr qsizetype kMaxCandidate = 2048;

// "stun:host:port" / "turn:host:port?transport=udp" → host:port and query.
std::optional<QString> iceHostPort(const QString &url, const QString &scheme, QString *query)
{
    // The scheme must be followed by a colon, so "turns:h" does not match the scheme "turn" and is
    // only taken on the "turns" pass.
    if (!url.startsWith(scheme + QLatin1Char(':')))
        return std::nullopt;
    QString rest = url.mid(scheme.size() + 1);
    if (rest.startsWith(QLatin1String("//")))
        rest = rest.mid(2);
    // The query is handed back to the caller and kept out of the host check;
    // "turn:h?transport=tcp" yields query "transport=tcp" and rest "h".
    const qsizetype q = rest.indexOf(QLatin1Char('?'));
    if (q >= 0) {
        *query = rest.mid(q + 1);
        rest = rest.left(q);
    }
    // Only a host and a port: nothing that could smuggle credentials or paths in.
    const QUrl parsed(QStringLiteral("x://") + rest);
    if (!parsed.isValid() || parsed.host().isEmpty() || !parsed.userInfo().isEmpty() ||
        !parsed.path().isEmpty())
        return std::nullopt;
    // With no port given, schemes ending in 's' default to 5349 and the rest to 3478: "turns:h"
    // gives "h:5349".
    const int port = parsed.port(scheme.endsWith(QLatin1Char('s')) ? 5349 : 3478);
    // QUrl hands an IPv6 host back without brackets; they are restored so the port separator stays
    // unambiguous, as in "[::1]:3478".
    const QString host = parsed.host().contains(QLatin1Char(':'))
                             ? QLatin1Char('[') + parsed.host() + QLatin1Char(']')
                             : parsed.host();
    return host + QLatin1Char(':') + QString::number(port);
}

// Maps webrtcbin's state to the names listed on RtcPeerConnection::connectionState(); a value
// outside the switch is reported as "new".
QString connectionStateName(GstWebRTCPeerConnectionState s)
{
    switch (s) {
    case GST_WEBRTC_PEER_CONNECTION_STATE_NEW:
        return QStringLiteral("new");
    case GST_WEBRTC_PEER_CONNECTION_STATE_CONNECTING:
        return QStringLiteral("connecting");
    case GST_WEBRTC_PEER_CONNECTION_STATE_CONNECTED:
        return QStringLiteral("connected");
    case GST_WEBRTC_PEER_CONNECTION_STATE_DISCONNECTED:
        return QStringLiteral("disconnected");
    case GST_WEBRTC_PEER_CONNECTION_STATE_FAILED:
        return QStringLiteral("failed");
    case GST_WEBRTC_PEER_CONNECTION_STATE_CLOSED:
        return QStringLiteral("closed");
    }
    return QStringLiteral("new");
}

// The "mid" of each m-line, indexed like the m-lines; an m-line without one gets an empty entry so
// later indices stay aligned.
QStringList sdpMids(const GstSDPMessage *sdp)
{
    QStringList mids;
    for (guint i = 0; i < gst_sdp_message_medias_len(sdp); ++i) {
        const char *mid = gst_sdp_media_get_attribute_val(gst_sdp_message_get_media(sdp, i), "mid");
        mids.append(QString::fromUtf8(mid ? mid : ""));
    }
    return mids;
}

// The payload type the m-line gives to codec (e.g. "OPUS/48000"), or -1.
int sdpPayload(const GstSDPMedia *media, const char *codec)
{
    // Only rtpmap attributes are looked at; the first whose encoding starts with codec wins.
    for (guint i = 0; i < gst_sdp_media_attributes_len(media); ++i) {
        const GstSDPAttribute *a = gst_sdp_media_get_attribute(media, i);
        if (g_strcmp0(a->key, "rtpmap") != 0 || !a->value)
            continue;
        const QString v = QString::fromUtf8(a->value);
        const qsizetype space = v.indexOf(QLatin1Char(' '));
        // The match is a case-insensitive prefix: "109 opus/48000/2" matches codec "OPUS/48000"
        // and yields 109.
        if (space > 0 && v.mid(space + 1).startsWith(QLatin1String(codec), Qt::CaseInsensitive)) {
            bool ok = false;
            const int pt = v.left(space).toInt(&ok);
            // A payload type outside 0..127 or a non-numeric one is skipped and the search goes
            // on.
            if (ok && pt >= 0 && pt <= 127)
                return pt;
        }
    }
    return -1;
}

// A random RTP synchronisation source other than 0 and than other.
guint randomSsrc(guint other)
{
    // g_random_int is drawn again until the result is neither 0 nor other, so audio and video
    // never share an SSRC.
    guint ssrc = 0;
    while (ssrc == 0 || ssrc == other)
        ssrc = g_random_int();
    return ssrc;
}

// Builds a bin from a launch description; TRUE makes its unlinked pads ghost pads, which is how
// callers reach the bin's "src" and "sink" pads.
GstElement *parseBin(const QString &description, QString *error)
{
    GError *err = nullptr;
    // A missing element fails the whole description, never leaves a bin without it.
    GstElement *bin = gst_parse_bin_from_description_full(description.toUtf8().constData(), TRUE, nullptr,
                                                          GST_PARSE_FLAG_FATAL_ERRORS, &err);
    // An error is fatal even when a bin came back: the bin is dropped and only the message is
    // handed to the caller.
    if (!bin || err) {
        *error = QString::fromUtf8(err ? err->message : "cannot build the media chain");
        if (err)
            g_error_free(err);
        if (bin)
            gst_object_unref(bin);
        return nullptr;
    }
    return bin;
}
} // namespace

// Only the first usable STUN URL across all servers is kept; every TURN or TURNS URL of a server
// with a username is added.
GstIceSettings gstIceSettings(const QList<RtcIceServer> &servers)
{
    GstIceSettings out;
    for (const RtcIceServer &server : servers) {
        for (const QString &url : server.urls) {
            QString query;
            // Once a STUN server is chosen, further stun URLs fall through to the TURN checks and
            // are ignored there.
            if (out.stunServer.isEmpty()) {
                if (auto hp = iceHostPort(url, QStringLiteral("stun"), &query)) {
                    out.stunServer = QStringLiteral("stun://") + *hp;
                    continue;
                }
            }
            for (const QString &scheme : {QStringLiteral("turn"), QStringLiteral("turns")}) {
                query.clear();
                auto hp = iceHostPort(url, scheme, &query);
                // A TURN URL without a username on its server is skipped, since the webrtcbin URL
                // carries the credentials.
                if (!hp || server.username.isEmpty())
                    continue;
                // Both parts are percent-encoded so that ':' or '@' in them cannot split the
                // user:pass@host form.
                const QString user = QString::fromUtf8(QUrl::toPercentEncoding(server.username));
                const QString pass = QString::fromUtf8(QUrl::toPercentEncoding(server.credential));
                QString t =
                    scheme + QStringLiteral("://") + user + QLatin1Char(':') + pass + QLatin1Char('@') + *hp;
                if (query.startsWith(QLatin1String("transport=")))
                    t += QLatin1Char('?') + query;
                out.turnServers.append(t);
            }
        }
    }
    return out;
}

GstRtcFactory::GstRtcFactory(GstRtcDevices devices) : _devices(std::move(devices)) {}

std::unique_ptr<RtcMediaSource> GstRtcFactory::openMedia(bool audio, bool video, QObject *parent)
{
    return std::make_unique<GstMediaSource>(_devices, audio, video, parent);
}

std::unique_ptr<RtcPeerConnection> GstRtcFactory::createPeerConnection(const QList<RtcIceServer> &iceServers,
                                                                       RtcMediaSource *media, QObject *parent)
{
    // A source that is not a GstMediaSource becomes null here; the connection then has nothing to
    // send, and buildSending gives every wanted kind a receive-only transceiver.
    return std::make_unique<GstPeerConnection>(_devices, iceServers, qobject_cast<GstMediaSource *>(media),
                                               parent);
}

// --- capture ---

const char *GstMediaSource::audioCaps()
{
    // Mono 16-bit audio at 48 kHz: audioTime derives a buffer's duration from this layout, two
    // bytes per sample.
    return "audio/x-raw,format=S16LE,layout=interleaved,rate=48000,channels=1";
}

QString GstMediaSource::videoCaps(const GstRtcDevices &devices)
{
    // With videoWidth 640, videoHeight 480 and videoFps 30 this reads
    // "video/x-raw,format=I420,width=640,height=480,framerate=30/1"; the send chain's appsrc uses
    // the same caps.
    return QStringLiteral("video/x-raw,format=I420,width=%1,height=%2,framerate=%3/1")
        .arg(devices.videoWidth)
        .arg(devices.videoHeight)
        .arg(devices.videoFps);
}

GstMediaSource::GstMediaSource(const GstRtcDevices &devices, bool audio, bool video, QObject *parent)
    : RtcMediaSource(parent), _devices(devices), _audio(audio), _video(video), _videoAsked(video)
{
    // GStreamer must be initialised before the buffer below is allocated.
    ensureGstInit();
    // A black frame to send while the camera is off: Y 16, U and V 128.
    const gsize y = gsize(_devices.videoWidth) * gsize(_devices.videoHeight), uv = y / 4;
    _black = gst_buffer_new_allocate(nullptr, y + 2 * uv, nullptr);
    GstMapInfo map;
    gst_buffer_map(_black, &map, GST_MAP_WRITE);
    memset(map.data, 16, y);
    memset(map.data + y, 128, 2 * uv);
    gst_buffer_unmap(_black, &map);
    // The retry timer only ticks once deviceBroke() starts it after the microphone is lost
    // mid-call.
    _retry.setInterval(kRetryStepMs);
    connect(&_retry, &QTimer::timeout, this, &GstMediaSource::retryAudio);
    // Opening the devices waits for the event loop, so start() runs after the constructor has
    // returned and the caller can connect to ready() and failed() first.
    QTimer::singleShot(0, this, &GstMediaSource::start);
}

GstMediaSource::~GstMediaSource()
{
    // Capture pipelines and peer targets are let go before the black frame that onSample hands out
    // is released.
    stop();
    gst_buffer_unref(_black);
}

// What the media thread hands back from opening a capture device.
struct CaptureStart {
    // The started pipeline, or empty when error says why it could not be started.
    OwnedPipe pipe;
    QString error;
    int cameraCount = -1; // how many cameras were listed, -1 when none was asked for
};

namespace
{

// Media thread. The device to capture from: description when given, else the
// one the system lists.
GstElement *makeDevice(bool video, const QString &description, int camera, QString *error, int *cameraCount)
{
    if (!description.isEmpty())
        return parseBin(description, error);
    // Only what the system lists as a device: the automatic sources would
    // stand in a test tone or colour bars for a missing one.
    if (!video) {
        // The microphone reference is released once the element has been made from it.
        GstDevice *microphone = chooseMicrophone();
        GstElement *element = microphone ? gst_device_create_element(microphone, nullptr) : nullptr;
        if (!element)
            *error = microphone
                         ? QStringLiteral("the device gives no element")
                         : QStringLiteral("no microphone is listed (monitors of outputs are not taken)");
        if (microphone)
            gst_object_unref(microphone);
        return element;
    }
    // Lists every video source the system reports; the count is handed back so switchCamera knows
    // how many there are.
    GstDeviceMonitor *monitor = gst_device_monitor_new();
    gst_device_monitor_add_filter(monitor, "Video/Source", nullptr);
    GList *devices = gst_device_monitor_get_devices(monitor);
    const int count = int(g_list_length(devices));
    *cameraCount = count;
    GstDevice *chosen = nullptr;
    // An explicit index wraps around the list: camera 3 with two cameras picks index 1.
    if (camera >= 0 && count > 0) {
        chosen = static_cast<GstDevice *>(g_list_nth_data(devices, guint(camera % count)));
    } else {
        // Without an index, the device whose properties say "is-default" is preferred.
        for (GList *l = devices; l && !chosen; l = l->next) {
            GstStructure *props = gst_device_get_properties(GST_DEVICE(l->data));
            gboolean isDefault = FALSE;
            if (props && gst_structure_get_boolean(props, "is-default", &isDefault) && isDefault)
                chosen = GST_DEVICE(l->data);
            if (props)
                gst_structure_free(props);
        }
        // No device marked default: the first listed one is taken.
        if (!chosen && devices)
            chosen = GST_DEVICE(devices->data);
    }
    GstElement *element = chosen ? gst_device_create_element(chosen, nullptr) : nullptr;
    if (!element)
        *error = count == 0 ? QStringLiteral("no camera is listed")
                            : QStringLiteral("the device gives no element");
    // The created element holds what it needs; the list and the monitor are released here.
    g_list_free_full(devices, gst_object_unref);
    gst_object_unref(monitor);
    return element;
}

// Media thread. The capture pipeline around device, its callbacks going
// through gate; generation tells its bus messages from a later pipeline's.
GstElement *makeCapturePipeline(GstElement *device, const QString &chain, bool video, int generation,
                                const std::shared_ptr<CallbackGate> &gate, QString *error)
{
    GError *err = nullptr;
    // The device is later linked to the identity head named devslot, so chain must start with "!".
    GstElement *pipe = gst_parse_launch(("identity name=devslot " + chain).toUtf8().constData(), &err);
    if (!pipe) {
        *error = QString::fromUtf8(err ? err->message : "cannot build the capture chain");
        if (err)
            g_error_free(err);
        // The device never joined a pipeline, so it is released here; after gst_bin_add below, the
        // pipeline owns it.
        gst_object_unref(device);
        return nullptr;
    }
    GstElement *slot = gst_bin_get_by_name(GST_BIN(pipe), "devslot");
    // From here the pipeline owns the device: unreffing the pipeline on a link failure releases
    // the device with it.
    gst_bin_add(GST_BIN(pipe), device);
    const bool linked = gst_element_link(device, slot);
    gst_object_unref(slot);
    if (!linked) {
        *error = QStringLiteral("the device cannot be linked");
        gst_object_unref(pipe);
        return nullptr;
    }
    GstBus *bus = gst_element_get_bus(pipe);
    // The bus carries the kind and generation because its handler has only the gate as user data.
    g_object_set_data(G_OBJECT(bus), "tivu-video", GINT_TO_POINTER(video ? 1 : 0));
    g_object_set_data(G_OBJECT(bus), "tivu-generation", GINT_TO_POINTER(generation));
    gst_bus_set_sync_handler(
        bus,
        [](GstBus *bus, GstMessage *message, gpointer data) -> GstBusSyncReply {
            const auto type = GST_MESSAGE_TYPE(message);
            if (type == GST_MESSAGE_ERROR || type == GST_MESSAGE_EOS) {
                const bool isVideo = g_object_get_data(G_OBJECT(bus), "tivu-video") != nullptr;
                const int gen = GPOINTER_TO_INT(g_object_get_data(G_OBJECT(bus), "tivu-generation"));
                const QString text = type == GST_MESSAGE_ERROR
                                         ? gstErrorText(message)
                                         : QStringLiteral("the device stopped delivering");
                CallbackGate::of(data).with<GstMediaSource>([&](GstMediaSource *source) {
                    postTo(source,
                           [source, isVideo, gen, text] { source->captureBroke(isVideo, gen, text); });
                });
            }
            return GST_BUS_DROP;
        },
        CallbackGate::data(gate), CallbackGate::release);
    gst_object_unref(bus);
    GstAppSinkCallbacks callbacks{};
    // Runs on the streaming thread for every sample; the kind is read from data set on the sink
    // itself.
    callbacks.new_sample = [](GstAppSink *sink, gpointer data) -> GstFlowReturn {
        const bool isVideo = g_object_get_data(G_OBJECT(sink), "tivu-video") != nullptr;
        CallbackGate::of(data).with<GstMediaSource>(
            [&](GstMediaSource *source) { source->onSample(isVideo, GST_ELEMENT(sink)); });
        return GST_FLOW_OK;
    };
    GstElement *sink = gst_bin_get_by_name(GST_BIN(pipe), "sink");
    // Only the video sink is tagged; an untagged sink reads back as audio.
    if (video)
        g_object_set_data(G_OBJECT(sink), "tivu-video", GINT_TO_POINTER(1));
    gst_app_sink_set_callbacks(GST_APP_SINK(sink), &callbacks, CallbackGate::data(gate),
                               CallbackGate::release);
    gst_object_unref(sink);
    if (video) {
        GstAppSinkCallbacks previewCallbacks{};
        // The preview branch feeds the local picture; it exists only in the video chain.
        previewCallbacks.new_sample = [](GstAppSink *s, gpointer data) -> GstFlowReturn {
            CallbackGate::of(data).with<GstMediaSource>(
                [&](GstMediaSource *source) { source->onPreview(GST_ELEMENT(s)); });
            return GST_FLOW_OK;
        };
        GstElement *preview = gst_bin_get_by_name(GST_BIN(pipe), "preview");
        gst_app_sink_set_callbacks(GST_APP_SINK(preview), &previewCallbacks, CallbackGate::data(gate),
                                   CallbackGate::release);
        gst_object_unref(preview);
    }
    return pipe;
}

// Media thread: a pipeline that never got going is stopped where it was started.
void stopHere(GstElement *pipe)
{
    // The sync handler is cleared before the state change, so a pipeline being torn down here
    // forwards nothing to the source.
    GstBus *bus = gst_element_get_bus(pipe);
    gst_bus_set_sync_handler(bus, nullptr, nullptr, nullptr);
    gst_object_unref(bus);
    gst_element_set_state(pipe, GST_STATE_NULL);
    gst_object_unref(pipe);
}

} // namespace

void GstMediaSource::start()
{
    // A second call, or a source asked for neither kind, does nothing.
    if (_active || (!_audio && !_video))
        return;
    _active = true;
    // Both open on the media thread; a microphone that fails ends it all, and
    // the camera's answer, when it comes, is dropped.
    if (_audio)
        startCapture(false, QString());
    if (_video)
        startCapture(true, QString());
    // A device that never delivers counts as missing: a silent camera leaves a
    // voice call, a silent microphone no call.
    QTimer::singleShot(kReadyTimeoutMs, this, [this] {
        // Nothing to do once ready() has gone out or the source was stopped meanwhile.
        if (!_active || _readySent)
            return;
        if (_audio && !_firstAudio) {
            fail(mediaFailure(MediaFailure::Microphone, QStringLiteral("no sound from the microphone")));
            return;
        }
        // dropCamera ends the call itself when no audio was asked for.
        if (_video && !_firstVideo)
            dropCamera(QStringLiteral("no picture from the camera"));
    });
}

void GstMediaSource::startCapture(bool video, const QString &standIn)
{
    const int kind = video ? 1 : 0;
    // Each attempt gets a new generation; results and bus messages of older attempts compare
    // unequal and are ignored.
    const int generation = ++_generation[kind];
    // A fresh gate per attempt, so closing it in stopCapture concerns only this pipeline's
    // callbacks.
    auto gate = std::make_shared<CallbackGate>(this);
    _gate[kind] = gate;
    // While starting, isActive() stays true and switchCamera and retryAudio start no second
    // attempt.
    _starting[kind] = true;
    const QString description = !standIn.isEmpty() ? standIn
                                : video            ? _devices.videoSource
                                                   : _devices.audioSource;
    // Video is converted to the send caps and split by a tee: "sink" feeds the peers, "preview"
    // gets BGRx for the local view; both queues drop old frames rather than block. Audio passes a
    // volume element named "vol" that setAudioEnabled mutes.
    const QString chain =
        video ? QStringLiteral(
                    "! videoconvert ! videoscale ! videorate ! %1 ! tee name=t"
                    " t. ! queue leaky=downstream max-size-buffers=2 ! appsink name=sink sync=false "
                    "max-buffers=2 drop=true"
                    " t. ! queue leaky=downstream max-size-buffers=1 ! videoconvert ! video/x-raw,format=BGRx"
                    " ! appsink name=preview sync=false max-buffers=1 drop=true")
                    .arg(videoCaps(_devices))
              : QStringLiteral("! audioconvert ! audioresample ! %1 ! volume name=vol"
                               " ! appsink name=sink sync=false max-buffers=1000 drop=true")
                    .arg(QLatin1String(audioCaps()));
    // The media thread gets the index as it is now; switchCamera changes _camera before calling
    // here.
    const int camera = _camera;
    // The first function runs on the media thread; its CaptureStart comes back to captureStarted
    // on this object's thread.
    mediaCall<CaptureStart>(
        this,
        [video, description, chain, camera, generation, gate] {
            CaptureStart out;
            GstElement *device = makeDevice(video, description, camera, &out.error, &out.cameraCount);
            if (!device)
                return out;
            GstElement *pipe = makeCapturePipeline(device, chain, video, generation, gate, &out.error);
            if (!pipe)
                return out;
            // A pipeline that refuses to play is stopped on the media thread itself and only the
            // error travels back.
            if (gst_element_set_state(pipe, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) {
                out.error = video ? QStringLiteral("the camera does not start")
                                  : QStringLiteral("the microphone does not start");
                stopHere(pipe);
                return out;
            }
            out.pipe = OwnedPipe(pipe);
            return out;
        },
        [this, video, generation](CaptureStart &started) { captureStarted(video, generation, started); });
}

void GstMediaSource::captureStarted(bool video, int generation, CaptureStart &started)
{
    const int kind = video ? 1 : 0;
    // Stopped or started afresh meanwhile: the pipeline goes back to be disposed.
    if (!_active || generation != _generation[kind])
        return;
    _starting[kind] = false;
    // Only a camera attempt reports a count; an audio result leaves the previous count untouched.
    if (started.cameraCount >= 0)
        _cameraCount = started.cameraCount;
    if (GstElement *pipe = started.pipe.take()) {
        (video ? _videoPipe : _audioPipe) = pipe;
        // A reopened microphone takes over the current mute state.
        if (!video)
            setAudioEnabled(_audioOn);
        return;
    }
    if (video) {
        if (_cameraOk)
            dropCamera(started.error);
        else
            qWarning().noquote() << "media: no black picture in place of the camera:" << started.error;
    } else if (_retry.isActive()) {
        qWarning().noquote() << "media: the sound device is still gone:" << started.error;
    } else {
        fail(mediaFailure(MediaFailure::Microphone, started.error));
    }
}

void GstMediaSource::captureBroke(bool video, int generation, const QString &detail)
{
    // Breaks reported by a pipeline that has since been stopped or replaced are ignored.
    if (generation == _generation[video ? 1 : 0])
        deviceBroke(video, detail);
}

// What a stopped pipeline still had on its way to the UI thread is dropped by its generation.
void GstMediaSource::stopCapture(bool video)
{
    const int kind = video ? 1 : 0;
    // The gate is closed and forgotten before the pipeline is disposed.
    if (_gate[kind])
        std::exchange(_gate[kind], nullptr)->close();
    disposePipe(std::exchange(video ? _videoPipe : _audioPipe, nullptr));
    _starting[kind] = false;
    // Raising the generation makes a pending captureStarted or captureBroke of the stopped
    // pipeline stale.
    ++_generation[kind];
}

void GstMediaSource::stop()
{
    // The retry timer goes first so no reopen starts while the pipelines are being stopped.
    _retry.stop();
    stopCapture(false);
    stopCapture(true);
    _active = false;
    // Targets are released under the lock that onSample holds, so the capture thread finds the
    // lists either full or empty.
    std::lock_guard lock(_targetsMutex);
    for (Target &t : _audioTargets)
        gst_object_unref(t.element);
    for (Target &t : _videoTargets)
        gst_object_unref(t.element);
    _audioTargets.clear();
    _videoTargets.clear();
}

bool GstMediaSource::isActive() const
{
    // A reopen in progress or a running retry still counts as active, so a microphone being
    // reconnected does not read as stopped.
    return _active && (_audioPipe || _videoPipe || _starting[0] || _starting[1] || _retry.isActive());
}

void GstMediaSource::fail(const QString &text)
{
    // stop() clears _active, so failed() is emitted at most once.
    if (!_active)
        return;
    stop();
    Q_EMIT failed(text);
}

void GstMediaSource::dropCamera(const QString &detail)
{
    // The camera pipeline is stopped before anything else changes, whichever path follows.
    stopCapture(true);
    _cameraOk = false;
    _videoOn = false;
    _preview.clear();
    // A video-only call cannot go on without its camera.
    if (!_audio) {
        fail(mediaFailure(MediaFailure::Camera, detail));
        return;
    }
    const QString text = mediaFailure(MediaFailure::Camera, detail);
    // Before ready() the offer is not yet made, so the video track can simply be left out.
    if (!_readySent) {
        // Nothing has been offered yet: the call becomes a voice call.
        _video = false;
    } else {
        // The peers have a video track already: it carries black, as when the camera is off.
        startCapture(true, QStringLiteral("videotestsrc is-live=true pattern=black"));
    }
    // The notice is emitted once per source, however many times the camera is dropped.
    if (!_cameraNoticed) {
        _cameraNoticed = true;
        Q_EMIT notice(text);
    }
    // With _video now false, ready() may be due if the microphone has already delivered.
    gotFirst(std::nullopt);
}

void GstMediaSource::deviceBroke(bool video, const QString &detail)
{
    if (!_active)
        return;
    if (video) {
        if (_cameraOk)
            dropCamera(detail);
        return;
    }
    // Before ready() a broken microphone means no call at all, so nothing is retried.
    if (!_readySent) {
        fail(mediaFailure(MediaFailure::Microphone, detail));
        return;
    }
    // The sound device went away mid-call: a server that restarts comes back
    // within moments, so it is tried again for a while before the call ends.
    qWarning().noquote() << "media: the sound device broke off, trying again:" << detail;
    stopCapture(false);
    // Cleared so that retryAudio only counts the device as back once the new pipeline has
    // delivered a sample.
    _audioFlowing = false;
    // A second break while retrying keeps the original start time, so the deadline counts from the
    // first loss.
    if (!_retry.isActive()) {
        _lostFor.start();
        _retry.start();
    }
}

void GstMediaSource::retryAudio()
{
    if (!_active) {
        _retry.stop();
        return;
    }
    // Back means both a pipeline and at least one sample since the break.
    if (_audioPipe && _audioFlowing) {
        qWarning().noquote() << "media: the sound device is back";
        _retry.stop();
        return;
    }
    // With deviceRetryMs 3000 this gives about twelve ticks of 250 ms before the call fails.
    if (_lostFor.elapsed() >= _devices.deviceRetryMs) {
        fail(mediaFailure(
            MediaFailure::SoundDeviceLost,
            QStringLiteral("the sound device did not come back within %1 ms").arg(_devices.deviceRetryMs)));
        return;
    }
    // One attempt at a time: a device that takes long to open is waited for.
    if (!_audioPipe && !_starting[0])
        startCapture(false, QString());
}

void GstMediaSource::gotFirst(std::optional<bool> video)
{
    // A present value records that kind's first sample; nullopt only re-checks whether ready() is
    // now due.
    if (video)
        (*video ? _firstVideo : _firstAudio) = true;
    // ready() waits for every kind still requested and is emitted at most once.
    if (_readySent || !_active || (_audio && !_firstAudio) || (_video && !_firstVideo))
        return;
    _readySent = true;
    Q_EMIT ready();
}

void GstMediaSource::setAudioEnabled(bool enabled)
{
    // Remembered even without a pipeline: captureStarted applies it to the next one, and onSample
    // zeroes audio while it is false.
    _audioOn = enabled;
    if (!_audioPipe)
        return;
    GstElement *vol = gst_bin_get_by_name(GST_BIN(_audioPipe), "vol");
    g_object_set(vol, "mute", !enabled, nullptr);
    gst_object_unref(vol);
}

void GstMediaSource::setVideoEnabled(bool enabled)
{
    // Without a camera there is nothing to switch on.
    _videoOn = enabled && _cameraOk && _video;
    // The preview shows what the peers get: nothing live while the camera is off.
    if (!_videoOn)
        _preview.clear();
}

bool GstMediaSource::switchCamera()
{
    // A fixed video description cannot be switched, since makeDevice ignores the index then.
    if (!_video || !_active || !_cameraOk || !_devices.videoSource.isEmpty())
        return false;
    // The cameras counted when this one was opened; the next one opens on the media thread.
    if (_cameraCount < 2 || _starting[1])
        return false;
    // With three cameras and _camera 2 the next one is 0.
    _camera = (_camera + 1) % _cameraCount;
    stopCapture(true);
    startCapture(true, QString());
    return true;
}
void GstMediaSource::addTarget(bool video, GstElement *appsrc)
{
    // The appsrc is referenced for as long as it stays in the list; removeTarget or stop()
    // releases it. Each target starts with an unanchored AudioAnchor.
    std::lock_guard lock(_targetsMutex);
    (video ? _videoTargets : _audioTargets)
        .push_back(Target{GST_ELEMENT(gst_object_ref(appsrc)), AudioAnchor{}});
}

void GstMediaSource::removeTarget(GstElement *appsrc)
{
    std::lock_guard lock(_targetsMutex);
    // Every entry with this element is removed from both lists.
    for (auto *list : {&_audioTargets, &_videoTargets}) {
        for (auto it = list->begin(); it != list->end();) {
            if (it->element == appsrc) {
                gst_object_unref(it->element);
                it = list->erase(it);
            } else {
                ++it;
            }
        }
    }
}

// Capture thread.
void GstMediaSource::onSample(bool video, GstElement *sink)
{
    // Called from the appsink callback; the sample is pulled here and released at the end.
    GstSample *sample = gst_app_sink_pull_sample(GST_APP_SINK(sink));
    if (!sample)
        return;
    GstBuffer *buffer = gst_sample_get_buffer(sample);
    // The capture's own time of the buffer: a microphone that hands over
    // seconds at once still says when each part was recorded.
    GstClockTime captured = GST_CLOCK_TIME_NONE;
    // A running time in the capture's own clock, or none when the segment is not in time or the
    // buffer has no timestamp.
    if (const GstSegment *segment = gst_sample_get_segment(sample);
        segment && segment->format == GST_FORMAT_TIME && GST_BUFFER_PTS_IS_VALID(buffer))
        captured = gst_segment_to_running_time(segment, GST_FORMAT_TIME, GST_BUFFER_PTS(buffer));
    // Camera off: the pre-made black frame goes out instead, at the capture's pace.
    if (video && !_videoOn)
        buffer = _black;
    {
        // The lock keeps addTarget, removeTarget and stop from changing the lists while they are
        // walked.
        std::lock_guard lock(_targetsMutex);
        for (Target &target : video ? _videoTargets : _audioTargets) {
            // Each peer stamps the buffer with its own clock, which it has only once it
            // plays. A buffer let in before would carry no time at all, and an encoder
            // whose first buffer has none sends one packet and then nothing.
            GST_OBJECT_LOCK(target.element);
            const bool playing = GST_STATE(target.element) == GST_STATE_PLAYING;
            GST_OBJECT_UNLOCK(target.element);
            if (!playing)
                continue;
            // Each target gets its own copy, so one peer's timestamps never touch another's
            // buffer.
            GstBuffer *copy = gst_buffer_copy(buffer);
            // Video is stamped on arrival by its appsrc (do-timestamp=true); audio gets its stamp
            // from audioTime just below.
            GST_BUFFER_DTS(copy) = GST_CLOCK_TIME_NONE;
            GST_BUFFER_PTS(copy) = GST_CLOCK_TIME_NONE;
            if (!video) {
                // Muted from the first buffer, also while a reopened device is not yet handed over.
                if (!_audioOn)
                    gst_buffer_memset(copy, 0, 0, gst_buffer_get_size(copy));
                const std::optional<GstClockTime> stamp = audioTime(target, captured, copy);
                // A buffer that audioStamp finds already covered is dropped for this target only.
                if (!stamp) {
                    gst_buffer_unref(copy);
                    continue;
                }
                GST_BUFFER_PTS(copy) = *stamp;
            }
            // The push takes over the copy; a failed push needs no unref here.
            gst_app_src_push_buffer(GST_APP_SRC(target.element), copy);
        }
    }
    gst_sample_unref(sample);
    if (!video)
        _audioFlowing = true;
    // Only the first sample of each kind posts to the UI thread; the flag is never reset, so a
    // reopened device posts nothing.
    if (!_firstPosted[video ? 1 : 0].exchange(true))
        postTo(this, [this, video] { gotFirst(video); });
}

// Maps a capture running time to the peer's running time. The first buffer fixes offset = now −
// captured: captured 1.000 s at now 5.000 s gives offset 4.000 s and stamp 5.000 s. Later buffers
// keep captured + offset, so a burst is spread out at the pace it was recorded. Each stamp starts
// no earlier than the end of the previous one.
std::optional<GstClockTime> audioStamp(AudioAnchor &anchor, GstClockTime now, GstClockTime captured,
                                       GstClockTime duration)
{
    // Without a capture time the buffer is stamped with now, still after what went out before.
    GstClockTime stamp = now;
    if (GST_CLOCK_TIME_IS_VALID(captured)) {
        const auto capturedNs = GstClockTimeDiff(captured);
        const auto nowNs = GstClockTimeDiff(now);
        // Re-anchored when the buffer would land more than 500 ms behind now: captured 2.000 s at
        // now 6.600 s with offset 4.000 s gives 6.000 + 0.5 < 6.6, so offset becomes 4.600 s.
        if (!anchor.anchored || capturedNs + anchor.offset + GstClockTimeDiff(kAudioLateNs) < nowNs) {
            anchor.offset = nowNs - capturedNs;
            anchor.anchored = true;
            // A new anchor starts its window with minLead 0, so the first window after anchoring
            // never pulls the offset back.
            anchor.minLead = 0;
            anchor.windowStart = now;
        }
        // A burst starts at its time and runs ahead of now only while it lasts; a lead
        // that never goes away is a capture clock running fast.
        const GstClockTimeDiff lead = capturedNs + anchor.offset - nowNs;
        // The smallest lead within the window; a burst raises the lead only briefly, so the
        // minimum stays near zero unless the capture clock runs fast.
        anchor.minLead = std::min(anchor.minLead, lead);
        if (nowNs - GstClockTimeDiff(anchor.windowStart) >= GstClockTimeDiff(kAudioLeadWindowNs)) {
            // Example: over 2 s no buffer came closer than 60 ms ahead of now, above kAudioAheadNs
            // 40 ms, so the offset drops by 60 ms.
            if (anchor.minLead > GstClockTimeDiff(kAudioAheadNs))
                anchor.offset -= anchor.minLead;
            // The next window starts from the lead of the buffer that closed this one.
            anchor.minLead = capturedNs + anchor.offset - nowNs;
            anchor.windowStart = now;
        }
        // A negative result is clamped to running time 0.
        stamp = GstClockTime(std::max<GstClockTimeDiff>(0, capturedNs + anchor.offset));
        // Wholly within what has gone out already: what the fast clock gained.
        if (stamp + duration <= anchor.end)
            return std::nullopt;
    }
    // Partly overlapping buffers are pushed to start at the end: stamp 9.990 s, end 10.000 s gives
    // 10.000 s and a new end of 10.020 s.
    stamp = std::max(stamp, anchor.end);
    anchor.end = stamp + duration;
    return stamp;
}

// Capture thread, under the targets' lock: the peer's running time for a
// captured audio buffer (see audioStamp).
std::optional<GstClockTime> GstMediaSource::audioTime(Target &target, GstClockTime captured,
                                                      GstBuffer *buffer)
{
    GstClock *clock = gst_element_get_clock(target.element);
    // Without a clock the buffer goes on with no stamp, and the target's anchor is left as it was.
    if (!clock)
        return GST_CLOCK_TIME_NONE;
    const GstClockTime clockNow = gst_clock_get_time(clock);
    gst_object_unref(clock);
    const GstClockTime base = gst_element_get_base_time(target.element);
    // The peer's running time; a clock still below the base time counts as 0.
    const GstClockTime now = clockNow > base ? clockNow - base : 0;
    // Without a duration it follows from the mono 16-bit layout: 1920 bytes are 960 samples, 20 ms
    // at 48000 Hz.
    const GstClockTime duration =
        GST_BUFFER_DURATION_IS_VALID(buffer)
            ? GST_BUFFER_DURATION(buffer)
            : gst_util_uint64_scale(gst_buffer_get_size(buffer) / 2, GST_SECOND, 48000);
    return audioStamp(target.anchor, now, captured, duration);
}

// Capture thread.
void GstMediaSource::onPreview(GstElement *sink)
{
    // The sample is pulled whether or not it is shown, so the appsink keeps draining.
    GstSample *sample = gst_app_sink_pull_sample(GST_APP_SINK(sink));
    if (!sample)
        return;
    // While the camera is off the peers get black, and so does the preview.
    if (_videoOn) {
        GstBuffer *buffer = gst_sample_get_buffer(sample);
        GstMapInfo map;
        if (gst_buffer_map(buffer, &map, GST_MAP_READ)) {
            const int w = _devices.videoWidth, h = _devices.videoHeight;
            // BGRx is four bytes a pixel at the configured size; a smaller buffer is not shown.
            // The copy owns its pixels, so the buffer can be unmapped.
            if (map.size >= gsize(w) * gsize(h) * 4)
                _preview.deliver(QImage(map.data, w, h, w * 4, QImage::Format_RGB32).copy());
            gst_buffer_unmap(buffer, &map);
        }
        // The camera may have been switched off while the frame was delivered; that frame is then
        // cleared again.
        if (!_videoOn)
            _preview.clear();
    }
    gst_sample_unref(sample);
}

// --- peer connection ---

GstPeerConnection::GstPeerConnection(const GstRtcDevices &devices, const QList<RtcIceServer> &iceServers,
                                     GstMediaSource *media, QObject *parent)
    : RtcPeerConnection(parent), _devices(devices), _media(media)
{
    ensureGstInit();
    _playRetry.setInterval(kRetryStepMs);
    connect(&_playRetry, &QTimer::timeout, this, &GstPeerConnection::retryPlayback);
    // One pipeline per connection holds webrtcbin, the send chains and every remote decoder.
    _pipe = gst_pipeline_new(nullptr);
    _webrtc = gst_element_factory_make("webrtcbin", nullptr);
    // Without webrtcbin, _webrtc stays null: every later call returns at once and failed() follows
    // from the event loop.
    if (!_webrtc) {
        failSoon(QStringLiteral("WebRTC is not available"));
        return;
    }
    gst_bin_add(GST_BIN(_pipe), _webrtc);
    // Max-bundle puts every m-line on one transport.
    g_object_set(_webrtc, "bundle-policy", GST_WEBRTC_BUNDLE_POLICY_MAX_BUNDLE, nullptr);
    const GstIceSettings ice = gstIceSettings(iceServers);
    if (!ice.stunServer.isEmpty())
        g_object_set(_webrtc, "stun-server", ice.stunServer.toUtf8().constData(), nullptr);
    // Every TURN URL is registered with webrtcbin.
    for (const QString &turn : ice.turnServers) {
        gboolean ok = FALSE;
        g_signal_emit_by_name(_webrtc, "add-turn-server", turn.toUtf8().constData(), &ok);
    }

    // webrtcbin calls these on its own threads: hand everything to the UI thread.
    g_signal_connect(_webrtc, "on-ice-candidate",
                     G_CALLBACK(+[](GstElement *, guint mline, gchar *candidate, gpointer self) {
                         auto *pc = static_cast<GstPeerConnection *>(self);
                         const QString text = QString::fromUtf8(candidate);
                         // Posted to the UI thread; a candidate arriving after close() or without
                         // text is dropped.
                         postTo(pc, [pc, mline, text] {
                             if (pc->_closed || text.isEmpty())
                                 return;
                             // The m-line index is mapped to the mid of the last local description
                             // set by setLocal.
                             const QString mid = pc->_localMids.value(int(mline));
                             // While an offer is waiting for its answer, candidates are held and
                             // flushed once the answer is applied.
                             if (pc->_offering && !pc->_answerApplied) {
                                 pc->_heldCandidates.append({mid, int(mline), text});
                                 return;
                             }
                             Q_EMIT pc->localCandidate(mid, int(mline), text);
                         });
                     }),
                     this);
    // Both state notifications trigger one update; setState suppresses repeats.
    auto stateChanged = +[](GstElement *, GParamSpec *, gpointer self) {
        auto *pc = static_cast<GstPeerConnection *>(self);
        postTo(pc, [pc] { pc->updateState(); });
    };
    g_signal_connect(_webrtc, "notify::connection-state", G_CALLBACK(stateChanged), this);
    g_signal_connect(_webrtc, "notify::ice-connection-state", G_CALLBACK(stateChanged), this);
    g_signal_connect(_webrtc, "pad-added", G_CALLBACK(+[](GstElement *, GstPad *pad, gpointer self) {
                         // Only source pads carry remote media; anything else is left alone.
                         if (GST_PAD_DIRECTION(pad) != GST_PAD_SRC)
                             return;
                         // Hold the data until the UI thread has linked a decoder: an
                         // unlinked pad would stop the whole bundle.
                         const gulong probe = gst_pad_add_probe(pad, GST_PAD_PROBE_TYPE_BLOCK_DOWNSTREAM,
                                                                nullptr, nullptr, nullptr);
                         auto *pc = static_cast<GstPeerConnection *>(self);
                         // The pad and its blocking probe are handed to onRemotePad, which removes
                         // the probe and drops this reference.
                         gst_object_ref(pad);
                         postTo(pc, [pc, pad, probe] { pc->onRemotePad(pad, probe); });
                     }),
                     this);
    GstBus *bus = gst_element_get_bus(_pipe);
    gst_bus_set_sync_handler(
        bus,
        [](GstBus *, GstMessage *message, gpointer self) -> GstBusSyncReply {
            // Only errors are forwarded; every message is dropped so nothing piles up on the bus.
            // The handler gets no release function and is removed in close().
            if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_ERROR) {
                auto *pc = static_cast<GstPeerConnection *>(self);
                const QString text = gstErrorText(message);
                postTo(pc, [pc, text] {
                    if (!pc->_closed)
                        Q_EMIT pc->failed(mediaFailure(MediaFailure::Connection, text));
                });
            }
            return GST_BUS_DROP;
        },
        this, nullptr);
    gst_object_unref(bus);
}

GstPeerConnection::~GstPeerConnection()
{
    // close() is idempotent, so an explicit close before destruction is harmless.
    close();
}

// failed() is emitted from the event loop, after the current call has returned, and not at all
// once the connection is closed.
void GstPeerConnection::failSoon(const QString &detail)
{
    const QString text = mediaFailure(MediaFailure::Connection, detail);
    QTimer::singleShot(0, this, [this, text] {
        if (!_closed)
            Q_EMIT failed(text);
    });
}

bool GstPeerConnection::buildSending(int opusPt, int vp8Pt, bool remoteAudio, bool remoteVideo)
{
    // Runs at most once per connection; any later call returns true at once, whatever the first
    // one did.
    if (_built)
        return true;
    _built = true;
    struct Kind {
        bool video;
        int pt;
        // wanted: the kind is to be negotiated at all, because the remote offer has it or our own
        // offer asks for it.
        bool wanted;
    };
    const bool haveAudio = _media && _media->hasAudio();
    const bool haveVideo = _media && _media->hasVideo();
    // webrtcbin names a track's ssrc and stream in the description only when it
    // can read the ssrc from the caps at that moment; the payloader's own caps
    // often arrive after the offer or answer has been made. A peer that cannot
    // tie a stream to its m-line by ssrc may then drop it, so both are fixed
    // here, before any description exists.
    const guint audioSsrc = randomSsrc(0);
    const guint videoSsrc = randomSsrc(audioSsrc);
    // One stream id, two random hex numbers joined, for both kinds of this connection.
    const QByteArray stream = QByteArray::number(g_random_int(), 16) + QByteArray::number(g_random_int(), 16);
    // Audio is built before video, so its transceiver, and thus its m-line, comes first in our
    // offer.
    for (const Kind &k : {Kind{false, opusPt, remoteAudio}, Kind{true, vp8Pt, remoteVideo}}) {
        if (!k.wanted)
            continue;
        const guint ssrc = k.video ? videoSsrc : audioSsrc;
        const QString recvCaps =
            k.video ? QStringLiteral(
                          "application/x-rtp,media=video,encoding-name=VP8,payload=%1,clock-rate=90000")
                          .arg(k.pt)
                    : QStringLiteral(
                          "application/x-rtp,media=audio,encoding-name=OPUS,payload=%1,clock-rate=48000,"
                          "encoding-params=(string)2")
                          .arg(k.pt);
        const QString rtpCaps = recvCaps + QStringLiteral(",ssrc=(uint)%1").arg(ssrc);
        // Nothing to send of this kind: a receive-only transceiver lets the peer's track still
        // arrive; it gets no SSRC and no appsrc.
        if (!(k.video ? haveVideo : haveAudio)) {
            // The peer sends this kind but we have nothing to send back.
            GstCaps *caps = gst_caps_from_string(recvCaps.toUtf8().constData());
            GstWebRTCRTPTransceiver *t = nullptr;
            g_signal_emit_by_name(_webrtc, "add-transceiver", GST_WEBRTC_RTP_TRANSCEIVER_DIRECTION_RECVONLY,
                                  caps, &t);
            gst_caps_unref(caps);
            if (t)
                gst_object_unref(t);
            continue;
        }
        // arg fills %1 to %4 in order: raw caps, payload type, RTP caps with SSRC, SSRC. The video
        // appsrc stamps buffers on arrival and its queue drops old frames; the audio queue holds
        // up to 6 s, and identity sync=true releases each buffer at its stamp.
        const QString chain =
            k.video ? QStringLiteral(
                          "appsrc name=src is-live=true do-timestamp=true format=time caps=\"%1\""
                          " ! queue max-size-buffers=4 leaky=downstream ! videoconvert"
                          " ! vp8enc deadline=1 cpu-used=8 keyframe-max-dist=60 target-bitrate=800000"
                          " error-resilient=partitions ! rtpvp8pay pt=%2 ssrc=%4 picture-id-mode=15-bit ! "
                          "capsfilter caps=\"%3\"")
                          .arg(GstMediaSource::videoCaps(_devices))
                          .arg(k.pt)
                          .arg(rtpCaps)
                          .arg(ssrc)
                    // Audio keeps the capture's own times (see GstMediaSource::audioTime):
                    // a burst waits here whole and goes out at the pace it was recorded.
                    : QStringLiteral(
                          "appsrc name=src is-live=true do-timestamp=false format=time max-bytes=2000000"
                          " caps=\"%1\" ! queue max-size-buffers=0 max-size-bytes=0 max-size-time=6000000000"
                          " leaky=downstream ! audioconvert ! audioresample ! opusenc"
                          " ! rtpopuspay pt=%2 ssrc=%4 ! identity sync=true ! capsfilter caps=\"%3\"")
                          .arg(QLatin1String(GstMediaSource::audioCaps()))
                          .arg(k.pt)
                          .arg(rtpCaps)
                          .arg(ssrc);
        QString error;
        GstElement *bin = parseBin(chain, &error);
        if (!bin) {
            // failSoon reports the error; the connection keeps its partly built pipeline until
            // closed.
            failSoon(error);
            return false;
        }
        gst_bin_add(GST_BIN(_pipe), bin);
        GstPad *src = gst_element_get_static_pad(bin, "src");
        // Counts every RTP buffer leaving the chain into _sentRtp, which mediaReport reads.
        gst_pad_add_probe(
            src, GST_PAD_PROBE_TYPE_BUFFER,
            [](GstPad *, GstPadProbeInfo *, gpointer c) -> GstPadProbeReturn {
                ++*static_cast<std::atomic<quint64> *>(c);
                return GST_PAD_PROBE_OK;
            },
            &_sentRtp[k.video ? 1 : 0], nullptr);
        // Each sink pad requested from webrtcbin gets a transceiver, which is set to send and
        // receive with exactly our codec and SSRC.
        GstPad *sink = gst_element_request_pad_simple(_webrtc, "sink_%u");
        const bool linked = sink && gst_pad_link(src, sink) == GST_PAD_LINK_OK;
        if (sink) {
            // One stream for the connection's audio and video, so the peer plays them together.
            g_object_set(sink, "msid", stream.constData(), nullptr);
            GstWebRTCRTPTransceiver *t = nullptr;
            g_object_get(sink, "transceiver", &t, nullptr);
            if (t) {
                GstCaps *caps = gst_caps_from_string(rtpCaps.toUtf8().constData());
                g_object_set(t, "direction", GST_WEBRTC_RTP_TRANSCEIVER_DIRECTION_SENDRECV,
                             "codec-preferences", caps, nullptr);
                gst_caps_unref(caps);
                gst_object_unref(t);
            }
            gst_object_unref(sink);
        }
        gst_object_unref(src);
        if (!linked) {
            failSoon(QStringLiteral("cannot link the media"));
            return false;
        }
        // The appsrc reference is kept in _appsrcs until close(); its tag tells addTarget the
        // kind.
        GstElement *appsrc = gst_bin_get_by_name(GST_BIN(bin), "src");
        g_object_set_data(G_OBJECT(appsrc), "tivu-video", GINT_TO_POINTER(k.video ? 1 : 0));
        _appsrcs.push_back(appsrc);
    }
    // The pipeline plays before the targets are registered; onSample also skips a target that is
    // not playing yet.
    if (gst_element_set_state(_pipe, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) {
        failSoon(QStringLiteral("the call could not start"));
        return false;
    }
    // The capture feeds this pipeline only from now on; see GstMediaSource::onSample.
    for (GstElement *appsrc : _appsrcs)
        _media->addTarget(g_object_get_data(G_OBJECT(appsrc), "tivu-video") != nullptr, appsrc);
    return true;
}

void GstPeerConnection::createOffer()
{
    if (_closed || !_webrtc)
        return;
    // Without a camera a video call still offers to receive the other side's picture.
    if (!buildSending(kOpusPt, kVp8Pt, _media && _media->hasAudio(), _media && _media->videoAsked()))
        return;
    // From now on local candidates are held until the answer is applied.
    _offering = true;
    GstPromise *promise = gst_promise_new_with_change_func(
        [](GstPromise *p, gpointer self) {
            auto *pc = static_cast<GstPeerConnection *>(self);
            GstWebRTCSessionDescription *offer = nullptr;
            if (gst_promise_wait(p) == GST_PROMISE_RESULT_REPLIED) {
                const GstStructure *reply = gst_promise_get_reply(p);
                if (reply && gst_structure_has_field(reply, "offer"))
                    gst_structure_get(reply, "offer", GST_TYPE_WEBRTC_SESSION_DESCRIPTION, &offer, nullptr);
            }
            gst_promise_unref(p);
            postTo(pc, [pc, offer] { pc->setLocal(QStringLiteral("offer"), offer); });
        },
        this, nullptr);
    g_signal_emit_by_name(_webrtc, "create-offer", nullptr, promise);
}

void GstPeerConnection::createAnswer()
{
    // Expects a remote offer applied first; webrtcbin then answers with the transceivers set up by
    // buildSending.
    if (_closed || !_webrtc)
        return;
    GstPromise *promise = gst_promise_new_with_change_func(
        [](GstPromise *p, gpointer self) {
            auto *pc = static_cast<GstPeerConnection *>(self);
            GstWebRTCSessionDescription *answer = nullptr;
            if (gst_promise_wait(p) == GST_PROMISE_RESULT_REPLIED) {
                const GstStructure *reply = gst_promise_get_reply(p);
                if (reply && gst_structure_has_field(reply, "answer"))
                    gst_structure_get(reply, "answer", GST_TYPE_WEBRTC_SESSION_DESCRIPTION, &answer, nullptr);
            }
            gst_promise_unref(p);
            postTo(pc, [pc, answer] { pc->setLocal(QStringLiteral("answer"), answer); });
        },
        this, nullptr);
    g_signal_emit_by_name(_webrtc, "create-answer", nullptr, promise);
}

void GstPeerConnection::setLocal(const QString &type, void *description)
{
    auto *desc = static_cast<GstWebRTCSessionDescription *>(description);
    // A description produced after close() is only freed.
    if (_closed) {
        if (desc)
            gst_webrtc_session_description_free(desc);
        return;
    }
    if (!desc) {
        Q_EMIT failed(
            mediaFailure(MediaFailure::Connection, QStringLiteral("could not create the %1").arg(type)));
        return;
    }
    // Applied without waiting for a promise; localDescription is emitted right after.
    g_signal_emit_by_name(_webrtc, "set-local-description", desc, nullptr);
    // Kept so candidates, which webrtcbin reports by m-line index, can be sent with their mid.
    _localMids = sdpMids(desc->sdp);
    gchar *text = gst_sdp_message_as_text(desc->sdp);
    const QString sdp = QString::fromUtf8(text);
    g_free(text);
    gst_webrtc_session_description_free(desc);
    Q_EMIT localDescription(type, sdp);
}

void GstPeerConnection::setRemoteDescription(const QString &type, const QString &sdp)
{
    if (_closed || !_webrtc)
        return;
    // Refusals also arrive from the event loop, like a result from webrtcbin would.
    auto refuse = [this](const QString &detail) {
        const QString error = mediaFailure(MediaFailure::Connection, detail);
        QTimer::singleShot(0, this, [this, error] { Q_EMIT remoteDescriptionSet(false, error); });
    };
    const bool isOffer = type == QLatin1String("offer");
    // Only "offer" and "answer" are accepted, non-empty and at most kMaxSdp characters.
    if ((!isOffer && type != QLatin1String("answer")) || sdp.isEmpty() || sdp.size() > kMaxSdp) {
        refuse(QStringLiteral("unusable description"));
        return;
    }
    GstSDPMessage *message = nullptr;
    gst_sdp_message_new(&message);
    const QByteArray bytes = sdp.toUtf8();
    // A description that does not parse or has no m-line is refused.
    if (gst_sdp_message_parse_buffer(reinterpret_cast<const guint8 *>(bytes.constData()), guint(bytes.size()),
                                     message) != GST_SDP_OK ||
        gst_sdp_message_medias_len(message) == 0) {
        gst_sdp_message_free(message);
        refuse(QStringLiteral("unreadable description"));
        return;
    }
    // Kept so a remote candidate given only by mid can find its m-line.
    _remoteMids = sdpMids(message);
    // An answer never triggers building; our own offer built the send chains already.
    if (isOffer && !_built) {
        // Our payloaders must stamp the offer's payload types, or the peer drops what we send.
        int opusPt = -1, vp8Pt = -1;
        // The first audio and the first video m-line decide; later ones of the same kind are not
        // looked at.
        for (guint i = 0; i < gst_sdp_message_medias_len(message); ++i) {
            const GstSDPMedia *m = gst_sdp_message_get_media(message, i);
            if (g_strcmp0(gst_sdp_media_get_media(m), "audio") == 0 && opusPt < 0)
                opusPt = sdpPayload(m, "OPUS/48000");
            else if (g_strcmp0(gst_sdp_media_get_media(m), "video") == 0 && vp8Pt < 0)
                vp8Pt = sdpPayload(m, "VP8/90000");
        }
        if (opusPt < 0 && vp8Pt < 0) {
            gst_sdp_message_free(message);
            refuse(QStringLiteral("the offer has neither Opus nor VP8"));
            return;
        }
        // An offer with audio "rtpmap:109 OPUS/48000/2" and no video gives buildSending(109,
        // kVp8Pt, true, false): video is neither sent nor received.
        if (!buildSending(opusPt < 0 ? kOpusPt : opusPt, vp8Pt < 0 ? kVp8Pt : vp8Pt, opusPt >= 0,
                          vp8Pt >= 0)) {
            // buildSending has already scheduled failed(); remoteDescriptionSet is not emitted.
            gst_sdp_message_free(message);
            return;
        }
    }
    GstWebRTCSessionDescription *desc = gst_webrtc_session_description_new(
        isOffer ? GST_WEBRTC_SDP_TYPE_OFFER : GST_WEBRTC_SDP_TYPE_ANSWER, message);
    GstPromise *promise = gst_promise_new_with_change_func(
        [](GstPromise *p, gpointer self) {
            auto *pc = static_cast<GstPeerConnection *>(self);
            QString error;
            // The callback runs on a webrtcbin thread; no reply or an "error" field both end up as
            // an error text, success as an empty one.
            if (gst_promise_wait(p) != GST_PROMISE_RESULT_REPLIED) {
                error = QStringLiteral("the description was not applied");
            } else if (const GstStructure *reply = gst_promise_get_reply(p);
                       reply && gst_structure_has_field(reply, "error")) {
                GError *e = nullptr;
                gst_structure_get(reply, "error", G_TYPE_ERROR, &e, nullptr);
                error = QString::fromUtf8(e ? e->message : "the description was refused");
                if (e)
                    g_error_free(e);
            }
            gst_promise_unref(p);
            postTo(pc, [pc, detail = error] {
                if (pc->_closed)
                    return;
                const QString error =
                    detail.isEmpty() ? detail : mediaFailure(MediaFailure::Connection, detail);
                // Only the first successful description while offering is taken as the answer that
                // releases the held candidates.
                const bool releaseHeld = error.isEmpty() && pc->_offering && !pc->_answerApplied;
                if (releaseHeld)
                    pc->_answerApplied = true;
                // remoteDescriptionSet goes out before the held candidates, so the signalling side
                // sees the answer applied first.
                Q_EMIT pc->remoteDescriptionSet(error.isEmpty(), error);
                if (!releaseHeld)
                    return;
                const QList<HeldCandidate> held = std::exchange(pc->_heldCandidates, {});
                for (const HeldCandidate &c : held) {
                    // A handler may close the connection while candidates are being emitted; the
                    // rest are then dropped.
                    if (pc->_closed)
                        return;
                    Q_EMIT pc->localCandidate(c.mid, c.mline, c.text);
                }
            });
        },
        this, nullptr);
    g_signal_emit_by_name(_webrtc, "set-remote-description", desc, promise);
    gst_webrtc_session_description_free(desc);
}

void GstPeerConnection::addIceCandidate(const QString &sdpMid, int sdpMLineIndex, const QString &candidate)
{
    if (_closed || !_webrtc)
        return;
    QString text = candidate.trimmed();
    // An "a=" prefix, as in an SDP line, is tolerated; the rest must start with "candidate:".
    if (text.startsWith(QLatin1String("a=")))
        text = text.mid(2);
    if (text.isEmpty() || text.size() > kMaxCandidate || !text.startsWith(QLatin1String("candidate:")))
        return;
    int mline = sdpMLineIndex;
    // No index: the mid is looked up in the remote description; an unknown mid gives -1 and the
    // candidate is skipped.
    if (mline < 0)
        mline = int(_remoteMids.indexOf(sdpMid));
    // Indices are accepted up to eight past the remote m-line count: with two remote m-lines, 0 to
    // 9; with none yet, 0 to 8.
    if (mline < 0 || mline >= qMax(1, int(_remoteMids.size())) + 8)
        return;
    g_signal_emit_by_name(_webrtc, "add-ice-candidate", guint(mline), text.toUtf8().constData());
}

void GstPeerConnection::onRemotePad(GstPad *pad, gulong probe)
{
    // Removes the blocking probe set in pad-added and drops the pad reference taken there.
    auto release = [pad, probe] {
        gst_pad_remove_probe(pad, probe);
        gst_object_unref(pad);
    };
    if (_closed) {
        release();
        return;
    }
    // Current caps first; a pad that has none yet is asked what it could carry.
    GstCaps *caps = gst_pad_get_current_caps(pad);
    if (!caps)
        caps = gst_pad_query_caps(pad, nullptr);
    const GstStructure *s = caps && !gst_caps_is_empty(caps) ? gst_caps_get_structure(caps, 0) : nullptr;
    QString media = QString::fromUtf8(s ? gst_structure_get_string(s, "media") : "");
    QString codec = QString::fromUtf8(s ? gst_structure_get_string(s, "encoding-name") : "").toUpper();
    if (caps)
        gst_caps_unref(caps);
    if (media.isEmpty() || codec.isEmpty()) {
        // The pad may not carry its caps yet; its transceiver knows the kind, and
        // every transceiver was given our one codec of that kind.
        GstWebRTCRTPTransceiver *t = nullptr;
        g_object_get(pad, "transceiver", &t, nullptr);
        GstWebRTCKind kind = GST_WEBRTC_KIND_UNKNOWN;
        if (t) {
            g_object_get(t, "kind", &kind, nullptr);
            gst_object_unref(t);
        }
        if (kind == GST_WEBRTC_KIND_AUDIO) {
            media = QStringLiteral("audio");
            codec = QStringLiteral("OPUS");
        } else if (kind == GST_WEBRTC_KIND_VIDEO) {
            media = QStringLiteral("video");
            codec = QStringLiteral("VP8");
        }
        qWarning().noquote() << "media: a remote pad without caps, taken as" << media;
    }
    // Only the two codecs we offer get a decoder; anything else is swallowed.
    QString chain = QStringLiteral("fakesink sync=false async=false");
    bool video = false;
    bool audio = false;
    bool known = false;
    if (media == QLatin1String("audio") && codec == QLatin1String("OPUS")) {
        // Played in a pipeline of its own: a sound device that fails stops that
        // one only, not the connection's other streams.
        chain = QStringLiteral("queue ! rtpopusdepay ! opusdec name=dec ! audioconvert ! audioresample ! %1"
                               " ! appsink name=asink sync=false")
                    .arg(QLatin1String(kPlayCaps));
        known = true;
        audio = true;
    } else if (media == QLatin1String("video") && codec == QLatin1String("VP8")) {
        chain = QStringLiteral(
            "queue ! rtpvp8depay ! vp8dec name=dec ! videoconvert ! videoscale"
            " ! video/x-raw,format=BGRx ! appsink name=vsink sync=false max-buffers=1 drop=true");
        video = true;
        known = true;
    }
    QString error;
    GstElement *bin = parseBin(chain, &error);
    if (!bin) {
        release();
        Q_EMIT failed(mediaFailure(MediaFailure::Connection, error));
        return;
    }
    if (known) {
        GstElement *dec = gst_bin_get_by_name(GST_BIN(bin), "dec");
        GstPad *decSrc = gst_element_get_static_pad(dec, "src");
        // Counts decoded buffers per kind for decodedAudioFrames, decodedVideoFrames and
        // mediaReport.
        std::atomic<quint64> *counter = video ? &_videoFrames : &_audioFrames;
        gst_pad_add_probe(
            decSrc, GST_PAD_PROBE_TYPE_BUFFER,
            [](GstPad *, GstPadProbeInfo *, gpointer c) -> GstPadProbeReturn {
                ++*static_cast<std::atomic<quint64> *>(c);
                return GST_PAD_PROBE_OK;
            },
            counter, nullptr);
        gst_object_unref(decSrc);
        gst_object_unref(dec);
    }
    if (video) {
        GstElement *vsink = gst_bin_get_by_name(GST_BIN(bin), "vsink");
        GstAppSinkCallbacks callbacks{};
        // Runs on the streaming thread and hands each frame to _remoteVideo; frames with
        // unreadable or oversized dimensions, or a buffer smaller than four bytes a pixel, are
        // skipped.
        callbacks.new_sample = [](GstAppSink *sink, gpointer frames) -> GstFlowReturn {
            GstSample *sample = gst_app_sink_pull_sample(sink);
            if (!sample)
                return GST_FLOW_OK;
            GstCaps *c = gst_sample_get_caps(sample);
            const GstStructure *st = c ? gst_caps_get_structure(c, 0) : nullptr;
            int w = 0, h = 0;
            if (st && gst_structure_get_int(st, "width", &w) && gst_structure_get_int(st, "height", &h) &&
                w > 0 && h > 0 && w <= 4096 && h <= 4096) {
                GstBuffer *buffer = gst_sample_get_buffer(sample);
                GstMapInfo map;
                if (gst_buffer_map(buffer, &map, GST_MAP_READ)) {
                    if (map.size >= gsize(w) * gsize(h) * 4)
                        static_cast<RtcVideoFrames *>(frames)->deliver(
                            QImage(map.data, w, h, w * 4, QImage::Format_RGB32).copy());
                    gst_buffer_unmap(buffer, &map);
                }
            }
            gst_sample_unref(sample);
            return GST_FLOW_OK;
        };
        gst_app_sink_set_callbacks(GST_APP_SINK(vsink), &callbacks, &_remoteVideo, nullptr);
        gst_object_unref(vsink);
    }
    if (audio) {
        GstElement *asink = gst_bin_get_by_name(GST_BIN(bin), "asink");
        GstAppSinkCallbacks callbacks{};
        // Each decoded audio buffer is passed to play(), which feeds the playback pipeline when it
        // exists.
        callbacks.new_sample = [](GstAppSink *sink, gpointer self) -> GstFlowReturn {
            if (GstSample *sample = gst_app_sink_pull_sample(sink)) {
                static_cast<GstPeerConnection *>(self)->play(gst_sample_get_buffer(sample));
                gst_sample_unref(sample);
            }
            return GST_FLOW_OK;
        };
        gst_app_sink_set_callbacks(GST_APP_SINK(asink), &callbacks, this, nullptr);
        gst_object_unref(asink);
        // The playback pipeline is started on the first remote audio pad only, unless it exists,
        // is opening, or is being retried.
        if (!_playPipe && !_playStarting && !_playRetry.isActive())
            startPlayback();
    }
    gst_bin_add(GST_BIN(_pipe), bin);
    // Added after the pipeline is playing, the bin is brought to the pipeline's state before data
    // reaches it.
    gst_element_sync_state_with_parent(bin);
    GstPad *sink = gst_element_get_static_pad(bin, "sink");
    // The pad is linked to the bin's ghost sink before the probe goes, so no data reaches an
    // unlinked pad.
    gst_pad_link(pad, sink);
    gst_object_unref(sink);
    release();
    if (known) {
        // remoteTrack is emitted once per kind; a second pad of the same kind is decoded silently.
        bool &seen = video ? _sawVideo : _sawAudio;
        if (!seen) {
            seen = true;
            Q_EMIT remoteTrack(video ? QStringLiteral("video") : QStringLiteral("audio"));
        }
    }
}

QString GstPeerConnection::mediaReport() const
{
    // Example: "state connected; audio: rtp out 250, track yes, decoded 240; video: rtp out 0,
    // track no, decoded 0", followed by one entry per outbound and inbound RTP stream from
    // webrtcbin's statistics.
    QString out = QStringLiteral("state %1; audio: rtp out %2, track %3, decoded %4; video: rtp out %5, "
                                 "track %6, decoded %7")
                      .arg(_state)
                      .arg(_sentRtp[0].load())
                      .arg(_sawAudio ? "yes" : "no")
                      .arg(_audioFrames.load())
                      .arg(_sentRtp[1].load())
                      .arg(_sawVideo ? "yes" : "no")
                      .arg(_videoFrames.load());
    if (_closed || !_webrtc)
        return out;
    GstPromise *promise = gst_promise_new();
    // Waits on the calling thread for webrtcbin's statistics.
    g_signal_emit_by_name(_webrtc, "get-stats", nullptr, promise);
    if (gst_promise_wait(promise) == GST_PROMISE_RESULT_REPLIED) {
        const GstStructure *reply = gst_promise_get_reply(promise);
        for (int i = 0; reply && i < gst_structure_n_fields(reply); ++i) {
            const GValue *v = gst_structure_get_value(reply, gst_structure_nth_field_name(reply, i));
            if (!v || !GST_VALUE_HOLDS_STRUCTURE(v))
                continue;
            const GstStructure *st = gst_value_get_structure(v);
            GstWebRTCStatsType type{};
            guint ssrc = 0;
            guint64 packets = 0;
            // Entries without a type are skipped; other types than inbound and outbound RTP add
            // nothing.
            if (!gst_structure_get(st, "type", GST_TYPE_WEBRTC_STATS_TYPE, &type, nullptr))
                continue;
            gst_structure_get_uint(st, "ssrc", &ssrc);
            if (type == GST_WEBRTC_STATS_OUTBOUND_RTP) {
                gst_structure_get_uint64(st, "packets-sent", &packets);
                out += QStringLiteral("; out ssrc %1: %2 sent").arg(ssrc).arg(packets);
            } else if (type == GST_WEBRTC_STATS_INBOUND_RTP) {
                gst_structure_get_uint64(st, "packets-received", &packets);
                out += QStringLiteral("; in ssrc %1: %2 received").arg(ssrc).arg(packets);
            }
        }
    }
    gst_promise_unref(promise);
    return out;
}

void GstPeerConnection::updateState()
{
    if (_closed || !_webrtc)
        return;
    GstWebRTCPeerConnectionState pcState = GST_WEBRTC_PEER_CONNECTION_STATE_NEW;
    GstWebRTCICEConnectionState iceState = GST_WEBRTC_ICE_CONNECTION_STATE_NEW;
    g_object_get(_webrtc, "connection-state", &pcState, "ice-connection-state", &iceState, nullptr);
    // Only the peer-connection state is reported.
    setState(connectionStateName(pcState));
}

void GstPeerConnection::setState(const QString &state)
{
    // Repeated states emit nothing.
    if (state == _state)
        return;
    _state = state;
    Q_EMIT connectionStateChanged(state);
}

// What the media thread hands back from opening the sound output.
struct PlaybackStart {
    OwnedPipe pipe;
    QString error;
};

void GstPeerConnection::startPlayback()
{
    // Generation and gate work as in GstMediaSource::startCapture: a result for an older
    // generation is ignored.
    const int generation = ++_playGeneration;
    auto gate = std::make_shared<CallbackGate>(this);
    _playGate = gate;
    _playStarting = true;
    // play() pushes into this appsrc, which stamps on arrival; the queue holds at most 0.5 s and
    // drops old audio beyond that.
    const QString description =
        QStringLiteral(
            "appsrc name=src is-live=true do-timestamp=true format=time max-bytes=400000 caps=\"%1\""
            " ! queue max-size-time=500000000 leaky=downstream ! audioconvert ! audioresample ! %2")
            .arg(QLatin1String(kPlayCaps), _devices.audioSink);
    mediaCall<PlaybackStart>(
        this,
        [description, generation, gate] {
            PlaybackStart out;
            GstElement *pipe = gst_parse_launch(description.toUtf8().constData(), nullptr);
            if (!pipe) {
                out.error = QStringLiteral("the sound output cannot be built");
                return out;
            }
            GstBus *bus = gst_element_get_bus(pipe);
            g_object_set_data(G_OBJECT(bus), "tivu-generation", GINT_TO_POINTER(generation));
            // Errors are forwarded, through the gate, to playbackBroke with this pipeline's
            // generation.
            gst_bus_set_sync_handler(
                bus,
                [](GstBus *bus, GstMessage *message, gpointer data) -> GstBusSyncReply {
                    if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_ERROR) {
                        const int gen = GPOINTER_TO_INT(g_object_get_data(G_OBJECT(bus), "tivu-generation"));
                        const QString text = gstErrorText(message);
                        CallbackGate::of(data).with<GstPeerConnection>([&](GstPeerConnection *pc) {
                            postTo(pc, [pc, gen, text] { pc->playbackBroke(gen, text); });
                        });
                    }
                    return GST_BUS_DROP;
                },
                CallbackGate::data(gate), CallbackGate::release);
            gst_object_unref(bus);
            // A pipeline that refuses to play is stopped on the media thread and only the error
            // returns.
            if (gst_element_set_state(pipe, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) {
                out.error = QStringLiteral("the sound output does not start");
                stopHere(pipe);
                return out;
            }
            out.pipe = OwnedPipe(pipe);
            return out;
        },
        [this, generation](PlaybackStart &started) { playbackStarted(generation, started); });
}

void GstPeerConnection::playbackStarted(int generation, PlaybackStart &started)
{
    // Closed or broken off meanwhile: the pipeline goes back to be disposed.
    if (_closed || generation != _playGeneration)
        return;
    _playStarting = false;
    if (GstElement *pipe = started.pipe.take()) {
        // The appsrc reference is kept for play() and released in stopPlayback.
        GstElement *src = gst_bin_get_by_name(GST_BIN(pipe), "src");
        {
            // play() reads these on the streaming thread under the same mutex.
            std::lock_guard lock(_playMutex);
            _playPipe = pipe;
            _playSrc = src;
        }
        // A pipeline arriving during a retry ends the retry.
        if (_playRetry.isActive()) {
            qWarning().noquote() << "media: the sound output is back";
            _playRetry.stop();
        }
        return;
    }
    _playError = started.error;
    // During a retry a failed attempt only warns and the timer decides; otherwise the first
    // failure starts the retry through playbackBroke.
    if (_playRetry.isActive())
        qWarning().noquote() << "media: the sound output is still gone:" << started.error;
    else
        playbackBroke(generation, started.error);
}

void GstPeerConnection::stopPlayback()
{
    // Gate closed first, then the pipeline taken out under the lock so play() stops pushing, then
    // disposed.
    if (_playGate)
        std::exchange(_playGate, nullptr)->close();
    _playStarting = false;
    GstElement *pipe = nullptr;
    {
        std::lock_guard lock(_playMutex);
        pipe = std::exchange(_playPipe, nullptr);
        if (_playSrc)
            gst_object_unref(std::exchange(_playSrc, nullptr));
    }
    disposePipe(pipe);
}

void GstPeerConnection::playbackBroke(int generation, const QString &detail)
{
    if (_closed || generation != _playGeneration)
        return;
    // As with the microphone: the sound output is tried again for a while.
    qWarning().noquote() << "media: the sound output broke off, trying again:" << detail;
    _playError = detail;
    // Raised before stopping, so a pending start of the broken pipeline reports as stale.
    ++_playGeneration;
    stopPlayback();
    // A second break during a retry keeps the original start time, so the deadline counts from the
    // first loss.
    if (!_playRetry.isActive()) {
        _playLostFor.start();
        _playRetry.start();
    }
}

void GstPeerConnection::retryPlayback()
{
    if (_closed) {
        _playRetry.stop();
        return;
    }
    // The call fails once the output has stayed gone for deviceRetryMs, with the last error seen.
    if (_playLostFor.elapsed() >= _devices.deviceRetryMs) {
        _playRetry.stop();
        Q_EMIT failed(mediaFailure(MediaFailure::SoundDeviceLost,
                                   QStringLiteral("the sound output did not come back: ") + _playError));
        return;
    }
    // One attempt at a time: an output that takes long to open is waited for.
    if (!_playPipe && !_playStarting)
        startPlayback();
}

// Streaming thread.
void GstPeerConnection::play(GstBuffer *buffer)
{
    // The lock keeps stopPlayback from releasing the appsrc while a buffer is pushed into it.
    std::lock_guard lock(_playMutex);
    if (!_playSrc)
        return;
    GstBuffer *copy = gst_buffer_copy(buffer);
    // Timestamps from the connection's clock are cleared; the playback appsrc stamps the copy with
    // its own.
    GST_BUFFER_PTS(copy) = GST_CLOCK_TIME_NONE;
    GST_BUFFER_DTS(copy) = GST_CLOCK_TIME_NONE;
    gst_app_src_push_buffer(GST_APP_SRC(_playSrc), copy);
}

void GstPeerConnection::close()
{
    if (_closed)
        return;
    _closed = true;
    _playRetry.stop();
    // Targets are removed from the capture first, so the capture thread no longer pushes into
    // these appsrcs.
    for (GstElement *src : _appsrcs) {
        if (_media)
            _media->removeTarget(src);
        gst_object_unref(src);
    }
    _appsrcs.clear();
    if (_pipe) {
        // Signal handlers and the bus handler carry a plain pointer to this object, so they are
        // removed before the pipeline stops.
        if (_webrtc)
            g_signal_handlers_disconnect_by_data(_webrtc, this);
        GstBus *bus = gst_element_get_bus(_pipe);
        gst_bus_set_sync_handler(bus, nullptr, nullptr, nullptr);
        gst_object_unref(bus);
        gst_element_set_state(_pipe, GST_STATE_NULL);
        gst_object_unref(_pipe);
        _pipe = nullptr;
        _webrtc = nullptr;
    }
    // The playback pipeline is separate and is stopped on its own.
    stopPlayback();
    // The final state is set without emitting connectionStateChanged, matching "nothing is emitted
    // afterwards".
    _state = QStringLiteral("closed");
}

} // namespace tivu

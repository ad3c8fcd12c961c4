#include "platform/media/gst_media_source.h"

#include "platform/media/gst_support.h"
#include "platform/media_failure.h"

#include <QDebug>

#include <gst/app/gstappsink.h>
#include <gst/app/gstappsrc.h>

#include <cstring>
#include <utility>

namespace tivu
{

namespace
{
// A device that has delivered nothing by then counts as missing.
constexpr int kReadyTimeoutMs = 8000;
} // namespace

const char *GstMediaSource::audioCaps()
{
    return "audio/x-raw,format=S16LE,layout=interleaved,rate=48000,channels=1";
}

QString GstMediaSource::videoCaps(const GstRtcDevices &devices)
{
    return QStringLiteral("video/x-raw,format=I420,width=%1,height=%2,framerate=%3/1")
        .arg(devices.videoWidth)
        .arg(devices.videoHeight)
        .arg(devices.videoFps);
}

GstMediaSource::GstMediaSource(const GstRtcDevices &devices, bool audio, bool video, QObject *parent)
    : RtcMediaSource(parent), _devices(devices), _audio(audio), _video(video), _videoAsked(video)
{
    ensureGstInit();
    // A black frame to send while the camera is off: Y 16, U and V 128.
    const gsize y = gsize(_devices.videoWidth) * gsize(_devices.videoHeight), uv = y / 4;
    _black = gst_buffer_new_allocate(nullptr, y + 2 * uv, nullptr);
    GstMapInfo map;
    gst_buffer_map(_black, &map, GST_MAP_WRITE);
    memset(map.data, 16, y);
    memset(map.data + y, 128, 2 * uv);
    gst_buffer_unmap(_black, &map);
    _retry.setInterval(kDeviceRetryStepMs);
    connect(&_retry, &QTimer::timeout, this, &GstMediaSource::retryAudio);
    QTimer::singleShot(0, this, &GstMediaSource::start);
}

GstMediaSource::~GstMediaSource()
{
    stop();
    gst_buffer_unref(_black);
}

// What the media thread hands back from opening a capture device.
struct CaptureStart {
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
        return gstParseBin(description, error);
    // Only what the system lists as a device: the automatic sources would
    // stand in a test tone or colour bars for a missing one.
    if (!video) {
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
    GstDeviceMonitor *monitor = gst_device_monitor_new();
    gst_device_monitor_add_filter(monitor, "Video/Source", nullptr);
    GList *devices = gst_device_monitor_get_devices(monitor);
    const int count = int(g_list_length(devices));
    *cameraCount = count;
    GstDevice *chosen = nullptr;
    if (camera >= 0 && count > 0) {
        chosen = static_cast<GstDevice *>(g_list_nth_data(devices, guint(camera % count)));
    } else {
        for (GList *l = devices; l && !chosen; l = l->next) {
            GstStructure *props = gst_device_get_properties(GST_DEVICE(l->data));
            gboolean isDefault = FALSE;
            if (props && gst_structure_get_boolean(props, "is-default", &isDefault) && isDefault)
                chosen = GST_DEVICE(l->data);
            if (props)
                gst_structure_free(props);
        }
        if (!chosen && devices)
            chosen = GST_DEVICE(devices->data);
    }
    GstElement *element = chosen ? gst_device_create_element(chosen, nullptr) : nullptr;
    if (!element)
        *error = count == 0 ? QStringLiteral("no camera is listed")
                            : QStringLiteral("the device gives no element");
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
    GstElement *pipe = gst_parse_launch(("identity name=devslot " + chain).toUtf8().constData(), &err);
    if (!pipe) {
        *error = QString::fromUtf8(err ? err->message : "cannot build the capture chain");
        if (err)
            g_error_free(err);
        gst_object_unref(device);
        return nullptr;
    }
    if (!linkIntoSlot(pipe, device, "devslot")) {
        *error = QStringLiteral("the device cannot be linked");
        gst_object_unref(pipe);
        return nullptr;
    }
    watchPipeBus<GstMediaSource>(
        pipe, gate, generation,
        [video](GstMediaSource *source, int gen, const QString &detail) {
            source->captureBroke(video, gen, detail);
        },
        QStringLiteral("the device stopped delivering"));
    watchAppSink<GstMediaSource>(pipe, "sink", gate, [video](GstMediaSource *source, GstElement *sink) {
        source->onSample(video, sink);
    });
    if (video)
        watchAppSink<GstMediaSource>(
            pipe, "preview", gate, [](GstMediaSource *source, GstElement *sink) { source->onPreview(sink); });
    return pipe;
}

} // namespace

void GstMediaSource::start()
{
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
        if (!_active || _readySent)
            return;
        if (_audio && !_firstAudio) {
            fail(mediaFailure(MediaFailure::Microphone, QStringLiteral("no sound from the microphone")));
            return;
        }
        if (_video && !_firstVideo)
            dropCamera(QStringLiteral("no picture from the camera"));
    });
}

void GstMediaSource::startCapture(bool video, const QString &standIn)
{
    const int kind = video ? 1 : 0;
    const int generation = ++_generation[kind];
    auto gate = std::make_shared<CallbackGate>(this);
    _gate[kind] = gate;
    _starting[kind] = true;
    const QString description = !standIn.isEmpty() ? standIn
                                : video            ? _devices.videoSource
                                                   : _devices.audioSource;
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
    const int camera = _camera;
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
            if (gst_element_set_state(pipe, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) {
                out.error = video ? QStringLiteral("the camera does not start")
                                  : QStringLiteral("the microphone does not start");
                stopPipeHere(pipe);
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
    if (started.cameraCount >= 0)
        _cameraCount = started.cameraCount;
    if (GstElement *pipe = started.pipe.take()) {
        (video ? _videoPipe : _audioPipe) = pipe;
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
    if (generation == _generation[video ? 1 : 0])
        deviceBroke(video, detail);
}

// What a stopped pipeline still had on its way to the UI thread is dropped by its generation.
void GstMediaSource::stopCapture(bool video)
{
    const int kind = video ? 1 : 0;
    if (_gate[kind])
        std::exchange(_gate[kind], nullptr)->close();
    disposePipe(std::exchange(video ? _videoPipe : _audioPipe, nullptr));
    _starting[kind] = false;
    ++_generation[kind];
}

void GstMediaSource::stop()
{
    _retry.stop();
    stopCapture(false);
    stopCapture(true);
    _active = false;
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
    return _active && (_audioPipe || _videoPipe || _starting[0] || _starting[1] || _retry.isActive());
}

void GstMediaSource::fail(const QString &text)
{
    if (!_active)
        return;
    stop();
    Q_EMIT failed(text);
}

void GstMediaSource::dropCamera(const QString &detail)
{
    stopCapture(true);
    _cameraOk = false;
    _videoOn = false;
    _preview.clear();
    if (!_audio) {
        fail(mediaFailure(MediaFailure::Camera, detail));
        return;
    }
    const QString text = mediaFailure(MediaFailure::Camera, detail);
    if (!_readySent) {
        // Nothing has been offered yet: the call becomes a voice call.
        _video = false;
    } else {
        // The peers have a video track already: it carries black, as when the camera is off.
        startCapture(true, QStringLiteral("videotestsrc is-live=true pattern=black"));
    }
    if (!_cameraNoticed) {
        _cameraNoticed = true;
        Q_EMIT notice(text);
    }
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
    if (!_readySent) {
        fail(mediaFailure(MediaFailure::Microphone, detail));
        return;
    }
    // The sound device went away mid-call: a server that restarts comes back
    // within moments, so it is tried again for a while before the call ends.
    qWarning().noquote() << "media: the sound device broke off, trying again:" << detail;
    stopCapture(false);
    _audioFlowing = false;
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
    if (_audioPipe && _audioFlowing) {
        qWarning().noquote() << "media: the sound device is back";
        _retry.stop();
        return;
    }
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
    if (video)
        (*video ? _firstVideo : _firstAudio) = true;
    if (_readySent || !_active || (_audio && !_firstAudio) || (_video && !_firstVideo))
        return;
    _readySent = true;
    Q_EMIT ready();
}

void GstMediaSource::setAudioEnabled(bool enabled)
{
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
    if (!_video || !_active || !_cameraOk || !_devices.videoSource.isEmpty())
        return false;
    // The cameras counted when this one was opened; the next one opens on the media thread.
    if (_cameraCount < 2 || _starting[1])
        return false;
    _camera = (_camera + 1) % _cameraCount;
    stopCapture(true);
    startCapture(true, QString());
    return true;
}
void GstMediaSource::addTarget(bool video, GstElement *appsrc)
{
    std::lock_guard lock(_targetsMutex);
    (video ? _videoTargets : _audioTargets)
        .push_back(Target{GST_ELEMENT(gst_object_ref(appsrc)), AudioAnchor{}});
}

void GstMediaSource::removeTarget(GstElement *appsrc)
{
    std::lock_guard lock(_targetsMutex);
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
    GstSample *sample = gst_app_sink_pull_sample(GST_APP_SINK(sink));
    if (!sample)
        return;
    GstBuffer *buffer = gst_sample_get_buffer(sample);
    // The capture's own time of the buffer: a microphone that hands over
    // seconds at once still says when each part was recorded.
    GstClockTime captured = GST_CLOCK_TIME_NONE;
    if (const GstSegment *segment = gst_sample_get_segment(sample);
        segment && segment->format == GST_FORMAT_TIME && GST_BUFFER_PTS_IS_VALID(buffer))
        captured = gst_segment_to_running_time(segment, GST_FORMAT_TIME, GST_BUFFER_PTS(buffer));
    if (video && !_videoOn)
        buffer = _black;
    {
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
            GstBuffer *copy = gst_buffer_copy(buffer);
            GST_BUFFER_DTS(copy) = GST_CLOCK_TIME_NONE;
            GST_BUFFER_PTS(copy) = GST_CLOCK_TIME_NONE;
            if (!video) {
                // Muted from the first buffer, also while a reopened device is not yet handed over.
                if (!_audioOn)
                    gst_buffer_memset(copy, 0, 0, gst_buffer_get_size(copy));
                const std::optional<GstClockTime> stamp = audioTime(target, captured, copy);
                if (!stamp) {
                    gst_buffer_unref(copy);
                    continue;
                }
                GST_BUFFER_PTS(copy) = *stamp;
            }
            gst_app_src_push_buffer(GST_APP_SRC(target.element), copy);
        }
    }
    gst_sample_unref(sample);
    if (!video)
        _audioFlowing = true;
    if (!_firstPosted[video ? 1 : 0].exchange(true))
        postTo(this, [this, video] { gotFirst(video); });
}

// Capture thread, under the targets' lock: the peer's running time for a
// captured audio buffer (see audioStamp).
std::optional<GstClockTime> GstMediaSource::audioTime(Target &target, GstClockTime captured,
                                                      GstBuffer *buffer)
{
    GstClock *clock = gst_element_get_clock(target.element);
    if (!clock)
        return GST_CLOCK_TIME_NONE;
    const GstClockTime clockNow = gst_clock_get_time(clock);
    gst_object_unref(clock);
    const GstClockTime base = gst_element_get_base_time(target.element);
    const GstClockTime now = clockNow > base ? clockNow - base : 0;
    const GstClockTime duration =
        GST_BUFFER_DURATION_IS_VALID(buffer)
            ? GST_BUFFER_DURATION(buffer)
            : gst_util_uint64_scale(gst_buffer_get_size(buffer) / 2, GST_SECOND, 48000);
    return audioStamp(target.anchor, now, captured, duration);
}

// Capture thread.
void GstMediaSource::onPreview(GstElement *sink)
{
    GstSample *sample = gst_app_sink_pull_sample(GST_APP_SINK(sink));
    if (!sample)
        return;
    // While the camera is off the peers get black, and so does the preview.
    if (_videoOn) {
        GstBuffer *buffer = gst_sample_get_buffer(sample);
        GstMapInfo map;
        if (gst_buffer_map(buffer, &map, GST_MAP_READ)) {
            const int w = _devices.videoWidth, h = _devices.videoHeight;
            if (map.size >= gsize(w) * gsize(h) * 4)
                _preview.deliver(QImage(map.data, w, h, w * 4, QImage::Format_RGB32).copy());
            gst_buffer_unmap(buffer, &map);
        }
        if (!_videoOn)
            _preview.clear();
    }
    gst_sample_unref(sample);
}

} // namespace tivu

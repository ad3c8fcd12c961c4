/*
 * Runs a QR scan as one GStreamer pipeline: a camera or a given source, converted, passed through
 * the decoder element, turned into BGRx and ended in an app sink whose frames go to the scanner's
 * RtcVideoFrames. start() checks that the decoder exists, then builds and starts the pipeline on
 * the media thread and takes it back on the UI thread. A generation number and a CallbackGate keep
 * stale openings and a stopped scanner from hearing streaming-thread callbacks. Decoder element
 * messages become detected() on the UI thread; bus errors become failed(), emitted once and
 * deferred.
 */
#include "platform/media/gst_qr_scanner.h"

#include "platform/media/gst_support.h"
#include "platform/media/media_texts.h"
#include "platform/webrtc.h"

#include <gst/app/gstappsink.h>

#include <QImage>
#include <QTimer>

namespace tivu
{

namespace
{

// The first camera of the device monitor as an element, or null.
GstElement *firstCamera()
{
    GstDeviceMonitor *monitor = gst_device_monitor_new();
    gst_device_monitor_add_filter(monitor, "Video/Source", nullptr);
    GList *devices = gst_device_monitor_get_devices(monitor);
    GstElement *camera = nullptr;
    // Stops at the first device that yields an element; a device whose element cannot be created
    // is skipped, so a later camera can still be used.
    for (GList *d = devices; d && !camera; d = d->next)
        camera = gst_device_create_element(static_cast<GstDevice *>(d->data), nullptr);
    g_list_free_full(devices, gst_object_unref);
    gst_object_unref(monitor);
    return camera;
}

// The codes' texts from the decoder's element messages.
QString symbolOf(GstMessage *message)
{
    const GstStructure *s = gst_message_get_structure(message);
    if (!s || !gst_structure_has_name(s, "barcode"))
        return QString();
    const gchar *symbol = gst_structure_get_string(s, "symbol");
    return symbol ? QString::fromUtf8(symbol) : QString();
}

} // namespace

GstQrScanner::GstQrScanner(GstQrSource source, QObject *parent)
    : QrScanner(parent), _source(std::move(source)), _frames(new RtcVideoFrames(this))
{
    ensureGstInit();
}

GstQrScanner::~GstQrScanner()
{
    stop();
}

// What the media thread hands back from opening the camera.
struct QrStart {
    OwnedPipe pipe;
    QString code;
    QString details;
};

void GstQrScanner::start()
{
    // Once fail() has run, start() returns at once: nothing here clears _failed, so a failed
    // scanner stays failed.
    if (_pipe || _starting || _failed)
        return;
    // Looking the factory up here fails fast on the UI thread with the decoder's name; otherwise a
    // missing decoder would only end as the generic camera-not-ready text from the media thread.
    GstElementFactory *decoder = gst_element_factory_find(_source.decoder.toUtf8().constData());
    if (!decoder) {
        fail(noDecoder(), mediatexts::qrNoDecoder().arg(_source.decoder));
        return;
    }
    gst_object_unref(decoder);
    const int generation = ++_generation;
    auto gate = std::make_shared<CallbackGate>(this);
    _gate = gate;
    _starting = true;
    // Listing and opening the camera can block: it happens on the media thread.
    mediaCall<QrStart>(
        this, [source = _source, generation, gate] { return openCamera(source, generation, gate); },
        [this, generation](QrStart &started) {
            // A stop() or a newer start() has bumped _generation since this opening; the pipe is
            // then left in started.pipe, and OwnedPipe disposes it when the result is destroyed.
            if (generation != _generation)
                return;
            _starting = false;
            _pipe = started.pipe.take();
            if (!_pipe)
                fail(started.code, started.details);
        });
}

// Media thread.
QrStart GstQrScanner::openCamera(const GstQrSource &source, int generation,
                                 const std::shared_ptr<CallbackGate> &gate)
{
    QrStart out;
    out.code = cameraError();
    GstElement *camera = nullptr;
    if (source.source.isEmpty()) {
        camera = firstCamera();
        if (!camera) {
            out.code = noCamera();
            out.details = mediatexts::qrNoCamera();
            return out;
        }
    }
    const QString chain = QStringLiteral(" ! videoconvert ! %1 name=decoder ! videoconvert"
                                         " ! video/x-raw,format=BGRx ! appsink name=view sync=false"
                                         " max-buffers=1 drop=true")
                              .arg(source.decoder);
    // With a device, an identity named camslot holds its place and the camera element is linked
    // into it afterwards; with a source fragment, that fragment heads the chain directly.
    const QString description = (camera ? QStringLiteral("identity name=camslot") : source.source) + chain;
    GError *err = nullptr;
    GstElement *pipe = gst_parse_launch(description.toUtf8().constData(), &err);
    // gst_parse_launch can return a pipeline together with a recoverable error; any error is
    // treated as failure and that pipeline is dropped.
    if (err) {
        g_error_free(err);
        if (pipe) {
            gst_object_unref(pipe);
            pipe = nullptr;
        }
    }
    if (!pipe) {
        if (camera)
            gst_object_unref(camera);
        out.details = mediatexts::qrCameraNotReady();
        return out;
    }
    // linkIntoSlot has added camera to the pipe whatever the outcome, so unreffing the pipe frees
    // it too.
    if (camera && !linkIntoSlot(pipe, camera, "camslot")) {
        gst_object_unref(pipe);
        out.details = mediatexts::qrCameraUnusable();
        return out;
    }
    // No end detail is passed, so an end of stream is not reported; only bus errors reach the
    // broke callback, which runs on the UI thread.
    watchPipeBus<GstQrScanner>(
        pipe, gate, generation,
        [](GstQrScanner *scanner, int gen, const QString &) {
            if (gen == scanner->_generation)
                scanner->fail(cameraError(), mediatexts::qrCameraNoPicture());
        },
        QString(),
        [](GstQrScanner *scanner, int gen, GstMessage *message) {
            // Empty codes are reported as well: the page decides what counts.
            const GstStructure *s = gst_message_get_structure(message);
            if (!s || !gst_structure_has_name(s, "barcode"))
                return;
            const QString symbol = symbolOf(message);
            // The streaming thread posts rather than emits; the generation and _failed checks run
            // on the UI thread, where those fields are changed.
            postTo(scanner, [scanner, gen, symbol] {
                if (gen == scanner->_generation && !scanner->_failed)
                    Q_EMIT scanner->detected({symbol});
            });
        });
    watchAppSink<GstQrScanner>(pipe, "view", gate,
                               [](GstQrScanner *scanner, GstElement *sink) { scanner->onSample(sink); });
    if (gst_element_set_state(pipe, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) {
        disposePipe(pipe);
        out.details = mediatexts::qrCameraNotStarted();
        return out;
    }
    out.pipe = OwnedPipe(pipe);
    return out;
}

void GstQrScanner::stop()
{
    // Closing the gate waits for a streaming callback already inside it, so none runs against this
    // scanner after stop().
    if (_gate)
        std::exchange(_gate, nullptr)->close();
    // An opening under way is dropped when it comes back.
    ++_generation;
    _starting = false;
    disposePipe(std::exchange(_pipe, nullptr));
}

void GstQrScanner::fail(const QString &code, const QString &details)
{
    if (_failed)
        return;
    // Only the first failure is emitted; later ones, such as a queued bus error, return above.
    _failed = true;
    stop();
    // Never from inside start(): the caller connects first, then starts.
    QTimer::singleShot(0, this, [this, code, details] { Q_EMIT failed(code, details); });
}

// Streaming thread.
void GstQrScanner::onSample(GstElement *sink)
{
    GstSample *sample = gst_app_sink_pull_sample(GST_APP_SINK(sink));
    if (!sample)
        return;
    GstCaps *caps = gst_sample_get_caps(sample);
    const GstStructure *st = caps && gst_caps_get_size(caps) > 0 ? gst_caps_get_structure(caps, 0) : nullptr;
    int w = 0, h = 0;
    GstBuffer *buffer = gst_sample_get_buffer(sample);
    GstMapInfo map;
    // BGRx rows are 4 bytes a pixel with no padding.
    if (st && gst_structure_get_int(st, "width", &w) && gst_structure_get_int(st, "height", &h) && w > 0 &&
        h > 0 && buffer && gst_buffer_map(buffer, &map, GST_MAP_READ)) {
        // The size check guards the QImage view: at 640x480 the buffer must hold at least
        // 640*480*4 = 1,228,800 bytes. copy() detaches the picture from the mapped memory, which
        // is unmapped and released just below; on a little-endian machine Format_RGB32 reads BGRx
        // bytes as they are.
        if (map.size >= gsize(w) * gsize(h) * 4)
            _frames->deliver(QImage(map.data, w, h, w * 4, QImage::Format_RGB32).copy());
        gst_buffer_unmap(buffer, &map);
    }
    gst_sample_unref(sample);
}

} // namespace tivu

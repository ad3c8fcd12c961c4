/*
 * Decodes a peer's RTP into pictures and sound. decoderFor gives the connection a bin to link:
 * video frames go from an appsink straight to RtcVideoFrames, and decoded audio is copied into a
 * separate sound-output pipeline. That output is opened through mediaCall, and each attempt
 * carries a generation number, so results and bus errors from older attempts are ignored. When the
 * output breaks, _playRetry tries again until it comes back or deviceRetryMs passes, and then
 * failed() is emitted. _playMutex guards _playPipe and _playSrc between the UI thread and the
 * streaming thread that calls play.
 */
#include "platform/media/gst_peer_playback.h"

#include "platform/media/gst_support.h"
#include "platform/media_failure.h"

#include <QDebug>

#include <gst/app/gstappsink.h>
#include <gst/app/gstappsrc.h>

#include <utility>

namespace tivu
{

namespace
{
// What the peer's decoded audio is handed to the sound output as.
constexpr const char *kPlayCaps = "audio/x-raw,format=S16LE,layout=interleaved,rate=48000,channels=2";
} // namespace

GstPeerPlayback::GstPeerPlayback(const GstRtcDevices &devices, QObject *parent)
    : QObject(parent), _devices(devices)
{
    // Nothing is opened here; the sound output starts with the first audio decoder.
    _playRetry.setInterval(kDeviceRetryStepMs);
    connect(&_playRetry, &QTimer::timeout, this, &GstPeerPlayback::retryPlayback);
}

GstPeerPlayback::~GstPeerPlayback()
{
    close();
}

GstPeerPlayback::Decoder GstPeerPlayback::decoderFor(const QString &media, const QString &codec)
{
    // Only the two codecs we offer get a decoder; anything else is swallowed.
    QString chain = QStringLiteral("fakesink sync=false async=false");
    // Decoder.known is false for the discarding bin. Its fakesink never waits to preroll, so it
    // cannot hold up the pipeline's state change.
    Decoder out;
    bool audio = false;
    // The codec is compared in upper case, as onRemotePad passes it.
    if (media == QLatin1String("audio") && codec == QLatin1String("OPUS")) {
        chain = QStringLiteral("queue ! rtpopusdepay ! opusdec name=dec ! audioconvert ! audioresample ! %1"
                               " ! appsink name=asink sync=false")
                    .arg(QLatin1String(kPlayCaps));
        out.known = true;
        audio = true;
    } else if (media == QLatin1String("video") && codec == QLatin1String("VP8")) {
        chain = QStringLiteral(
            "queue ! rtpvp8depay ! vp8dec name=dec ! videoconvert ! videoscale"
            " ! video/x-raw,format=BGRx ! appsink name=vsink sync=false max-buffers=1 drop=true");
        out.video = true;
        out.known = true;
    }
    out.bin = gstParseBin(chain, &out.error);
    if (!out.bin)
        return out;
    GstElement *bin = out.bin;
    if (out.known) {
        GstElement *dec = gst_bin_get_by_name(GST_BIN(bin), "dec");
        GstPad *decSrc = gst_element_get_static_pad(dec, "src");
        // Decoded buffers are counted at the decoder's output, which decodedAudioFrames and
        // decodedVideoFrames report.
        countBuffers(decSrc, out.video ? &_videoFrames : &_audioFrames);
        gst_object_unref(decSrc);
        gst_object_unref(dec);
    }
    if (out.video) {
        GstElement *vsink = gst_bin_get_by_name(GST_BIN(bin), "vsink");
        GstAppSinkCallbacks callbacks{};
        // Frames are checked to be 1 to 4096 pixels a side, and BGRx needs 4 bytes per pixel with
        // stride w*4. For example, 640x480 needs 1,228,800 bytes. The image is copied because the
        // buffer is unmapped right after.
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
        gst_app_sink_set_callbacks(GST_APP_SINK(vsink), &callbacks, &_video, nullptr);
        gst_object_unref(vsink);
    }
    if (audio) {
        GstElement *asink = gst_bin_get_by_name(GST_BIN(bin), "asink");
        GstAppSinkCallbacks callbacks{};
        callbacks.new_sample = [](GstAppSink *sink, gpointer self) -> GstFlowReturn {
            if (GstSample *sample = gst_app_sink_pull_sample(sink)) {
                static_cast<GstPeerPlayback *>(self)->play(gst_sample_get_buffer(sample));
                gst_sample_unref(sample);
            }
            return GST_FLOW_OK;
        };
        gst_app_sink_set_callbacks(GST_APP_SINK(asink), &callbacks, this, nullptr);
        gst_object_unref(asink);
        // No second output is started while one runs, is opening, or is waiting on a retry.
        if (!_playPipe && !_playStarting && !_playRetry.isActive())
            startPlayback();
    }
    return out;
}

// What the media thread hands back from opening the sound output.
struct PlaybackStart {
    OwnedPipe pipe;
    QString error;
};

void GstPeerPlayback::startPlayback()
{
    // The new generation makes results and bus errors from earlier attempts stale.
    const int generation = ++_playGeneration;
    // The gate goes to the bus watch and is closed in stopPlayback, so a stopped pipeline's
    // messages no longer reach this object.
    auto gate = std::make_shared<CallbackGate>(this);
    _playGate = gate;
    _playStarting = true;
    const QString description =
        QStringLiteral(
            "appsrc name=src is-live=true do-timestamp=true format=time max-bytes=400000 caps=\"%1\""
            " ! queue max-size-time=500000000 leaky=downstream ! audioconvert ! audioresample ! %2")
            .arg(QLatin1String(kPlayCaps), _devices.audioSink);
    mediaCall<PlaybackStart>(
        this,
        [description, generation, gate] {
            PlaybackStart out;
            // The parse error is not kept; a fixed message stands in for it.
            GstElement *pipe = gst_parse_launch(description.toUtf8().constData(), nullptr);
            if (!pipe) {
                out.error = QStringLiteral("the sound output cannot be built");
                return out;
            }
            watchPipeBus<GstPeerPlayback>(pipe, gate, generation,
                                          [](GstPeerPlayback *playback, int gen, const QString &detail) {
                                              playback->playbackBroke(gen, detail);
                                          });
            if (gst_element_set_state(pipe, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) {
                out.error = QStringLiteral("the sound output does not start");
                // A pipeline that cannot reach PLAYING is stopped right there and never handed
                // back.
                stopPipeHere(pipe);
                return out;
            }
            out.pipe = OwnedPipe(pipe);
            return out;
        },
        [this, generation](PlaybackStart &started) { playbackStarted(generation, started); });
}

void GstPeerPlayback::playbackStarted(int generation, PlaybackStart &started)
{
    // Closed or broken off meanwhile: the pipeline goes back to be disposed.
    if (_closed || generation != _playGeneration)
        return;
    _playStarting = false;
    // Takes the pipeline out of OwnedPipe, so from here this object disposes it.
    if (GstElement *pipe = started.pipe.take()) {
        GstElement *src = gst_bin_get_by_name(GST_BIN(pipe), "src");
        {
            std::lock_guard lock(_playMutex);
            _playPipe = pipe;
            _playSrc = src;
        }
        if (_playRetry.isActive()) {
            qWarning().noquote() << "media: the sound output is back";
            _playRetry.stop();
        }
        return;
    }
    // During a retry series a failed attempt is only logged, and the timer tries again; otherwise
    // the series starts.
    _playError = started.error;
    if (_playRetry.isActive())
        qWarning().noquote() << "media: the sound output is still gone:" << started.error;
    else
        playbackBroke(generation, started.error);
}

void GstPeerPlayback::stopPlayback()
{
    // The gate closes before the pipeline goes, so its late bus messages are dropped.
    if (_playGate)
        std::exchange(_playGate, nullptr)->close();
    _playStarting = false;
    GstElement *pipe = nullptr;
    {
        std::lock_guard lock(_playMutex);
        pipe = std::exchange(_playPipe, nullptr);
        // The appsrc is released under the lock, so play never pushes into it after this point.
        if (_playSrc)
            gst_object_unref(std::exchange(_playSrc, nullptr));
    }
    // Disposal runs outside the lock, so play is not blocked meanwhile.
    disposePipe(pipe);
}

void GstPeerPlayback::playbackBroke(int generation, const QString &detail)
{
    if (_closed || generation != _playGeneration)
        return;
    // As with the microphone: the sound output is tried again for a while.
    qWarning().noquote() << "media: the sound output broke off, trying again:" << detail;
    _playError = detail;
    // The bump makes the failing attempt's later messages and results stale.
    ++_playGeneration;
    stopPlayback();
    // _playLostFor starts only at the first break of a series, so the deadline counts from the
    // first loss.
    if (!_playRetry.isActive()) {
        _playLostFor.start();
        _playRetry.start();
    }
}

void GstPeerPlayback::retryPlayback()
{
    if (_closed) {
        _playRetry.stop();
        return;
    }
    // Gives up once deviceRetryMs has passed since the output was first lost.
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
void GstPeerPlayback::play(GstBuffer *buffer)
{
    std::lock_guard lock(_playMutex);
    if (!_playSrc)
        return;
    // The sample is unreffed by the caller, while the appsrc takes ownership of what it is given,
    // so a copy is pushed. Its timestamps are cleared so the output's do-timestamp restamps it on
    // that pipeline's clock.
    GstBuffer *copy = gst_buffer_copy(buffer);
    GST_BUFFER_PTS(copy) = GST_CLOCK_TIME_NONE;
    GST_BUFFER_DTS(copy) = GST_CLOCK_TIME_NONE;
    gst_app_src_push_buffer(GST_APP_SRC(_playSrc), copy);
}

void GstPeerPlayback::close()
{
    if (_closed)
        return;
    _closed = true;
    // The timer stops before the output, so no retry starts a new one.
    _playRetry.stop();
    stopPlayback();
}

} // namespace tivu

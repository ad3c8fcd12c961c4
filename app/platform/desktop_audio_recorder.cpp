/*
 * Records the microphone into a file in one of two formats and reports the outcome through
 * started() and finished() on a later event-loop turn. start() moves the phase from Idle to
 * Starting, picks a GStreamer microphone device, and branches either to a WAV path (a Qt audio
 * source writing raw samples after a placeholder header) or to an AAC path (a GStreamer pipeline
 * ending in an MP4 muxer). The phase becomes Recording once audio flows. stop() either rewrites
 * the WAV header at once or sends end-of-stream and waits up to five seconds for the muxer.
 * reset() tears down whatever exists, and deferred calls run in the context of _deferred.
 */
#include "platform/desktop_audio_recorder.h"

#include "platform/gst_support.h"
#include "platform/media_failure.h"

#include <QAudioDevice>
#include <QAudioSource>
#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QMediaDevices>
#include <QTimer>
#include <QtEndian>

namespace tivu
{

namespace
{
// The WAV path records 16000 samples a second of one 16-bit channel, which is 32000 bytes of data
// a second.
constexpr quint32 kWavRate = 16000;
constexpr quint16 kWavChannels = 1;
constexpr quint16 kWavBits = 16;
// 12 bytes of RIFF head, 24 of fmt chunk and 8 of data chunk head: 12 + 24 + 8 = 44.
constexpr int kWavHeaderSize = 44;

// Appends v as four bytes, least significant first, as RIFF requires for every number in the
// header.
void putLe32(QByteArray &b, quint32 v)
{
    char d[4];
    qToLittleEndian(v, d);
    b.append(d, 4);
}

void putLe16(QByteArray &b, quint16 v)
{
    char d[2];
    qToLittleEndian(v, d);
    b.append(d, 2);
}
} // namespace

// blockAlign is the bytes of one frame: for 1 channel of 16 bits it is 1 × 16/8 = 2, so the byte
// rate written below is 16000 × 2 = 32000.
QByteArray wavHeader(quint32 dataBytes, quint32 sampleRate, quint16 channels, quint16 bitsPerSample)
{
    const quint16 blockAlign = quint16(channels * (bitsPerSample / 8));
    QByteArray h;
    h.reserve(kWavHeaderSize);
    h.append("RIFF", 4);
    // The RIFF size counts everything after its own 8 bytes: the 36 remaining header bytes plus
    // the samples, e.g. 36 + 32000 for one second.
    putLe32(h, 36 + dataBytes);
    h.append("WAVE", 4);
    h.append("fmt ", 4);
    // Size of the fmt chunk body for plain PCM.
    putLe32(h, 16);
    putLe16(h, 1); // PCM
    putLe16(h, channels);
    putLe32(h, sampleRate);
    putLe32(h, sampleRate * blockAlign);
    putLe16(h, blockAlign);
    putLe16(h, bitsPerSample);
    h.append("data", 4);
    putLe32(h, dataBytes);
    return h;
}

DesktopAudioRecorder::DesktopAudioRecorder(QObject *parent) : AudioRecorder(parent) {}

DesktopAudioRecorder::~DesktopAudioRecorder()
{
    // A recording cut short by the end of the program leaves no half-written file behind.
    const bool active = _phase != Phase::Idle;
    // The phase is read before reset(), which sets it back to Idle; reset() also closes the file
    // before it is removed.
    reset();
    if (active)
        QFile::remove(_path);
}

bool DesktopAudioRecorder::hasPermission()
{
    // The desktop asks no permission for the microphone: a missing or busy
    // one is said, in the user's words, when recording starts.
    return true;
}

bool DesktopAudioRecorder::isRecording() const
{
    return _phase == Phase::Recording;
}

void DesktopAudioRecorder::start(const QString &path, RecordFormat format)
{
    // A second start is refused without touching the running recording; the refusal is deferred
    // like every other started().
    if (_phase != Phase::Idle) {
        QTimer::singleShot(0, &_deferred, [this] {
            Q_EMIT started(false,
                           mediaFailure(MediaFailure::Microphone, QStringLiteral("already recording")));
        });
        return;
    }
    // Starting marks the recorder busy from here, so a repeated start() is refused even before any
    // audio flows.
    _phase = Phase::Starting;
    _format = format;
    _path = path;
    _cancelled = false;
    // Only a real input: the monitor of an output would record what the speakers play.
    GstDevice *microphone = chooseMicrophone();
    if (!microphone) {
        failStart(mediaFailure(MediaFailure::Microphone,
                               QStringLiteral("no microphone (monitors of outputs are not taken)")));
        return;
    }
    if (format == RecordFormat::WavMono16k)
        startWav(microphone);
    else
        startAac(microphone);
    // Both branches take what they need from the device before it is released here.
    gst_object_unref(microphone);
}

// Tears everything down, deletes any partial file and reports failure on a later turn, so the
// caller sees started(false) only after start() has returned.
void DesktopAudioRecorder::failStart(const QString &error)
{
    reset();
    // _path survives reset(), so the file just closed can still be removed.
    QFile::remove(_path);
    QTimer::singleShot(0, &_deferred, [this, error] { Q_EMIT started(false, error); });
}

// Releases each resource that exists, whatever the phase, and returns to Idle; every pointer is
// nulled, so a second call does nothing.
void DesktopAudioRecorder::reset()
{
    if (_source) {
        _source->disconnect(this);
        _source->stop();
        // deleteLater rather than delete: reset() can run from inside the source's own
        // stateChanged handler via failStart().
        _source->deleteLater();
        _source = nullptr;
    }
    if (_file) {
        _file->close();
        delete _file;
        _file = nullptr;
    }
    if (_pipeline) {
        // After NULL no streaming thread calls back any more.
        stopPipeHere(_pipeline);
        _pipeline = nullptr;
    }
    if (_eosTimer) {
        _eosTimer->stop();
        _eosTimer->deleteLater();
        _eosTimer = nullptr;
    }
    _phase = Phase::Idle;
}

void DesktopAudioRecorder::startWav(GstDevice *microphone)
{
    QAudioFormat fmt;
    fmt.setSampleRate(int(kWavRate));
    fmt.setChannelCount(kWavChannels);
    fmt.setSampleFormat(QAudioFormat::Int16);
    // Qt's default input may be the monitor of an output: take Qt's entry of the chosen microphone.
    const QString name = gstDeviceName(microphone);
    // With no name, Qt's default input is taken; with a name, only an exact id match counts, else
    // device stays null and the start fails.
    QAudioDevice device = name.isEmpty() ? QMediaDevices::defaultAudioInput() : QAudioDevice();
    for (const QAudioDevice &input : QMediaDevices::audioInputs()) {
        if (!name.isEmpty() && QString::fromUtf8(input.id()) == name)
            device = input;
    }
    if (device.isNull()) {
        failStart(
            mediaFailure(MediaFailure::Microphone, QStringLiteral("%1 is not offered to Qt").arg(name)));
        return;
    }
    if (!device.isFormatSupported(fmt)) {
        failStart(mediaFailure(MediaFailure::Microphone,
                               QStringLiteral("the microphone cannot record 16 kHz mono")));
        return;
    }
    // The header goes out with a zero data size; finishWav() rewrites it once the length is known.
    // A short write counts as failure.
    _file = new QFile(_path);
    if (!_file->open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        _file->write(wavHeader(0, kWavRate, kWavChannels, kWavBits)) != kWavHeaderSize) {
        failStart(mediaFailure(MediaFailure::Recording, QStringLiteral("cannot write %1").arg(_path)));
        return;
    }
    _source = new QAudioSource(device, fmt, this);
    // The source may change state from inside start(); started() always follows on a later turn.
    auto recording = [this] {
        _phase = Phase::Recording;
        // Checked again because stop() or a failure may come between the transition and this
        // deferred call.
        QTimer::singleShot(0, &_deferred, [this] {
            if (_phase == Phase::Recording)
                Q_EMIT started(true, QString());
        });
    };
    // Handles state changes while still Starting; an error reported by the source fails the start,
    // reaching the active state completes it.
    connect(_source, &QAudioSource::stateChanged, this, [this, recording](QAudio::State state) {
        if (_phase != Phase::Starting)
            return;
        if (_source->error() != QAudio::NoError)
            failStart(mediaFailure(MediaFailure::Microphone,
                                   QStringLiteral("audio source error %1").arg(int(_source->error()))));
        else if (state == QAudio::ActiveState)
            recording();
    });
    _source->start(_file);
    // The handler above may already have run inside start() and failed or reached Recording; then
    // nothing remains to do.
    if (_phase != Phase::Starting)
        return;
    if (_source->error() != QAudio::NoError) {
        failStart(mediaFailure(MediaFailure::Microphone,
                               QStringLiteral("audio source error %1").arg(int(_source->error()))));
        return;
    }
    // The source may be active without any signal having arrived; then the transition is made
    // here.
    if (_source->state() == QAudio::ActiveState)
        recording();
}

// Serves both a normal stop and a stop during Starting; with _cancelled set the file is discarded.
void DesktopAudioRecorder::finishWav()
{
    _source->disconnect(this);
    _source->stop();
    // Data bytes are the file size less the header: one second gives 32044 - 44 = 32000. Zero or
    // less means nothing was recorded.
    const qint64 data = _file->size() - kWavHeaderSize;
    bool ok = data > 0 && !_cancelled;
    if (ok) {
        // Sizes are known only now; a partly written header would make the file unreadable.
        ok = _file->seek(0) &&
             _file->write(wavHeader(quint32(data), kWavRate, kWavChannels, kWavBits)) == kWavHeaderSize &&
             _file->flush();
    }
    // reset() closes the file before a failed result is removed.
    reset();
    if (!ok)
        QFile::remove(_path);
    const QString result = ok ? _path : QString();
    QTimer::singleShot(0, &_deferred, [this, result] { Q_EMIT finished(result); });
}

void DesktopAudioRecorder::startAac(GstDevice *microphone)
{
    ensureGstInit();
    _aacError = false;
    GError *error = nullptr;
    // Converts and resamples whatever the microphone gives into 44.1 kHz stereo, encodes AAC at
    // 128 kbit/s and muxes into MP4; the source element is added below because it depends on the
    // device.
    _pipeline =
        gst_parse_launch("audioconvert name=conv ! audioresample"
                         " ! audio/x-raw,rate=44100,channels=2 ! queue"
                         " ! voaacenc name=enc bitrate=128000 ! aacparse ! mp4mux ! filesink name=out",
                         &error);
    if (!_pipeline) {
        failStart(mediaFailure(MediaFailure::Unavailable,
                               QString::fromUtf8(error ? error->message : "AAC recording is not available")));
        if (error)
            g_error_free(error);
        return;
    }
    GstElement *out = gst_bin_get_by_name(GST_BIN(_pipeline), "out");
    // The path is handed to the file sink in the local 8-bit encoding.
    g_object_set(out, "location", _path.toLocal8Bit().constData(), nullptr);
    gst_object_unref(out);
    GstElement *input = gst_device_create_element(microphone, nullptr);
    GstElement *conv = gst_bin_get_by_name(GST_BIN(_pipeline), "conv");
    // The device element is added to the pipeline and linked into the converter named conv.
    const bool linked = input && gst_bin_add(GST_BIN(_pipeline), input) && gst_element_link(input, conv);
    gst_object_unref(conv);
    if (!linked) {
        failStart(mediaFailure(MediaFailure::Microphone, QStringLiteral("the microphone gives no element")));
        return;
    }

    // Both run on streaming threads: they only hand over to the UI thread.
    GstBus *bus = gst_element_get_bus(_pipeline);
    gst_bus_set_sync_handler(
        bus,
        [](GstBus *, GstMessage *message, gpointer self) -> GstBusSyncReply {
            auto *rec = static_cast<DesktopAudioRecorder *>(self);
            if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_ERROR) {
                const QString text = gstErrorText(message);
                postTo(&rec->_deferred, [rec, text] {
                    // Once set, any later finish discards the file.
                    rec->_aacError = true;
                    // An error while Starting fails the start; later it ends the recording and the
                    // partial file is removed.
                    if (rec->_phase == Phase::Starting) {
                        rec->failStart(mediaFailure(MediaFailure::Microphone, text));
                    } else if (rec->_phase != Phase::Idle) {
                        qWarning().noquote() << "media: recording broke off:" << text;
                        rec->finishAac(false);
                    }
                });
            } else if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_EOS) {
                postTo(&rec->_deferred, [rec] {
                    // End-of-stream only matters after stop(): it means the muxer has finished the
                    // file.
                    if (rec->_phase == Phase::Stopping)
                        rec->finishAac(true);
                });
            }
            return GST_BUS_DROP;
        },
        this, nullptr);
    gst_object_unref(bus);
    GstElement *enc = gst_bin_get_by_name(GST_BIN(_pipeline), "enc");
    GstPad *pad = gst_element_get_static_pad(enc, "sink");
    // A one-shot probe on the encoder input: the first buffer there shows that audio flows, and
    // the probe then removes itself.
    gst_pad_add_probe(
        pad, GST_PAD_PROBE_TYPE_BUFFER,
        [](GstPad *, GstPadProbeInfo *, gpointer self) -> GstPadProbeReturn {
            auto *rec = static_cast<DesktopAudioRecorder *>(self);
            postTo(&rec->_deferred, [rec] {
                // _pipeline is checked because a failure or stop may have torn the pipeline down
                // before this call runs.
                if (rec->_phase == Phase::Starting && rec->_pipeline) {
                    rec->_phase = Phase::Recording;
                    Q_EMIT rec->started(true, QString());
                }
            });
            return GST_PAD_PROBE_REMOVE;
        },
        this, nullptr);
    gst_object_unref(pad);
    gst_object_unref(enc);
    // A failure that shows up after this call returns reaches the bus handler instead.
    if (gst_element_set_state(_pipeline, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE)
        failStart(mediaFailure(MediaFailure::Microphone, QStringLiteral("the AAC pipeline does not start")));
}

void DesktopAudioRecorder::finishAac(bool complete)
{
    // A usable file needs the end of stream, no pipeline error, no cancel and a non-empty file;
    // callers are already on a later turn, so finished() is emitted directly.
    const bool ok = complete && !_aacError && !_cancelled && QFileInfo(_path).size() > 0;
    reset();
    if (!ok)
        QFile::remove(_path);
    Q_EMIT finished(ok ? _path : QString());
}

void DesktopAudioRecorder::stop()
{
    // Idle and Stopping ignore the call, so a repeated stop() does nothing.
    switch (_phase) {
    case Phase::Idle:
    case Phase::Stopping:
        return;
    case Phase::Starting:
        // For WAV, finishWav() sees _cancelled and discards the file.
        _cancelled = true;
        break;
    case Phase::Recording:
        break;
    }
    // WAV needs no draining: the header is rewritten at once.
    if (_format == RecordFormat::WavMono16k) {
        finishWav();
        return;
    }
    if (_phase == Phase::Starting) {
        // Nothing recorded yet: nothing to finalise.
        reset();
        QFile::remove(_path);
        QTimer::singleShot(0, &_deferred, [this] { Q_EMIT finished(QString()); });
        return;
    }
    // The muxer writes the file's index when the end of the stream reaches it.
    _phase = Phase::Stopping;
    gst_element_send_event(_pipeline, gst_event_new_eos());
    // If the end of stream does not come back within 5 s, the recording ends as incomplete and the
    // file is removed.
    _eosTimer = new QTimer(this);
    _eosTimer->setSingleShot(true);
    connect(_eosTimer, &QTimer::timeout, this, [this] { finishAac(false); });
    _eosTimer->start(5000);
}

} // namespace tivu

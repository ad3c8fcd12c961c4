#include "platform/media/desktop_audio_recorder.h"

#include "platform/media/gst_support.h"
#include "platform/media_failure.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QTimer>
#include <QtEndian>

#include <atomic>
#include <utility>

namespace tivu
{

namespace
{
constexpr quint32 kWavRate = 16000;
constexpr quint16 kWavChannels = 1;
constexpr quint16 kWavBits = 16;
constexpr int kWavHeaderSize = 44;
constexpr int kDefaultStopLimitMs = 5000;
int g_stopLimitMs = kDefaultStopLimitMs;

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

QByteArray wavHeader(quint32 dataBytes, quint32 sampleRate, quint16 channels, quint16 bitsPerSample)
{
    const quint16 blockAlign = quint16(channels * (bitsPerSample / 8));
    QByteArray h;
    h.reserve(kWavHeaderSize);
    h.append("RIFF", 4);
    putLe32(h, 36 + dataBytes);
    h.append("WAVE", 4);
    h.append("fmt ", 4);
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

// One recording, shared by the UI thread and the media threads.
struct RecordingSession {
    QString path;
    RecordFormat format = RecordFormat::AacM4a;
    // Set once the UI thread has let the recording go: a start still running
    // on the media thread stops there.
    std::atomic<bool> cancelled{false};
    std::atomic<bool> firstBuffer{false};
    // What the pipeline's threads reach the recorder through.
    std::shared_ptr<CallbackGate> gate;
};

namespace
{

using Session = std::shared_ptr<RecordingSession>;

gpointer sessionData(const Session &s)
{
    return new Session(s);
}

void releaseSession(gpointer data)
{
    delete static_cast<Session *>(data);
}

bool patchWavHeader(const QString &path, qint64 dataBytes)
{
    QFile f(path);
    return f.open(QIODevice::ReadWrite | QIODevice::ExistingOnly) &&
           f.write(wavHeader(quint32(dataBytes), kWavRate, kWavChannels, kWavBits)) == kWavHeaderSize &&
           f.flush();
}

} // namespace

// What the media thread hands back from opening the microphone: the running
// pipeline, or the user's text of why not. A file nobody takes is removed.
struct RecordingStart {
    // A file removed when nobody took it.
    struct DropFile {
        QString path;
        DropFile() = default;
        DropFile(DropFile &&other) noexcept : path(std::exchange(other.path, QString())) {}
        DropFile &operator=(DropFile &&other) noexcept
        {
            std::swap(path, other.path);
            return *this;
        }
        ~DropFile()
        {
            if (!path.isEmpty())
                QFile::remove(path);
        }
    };
    OwnedPipe pipe;
    DropFile file;
    QString error;
};

DesktopAudioRecorder::DesktopAudioRecorder(QObject *parent) : AudioRecorder(parent) {}

DesktopAudioRecorder::~DesktopAudioRecorder()
{
    // A recording cut short by the end of the program leaves no half-written file behind.
    const QString path = _phase != Phase::Idle && _session ? _session->path : QString();
    reset();
    if (!path.isEmpty())
        QFile::remove(path);
}

int DesktopAudioRecorder::stopLimitMs()
{
    return g_stopLimitMs;
}

void DesktopAudioRecorder::setStopLimitMs(int ms)
{
    g_stopLimitMs = ms > 0 ? ms : kDefaultStopLimitMs;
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
    if (_phase != Phase::Idle) {
        QTimer::singleShot(0, &_deferred, [this] {
            Q_EMIT started(false,
                           mediaFailure(MediaFailure::Microphone, QStringLiteral("already recording")));
        });
        return;
    }
    _phase = Phase::Starting;
    auto session = std::make_shared<RecordingSession>();
    session->path = path;
    session->format = format;
    session->gate = std::make_shared<CallbackGate>(this);
    _session = session;
    mediaCall<RecordingStart>(
        &_deferred, [session] { return open(session); },
        [this, session](RecordingStart &result) { onStarted(session, result); });
}

// Media thread: the microphone opened into a pipeline that writes session's file.
RecordingStart DesktopAudioRecorder::open(const std::shared_ptr<RecordingSession> &session)
{
    RecordingStart out;
    // Only a real input: the loopback of an output would record what the speakers play.
    GstDevice *microphone = chooseMicrophone();
    if (!microphone) {
        out.error = mediaFailure(MediaFailure::Microphone,
                                 QStringLiteral("no microphone (loopbacks of outputs are not taken)"));
        return out;
    }
    GstElement *input = session->cancelled ? nullptr : gst_device_create_element(microphone, nullptr);
    gst_object_unref(microphone);
    if (!input) {
        out.error = mediaFailure(MediaFailure::Microphone, QStringLiteral("the microphone gives no element"));
        return out;
    }
    const bool wav = session->format == RecordFormat::WavMono16k;
    // The file is made here, so a folder that cannot be written is told apart
    // from a microphone that cannot be opened. A WAV file starts with its header.
    {
        QFile f(session->path);
        const bool made = f.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
                          (!wav || f.write(wavHeader(0, kWavRate, kWavChannels, kWavBits)) == kWavHeaderSize);
        if (f.isOpen())
            out.file.path = session->path;
        if (!made) {
            gst_object_unref(input);
            out.error =
                mediaFailure(MediaFailure::Recording, QStringLiteral("cannot write %1").arg(session->path));
            return out;
        }
    }
    const char *chain = wav ? "identity name=devslot ! audioconvert name=conv ! audioresample"
                              " ! audio/x-raw,format=S16LE,layout=interleaved,rate=16000,channels=1 ! queue"
                              " ! filesink name=out append=true buffer-mode=unbuffered"
                            : "identity name=devslot ! audioconvert name=conv ! audioresample"
                              " ! audio/x-raw,rate=44100,channels=2 ! queue"
                              " ! voaacenc bitrate=128000 ! aacparse ! mp4mux ! filesink name=out";
    GError *error = nullptr;
    GstElement *pipe = gst_parse_launch(chain, &error);
    if (!pipe) {
        out.error = mediaFailure(MediaFailure::Unavailable,
                                 QString::fromUtf8(error ? error->message : "recording is not available"));
        if (error)
            g_error_free(error);
        gst_object_unref(input);
        return out;
    }
    GstElement *sink = gst_bin_get_by_name(GST_BIN(pipe), "out");
    g_object_set(sink, "location", session->path.toLocal8Bit().constData(), nullptr);
    gst_object_unref(sink);
    if (!linkIntoSlot(pipe, input, "devslot")) {
        stopPipeHere(pipe);
        out.error = mediaFailure(MediaFailure::Microphone, QStringLiteral("the microphone cannot be linked"));
        return out;
    }
    // Both run on streaming threads: they only hand over to the UI thread.
    GstBus *bus = gst_element_get_bus(pipe);
    gst_bus_set_sync_handler(
        bus,
        [](GstBus *, GstMessage *message, gpointer data) -> GstBusSyncReply {
            const Session &s = *static_cast<Session *>(data);
            const auto type = GST_MESSAGE_TYPE(message);
            if (type == GST_MESSAGE_ERROR || type == GST_MESSAGE_EOS) {
                const QString text = type == GST_MESSAGE_ERROR ? gstErrorText(message) : QString();
                s->gate->with<DesktopAudioRecorder>([&](DesktopAudioRecorder *rec) {
                    postTo(&rec->_deferred, [rec, s, text, type] {
                        if (type == GST_MESSAGE_EOS)
                            rec->onEnded(s);
                        else
                            rec->onBroken(s, text);
                    });
                });
            }
            return GST_BUS_DROP;
        },
        sessionData(session), releaseSession);
    gst_object_unref(bus);
    GstElement *conv = gst_bin_get_by_name(GST_BIN(pipe), "conv");
    GstPad *pad = gst_element_get_static_pad(conv, "sink");
    gst_pad_add_probe(
        pad, GST_PAD_PROBE_TYPE_BUFFER,
        [](GstPad *, GstPadProbeInfo *, gpointer data) -> GstPadProbeReturn {
            const Session &s = *static_cast<Session *>(data);
            s->firstBuffer = true;
            s->gate->with<DesktopAudioRecorder>([&](DesktopAudioRecorder *rec) {
                postTo(&rec->_deferred, [rec, s] { rec->onFirstBuffer(s); });
            });
            return GST_PAD_PROBE_REMOVE;
        },
        sessionData(session), releaseSession);
    gst_object_unref(pad);
    gst_object_unref(conv);
    // Opening the device waits on the sound server; here that blocks no one.
    if (gst_element_set_state(pipe, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) {
        stopPipeHere(pipe);
        out.error =
            mediaFailure(MediaFailure::Microphone, QStringLiteral("the recording pipeline does not start"));
        return out;
    }
    if (session->cancelled) {
        // Let go while it was opening: stopped where it was started.
        stopPipeHere(pipe);
        return out;
    }
    out.pipe = OwnedPipe(pipe);
    return out;
}

void DesktopAudioRecorder::onStarted(const std::shared_ptr<RecordingSession> &session, RecordingStart &result)
{
    // A start that was let go meanwhile: what it made goes with the result.
    if (session != _session || _phase != Phase::Starting)
        return;
    if (!result.pipe.get()) {
        failStart(result.error.isEmpty() ? mediaFailureText(MediaFailure::Microphone) : result.error);
        return;
    }
    result.file.path.clear();
    _pipeline = result.pipe.take();
    if (session->firstBuffer)
        onFirstBuffer(session);
}

void DesktopAudioRecorder::onFirstBuffer(const std::shared_ptr<RecordingSession> &session)
{
    if (session != _session || _phase != Phase::Starting || !_pipeline)
        return;
    _phase = Phase::Recording;
    Q_EMIT started(true, QString());
}

void DesktopAudioRecorder::onBroken(const std::shared_ptr<RecordingSession> &session, const QString &detail)
{
    if (session != _session)
        return;
    if (_phase == Phase::Starting) {
        failStart(mediaFailure(MediaFailure::Microphone, detail));
        return;
    }
    qWarning().noquote() << "media: recording broke off:" << detail;
    finish(false, detail);
}

void DesktopAudioRecorder::onEnded(const std::shared_ptr<RecordingSession> &session)
{
    if (session == _session && _phase == Phase::Stopping)
        finish(true, QString());
}

void DesktopAudioRecorder::failStart(const QString &error)
{
    const QString path = _session ? _session->path : QString();
    reset();
    if (!path.isEmpty())
        QFile::remove(path);
    Q_EMIT started(false, error);
}

void DesktopAudioRecorder::reset()
{
    if (_session) {
        _session->cancelled = true;
        // Nothing more from this recording's threads; the pipeline itself goes on the close thread.
        _session->gate->close();
        _session.reset();
    }
    disposePipe(std::exchange(_pipeline, nullptr));
    if (_stopLimit) {
        _stopLimit->stop();
        _stopLimit->deleteLater();
        _stopLimit = nullptr;
    }
    _phase = Phase::Idle;
}

void DesktopAudioRecorder::finish(bool ended, const QString &detail)
{
    const QString path = _session->path;
    const bool wav = _session->format == RecordFormat::WavMono16k;
    reset();
    // Ended: the file is whole. Otherwise what reached the disk is kept when it
    // can be read (PCM can, an MP4 without its index cannot), with the table's text.
    QString result, error;
    const qint64 size = QFileInfo(path).size();
    if (wav) {
        const qint64 data = (size - kWavHeaderSize) & ~qint64(1);
        if (data > 0 && patchWavHeader(path, data)) {
            result = path;
            if (!ended)
                error = mediaFailure(MediaFailure::RecordingCut, detail);
        }
    } else if (ended && size > 0) {
        result = path;
    }
    if (result.isEmpty()) {
        QFile::remove(path);
        if (!ended)
            error = mediaFailure(MediaFailure::Recording, detail);
    }
    Q_EMIT finished(result, error);
}

void DesktopAudioRecorder::stop()
{
    switch (_phase) {
    case Phase::Idle:
    case Phase::Stopping:
        return;
    case Phase::Starting: {
        // Nothing recorded yet: nothing to finalise. A start still on the media
        // thread stops there and takes its file with it.
        const QString path = _session->path;
        const bool opened = _pipeline != nullptr;
        reset();
        if (opened)
            QFile::remove(path);
        QTimer::singleShot(0, &_deferred, [this] { Q_EMIT finished(QString(), QString()); });
        return;
    }
    case Phase::Recording:
        break;
    }
    // The muxer writes the file's index, and the WAV sizes are known, when the
    // end of the stream has gone through. Sending it waits on the sound server.
    _phase = Phase::Stopping;
    GstElement *pipe = GST_ELEMENT(gst_object_ref(_pipeline));
    runOnCloseThread([pipe] {
        gst_element_send_event(pipe, gst_event_new_eos());
        gst_object_unref(pipe);
    });
    _stopLimit = new QTimer(this);
    _stopLimit->setSingleShot(true);
    connect(_stopLimit, &QTimer::timeout, this, [this] {
        finish(false,
               QStringLiteral("the sound server did not end the recording within %1 ms").arg(g_stopLimitMs));
    });
    _stopLimit->start(g_stopLimitMs);
}

} // namespace tivu

#pragma once
// Microphone recording on the desktop through a GStreamer pipeline: AAC voice
// notes (the muxer must see the end of the stream to write a playable file) and
// 16 kHz mono WAV as raw PCM behind a RIFF header of our own, so the format is
// exactly what the upload expects. Every step that talks to the sound server
// runs on the media threads; the UI thread only hears the outcome.
#include "platform/media.h"

#include <QPointer>

#include <memory>

class QTimer;
typedef struct _GstElement GstElement;

namespace tivu
{

struct RecordingSession;
struct RecordingStart;

class DesktopAudioRecorder : public AudioRecorder
{
    Q_OBJECT
public:
    explicit DesktopAudioRecorder(QObject *parent = nullptr);
    ~DesktopAudioRecorder() override;

    bool hasPermission() override;
    void start(const QString &path, RecordFormat format) override;
    void stop() override;
    bool isRecording() const override;

    // How long a stop waits for the sound server to end the recording before it
    // ends it itself with what is on disk.
    static int stopLimitMs();
    static void setStopLimitMs(int ms);

private:
    enum class Phase { Idle, Starting, Recording, Stopping };

    // Media thread: the microphone opened into a pipeline that writes the session's file.
    static RecordingStart open(const std::shared_ptr<RecordingSession> &session);
    void onStarted(const std::shared_ptr<RecordingSession> &session, RecordingStart &result);
    void onFirstBuffer(const std::shared_ptr<RecordingSession> &session);
    void onBroken(const std::shared_ptr<RecordingSession> &session, const QString &detail);
    void onEnded(const std::shared_ptr<RecordingSession> &session);
    void finish(bool ended, const QString &detail);
    void failStart(const QString &error);
    void reset();

    Phase _phase = Phase::Idle;
    std::shared_ptr<RecordingSession> _session;
    GstElement *_pipeline = nullptr;
    QTimer *_stopLimit = nullptr;
    // The context of every deferred call. As a member it goes before ~QObject
    // deletes the children: nothing deferred reaches a recorder that is being
    // destroyed.
    QObject _deferred;
};

// The 44-byte header of a PCM WAV file holding dataBytes of samples.
QByteArray wavHeader(quint32 dataBytes, quint32 sampleRate, quint16 channels, quint16 bitsPerSample);

} // namespace tivu

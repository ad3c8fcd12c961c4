#pragma once
// Microphone recording on the desktop: AAC voice notes through a GStreamer
// pipeline (its muxer must see the end of the stream to write a playable file), and 16 kHz mono WAV as raw
// PCM from an audio source with a RIFF header of our own, so the format is exactly what the upload expects.
#include "platform/media.h"

#include <QPointer>

class QAudioSource;
class QFile;
class QTimer;
typedef struct _GstElement GstElement;
typedef struct _GstDevice GstDevice;

namespace tivu
{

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

private:
    enum class Phase { Idle, Starting, Recording, Stopping };

    void startWav(GstDevice *microphone);
    void startAac(GstDevice *microphone);
    void finishWav();
    void finishAac(bool complete);
    void failStart(const QString &error);
    void reset();

    Phase _phase = Phase::Idle;
    RecordFormat _format = RecordFormat::AacM4a;
    QString _path;
    bool _cancelled = false;
    // WAV
    QAudioSource *_source = nullptr;
    QFile *_file = nullptr;
    // AAC
    GstElement *_pipeline = nullptr;
    QTimer *_eosTimer = nullptr;
    bool _aacError = false;
    // The context of every deferred call. As a member it goes before ~QObject
    // deletes the children, whose destructors (the sound source's) may run the
    // event loop: nothing deferred reaches a recorder that is being destroyed.
    QObject _deferred;
};

// The 44-byte header of a PCM WAV file holding dataBytes of samples.
QByteArray wavHeader(quint32 dataBytes, quint32 sampleRate, quint16 channels, quint16 bitsPerSample);

} // namespace tivu

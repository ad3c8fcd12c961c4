#pragma once
// The capture of a call: the microphone and camera in pipelines of their own,
// whose buffers are pushed into every peer connection's app sources.
#include "platform/media/gst_audio_timing.h"
#include "platform/media/gst_rtc_devices.h"
#include "platform/webrtc.h"

#include <QElapsedTimer>
#include <QTimer>

#include <gst/gst.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace tivu
{

class CallbackGate;
struct CaptureStart;

class GstMediaSource : public RtcMediaSource
{
    Q_OBJECT
public:
    GstMediaSource(const GstRtcDevices &devices, bool audio, bool video, QObject *parent);
    ~GstMediaSource() override;

    bool hasAudio() const override { return _audio; }
    bool hasVideo() const override { return _video; }
    // A video call was asked for, camera or not: the other side's picture is still received.
    bool videoAsked() const { return _videoAsked; }
    void setAudioEnabled(bool enabled) override;
    bool audioEnabled() const override { return _audioOn; }
    void setVideoEnabled(bool enabled) override;
    bool videoEnabled() const override { return _videoOn; }
    bool switchCamera() override;
    void setSpeakerphone(bool on) override { _speaker = on; }
    bool speakerphone() const override { return _speaker; }
    void stop() override;
    bool isActive() const override;
    RtcVideoFrames *preview() override { return &_preview; }

    // The caps of what the source hands to peers.
    static const char *audioCaps();
    static QString videoCaps(const GstRtcDevices &devices);
    // Peers register their app sources; buffers are pushed from capture threads.
    void addTarget(bool video, GstElement *appsrc);
    void removeTarget(GstElement *appsrc);
    // Capture threads and the media thread, through the pipeline's gate.
    void onSample(bool video, GstElement *sink);
    void onPreview(GstElement *sink);
    // A capture pipeline's bus said it broke; generation tells which pipeline.
    void captureBroke(bool video, int generation, const QString &detail);

private:
    // A peer's app source and how captured audio is timed for it.
    struct Target {
        GstElement *element = nullptr;
        AudioAnchor anchor;
    };

    void start();
    // Opens the device (or standIn, a pipeline description) on the media thread.
    void startCapture(bool video, const QString &standIn);
    void captureStarted(bool video, int generation, CaptureStart &started);
    void stopCapture(bool video);
    void gotFirst(std::optional<bool> video);
    void fail(const QString &text);
    void dropCamera(const QString &detail);
    void deviceBroke(bool video, const QString &detail);
    void retryAudio();
    std::optional<GstClockTime> audioTime(Target &target, GstClockTime captured, GstBuffer *buffer);

    GstRtcDevices _devices;
    bool _audio;
    bool _video;
    bool _videoAsked;
    std::atomic<bool> _audioOn{true};
    std::atomic<bool> _videoOn{true};
    bool _cameraOk = true;
    bool _cameraNoticed = false;
    std::atomic<bool> _audioFlowing{false};
    int _generation[2] = {0, 0}; // audio, video: which capture pipeline a bus message is from
    std::shared_ptr<CallbackGate> _gate[2];
    bool _starting[2] = {false, false}; // opening on the media thread
    int _cameraCount = 0;
    QTimer _retry;
    QElapsedTimer _lostFor;
    bool _speaker = true;
    bool _active = false;
    bool _readySent = false;
    bool _firstAudio = false;
    bool _firstVideo = false;
    std::atomic<bool> _firstPosted[2] = {false, false}; // audio, video; set on capture threads
    int _camera = -1;                                   // index into the camera list once switched
    GstElement *_audioPipe = nullptr;
    GstElement *_videoPipe = nullptr;
    RtcVideoFrames _preview;
    std::mutex _targetsMutex;
    std::vector<Target> _audioTargets;
    std::vector<Target> _videoTargets;
    GstBuffer *_black = nullptr;
};

} // namespace tivu

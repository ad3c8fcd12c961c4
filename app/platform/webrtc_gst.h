#pragma once
// The calls stack over GStreamer's webrtcbin: capture pipelines feed every peer
// connection's own pipeline through app sources, so one peer can be torn down
// without touching the others. Opus and VP8 only.
#include "platform/webrtc.h"

#include <QString>

#include <memory>

namespace tivu
{

// The elements capture and playback are made of; tests put test sources here.
struct GstRtcDevices {
    // Empty: the device the system lists (its default first), and none when it
    // lists none: never a generated tone or picture in place of a missing device.
    QString audioSource;
    QString videoSource;
    QString audioSink = QStringLiteral("autoaudiosink");
    // What the camera is scaled to before it is sent.
    int videoWidth = 640;
    int videoHeight = 480;
    int videoFps = 30;
    // How long a sound device that broke off mid-call is tried again before the call ends.
    int deviceRetryMs = 5000;
};

class GstRtcFactory : public RtcFactory
{
public:
    explicit GstRtcFactory(GstRtcDevices devices);
    std::unique_ptr<RtcMediaSource> openMedia(bool audio, bool video, QObject *parent = nullptr) override;
    std::unique_ptr<RtcPeerConnection> createPeerConnection(const QList<RtcIceServer> &iceServers,
                                                            RtcMediaSource *media,
                                                            QObject *parent = nullptr) override;

private:
    GstRtcDevices _devices;
};

} // namespace tivu

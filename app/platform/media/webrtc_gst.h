#pragma once
// The calls stack over GStreamer's webrtcbin: capture pipelines feed every peer
// connection's own pipeline through app sources, so one peer can be torn down
// without touching the others. Opus and VP8 only.
#include "platform/media/gst_rtc_devices.h"
#include "platform/webrtc.h"

#include <memory>

namespace tivu
{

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

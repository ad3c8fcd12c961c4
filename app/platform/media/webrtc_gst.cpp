#include "platform/media/webrtc_gst.h"

#include "platform/media/gst_media_source.h"
#include "platform/media/gst_peer_connection.h"

#include <utility>

namespace tivu
{

GstRtcFactory::GstRtcFactory(GstRtcDevices devices) : _devices(std::move(devices)) {}

std::unique_ptr<RtcMediaSource> GstRtcFactory::openMedia(bool audio, bool video, QObject *parent)
{
    return std::make_unique<GstMediaSource>(_devices, audio, video, parent);
}

std::unique_ptr<RtcPeerConnection> GstRtcFactory::createPeerConnection(const QList<RtcIceServer> &iceServers,
                                                                       RtcMediaSource *media, QObject *parent)
{
    return std::make_unique<GstPeerConnection>(_devices, iceServers, qobject_cast<GstMediaSource *>(media),
                                               parent);
}

} // namespace tivu

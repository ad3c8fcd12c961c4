#pragma once
// What the peer connection reads from and writes into session descriptions and
// ICE settings, apart from webrtcbin itself.
#include "platform/webrtc.h"

#include <QString>
#include <QStringList>

#include <gst/sdp/sdp.h>

#include <optional>

namespace tivu
{

// How a list of ICE servers is given to webrtcbin: one STUN server, any number of TURN servers.
struct GstIceSettings {
    QString stunServer;      // "stun://host:port" or empty
    QStringList turnServers; // "turn://user:pass@host:port?transport=udp"
};
GstIceSettings gstIceSettings(const QList<RtcIceServer> &servers);

// A peer's description with at least one m-line, or null when it cannot be
// read; the caller frees it.
GstSDPMessage *sdpParse(const QString &sdp);

// The "mid" of each m-line, in order ("" where one has none).
QStringList sdpMids(const GstSDPMessage *sdp);

// The payload types an offer gives Opus and VP8; -1 where it has none.
struct SdpPayloads {
    int opus = -1;
    int vp8 = -1;
};
SdpPayloads sdpPayloads(const GstSDPMessage *sdp);

// A peer's candidate as webrtcbin takes it ("candidate:…", without "a="), or
// nullopt when it is empty, too long or no candidate.
std::optional<QString> iceCandidateLine(const QString &candidate);

// A random RTP synchronisation source other than 0 and than other.
guint randomSsrc(guint other);

} // namespace tivu

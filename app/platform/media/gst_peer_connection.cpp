/*
 * Runs one call peer on webrtcbin in a pipeline of its own and turns its thread-bound callbacks
 * into Qt signals on the UI thread. An offerer calls createOffer, which builds the sending chains
 * with our fixed payload types and then goes through createDescription and setLocal. An answerer
 * first gets setRemoteDescription with an offer, which builds the chains with the offer's payload
 * types, and then calls createAnswer. Remote pads stay blocked until onRemotePad links a decoder
 * from GstPeerPlayback, and an offerer's local candidates are held until the answer is applied.
 * Every callback posted from a GStreamer thread checks _closed before it acts.
 */
#include "platform/media/gst_peer_connection.h"

#include "platform/media/gst_support.h"
#include "platform/media/webrtc_sdp.h"
#include "platform/media_failure.h"

#include <QDebug>
#include <QTimer>

#define GST_USE_UNSTABLE_API
#include <gst/webrtc/webrtc.h>

#include <utility>

namespace tivu
{

namespace
{
// The payload types of our offers.
constexpr int kOpusPt = 111;
// These numbers are used when we offer, or when a peer's offer lacks that codec; otherwise an
// answerer stamps the offer's own numbers.
constexpr int kVp8Pt = 96;
// The longest description taken from a peer.
constexpr qsizetype kMaxSdp = 256 * 1024;

// Maps webrtcbin's connection state to the names kept in _state and emitted by
// connectionStateChanged. A value outside the enum falls back to "new".
QString connectionStateName(GstWebRTCPeerConnectionState s)
{
    switch (s) {
    case GST_WEBRTC_PEER_CONNECTION_STATE_NEW:
        return QStringLiteral("new");
    case GST_WEBRTC_PEER_CONNECTION_STATE_CONNECTING:
        return QStringLiteral("connecting");
    case GST_WEBRTC_PEER_CONNECTION_STATE_CONNECTED:
        return QStringLiteral("connected");
    case GST_WEBRTC_PEER_CONNECTION_STATE_DISCONNECTED:
        return QStringLiteral("disconnected");
    case GST_WEBRTC_PEER_CONNECTION_STATE_FAILED:
        return QStringLiteral("failed");
    case GST_WEBRTC_PEER_CONNECTION_STATE_CLOSED:
        return QStringLiteral("closed");
    }
    return QStringLiteral("new");
}
} // namespace

// Only webrtcbin goes in here, because the sending chains depend on who offers. If webrtcbin
// cannot be made, _webrtc stays null: the offer, answer, description and candidate calls then
// return early, and failSoon reports the failure.
GstPeerConnection::GstPeerConnection(const GstRtcDevices &devices, const QList<RtcIceServer> &iceServers,
                                     GstMediaSource *media, QObject *parent)
    : RtcPeerConnection(parent), _devices(devices), _media(media), _playback(devices)
{
    ensureGstInit();
    // A broken sound output ends this connection in the same way as a media error.
    connect(&_playback, &GstPeerPlayback::failed, this, &RtcPeerConnection::failed);
    _pipe = gst_pipeline_new(nullptr);
    _webrtc = gst_element_factory_make("webrtcbin", nullptr);
    if (!_webrtc) {
        failSoon(QStringLiteral("WebRTC is not available"));
        return;
    }
    gst_bin_add(GST_BIN(_pipe), _webrtc);
    // Max-bundle puts audio and video on one transport, which is why one unlinked pad can stall
    // both (see pad-added).
    g_object_set(_webrtc, "bundle-policy", GST_WEBRTC_BUNDLE_POLICY_MAX_BUNDLE, nullptr);
    // gstIceSettings gives one STUN address for the property and any number of TURN URLs, and each
    // URL goes through the add-turn-server action.
    const GstIceSettings ice = gstIceSettings(iceServers);
    if (!ice.stunServer.isEmpty())
        g_object_set(_webrtc, "stun-server", ice.stunServer.toUtf8().constData(), nullptr);
    for (const QString &turn : ice.turnServers) {
        gboolean ok = FALSE;
        g_signal_emit_by_name(_webrtc, "add-turn-server", turn.toUtf8().constData(), &ok);
    }

    // webrtcbin calls these on its own threads: hand everything to the UI thread.
    g_signal_connect(_webrtc, "on-ice-candidate",
                     G_CALLBACK(+[](GstElement *, guint mline, gchar *candidate, gpointer self) {
                         auto *pc = static_cast<GstPeerConnection *>(self);
                         // The text is copied while still on webrtcbin's thread, because the
                         // candidate string belongs to the signal and is only read during the
                         // call.
                         const QString text = QString::fromUtf8(candidate);
                         postTo(pc, [pc, mline, text] {
                             if (pc->_closed || text.isEmpty())
                                 return;
                             // _localMids is filled by setLocal. An m-line index past that list
                             // gives an empty mid.
                             const QString mid = pc->_localMids.value(int(mline));
                             if (pc->_offering && !pc->_answerApplied) {
                                 pc->_heldCandidates.append({mid, int(mline), text});
                                 return;
                             }
                             Q_EMIT pc->localCandidate(mid, int(mline), text);
                         });
                     }),
                     this);
    // One handler serves both notify signals, since updateState reads the current properties on
    // the UI thread instead of trusting the notification.
    auto stateChanged = +[](GstElement *, GParamSpec *, gpointer self) {
        auto *pc = static_cast<GstPeerConnection *>(self);
        postTo(pc, [pc] { pc->updateState(); });
    };
    g_signal_connect(_webrtc, "notify::connection-state", G_CALLBACK(stateChanged), this);
    g_signal_connect(_webrtc, "notify::ice-connection-state", G_CALLBACK(stateChanged), this);
    g_signal_connect(_webrtc, "pad-added", G_CALLBACK(+[](GstElement *, GstPad *pad, gpointer self) {
                         if (GST_PAD_DIRECTION(pad) != GST_PAD_SRC)
                             return;
                         // Hold the data until the UI thread has linked a decoder: an
                         // unlinked pad would stop the whole bundle.
                         const gulong probe = gst_pad_add_probe(pad, GST_PAD_PROBE_TYPE_BLOCK_DOWNSTREAM,
                                                                nullptr, nullptr, nullptr);
                         auto *pc = static_cast<GstPeerConnection *>(self);
                         // The pad is used after this callback returns, so it takes a reference.
                         // onRemotePad's release drops that reference together with the probe.
                         gst_object_ref(pad);
                         postTo(pc, [pc, pad, probe] { pc->onRemotePad(pad, probe); });
                     }),
                     this);
    GstBus *bus = gst_element_get_bus(_pipe);
    // The sync handler runs on whichever thread posts. Only errors are forwarded, and every
    // message is dropped with GST_BUS_DROP, so none pile up on a bus that has no watch.
    gst_bus_set_sync_handler(
        bus,
        [](GstBus *, GstMessage *message, gpointer self) -> GstBusSyncReply {
            if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_ERROR) {
                auto *pc = static_cast<GstPeerConnection *>(self);
                const QString text = gstErrorText(message);
                postTo(pc, [pc, text] {
                    if (!pc->_closed)
                        Q_EMIT pc->failed(mediaFailure(MediaFailure::Connection, text));
                });
            }
            return GST_BUS_DROP;
        },
        this, nullptr);
    gst_object_unref(bus);
}

GstPeerConnection::~GstPeerConnection()
{
    close();
}

// The _closed check drops the failure if close ran between the call and the timer.
void GstPeerConnection::failSoon(const QString &detail)
{
    const QString text = mediaFailure(MediaFailure::Connection, detail);
    QTimer::singleShot(0, this, [this, text] {
        if (!_closed)
            Q_EMIT failed(text);
    });
}

// Runs once per connection: _built is set before any work, so the first caller's payload types and
// wanted kinds win, and a failed build is not tried again. For each wanted kind, it adds a
// receive-only transceiver when we capture nothing of that kind. Otherwise it parses an
// appsrc-to-payloader chain, links it to a new webrtcbin sink pad and makes that pad's transceiver
// sendrecv. The appsrcs are registered with the media source only after the pipeline plays.
bool GstPeerConnection::buildSending(int opusPt, int vp8Pt, bool remoteAudio, bool remoteVideo)
{
    if (_built)
        return true;
    _built = true;
    struct Kind {
        bool video;
        int pt;
        bool wanted;
    };
    const bool haveAudio = _media && _media->hasAudio();
    const bool haveVideo = _media && _media->hasVideo();
    // webrtcbin names a track's ssrc and stream in the description only when it
    // can read the ssrc from the caps at that moment; the payloader's own caps
    // often arrive after the offer or answer has been made. A peer that cannot
    // tie a stream to its m-line by ssrc may then drop it, so both are fixed
    // here, before any description exists.
    const guint audioSsrc = randomSsrc(0);
    const guint videoSsrc = randomSsrc(audioSsrc);
    // Two random 32-bit values are written in unpadded hex, for example "1a2b3c4d" and "ff" give
    // "1a2b3c4dff", so the msid's length varies.
    const QByteArray stream = QByteArray::number(g_random_int(), 16) + QByteArray::number(g_random_int(), 16);
    // Audio comes first and video second, which matches index 0 and 1 of _sentRtp.
    for (const Kind &k : {Kind{false, opusPt, remoteAudio}, Kind{true, vp8Pt, remoteVideo}}) {
        if (!k.wanted)
            continue;
        const guint ssrc = k.video ? videoSsrc : audioSsrc;
        // The receive caps carry no ssrc, since the peer picks its own; rtpCaps adds ours for the
        // sending side.
        const QString recvCaps =
            k.video ? QStringLiteral(
                          "application/x-rtp,media=video,encoding-name=VP8,payload=%1,clock-rate=90000")
                          .arg(k.pt)
                    : QStringLiteral(
                          "application/x-rtp,media=audio,encoding-name=OPUS,payload=%1,clock-rate=48000,"
                          "encoding-params=(string)2")
                          .arg(k.pt);
        const QString rtpCaps = recvCaps + QStringLiteral(",ssrc=(uint)%1").arg(ssrc);
        if (!(k.video ? haveVideo : haveAudio)) {
            // The peer sends this kind but we have nothing to send back.
            GstCaps *caps = gst_caps_from_string(recvCaps.toUtf8().constData());
            GstWebRTCRTPTransceiver *t = nullptr;
            // The receive-only transceiver still gives the description an m-line for this kind, so
            // the peer's stream is accepted.
            g_signal_emit_by_name(_webrtc, "add-transceiver", GST_WEBRTC_RTP_TRANSCEIVER_DIRECTION_RECVONLY,
                                  caps, &t);
            gst_caps_unref(caps);
            // The action signal hands back a reference, which is dropped here.
            if (t)
                gst_object_unref(t);
            continue;
        }
        // QString::arg fills the lowest remaining marker each time, so the four calls fill %1
        // caps, %2 payload type, %3 RTP caps and %4 ssrc, even where %4 appears first. Video keeps
        // at most four frames and drops the oldest. The audio queue is bounded only by 6 s of time
        // and also drops from the old end.
        const QString chain =
            k.video ? QStringLiteral(
                          "appsrc name=src is-live=true do-timestamp=true format=time caps=\"%1\""
                          " ! queue max-size-buffers=4 leaky=downstream ! videoconvert"
                          " ! vp8enc deadline=1 cpu-used=8 keyframe-max-dist=60 target-bitrate=800000"
                          " error-resilient=partitions ! rtpvp8pay pt=%2 ssrc=%4 picture-id-mode=15-bit ! "
                          "capsfilter caps=\"%3\"")
                          .arg(GstMediaSource::videoCaps(_devices))
                          .arg(k.pt)
                          .arg(rtpCaps)
                          .arg(ssrc)
                    // Audio keeps the capture's own times (see GstMediaSource::audioTime):
                    // a burst waits here whole and goes out at the pace it was recorded.
                    : QStringLiteral(
                          "appsrc name=src is-live=true do-timestamp=false format=time max-bytes=2000000"
                          " caps=\"%1\" ! queue max-size-buffers=0 max-size-bytes=0 max-size-time=6000000000"
                          " leaky=downstream ! audioconvert ! audioresample ! opusenc"
                          " ! rtpopuspay pt=%2 ssrc=%4 ! identity sync=true ! capsfilter caps=\"%3\"")
                          .arg(QLatin1String(GstMediaSource::audioCaps()))
                          .arg(k.pt)
                          .arg(rtpCaps)
                          .arg(ssrc);
        QString error;
        // On a parse failure the error text becomes the user-facing failure, and the connection
        // stops building.
        GstElement *bin = gstParseBin(chain, &error);
        if (!bin) {
            failSoon(error);
            return false;
        }
        gst_bin_add(GST_BIN(_pipe), bin);
        GstPad *src = gst_element_get_static_pad(bin, "src");
        // The counter is atomic because the buffers pass on a streaming thread while mediaReport
        // reads from another.
        countBuffers(src, &_sentRtp[k.video ? 1 : 0]);
        GstPad *sink = gst_element_request_pad_simple(_webrtc, "sink_%u");
        // Linking fails if webrtcbin gives no sink pad or the pad refuses the chain's caps.
        const bool linked = sink && gst_pad_link(src, sink) == GST_PAD_LINK_OK;
        if (sink) {
            // One stream for the connection's audio and video, so the peer plays them together.
            g_object_set(sink, "msid", stream.constData(), nullptr);
            GstWebRTCRTPTransceiver *t = nullptr;
            g_object_get(sink, "transceiver", &t, nullptr);
            if (t) {
                GstCaps *caps = gst_caps_from_string(rtpCaps.toUtf8().constData());
                // Sendrecv lets the same m-line also carry the peer's media of this kind, and
                // codec-preferences pins the caps that hold our ssrc.
                g_object_set(t, "direction", GST_WEBRTC_RTP_TRANSCEIVER_DIRECTION_SENDRECV,
                             "codec-preferences", caps, nullptr);
                gst_caps_unref(caps);
                gst_object_unref(t);
            }
            gst_object_unref(sink);
        }
        gst_object_unref(src);
        if (!linked) {
            failSoon(QStringLiteral("cannot link the media"));
            return false;
        }
        // The reference from gst_bin_get_by_name is kept in _appsrcs and released in close.
        GstElement *appsrc = gst_bin_get_by_name(GST_BIN(bin), "src");
        // The kind is stored on the element so the loop after PLAYING can tell audio targets from
        // video ones.
        g_object_set_data(G_OBJECT(appsrc), "tivu-video", GINT_TO_POINTER(k.video ? 1 : 0));
        _appsrcs.push_back(appsrc);
    }
    if (gst_element_set_state(_pipe, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) {
        failSoon(QStringLiteral("the call could not start"));
        return false;
    }
    // The capture feeds this pipeline only from now on; see GstMediaSource::onSample.
    for (GstElement *appsrc : _appsrcs)
        _media->addTarget(g_object_get_data(G_OBJECT(appsrc), "tivu-video") != nullptr, appsrc);
    return true;
}

void GstPeerConnection::createOffer()
{
    if (_closed || !_webrtc)
        return;
    // Without a camera a video call still offers to receive the other side's picture.
    if (!buildSending(kOpusPt, kVp8Pt, _media && _media->hasAudio(), _media && _media->videoAsked()))
        return;
    // Set after building, this turns on candidate holding in the on-ice-candidate handler.
    _offering = true;
    createDescription("offer");
}

void GstPeerConnection::createAnswer()
{
    // Expects an offer to have been applied by setRemoteDescription, since that is where an
    // answerer's chains are built.
    if (_closed || !_webrtc)
        return;
    createDescription("answer");
}

// Asked lives on the heap and is freed by the promise's destroy notify. The change function runs
// on a webrtcbin thread and posts the description, still owned, to setLocal. A missing reply or
// field posts null, and setLocal reports that as failure.
void GstPeerConnection::createDescription(const char *type)
{
    // type names both the reply's field and the description: "offer" or "answer".
    struct Asked {
        GstPeerConnection *pc;
        const char *type;
    };
    GstPromise *promise = gst_promise_new_with_change_func(
        [](GstPromise *p, gpointer data) {
            // Asked is copied first, because the unref below can run the destroy notify and delete
            // it.
            const Asked asked = *static_cast<Asked *>(data);
            GstWebRTCSessionDescription *description = nullptr;
            if (gst_promise_wait(p) == GST_PROMISE_RESULT_REPLIED) {
                const GstStructure *reply = gst_promise_get_reply(p);
                if (reply && gst_structure_has_field(reply, asked.type))
                    gst_structure_get(reply, asked.type, GST_TYPE_WEBRTC_SESSION_DESCRIPTION, &description,
                                      nullptr);
            }
            // This releases the only reference, the one the promise was created with.
            gst_promise_unref(p);
            GstPeerConnection *pc = asked.pc;
            const QString kind = QString::fromLatin1(asked.type);
            postTo(pc, [pc, kind, description] { pc->setLocal(kind, description); });
        },
        new Asked{this, type}, [](gpointer data) { delete static_cast<Asked *>(data); });
    // Gives "create-offer" or "create-answer".
    const QByteArray signal = QByteArray("create-") + type;
    g_signal_emit_by_name(_webrtc, signal.constData(), nullptr, promise);
}

// Takes the description as void* because the header does not include the webrtc types. It owns and
// frees the description on every path.
void GstPeerConnection::setLocal(const QString &type, void *description)
{
    auto *desc = static_cast<GstWebRTCSessionDescription *>(description);
    if (_closed) {
        if (desc)
            gst_webrtc_session_description_free(desc);
        return;
    }
    if (!desc) {
        Q_EMIT failed(
            mediaFailure(MediaFailure::Connection, QStringLiteral("could not create the %1").arg(type)));
        return;
    }
    g_signal_emit_by_name(_webrtc, "set-local-description", desc, nullptr);
    // The mids are read while desc still holds the SDP, which is freed two steps later.
    _localMids = sdpMids(desc->sdp);
    gchar *text = gst_sdp_message_as_text(desc->sdp);
    const QString sdp = QString::fromUtf8(text);
    g_free(text);
    gst_webrtc_session_description_free(desc);
    Q_EMIT localDescription(type, sdp);
}

// Rejected input is reported through remoteDescriptionSet(false, ...) on the next turn, before any
// state changes. A failing build instead goes through failSoon and emits nothing else.
void GstPeerConnection::setRemoteDescription(const QString &type, const QString &sdp)
{
    if (_closed || !_webrtc)
        return;
    auto refuse = [this](const QString &detail) {
        const QString error = mediaFailure(MediaFailure::Connection, detail);
        QTimer::singleShot(0, this, [this, error] { Q_EMIT remoteDescriptionSet(false, error); });
    };
    const bool isOffer = type == QLatin1String("offer");
    // Anything other than an offer or an answer is refused, as is an empty SDP or one over 256 Ki
    // characters.
    if ((!isOffer && type != QLatin1String("answer")) || sdp.isEmpty() || sdp.size() > kMaxSdp) {
        refuse(QStringLiteral("unusable description"));
        return;
    }
    GstSDPMessage *message = sdpParse(sdp);
    if (!message) {
        refuse(QStringLiteral("unreadable description"));
        return;
    }
    _remoteMids = sdpMids(message);
    // Only the first offer builds the chains. For example, an offer with Opus 109 and no VP8
    // builds audio stamped 109 and skips video, so the fallback 96 goes unused.
    if (isOffer && !_built) {
        // Our payloaders must stamp the offer's payload types, or the peer drops what we send.
        const SdpPayloads offered = sdpPayloads(message);
        if (offered.opus < 0 && offered.vp8 < 0) {
            gst_sdp_message_free(message);
            refuse(QStringLiteral("the offer has neither Opus nor VP8"));
            return;
        }
        if (!buildSending(offered.opus < 0 ? kOpusPt : offered.opus, offered.vp8 < 0 ? kVp8Pt : offered.vp8,
                          offered.opus >= 0, offered.vp8 >= 0)) {
            gst_sdp_message_free(message);
            return;
        }
    }
    // desc takes over message, so freeing desc after the emit releases both.
    GstWebRTCSessionDescription *desc = gst_webrtc_session_description_new(
        isOffer ? GST_WEBRTC_SDP_TYPE_OFFER : GST_WEBRTC_SDP_TYPE_ANSWER, message);
    GstPromise *promise = gst_promise_new_with_change_func(
        [](GstPromise *p, gpointer self) {
            auto *pc = static_cast<GstPeerConnection *>(self);
            QString error;
            if (gst_promise_wait(p) != GST_PROMISE_RESULT_REPLIED) {
                error = QStringLiteral("the description was not applied");
            } else if (const GstStructure *reply = gst_promise_get_reply(p);
                       reply && gst_structure_has_field(reply, "error")) {
                GError *e = nullptr;
                gst_structure_get(reply, "error", G_TYPE_ERROR, &e, nullptr);
                error = QString::fromUtf8(e ? e->message : "the description was refused");
                if (e)
                    g_error_free(e);
            }
            gst_promise_unref(p);
            postTo(pc, [pc, detail = error] {
                if (pc->_closed)
                    return;
                // An empty detail means success and stays empty; any other detail is wrapped as a
                // connection failure.
                const QString error =
                    detail.isEmpty() ? detail : mediaFailure(MediaFailure::Connection, detail);
                // Held candidates are released only for an offerer's first successfully applied
                // remote description, which is the answer.
                const bool releaseHeld = error.isEmpty() && pc->_offering && !pc->_answerApplied;
                if (releaseHeld)
                    pc->_answerApplied = true;
                // This is emitted before the held candidates, so listeners see the answer applied
                // before our candidates reach them.
                Q_EMIT pc->remoteDescriptionSet(error.isEmpty(), error);
                if (!releaseHeld)
                    return;
                // The list is emptied first. _answerApplied is already true, so new candidates go
                // out directly and none are added behind this loop.
                const QList<HeldCandidate> held = std::exchange(pc->_heldCandidates, {});
                for (const HeldCandidate &c : held) {
                    // A slot connected to localCandidate may close the connection partway through.
                    if (pc->_closed)
                        return;
                    Q_EMIT pc->localCandidate(c.mid, c.mline, c.text);
                }
            });
        },
        this, nullptr);
    g_signal_emit_by_name(_webrtc, "set-remote-description", desc, promise);
    gst_webrtc_session_description_free(desc);
}

void GstPeerConnection::addIceCandidate(const QString &sdpMid, int sdpMLineIndex, const QString &candidate)
{
    if (_closed || !_webrtc)
        return;
    // A candidate that iceCandidateLine rejects is dropped without a signal.
    const std::optional<QString> text = iceCandidateLine(candidate);
    if (!text)
        return;
    int mline = sdpMLineIndex;
    if (mline < 0)
        mline = int(_remoteMids.indexOf(sdpMid));
    // A negative index is resolved by mid, and an unknown mid gives -1 and is dropped. Indexes are
    // accepted up to eight past the remote m-line count: with 2 mids, 0 to 9 pass; with none, 0 to
    // 8.
    if (mline < 0 || mline >= qMax(1, int(_remoteMids.size())) + 8)
        return;
    g_signal_emit_by_name(_webrtc, "add-ice-candidate", guint(mline), text->toUtf8().constData());
}

// Runs on the UI thread with the pad still blocked and referenced. release is called exactly once
// on every path: when closed, when no decoder can be made, and after linking.
void GstPeerConnection::onRemotePad(GstPad *pad, gulong probe)
{
    auto release = [pad, probe] {
        gst_pad_remove_probe(pad, probe);
        gst_object_unref(pad);
    };
    if (_closed) {
        release();
        return;
    }
    GstCaps *caps = gst_pad_get_current_caps(pad);
    // Current caps may not be set yet, so the pad is asked for the caps it could carry.
    if (!caps)
        caps = gst_pad_query_caps(pad, nullptr);
    const GstStructure *s = caps && !gst_caps_is_empty(caps) ? gst_caps_get_structure(caps, 0) : nullptr;
    QString media = QString::fromUtf8(s ? gst_structure_get_string(s, "media") : "");
    QString codec = QString::fromUtf8(s ? gst_structure_get_string(s, "encoding-name") : "").toUpper();
    if (caps)
        gst_caps_unref(caps);
    if (media.isEmpty() || codec.isEmpty()) {
        // The pad may not carry its caps yet; its transceiver knows the kind, and
        // every transceiver was given our one codec of that kind.
        GstWebRTCRTPTransceiver *t = nullptr;
        g_object_get(pad, "transceiver", &t, nullptr);
        GstWebRTCKind kind = GST_WEBRTC_KIND_UNKNOWN;
        if (t) {
            g_object_get(t, "kind", &kind, nullptr);
            gst_object_unref(t);
        }
        if (kind == GST_WEBRTC_KIND_AUDIO) {
            media = QStringLiteral("audio");
            codec = QStringLiteral("OPUS");
        } else if (kind == GST_WEBRTC_KIND_VIDEO) {
            media = QStringLiteral("video");
            codec = QStringLiteral("VP8");
        }
        qWarning().noquote() << "media: a remote pad without caps, taken as" << media;
    }
    // For an unrecognised kind, decoderFor still returns a discarding bin, so the pad is linked
    // and the bundle keeps flowing.
    const GstPeerPlayback::Decoder decoder = _playback.decoderFor(media, codec);
    if (!decoder.bin) {
        release();
        Q_EMIT failed(mediaFailure(MediaFailure::Connection, decoder.error));
        return;
    }
    GstElement *bin = decoder.bin;
    gst_bin_add(GST_BIN(_pipe), bin);
    // The bin reaches the pipeline's state before data is released to it.
    gst_element_sync_state_with_parent(bin);
    GstPad *sink = gst_element_get_static_pad(bin, "sink");
    gst_pad_link(pad, sink);
    gst_object_unref(sink);
    // The probe comes off only after the link, so the first buffers go into the decoder.
    release();
    // remoteTrack is emitted once per kind, and only for decoders that really decode.
    if (decoder.known) {
        bool &seen = decoder.video ? _sawVideo : _sawAudio;
        if (!seen) {
            seen = true;
            Q_EMIT remoteTrack(decoder.video ? QStringLiteral("video") : QStringLiteral("audio"));
        }
    }
}

// Blocks the caller until webrtcbin answers get-stats. The report combines local counters with one
// entry per RTP stream, for example "; out ssrc 1234: 50 sent".
QString GstPeerConnection::mediaReport() const
{
    QString out = QStringLiteral("state %1; audio: rtp out %2, track %3, decoded %4; video: rtp out %5, "
                                 "track %6, decoded %7")
                      .arg(_state)
                      .arg(_sentRtp[0].load())
                      .arg(_sawAudio ? "yes" : "no")
                      .arg(_playback.decodedAudioFrames())
                      .arg(_sentRtp[1].load())
                      .arg(_sawVideo ? "yes" : "no")
                      .arg(_playback.decodedVideoFrames());
    if (_closed || !_webrtc)
        return out;
    GstPromise *promise = gst_promise_new();
    g_signal_emit_by_name(_webrtc, "get-stats", nullptr, promise);
    if (gst_promise_wait(promise) == GST_PROMISE_RESULT_REPLIED) {
        const GstStructure *reply = gst_promise_get_reply(promise);
        // Each top-level field of the reply holds one stats structure. Only inbound and outbound
        // RTP entries are reported.
        for (int i = 0; reply && i < gst_structure_n_fields(reply); ++i) {
            const GValue *v = gst_structure_get_value(reply, gst_structure_nth_field_name(reply, i));
            if (!v || !GST_VALUE_HOLDS_STRUCTURE(v))
                continue;
            const GstStructure *st = gst_value_get_structure(v);
            GstWebRTCStatsType type{};
            guint ssrc = 0;
            guint64 packets = 0;
            if (!gst_structure_get(st, "type", GST_TYPE_WEBRTC_STATS_TYPE, &type, nullptr))
                continue;
            gst_structure_get_uint(st, "ssrc", &ssrc);
            if (type == GST_WEBRTC_STATS_OUTBOUND_RTP) {
                gst_structure_get_uint64(st, "packets-sent", &packets);
                out += QStringLiteral("; out ssrc %1: %2 sent").arg(ssrc).arg(packets);
            } else if (type == GST_WEBRTC_STATS_INBOUND_RTP) {
                gst_structure_get_uint64(st, "packets-received", &packets);
                out += QStringLiteral("; in ssrc %1: %2 received").arg(ssrc).arg(packets);
            }
        }
    }
    gst_promise_unref(promise);
    return out;
}

void GstPeerConnection::updateState()
{
    if (_closed || !_webrtc)
        return;
    GstWebRTCPeerConnectionState pcState = GST_WEBRTC_PEER_CONNECTION_STATE_NEW;
    GstWebRTCICEConnectionState iceState = GST_WEBRTC_ICE_CONNECTION_STATE_NEW;
    g_object_get(_webrtc, "connection-state", &pcState, "ice-connection-state", &iceState, nullptr);
    // Only the peer connection state is turned into a name and reported.
    setState(connectionStateName(pcState));
}

void GstPeerConnection::setState(const QString &state)
{
    // Repeated notifications for an unchanged state emit nothing.
    if (state == _state)
        return;
    _state = state;
    Q_EMIT connectionStateChanged(state);
}

// Marks the connection closed first, so posted callbacks do nothing. The appsrcs are detached from
// the media source before their references drop, so capture stops pushing into them. Handlers are
// disconnected before the pipeline stops, so no new posts refer to this object.
void GstPeerConnection::close()
{
    if (_closed)
        return;
    _closed = true;
    for (GstElement *src : _appsrcs) {
        if (_media)
            _media->removeTarget(src);
        gst_object_unref(src);
    }
    _appsrcs.clear();
    if (_pipe) {
        if (_webrtc)
            g_signal_handlers_disconnect_by_data(_webrtc, this);
        stopPipeHere(_pipe);
        _pipe = nullptr;
        _webrtc = nullptr;
    }
    _playback.close();
    // Set without emitting connectionStateChanged.
    _state = QStringLiteral("closed");
}

} // namespace tivu

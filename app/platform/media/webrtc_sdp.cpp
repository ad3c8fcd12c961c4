#include "platform/media/webrtc_sdp.h"

#include <QUrl>

namespace tivu
{

namespace
{
constexpr qsizetype kMaxCandidate = 2048;

// "stun:host:port" / "turn:host:port?transport=udp" → host:port and query.
std::optional<QString> iceHostPort(const QString &url, const QString &scheme, QString *query)
{
    if (!url.startsWith(scheme + QLatin1Char(':')))
        return std::nullopt;
    QString rest = url.mid(scheme.size() + 1);
    if (rest.startsWith(QLatin1String("//")))
        rest = rest.mid(2);
    const qsizetype q = rest.indexOf(QLatin1Char('?'));
    if (q >= 0) {
        *query = rest.mid(q + 1);
        rest = rest.left(q);
    }
    // Only a host and a port: nothing that could smuggle credentials or paths in.
    const QUrl parsed(QStringLiteral("x://") + rest);
    if (!parsed.isValid() || parsed.host().isEmpty() || !parsed.userInfo().isEmpty() ||
        !parsed.path().isEmpty())
        return std::nullopt;
    const int port = parsed.port(scheme.endsWith(QLatin1Char('s')) ? 5349 : 3478);
    const QString host = parsed.host().contains(QLatin1Char(':'))
                             ? QLatin1Char('[') + parsed.host() + QLatin1Char(']')
                             : parsed.host();
    return host + QLatin1Char(':') + QString::number(port);
}

// The payload type the m-line gives to codec (e.g. "OPUS/48000"), or -1.
int sdpPayload(const GstSDPMedia *media, const char *codec)
{
    for (guint i = 0; i < gst_sdp_media_attributes_len(media); ++i) {
        const GstSDPAttribute *a = gst_sdp_media_get_attribute(media, i);
        if (g_strcmp0(a->key, "rtpmap") != 0 || !a->value)
            continue;
        const QString v = QString::fromUtf8(a->value);
        const qsizetype space = v.indexOf(QLatin1Char(' '));
        if (space > 0 && v.mid(space + 1).startsWith(QLatin1String(codec), Qt::CaseInsensitive)) {
            bool ok = false;
            const int pt = v.left(space).toInt(&ok);
            if (ok && pt >= 0 && pt <= 127)
                return pt;
        }
    }
    return -1;
}
} // namespace

GstIceSettings gstIceSettings(const QList<RtcIceServer> &servers)
{
    GstIceSettings out;
    for (const RtcIceServer &server : servers) {
        for (const QString &url : server.urls) {
            QString query;
            if (out.stunServer.isEmpty()) {
                if (auto hp = iceHostPort(url, QStringLiteral("stun"), &query)) {
                    out.stunServer = QStringLiteral("stun://") + *hp;
                    continue;
                }
            }
            for (const QString &scheme : {QStringLiteral("turn"), QStringLiteral("turns")}) {
                query.clear();
                auto hp = iceHostPort(url, scheme, &query);
                if (!hp || server.username.isEmpty())
                    continue;
                const QString user = QString::fromUtf8(QUrl::toPercentEncoding(server.username));
                const QString pass = QString::fromUtf8(QUrl::toPercentEncoding(server.credential));
                QString t =
                    scheme + QStringLiteral("://") + user + QLatin1Char(':') + pass + QLatin1Char('@') + *hp;
                if (query.startsWith(QLatin1String("transport=")))
                    t += QLatin1Char('?') + query;
                out.turnServers.append(t);
            }
        }
    }
    return out;
}

GstSDPMessage *sdpParse(const QString &sdp)
{
    GstSDPMessage *message = nullptr;
    gst_sdp_message_new(&message);
    const QByteArray bytes = sdp.toUtf8();
    if (gst_sdp_message_parse_buffer(reinterpret_cast<const guint8 *>(bytes.constData()), guint(bytes.size()),
                                     message) != GST_SDP_OK ||
        gst_sdp_message_medias_len(message) == 0) {
        gst_sdp_message_free(message);
        return nullptr;
    }
    return message;
}

QStringList sdpMids(const GstSDPMessage *sdp)
{
    QStringList mids;
    for (guint i = 0; i < gst_sdp_message_medias_len(sdp); ++i) {
        const char *mid = gst_sdp_media_get_attribute_val(gst_sdp_message_get_media(sdp, i), "mid");
        mids.append(QString::fromUtf8(mid ? mid : ""));
    }
    return mids;
}

SdpPayloads sdpPayloads(const GstSDPMessage *sdp)
{
    SdpPayloads out;
    for (guint i = 0; i < gst_sdp_message_medias_len(sdp); ++i) {
        const GstSDPMedia *m = gst_sdp_message_get_media(sdp, i);
        if (g_strcmp0(gst_sdp_media_get_media(m), "audio") == 0 && out.opus < 0)
            out.opus = sdpPayload(m, "OPUS/48000");
        else if (g_strcmp0(gst_sdp_media_get_media(m), "video") == 0 && out.vp8 < 0)
            out.vp8 = sdpPayload(m, "VP8/90000");
    }
    return out;
}

std::optional<QString> iceCandidateLine(const QString &candidate)
{
    QString text = candidate.trimmed();
    if (text.startsWith(QLatin1String("a=")))
        text = text.mid(2);
    if (text.isEmpty() || text.size() > kMaxCandidate || !text.startsWith(QLatin1String("candidate:")))
        return std::nullopt;
    return text;
}

guint randomSsrc(guint other)
{
    guint ssrc = 0;
    while (ssrc == 0 || ssrc == other)
        ssrc = g_random_int();
    return ssrc;
}

} // namespace tivu

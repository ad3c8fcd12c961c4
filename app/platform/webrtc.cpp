#include "platform/webrtc.h"

#include "platform/webrtc_gst.h"

#include <QPainter>

namespace tivu
{

namespace
{
// Bounds on what the server can make us hold.
constexpr size_t kMaxIceServers = 16;
constexpr size_t kMaxUrlsPerServer = 8;
constexpr int kMaxField = 512;

std::unique_ptr<RtcFactory> &factorySlot()
{
    static std::unique_ptr<RtcFactory> slot;
    return slot;
}

std::optional<QString> textField(const nlohmann::json &o, const char *key)
{
    const auto it = o.find(key);
    if (it == o.end() || !it->is_string())
        return std::nullopt;
    const QString s = QString::fromStdString(it->get<std::string>());
    if (s.size() > kMaxField)
        return std::nullopt;
    return s;
}
} // namespace

QList<RtcIceServer> rtcIceServersFromJson(const nlohmann::json &list)
{
    QList<RtcIceServer> servers;
    if (!list.is_array())
        return servers;
    for (const auto &entry : list) {
        if (servers.size() >= qsizetype(kMaxIceServers))
            break;
        if (!entry.is_object())
            continue;
        RtcIceServer server;
        const auto urls = entry.find("urls");
        if (urls == entry.end())
            continue;
        if (urls->is_string()) {
            if (auto u = textField(entry, "urls"))
                server.urls.append(*u);
        } else if (urls->is_array()) {
            for (const auto &u : *urls) {
                if (u.is_string() && server.urls.size() < qsizetype(kMaxUrlsPerServer) &&
                    u.get<std::string>().size() <= size_t(kMaxField))
                    server.urls.append(QString::fromStdString(u.get<std::string>()));
            }
        }
        if (server.urls.isEmpty())
            continue;
        server.username = textField(entry, "username").value_or(QString());
        server.credential = textField(entry, "credential").value_or(QString());
        servers.append(server);
    }
    return servers;
}

QList<RtcIceServer> rtcDefaultIceServers()
{
    return {RtcIceServer{{QStringLiteral("stun:stun.l.google.com:19302")}, {}, {}},
            RtcIceServer{{QStringLiteral("stun:stun1.l.google.com:19302")}, {}, {}}};
}

QImage RtcVideoFrames::frame() const
{
    QMutexLocker lock(&_mutex);
    return _frame;
}

void RtcVideoFrames::deliver(const QImage &frame)
{
    {
        QMutexLocker lock(&_mutex);
        _frame = frame;
    }
    ++_count;
    if (!_pending.exchange(true)) {
        QMetaObject::invokeMethod(
            this,
            [this] {
                _pending = false;
                Q_EMIT frameChanged();
            },
            Qt::QueuedConnection);
    }
}

void RtcVideoFrames::clear()
{
    {
        QMutexLocker lock(&_mutex);
        _frame = QImage();
    }
    Q_EMIT frameChanged();
}

RtcVideoView::RtcVideoView(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void RtcVideoView::setFrames(RtcVideoFrames *frames)
{
    disconnect(_connection);
    _frames = frames;
    if (frames)
        _connection = connect(frames, &RtcVideoFrames::frameChanged, this, qOverload<>(&QWidget::update));
    update();
}

void RtcVideoView::setMirrored(bool mirrored)
{
    _mirrored = mirrored;
    update();
}

void RtcVideoView::setCover(bool cover)
{
    _cover = cover;
    update();
}

bool RtcVideoView::hasFrame() const
{
    return _frames && !_frames->frame().isNull();
}

void RtcVideoView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), Qt::black);
    const QImage img = _frames ? _frames->frame() : QImage();
    if (img.isNull())
        return;
    QSizeF size = img.size();
    size.scale(QSizeF(this->size()), _cover ? Qt::KeepAspectRatioByExpanding : Qt::KeepAspectRatio);
    QRectF target(QPointF(0, 0), size);
    target.moveCenter(QRectF(rect()).center());
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    if (_mirrored) {
        p.translate(width(), 0);
        p.scale(-1, 1);
    }
    p.drawImage(target, img);
}

RtcMediaSource::~RtcMediaSource() = default;
RtcPeerConnection::~RtcPeerConnection() = default;
RtcFactory::~RtcFactory() = default;

RtcFactory &RtcFactory::instance()
{
    auto &slot = factorySlot();
    if (!slot)
        slot = std::make_unique<GstRtcFactory>(GstRtcDevices{});
    return *slot;
}

void RtcFactory::setInstance(std::unique_ptr<RtcFactory> factory)
{
    factorySlot() = std::move(factory);
}

} // namespace tivu

#include "platform/webrtc.h"

#include "platform/media_failure.h"
#include "platform/media_module.h"

#include <QPainter>
#include <QTimer>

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

QString rtcUnavailable()
{
    return mediaFailure(MediaFailure::Unavailable,
                        QStringLiteral("calls unavailable: ") + mediaModuleError());
}

// Stand-ins where the media module cannot be loaded: every call fails at once.
class NoMediaSource : public RtcMediaSource
{
public:
    explicit NoMediaSource(QObject *parent) : RtcMediaSource(parent)
    {
        // The zero timer delays the failure until the caller has returned and could connect to
        // failed; emitting in the constructor would reach no one.
        QTimer::singleShot(0, this, [this] { Q_EMIT failed(rtcUnavailable()); });
    }
    bool hasAudio() const override { return false; }
    bool hasVideo() const override { return false; }
    void setAudioEnabled(bool) override {}
    bool audioEnabled() const override { return false; }
    void setVideoEnabled(bool) override {}
    bool videoEnabled() const override { return false; }
    bool switchCamera() override { return false; }
    void setSpeakerphone(bool) override {}
    bool speakerphone() const override { return false; }
    void stop() override {}
    bool isActive() const override { return false; }
    RtcVideoFrames *preview() override { return &_frames; }

private:
    RtcVideoFrames _frames;
};

class NoPeerConnection : public RtcPeerConnection
{
public:
    using RtcPeerConnection::RtcPeerConnection;
    void createOffer() override { fail(); }
    void setRemoteDescription(const QString &, const QString &) override
    {
        // Answers with remoteDescriptionSet(false, ...), the signal a caller of
        // setRemoteDescription waits for, rather than failed.
        QTimer::singleShot(0, this, [this] { Q_EMIT remoteDescriptionSet(false, rtcUnavailable()); });
    }
    void createAnswer() override { fail(); }
    void addIceCandidate(const QString &, int, const QString &) override {}
    void close() override { _closed = true; }
    QString connectionState() const override
    {
        // Reports "failed" until close() is called, then "closed".
        return _closed ? QStringLiteral("closed") : QStringLiteral("failed");
    }
    RtcVideoFrames *remoteVideo() override { return &_frames; }
    quint64 decodedAudioFrames() const override { return 0; }
    quint64 decodedVideoFrames() const override { return 0; }

private:
    void fail()
    {
        QTimer::singleShot(0, this, [this] {
            // Skips the report when close() ran between the request and the timer firing.
            if (!_closed)
                Q_EMIT failed(rtcUnavailable());
        });
    }
    RtcVideoFrames _frames;
    bool _closed = false;
};

// The installed factory: the module's, made the first time a call needs it.
class ModuleRtcFactory : public RtcFactory
{
public:
    std::unique_ptr<RtcMediaSource> openMedia(bool audio, bool video, QObject *parent) override
    {
        if (RtcFactory *f = real())
            return f->openMedia(audio, video, parent);
        return std::make_unique<NoMediaSource>(parent);
    }
    std::unique_ptr<RtcPeerConnection> createPeerConnection(const QList<RtcIceServer> &iceServers,
                                                            RtcMediaSource *media, QObject *parent) override
    {
        if (RtcFactory *f = real())
            return f->createPeerConnection(iceServers, media, parent);
        return std::make_unique<NoPeerConnection>(parent);
    }

private:
    RtcFactory *real()
    {
        if (!_real && !_tried) {
            _tried = true;
            if (const MediaModuleApi *api = mediaModule())
                _real.reset(api->createRtcFactory());
        }
        return _real.get();
    }
    std::unique_ptr<RtcFactory> _real;
    bool _tried = false;
};

// Missing, non-string, or longer than 512 UTF-16 units all give nullopt; callers treat that as
// empty or absent.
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
        // Only accepted servers count toward the 16, so skipped entries use no slot.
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
                // Here the limit is measured in UTF-8 bytes. URLs past the eighth or over the
                // limit are dropped one by one; ten valid URLs keep the first eight.
                if (u.is_string() && server.urls.size() < qsizetype(kMaxUrlsPerServer) &&
                    u.get<std::string>().size() <= size_t(kMaxField))
                    server.urls.append(QString::fromStdString(u.get<std::string>()));
            }
        }
        // An entry with no usable URL is skipped entirely, even if it has credentials.
        if (server.urls.isEmpty())
            continue;
        // A missing or invalid username or credential becomes empty instead of rejecting the
        // server.
        server.username = textField(entry, "username").value_or(QString());
        server.credential = textField(entry, "credential").value_or(QString());
        servers.append(server);
    }
    return servers;
}

QList<RtcIceServer> rtcDefaultIceServers()
{
    // Two STUN URLs with no username or credential.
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
    // Counts every delivered frame, including those whose notification was merged into another.
    ++_count;
    // exchange returns the old flag, so only the first delivery since the last notification queues
    // one; later frames only replace _frame. The flag is cleared before emitting, so a frame
    // arriving during the emit queues another.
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
    // Emits at once on the calling thread rather than through the queue.
    Q_EMIT frameChanged();
}

RtcVideoView::RtcVideoView(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void RtcVideoView::setFrames(RtcVideoFrames *frames)
{
    // The old source is disconnected first, so it no longer triggers repaints; null frames leave
    // the view black.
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
    // A 640x480 image in a 400x400 view: fitting gives 400x300 with black bars; cover gives about
    // 533x400, centred, with the sides outside the widget.
    size.scale(QSizeF(this->size()), _cover ? Qt::KeepAspectRatioByExpanding : Qt::KeepAspectRatio);
    QRectF target(QPointF(0, 0), size);
    target.moveCenter(QRectF(rect()).center());
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    if (_mirrored) {
        // Translating by the width and then scaling x by -1 flips about the vertical centre; the
        // centred target stays centred.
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
    // A factory given to setInstance before the first call replaces this default; the module
    // itself loads only when a call needs it.
    if (!slot)
        slot = std::make_unique<ModuleRtcFactory>();
    return *slot;
}

void RtcFactory::setInstance(std::unique_ptr<RtcFactory> factory)
{
    factorySlot() = std::move(factory);
}

} // namespace tivu

#include "assistant/screen/qiro_image_view.h"

#include <QBuffer>
#include <QCache>
#include <QCoreApplication>
#include <QImageReader>
#include <QPainter>
#include <QPainterPath>
#include <QThreadPool>
#include <QTimer>

#include <algorithm>
#include <cmath>

#include "assistant/screen/qiro_style.h"
#include "core/service/tivu_service.h"
#include "platform/net/http_client.h"
#include "ui/style/kit_style.h"
#include "ui/widgets/spinner.h"

namespace tivu
{

namespace
{

using qiro_style::iconName;
using qiro_style::kCard;
using qiro_style::kGrey;
using qiro_style::kTeal;

// The pictures' own client: it never carries a token and stops at the cap.
HttpClient &pictureClient()
{
    static HttpClient *client = [] {
        auto *c = new HttpClient;
        c->setMaxBodyBytes(QiroImageView::kMaxBytes);
        return c;
    }();
    return *client;
}

// Decoded pictures by address, bounded by their bytes (costs in KiB), so a
// history full of photos stays within bounds and a bubble that is rebuilt does
// not fetch again while its picture is held.
QCache<QString, QImage> &pictureCache()
{
    static QCache<QString, QImage> cache(int(QiroImageView::kCacheBytes / 1024));
    // The account's pictures go with its session (sign-out, deletion).
    static const bool hooked = [] {
        QObject::connect(&tivu(), &TivuService::sessionEnded, QCoreApplication::instance(),
                         [] { pictureCache().clear(); });
        return true;
    }();
    Q_UNUSED(hooked);
    return cache;
}

// Pictures are decoded two at a time: more would not scroll any smoother, and
// every decoder holds a whole compressed picture and its scratch memory.
QThreadPool &decoderPool()
{
    static QThreadPool *pool = [] {
        auto *p = new QThreadPool;
        p->setMaxThreadCount(2);
        return p;
    }();
    return *pool;
}

int costOf(const QImage &image)
{
    return int(std::max<qint64>(1, image.sizeInBytes() / 1024));
}

} // namespace

bool QiroImageView::fetchable(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    return url.isValid() && !url.host().isEmpty() && (scheme == u"http" || scheme == u"https");
}

QImage QiroImageView::decode(const QByteArray &bytes, int maxWidth)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    reader.setAllocationLimit(kMaxDecodeMb);
    // The declared size is read from the header before any pixel is allocated.
    const QSize size = reader.size();
    if (!size.isValid())
        return {};
    QSize shown = size;
    if (maxWidth > 0 && size.width() > maxWidth)
        shown = QSize(maxWidth, std::max(1, int(qint64(size.height()) * maxWidth / size.width())));
    // Readers that decode at the asked size (photos: JPEG, PNG) hold only
    // that; the others decode whole before scaling and need the full
    // picture's memory, and their sides are bounded too.
    const bool scaledRead = reader.supportsOption(QImageIOHandler::ScaledSize);
    const QSize held = scaledRead ? shown : size;
    if (!scaledRead && (size.width() > kMaxSide || size.height() > kMaxSide))
        return {};
    if (qint64(held.width()) * held.height() * 4 > qint64(kMaxDecodeMb) * 1024 * 1024)
        return {};
    if (shown != size)
        reader.setScaledSize(shown);
    QImage image;
    if (!reader.read(&image))
        return {};
    return image;
}

qint64 QiroImageView::cachedBytes()
{
    return qint64(pictureCache().totalCost()) * 1024;
}

void QiroImageView::clearCache()
{
    pictureCache().clear();
}

QiroImageView::QiroImageView(const QString &url, bool framed, QWidget *parent)
    : QWidget(parent), _url(url), _framed(framed)
{
    setObjectName(QStringLiteral("qiroImage"));
    QSizePolicy sp(QSizePolicy::Expanding, QSizePolicy::Preferred);
    sp.setHeightForWidth(true);
    setSizePolicy(sp);
    auto *spinner = new Spinner(22, this);
    spinner->setColor(kTeal);
    _spinner = spinner;

    if (const QImage *cached = pictureCache().object(url)) {
        _aspect = double(cached->width()) / std::max(1, cached->height());
        _started = true;
        setState(State::loaded);
        return;
    }
    if (!fetchable(QUrl(url))) {
        _started = true;
        setState(State::failed);
        return;
    }
    setState(State::loading);
}

QImage QiroImageView::image() const
{
    const QImage *cached = pictureCache().object(_url);
    return cached ? *cached : QImage();
}

void QiroImageView::load()
{
    if (_started)
        return;
    _started = true;
    _spinner->setVisible(_state == State::loading);
    if (const QImage *cached = pictureCache().object(_url)) {
        _decoded(*cached);
        return;
    }
    pictureClient().get(
        QUrl(_url), this,
        [this](const HttpResult &r) {
            if (r.status != 200) {
                setState(State::failed);
                return;
            }
            // Decoded on a worker: a large photo must not stall scrolling.
            const QPointer<QiroImageView> self(this);
            // At the width it is drawn at, so painting never scales a large picture.
            const int wanted = std::clamp(int(std::ceil(width() * devicePixelRatioF())), 64, kMaxShownWidth);
            decoderPool().start([self, body = r.body, wanted] {
                QImage image = decode(body, wanted);
                QMetaObject::invokeMethod(
                    QCoreApplication::instance(),
                    [self, image = std::move(image)] {
                        if (self)
                            self->_decoded(image);
                    },
                    Qt::QueuedConnection);
            });
        },
        kTimeoutMs);
}

void QiroImageView::_decoded(const QImage &image)
{
    if (image.isNull()) {
        setState(State::failed);
        return;
    }
    const int before = heightForWidth(std::max(width(), 1));
    _aspect = double(image.width()) / std::max(1, image.height());
    if (heightForWidth(std::max(width(), 1)) != before)
        updateGeometry();
    const QImage *held = pictureCache().object(_url);
    if (!held || held->width() < image.width())
        pictureCache().insert(_url, new QImage(image), costOf(image));
    setState(State::loaded);
}

void QiroImageView::setState(State s)
{
    const bool changed = _state != s;
    const int before = heightForWidth(std::max(width(), 1));
    _state = s;
    // Spinning only once the fetch has begun (the view has been in sight).
    _spinner->setVisible(s == State::loading && _started);
    // A long list is laid out again only when this view's height changes.
    if (heightForWidth(std::max(width(), 1)) != before)
        updateGeometry();
    update();
    if (changed)
        Q_EMIT stateChanged(s);
}

int QiroImageView::heightForWidth(int width) const
{
    if (_framed)
        return std::max(width * 9 / 16, 1);
    // A picture shown before keeps its proportions while it is fetched again.
    if (_aspect > 0)
        return std::max(int(width / _aspect), 1);
    return _state == State::failed ? kFailedHeight : kLoadingHeight;
}

QSize QiroImageView::sizeHint() const
{
    return {240, heightForWidth(240)};
}

void QiroImageView::resizeEvent(QResizeEvent *)
{
    _spinner->move((width() - _spinner->width()) / 2, (height() - _spinner->height()) / 2);
}

void QiroImageView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF box = QRectF(rect());
    QPainterPath clip;
    if (_topRadius >= 0) {
        const double r = _topRadius;
        QRectF b = box.adjusted(1, 1, -1, 0);
        clip.moveTo(b.left(), b.bottom());
        clip.lineTo(b.left(), b.top() + r);
        clip.arcTo(QRectF(b.left(), b.top(), 2 * r, 2 * r), 180, -90);
        clip.lineTo(b.right() - r, b.top());
        clip.arcTo(QRectF(b.right() - 2 * r, b.top(), 2 * r, 2 * r), 90, -90);
        clip.lineTo(b.right(), b.bottom());
        clip.closeSubpath();
    } else {
        clip.addRoundedRect(box, 12, 12);
    }
    QImage picture;
    if (_state == State::loaded) {
        picture = image();
        if (picture.isNull()) {
            // The cache let it go while it was out of view: fetched again.
            _started = false;
            _state = State::loading;
        }
    }
    // Drawn for the first time (it has come into view): the fetch begins.
    if (!_started)
        QTimer::singleShot(0, this, &QiroImageView::load);
    if (_state != State::loaded) {
        p.setClipPath(clip);
        p.fillRect(box, kCard);
        if (_state == State::failed) {
            const QString name = iconName({"broken_image", "image_not_supported", "image"});
            kit::drawIcon(p, QRectF((width() - 40) / 2.0, (height() - 40) / 2.0, 40, 40), icon(name, kGrey),
                          kGrey, 40);
        }
        return;
    }
    // Cover: scaled to fill the box, the overflow cut evenly on both sides.
    // Filling the rounded shape with the picture as its texture is far
    // cheaper than clipping a drawn picture to it.
    const QSizeF img = picture.size() / picture.devicePixelRatio();
    const double scale = std::max(box.width() / img.width(), box.height() / img.height());
    QTransform t;
    t.translate(box.left() + (box.width() - img.width() * scale) / 2,
                box.top() + (box.height() - img.height() * scale) / 2);
    t.scale(scale, scale);
    QBrush texture(picture);
    texture.setTransform(t);
    p.setPen(Qt::NoPen);
    p.setBrush(texture);
    p.drawPath(clip);
}

} // namespace tivu

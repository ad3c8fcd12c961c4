/*
 * A three-level tile loader: decoded images in a memory QCache, a disk cache on a worker thread,
 * then the tile server. tile() is polled from paint. On a memory miss it records an entry in state
 * Disk and queues a disk read. A disk miss moves the key to the front of the network queue, and
 * _fetchMore keeps at most kMaxInFlight HTTP requests running. A response is decoded and written
 * on the worker, and the decoded image returns to memory through _stored. Worker results come back
 * as queued calls guarded by QPointer. Failures mark the entry Failed with a retry time and arm a
 * timer that emits retryDue.
 */
#include "calls/map/tile_source.h"

#include <QDateTime>
#include <QMetaObject>
#include <QPointer>
#include <QSemaphore>
#include <QStandardPaths>
#include <QUrl>

#include "calls/map/tile_disk_cache.h"
#include "platform/net/http_client.h"

namespace tivu
{

namespace
{

QString &urlTemplate()
{
    // The template is one process-wide static: setTileUrlTemplate affects every later request, and
    // _fetchMore fills in {z}, {x} and {y}.
    static QString t = QStringLiteral("https://tile.openstreetmap.org/{z}/{x}/{y}.png");
    return t;
}

qint64 nowMs()
{
    return QDateTime::currentMSecsSinceEpoch();
}

} // namespace

QString TileSource::tileUrlTemplate()
{
    return urlTemplate();
}

void TileSource::setTileUrlTemplate(const QString &t)
{
    urlTemplate() = t;
}

QByteArray TileSource::userAgent()
{
    return QByteArrayLiteral("TivuTileMap/1.0 (app.tivu.desktop)");
}

QString TileSource::defaultCacheDir()
{
    return QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + QStringLiteral("/tiles");
}

TileSource::TileSource(QObject *parent, const QString &cacheDir, qint64 cacheLimitBytes)
    : QObject(parent), _disk(new TileDiskCache(cacheDir, cacheLimitBytes)), _memory(64 * 1024)
{
    _disk->moveToThread(&_thread);
    // The disk cache is deleted on its own thread once the thread finishes, which the destructor's
    // quit and wait bring about.
    connect(&_thread, &QThread::finished, _disk, &QObject::deleteLater);
    _thread.start(QThread::LowPriority);
    _retryTimer.setSingleShot(true);
    connect(&_retryTimer, &QTimer::timeout, this, &TileSource::retryDue);
}

TileSource::~TileSource()
{
    _thread.quit();
    _thread.wait();
}

void TileSource::flushDisk()
{
    QSemaphore done;
    QMetaObject::invokeMethod(
        _disk, [&done] { done.release(); }, Qt::QueuedConnection);
    // Blocks until the worker reaches this queued lambda, after everything queued before it.
    // Called on the worker thread itself it would never return.
    done.acquire();
}

const QImage *TileSource::tile(const TileKey &key)
{
    const quint64 id = key.id();
    if (const QImage *img = _memory.object(id))
        return img;
    auto it = _entries.find(id);
    if (it != _entries.end()) {
        it->wantedFrame = _frame;
        // A load already under way (Disk, Queued or Network) only refreshes wantedFrame. A Failed
        // entry starts over only once its retry time has passed.
        if (it->state != State::Failed || nowMs() < it->retryAt)
            return nullptr;
    } else {
        it = _entries.insert(id, Entry{});
    }
    it->state = State::Disk;
    it->wantedFrame = _frame;
    // The QPointer lets the reply be dropped if the TileSource is gone by the time the worker
    // answers.
    QPointer<TileSource> self(this);
    TileDiskCache *disk = _disk;
    QMetaObject::invokeMethod(
        _disk,
        [self, disk, key] {
            QImage img = disk->read(key.z, key.x, key.y);
            QMetaObject::invokeMethod(
                self.data(),
                [self, key, img] {
                    if (self)
                        self->_fromDisk(key, img);
                },
                Qt::QueuedConnection);
        },
        Qt::QueuedConnection);
    return nullptr;
}

void TileSource::_fromDisk(TileKey key, QImage image)
{
    if (!image.isNull()) {
        _entries.remove(key.id());
        // Size in KiB rounded down plus one, so even a tiny image has a non-zero cost.
        const int cost = int(image.sizeInBytes() / 1024) + 1;
        _memory.insert(key.id(), new QImage(std::move(image)), cost);
        Q_EMIT tileReady();
        return;
    }
    auto it = _entries.find(key.id());
    // If the entry was removed meanwhile, the tile is no longer wanted and nothing is fetched.
    if (it == _entries.end())
        return;
    it->state = State::Queued;
    // Newest first: the tiles of the latest view matter most.
    _queue.push_front(key);
    _fetchMore();
}

void TileSource::_fetchMore()
{
    while (_inFlight < kMaxInFlight && !_queue.empty()) {
        const TileKey key = _queue.front();
        _queue.pop_front();
        auto it = _entries.find(key.id());
        // The queue may hold stale or repeated keys. Only an entry still in state Queued is
        // fetched.
        if (it == _entries.end() || it->state != State::Queued)
            continue;
        // Scrolled out of view before its turn: forget it; it is asked for again if needed.
        if (it->wantedFrame + 1 < _frame) {
            _entries.erase(it);
            continue;
        }
        it->state = State::Network;
        QString url = tileUrlTemplate();
        url.replace(QStringLiteral("{z}"), QString::number(key.z))
            .replace(QStringLiteral("{x}"), QString::number(key.x))
            .replace(QStringLiteral("{y}"), QString::number(key.y));
        ++_inFlight;
        ++_networkRequests;
        HttpClient::instance().get(QUrl(url), this,
                                   [this, key](const HttpResult &r) {
                                       // The slot is freed before the result is handled, and the
                                       // queue is refilled after every answer.
                                       --_inFlight;
                                       _fetched(key, r.status, r.body);
                                       _fetchMore();
                                   },
                                   kHttpShortTimeoutMs, {{QByteArrayLiteral("User-Agent"), userAgent()}});
    }
}

void TileSource::_fetched(TileKey key, int status, const QByteArray &body)
{
    // Any status but 200, or an empty body, counts as a failure.
    if (status != 200 || body.isEmpty()) {
        _fail(key);
        return;
    }
    QPointer<TileSource> self(this);
    TileDiskCache *disk = _disk;
    QMetaObject::invokeMethod(
        _disk,
        [self, disk, key, body] {
            QImage img = disk->store(key.z, key.x, key.y, body);
            QMetaObject::invokeMethod(
                self.data(),
                [self, key, img] {
                    if (self)
                        self->_stored(key, img);
                },
                Qt::QueuedConnection);
        },
        Qt::QueuedConnection);
}

void TileSource::_stored(TileKey key, QImage image)
{
    if (image.isNull()) {
        _fail(key);
        return;
    }
    _entries.remove(key.id());
    const int cost = int(image.sizeInBytes() / 1024) + 1;
    _memory.insert(key.id(), new QImage(std::move(image)), cost);
    Q_EMIT tileReady();
}

void TileSource::_fail(const TileKey &key)
{
    Entry &e = _entries[key.id()];
    e.state = State::Failed;
    // The timer is only started when idle, so one retryDue may cover several failures. A tile
    // whose retry time is still ahead when it fires waits for a later repaint.
    e.retryAt = nowMs() + _retryDelayMs;
    if (!_retryTimer.isActive())
        _retryTimer.start(_retryDelayMs);
}

} // namespace tivu

#pragma once
// Raster tiles for the map: a memory cache of decoded images over a disk cache
// (read, written, decoded and trimmed on a worker thread) over the tile server.
// A tile that fails to load is not cached and is tried again after a while.
#include <QCache>
#include <QHash>
#include <QImage>
#include <QObject>
#include <QSet>
#include <QString>
#include <QThread>
#include <QTimer>

#include <deque>

namespace tivu
{

class TileDiskCache;

struct TileKey {
    int z = 0;
    int x = 0;
    int y = 0;
    quint64 id() const { return (quint64(z) << 48) | (quint64(quint32(x)) << 24) | quint64(quint32(y)); }
    bool operator==(const TileKey &o) const { return z == o.z && x == o.x && y == o.y; }
};

class TileSource : public QObject
{
    Q_OBJECT
public:
    // Where tiles come from; tests point it at a loopback server.
    static QString tileUrlTemplate();
    static void setTileUrlTemplate(const QString &urlTemplate);
    // The "User-Agent" of every tile request.
    static QByteArray userAgent();
    // Under the user's cache folder.
    static QString defaultCacheDir();

    static constexpr qint64 kDefaultCacheLimit = 200LL * 1024 * 1024;
    static constexpr int kMaxInFlight = 4;
    static constexpr int kRetryDelayMs = 15'000;

    explicit TileSource(QObject *parent = nullptr, const QString &cacheDir = defaultCacheDir(),
                        qint64 cacheLimitBytes = kDefaultCacheLimit);
    ~TileSource() override;

    // The tile when it is in memory; otherwise starts loading it (disk, then
    // network) and returns nullptr; tileReady() follows once it is there.
    const QImage *tile(const TileKey &key);
    // Marks the start of a repaint: queued network requests for tiles that the
    // newest repaint did not ask for are dropped.
    void beginFrame() { ++_frame; }

    void setRetryDelayMs(int ms) { _retryDelayMs = ms; }
    int networkRequests() const { return _networkRequests; }
    // Waits until the worker has finished everything queued so far (tests).
    void flushDisk();

Q_SIGNALS:
    void tileReady();
    // A failed tile may be tried again now.
    void retryDue();

private:
    enum class State { Disk, Queued, Network, Failed };
    struct Entry {
        State state = State::Disk;
        qint64 retryAt = 0;
        quint64 wantedFrame = 0;
    };
    void _fromDisk(TileKey key, QImage image);
    void _fetchMore();
    void _fetched(TileKey key, int status, const QByteArray &body);
    void _stored(TileKey key, QImage image);
    void _fail(const TileKey &key);

    QThread _thread;
    TileDiskCache *_disk;
    QCache<quint64, QImage> _memory;
    QHash<quint64, Entry> _entries;
    std::deque<TileKey> _queue;
    int _inFlight = 0;
    int _networkRequests = 0;
    int _retryDelayMs = kRetryDelayMs;
    quint64 _frame = 0;
    QTimer _retryTimer;
};

} // namespace tivu

#pragma once
// The tiles' disk cache. Lives on a worker thread: every method runs there.
// Files are <dir>/<z>/<x>/<y>.png; the folder is kept under a size limit by
// removing the least recently used files first. The folder is measured once;
// from then on a running size and the order of use are kept in memory, so a
// full cache costs the same per tile as an empty one.
#include <QByteArray>
#include <QHash>
#include <QImage>
#include <QObject>
#include <QString>

#include <list>

namespace tivu
{

class TileDiskCache : public QObject
{
    Q_OBJECT
public:
    TileDiskCache(const QString &dir, qint64 limitBytes);

    // The decoded tile, ready to paint (premultiplied ARGB), or a null image when it is
    // missing or unreadable (an unreadable file is removed).
    QImage read(int z, int x, int y);
    // Decodes the bytes; only a good image is written. Returns the image (null
    // when the bytes are not an image).
    QImage store(int z, int x, int y, const QByteArray &bytes);

    qint64 totalBytes() const { return _total; }
    // How often the folder was walked; once per run.
    int scans() const { return _scans; }

private:
    struct Entry {
        qint64 size = 0;
        std::list<QString>::iterator pos;
    };

    QString _path(int z, int x, int y) const;
    void _scan();
    void _ensureScanned();
    // Marks path as just used, with its size on disk.
    void _touch(const QString &path, qint64 size);
    void _forget(const QString &path);
    void _trim();

    QString _dir;
    qint64 _limit;
    qint64 _total = -1; // -1 until the folder has been measured
    int _scans = 0;
    std::list<QString> _lru; // least recently used first
    QHash<QString, Entry> _index;
};

} // namespace tivu

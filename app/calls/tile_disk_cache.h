#pragma once
// The tiles' disk cache. Lives on a worker thread: every method runs there.
// Files are <dir>/<z>/<x>/<y>.png; the folder is kept under a size limit by
// removing the least recently used files first.
#include <QByteArray>
#include <QImage>
#include <QObject>
#include <QString>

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

private:
    QString _path(int z, int x, int y) const;
    void _scan();
    void _trim();

    QString _dir;
    qint64 _limit;
    qint64 _total = -1; // -1 until the folder has been measured
};

} // namespace tivu

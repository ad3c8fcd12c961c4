/*
 * Keeps map tiles as PNG files in one folder, addressed by z, x and y, and hands them back as
 * premultiplied ARGB images. Both read and store decode before changing anything, so a file that
 * does not decode is never counted as a good tile. The byte total starts unmeasured; _scan
 * measures it the first time it is needed, and each write or removal then adjusts it. After every
 * successful store, _trim recounts the folder and deletes the files with the oldest modification
 * times. Because read refreshes a tile's modification time, that order follows use.
 */
#include "calls/tile_disk_cache.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>
#include <vector>

namespace tivu
{

namespace
{

// Tiles usually decode to a palette image, which the painter would convert on
// every frame; premultiplied ARGB also takes the painter's fastest scaling
// path. Converted once here, off the UI thread.
QImage paintReady(QImage image)
{
    // A null image passes through unchanged, so callers still receive the null image that means
    // failure.
    if (!image.isNull() && image.format() != QImage::Format_ARGB32_Premultiplied)
        image.convertTo(QImage::Format_ARGB32_Premultiplied);
    return image;
}

} // namespace

TileDiskCache::TileDiskCache(const QString &dir, qint64 limitBytes) : _dir(dir), _limit(limitBytes) {}

QString TileDiskCache::_path(int z, int x, int y) const
{
    // For example, z=3, x=5 and y=2 give "<dir>/3/5/2.png".
    return _dir + QStringLiteral("/%1/%2/%3.png").arg(z).arg(x).arg(y);
}

void TileDiskCache::_scan()
{
    _total = 0;
    // Only .png files at any depth are counted, so other files in the folder never count toward
    // the limit.
    QDirIterator it(_dir, {QStringLiteral("*.png")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        _total += it.fileInfo().size();
    }
}

QImage TileDiskCache::read(int z, int x, int y)
{
    const QString path = _path(z, x, y);
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QImage image;
    if (!image.loadFromData(f.readAll(), "PNG")) {
        f.close();
        // The scan includes the bad file, so subtracting its size below leaves the total matching
        // the folder after removal.
        if (_total < 0)
            _scan();
        // The size is read before the file is removed, while it still exists.
        _total -= QFileInfo(path).size();
        f.remove();
        return {};
    }
    // Recently used tiles are the last to go.
    f.setFileTime(QDateTime::currentDateTimeUtc(), QFileDevice::FileModificationTime);
    return paintReady(std::move(image));
}

QImage TileDiskCache::store(int z, int x, int y, const QByteArray &bytes)
{
    QImage image;
    if (!image.loadFromData(bytes, "PNG"))
        return {};
    if (_total < 0)
        _scan();
    const QString path = _path(z, x, y);
    QDir().mkpath(QFileInfo(path).absolutePath());
    // A replaced tile adds only the difference: overwriting a 3000-byte file with 5000 bytes adds
    // 2000 to the total.
    const qint64 before = QFileInfo(path).exists() ? QFileInfo(path).size() : 0;
    // QSaveFile replaces the target only on commit, so a failed write leaves the old tile and the
    // total as they were.
    QSaveFile f(path);
    if (f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size() && f.commit()) {
        _total += bytes.size() - before;
        _trim();
    }
    // The image is returned whenever the bytes decoded, even if writing the file failed.
    return paintReady(std::move(image));
}

void TileDiskCache::_trim()
{
    if (_total <= _limit)
        return;
    struct File {
        QString path;
        qint64 size;
        QDateTime used;
    };
    std::vector<File> files;
    QDirIterator it(_dir, {QStringLiteral("*.png")}, QDir::Files, QDirIterator::Subdirectories);
    // Recounting from disk makes the total match the folder as it stands now.
    _total = 0;
    while (it.hasNext()) {
        it.next();
        const QFileInfo fi = it.fileInfo();
        files.push_back({fi.filePath(), fi.size(), fi.lastModified()});
        _total += fi.size();
    }
    // Oldest modification time first, so tiles that read has not touched recently are removed
    // first.
    std::sort(files.begin(), files.end(), [](const File &a, const File &b) { return a.used < b.used; });
    for (const File &f : files) {
        if (_total <= _limit)
            break;
        // Sizes are subtracted only for files actually removed; if removals fail, the loop can end
        // with the total still above the limit.
        if (QFile::remove(f.path))
            _total -= f.size;
    }
}

} // namespace tivu

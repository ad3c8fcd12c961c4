#include "calls/map/tile_disk_cache.h"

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
    if (!image.isNull() && image.format() != QImage::Format_ARGB32_Premultiplied)
        image.convertTo(QImage::Format_ARGB32_Premultiplied);
    return image;
}

} // namespace

TileDiskCache::TileDiskCache(const QString &dir, qint64 limitBytes) : _dir(dir), _limit(limitBytes) {}

QString TileDiskCache::_path(int z, int x, int y) const
{
    return _dir + QStringLiteral("/%1/%2/%3.png").arg(z).arg(x).arg(y);
}

void TileDiskCache::_scan()
{
    // The order of use of earlier runs is the files' modification time.
    ++_scans;
    struct File {
        QString path;
        qint64 size;
        QDateTime used;
    };
    std::vector<File> files;
    QDirIterator it(_dir, {QStringLiteral("*.png")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        const QFileInfo fi = it.fileInfo();
        files.push_back({fi.filePath(), fi.size(), fi.lastModified()});
    }
    std::stable_sort(files.begin(), files.end(),
                     [](const File &a, const File &b) { return a.used < b.used; });
    _lru.clear();
    _index.clear();
    _total = 0;
    for (const File &f : files)
        _touch(f.path, f.size);
}

void TileDiskCache::_ensureScanned()
{
    if (_total < 0)
        _scan();
}

void TileDiskCache::_touch(const QString &path, qint64 size)
{
    auto it = _index.find(path);
    if (it != _index.end()) {
        _total -= it->size;
        _lru.splice(_lru.end(), _lru, it->pos);
        it->size = size;
    } else {
        _lru.push_back(path);
        _index.insert(path, {size, std::prev(_lru.end())});
    }
    _total += size;
}

void TileDiskCache::_forget(const QString &path)
{
    const auto it = _index.find(path);
    if (it == _index.end())
        return;
    _total -= it->size;
    _lru.erase(it->pos);
    _index.erase(it);
}

QImage TileDiskCache::read(int z, int x, int y)
{
    const QString path = _path(z, x, y);
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    _ensureScanned();
    QImage image;
    if (!image.loadFromData(f.readAll(), "PNG")) {
        f.close();
        _forget(path);
        f.remove();
        return {};
    }
    // Recently used tiles are the last to go, in this run and the next.
    f.setFileTime(QDateTime::currentDateTimeUtc(), QFileDevice::FileModificationTime);
    _touch(path, f.size());
    return paintReady(std::move(image));
}

QImage TileDiskCache::store(int z, int x, int y, const QByteArray &bytes)
{
    QImage image;
    if (!image.loadFromData(bytes, "PNG"))
        return {};
    _ensureScanned();
    const QString path = _path(z, x, y);
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile f(path);
    if (f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size() && f.commit()) {
        _touch(path, bytes.size());
        _trim();
    }
    return paintReady(std::move(image));
}

void TileDiskCache::_trim()
{
    while (_total > _limit && !_lru.empty()) {
        const QString oldest = _lru.front();
        // A file removed from outside is forgotten all the same.
        QFile::remove(oldest);
        _forget(oldest);
    }
}

} // namespace tivu

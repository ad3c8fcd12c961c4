// Map tiles the demo draws itself, so the map works on a machine without the
// internet: a plain map-like pattern (land, a river, streets, blocks) that
// joins up across tile borders, with the tile's z/x/y written on it. Made up
// here; no map data of anyone else's.
#include "demo/demo_account.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QRegularExpression>

#include <cmath>

namespace tivu::test
{

namespace
{

constexpr int kTile = 256;

// A stable pseudo-random number for a grid cell.
quint32 cellHash(qint64 a, qint64 b, int salt)
{
    quint64 h =
        quint64(a) * 0x9E3779B97F4A7C15ULL ^ (quint64(b) + 0x632BE59BD9B4E019ULL) * 0xC2B2AE3D27D4EB4FULL;
    h ^= quint64(salt) * 0x165667B19E3779F9ULL;
    h ^= h >> 29;
    h *= 0xBF58476D1CE4E5B9ULL;
    h ^= h >> 32;
    return quint32(h);
}

QByteArray drawTile(int z, int x, int y)
{
    QImage img(kTile, kTile, QImage::Format_RGB32);
    img.fill(QColor(0xEE, 0xEA, 0xE2)); // land
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);

    // World pixel coordinates of this tile, so features run on into the neighbours.
    const double left = double(x) * kTile;
    const double top = double(y) * kTile;

    // Blocks between streets every 64 world pixels: parks here and there.
    const int step = 64;
    for (int gx = 0; gx < kTile / step; ++gx)
        for (int gy = 0; gy < kTile / step; ++gy) {
            const qint64 cx = qint64(left) / step + gx;
            const qint64 cy = qint64(top) / step + gy;
            const quint32 h = cellHash(cx, cy, z);
            const QColor fill = h % 7 == 0 ? QColor(0xC8, 0xE6, 0xC0) : QColor(0xE2, 0xDD, 0xD4);
            p.fillRect(QRectF(gx * step + 6, gy * step + 6, step - 12, step - 12), fill);
        }

    // A river winding across the world, once every four tile rows.
    const double band = 4.0 * kTile;
    const double riverBase = std::floor(top / band) * band + band / 2;
    QPainterPath river;
    for (int px = -8; px <= kTile + 8; px += 4) {
        const double wx = left + px;
        const double wy = riverBase + std::sin(wx / 180.0) * 90.0 + std::sin(wx / 57.0) * 20.0;
        const QPointF pt(px, wy - top);
        if (px == -8)
            river.moveTo(pt);
        else
            river.lineTo(pt);
    }
    p.setPen(QPen(QColor(0xAA, 0xD3, 0xDF), 22, Qt::SolidLine, Qt::RoundCap));
    p.drawPath(river);

    // Streets along the block grid; every fourth one a main road.
    for (int i = 0; i <= kTile / step; ++i) {
        const bool mainX = (qint64(left) / step + i) % 4 == 0;
        const bool mainY = (qint64(top) / step + i) % 4 == 0;
        p.setPen(QPen(mainX ? QColor(0xF7, 0xC9, 0x8B) : Qt::white, mainX ? 8 : 5));
        p.drawLine(QPointF(i * step, 0), QPointF(i * step, kTile));
        p.setPen(QPen(mainY ? QColor(0xF7, 0xC9, 0x8B) : Qt::white, mainY ? 8 : 5));
        p.drawLine(QPointF(0, i * step), QPointF(kTile, i * step));
    }

    // The tile's coordinates, and a faint border to see the grid.
    p.setPen(QPen(QColor(0, 0, 0, 40), 1));
    p.drawRect(QRectF(0.5, 0.5, kTile - 1, kTile - 1));
    if (qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        QFont f = p.font();
        f.setPixelSize(14);
        p.setFont(f);
        const QString label = QStringLiteral("%1/%2/%3").arg(z).arg(x).arg(y);
        const QRectF box(8, 8, 150, 22);
        p.fillRect(box, QColor(255, 255, 255, 200));
        p.setPen(QColor(0x55, 0x55, 0x55));
        p.drawText(box, Qt::AlignCenter, label);
    }
    p.end();

    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    img.save(&buffer, "PNG");
    return png;
}

} // namespace

void DemoAccount::installTiles(FakeServer &server)
{
    server.onHttp(QStringLiteral("/tiles/*"), [](const HttpRequest &r) {
        static const QRegularExpression pattern(
            QStringLiteral("^/tiles/(\\d{1,2})/(\\d{1,7})/(\\d{1,7})\\.png$"));
        const QRegularExpressionMatch m = pattern.match(r.path);
        if (!m.hasMatch())
            return HttpResponse::text("yok", 404);
        const int z = m.captured(1).toInt();
        const qint64 x = m.captured(2).toLongLong();
        const qint64 y = m.captured(3).toLongLong();
        if (z > 19 || x >= (qint64(1) << z) || y >= (qint64(1) << z))
            return HttpResponse::text("yok", 404);
        HttpResponse out = HttpResponse::text(drawTile(z, int(x), int(y)), 200, "image/png");
        out.headers.append(std::pair<QByteArray, QByteArray>("Cache-Control", "max-age=86400"));
        return out;
    });
}

} // namespace tivu::test

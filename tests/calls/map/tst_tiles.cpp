// The map's tiles against a tile server on loopback: fetched once, then from
// memory and the disk cache (also in a new run); failures are not cached and
// are tried again; the disk cache stays under its limit.
#include "calls/map/tile_disk_cache.h"
#include "calls/map/tile_map_view.h"
#include "calls/map/tile_math.h"
#include "calls/map/tile_source.h"
#include "support/fake_server.h"
#include "support/test_main.h"

#include <QBuffer>
#include <QDirIterator>
#include <QPainter>
#include <QSignalSpy>
#include <QTemporaryDir>

using namespace tivu;
using namespace tivu::test;

namespace
{

QByteArray tilePng(const QString &text)
{
    QImage img(256, 256, QImage::Format_RGB32);
    img.fill(QColor(0xCF, 0xE8, 0xD0));
    QPainter p(&img);
    p.drawText(img.rect(), Qt::AlignCenter, text);
    p.end();
    QByteArray bytes;
    QBuffer b(&bytes);
    b.open(QIODevice::WriteOnly);
    // A palette image, as tile servers send them.
    img.convertToFormat(QImage::Format_Indexed8).save(&b, "PNG");
    return bytes;
}

qint64 folderBytes(const QString &dir)
{
    qint64 total = 0;
    QDirIterator it(dir, {QStringLiteral("*.png")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        total += it.fileInfo().size();
    }
    return total;
}

} // namespace

class TstTiles : public QObject
{
    Q_OBJECT

    FakeServer *server = nullptr;
    int status = 200;
    QList<QByteArray> agents;

    const QImage *waitTile(TileSource &src, const TileKey &key)
    {
        const QImage *img = nullptr;
        QElapsedTimer t;
        t.start();
        while (!(img = src.tile(key)) && t.elapsed() < 10000)
            QTest::qWait(10);
        return img;
    }

private Q_SLOTS:
    void initTestCase()
    {
        server = new FakeServer(0, this);
        QVERIFY(server->isListening());
        server->onHttp(QStringLiteral("/tiles/*"), [this](const HttpRequest &r) {
            agents << r.header("User-Agent");
            if (status != 200)
                return HttpResponse::text("busy", status);
            return HttpResponse::text(tilePng(r.path), 200, "image/png");
        });
        TileSource::setTileUrlTemplate(server->httpUrl(QStringLiteral("/tiles/{z}/{x}/{y}.png")));
    }
    void init()
    {
        status = 200;
        agents.clear();
        server->clearHttpRequests();
    }

    void projection_data()
    {
        QTest::addColumn<double>("lat");
        QTest::addColumn<double>("lon");
        QTest::addColumn<int>("z");
        QTest::addColumn<int>("x");
        QTest::addColumn<int>("y");
        QTest::newRow("origin") << 0.0 << 0.0 << 1 << 1 << 1;
        QTest::newRow("istanbul") << 41.0082 << 28.9784 << 10 << 594 << 383;
        QTest::newRow("antimeridian west") << 0.0 << -180.0 << 3 << 0 << 4;
        QTest::newRow("clamped north") << 89.9 << 0.0 << 2 << 2 << 0;
        QTest::newRow("clamped south") << -89.9 << 0.0 << 2 << 2 << 3;
    }
    void projection()
    {
        QFETCH(double, lat);
        QFETCH(double, lon);
        QFETCH(int, z);
        QFETCH(int, x);
        QFETCH(int, y);
        const QPointF p = tiles::project(lat, lon, z);
        QCOMPARE(std::min(int(p.x() / 256), (1 << z) - 1), x);
        QCOMPARE(std::min(int(p.y() / 256), (1 << z) - 1), y);
        double la = 0, lo = 0;
        tiles::unproject(tiles::project(41.0, 29.0, 5.5), 5.5, &la, &lo);
        QVERIFY(std::abs(la - 41.0) < 1e-9 && std::abs(lo - 29.0) < 1e-9);
    }

    void fetchedOnceThenCached()
    {
        QTemporaryDir dir;
        const TileKey key{3, 4, 2};
        {
            TileSource src(nullptr, dir.path());
            QVERIFY(!src.tile(key));
            const QImage *fetched = waitTile(src, key);
            QVERIFY(fetched);
            // Ready to paint: the painter would convert a palette image on every frame.
            QCOMPARE(fetched->format(), QImage::Format_ARGB32_Premultiplied);
            QCOMPARE(src.networkRequests(), 1);
            QCOMPARE(agents, (QList<QByteArray>{TileSource::userAgent()}));
            QVERIFY(TileSource::userAgent().endsWith(")"));
            // From memory now.
            QVERIFY(src.tile(key));
            src.flushDisk();
        }
        QVERIFY(QFile::exists(dir.path() + QStringLiteral("/3/4/2.png")));
        // A new run reads the disk cache and asks nobody.
        TileSource again(nullptr, dir.path());
        const QImage *read = waitTile(again, key);
        QVERIFY(read);
        QCOMPARE(read->format(), QImage::Format_ARGB32_Premultiplied);
        QCOMPARE(again.networkRequests(), 0);
        QCOMPARE(agents.size(), 1);

        // A damaged file is dropped and fetched again.
        QFile f(dir.path() + QStringLiteral("/3/4/3.png"));
        QVERIFY(QDir().mkpath(dir.path() + QStringLiteral("/3/4")));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("not a png");
        f.close();
        QVERIFY(waitTile(again, {3, 4, 3}));
        QCOMPARE(again.networkRequests(), 1);
    }

    void markerSpritesKeptWhileMarkersLookTheSame()
    {
        QTemporaryDir dir;
        TileSource src(nullptr, dir.path());
        TileMapView view(&src);
        view.resize(300, 300);
        QImage target(300, 300, QImage::Format_ARGB32_Premultiplied);
        auto marker = [](const char *label, double lat = 39.0) {
            return MapMarker{lat,
                             35.0,
                             QString::fromUtf8(label),
                             QColor(0x2F, 0xA3, 0x9A),
                             QStringLiteral("person_pin_circle"),
                             true};
        };
        // A few frames: new sprites are spread over frames when they take long.
        auto paint = [&] {
            for (int i = 0; i < 5; ++i)
                view.render(&target);
        };
        view.setMarkers({marker("Ali"), marker("Ayşe"), marker("Ali", 39.1)});
        paint();
        QCOMPARE(view.spritesMade(), 2); // the two "Ali" look alike
        // The page sets the markers again on every change: nothing is drawn anew.
        view.setMarkers({marker("Ali"), marker("Ayşe"), marker("Ali", 39.1)});
        paint();
        QCOMPARE(view.spritesMade(), 2);
        view.setMarkers({marker("Ali"), marker("Ayşe K.")});
        paint();
        QCOMPARE(view.spritesMade(), 3);
        // Out of view: not drawn until it is needed.
        view.setMarkers({marker("Ali"), marker("Uzakta", -60.0)});
        paint();
        QCOMPARE(view.spritesMade(), 3);
    }

    void failuresAreRetriedNotCached_data()
    {
        QTest::addColumn<int>("failStatus");
        QTest::newRow("server error") << 500;
        QTest::newRow("not found") << 404;
    }
    void failuresAreRetriedNotCached()
    {
        QFETCH(int, failStatus);
        QTemporaryDir dir;
        TileSource src(nullptr, dir.path());
        src.setRetryDelayMs(200);
        status = failStatus;
        const TileKey key{2, 1, 1};
        QVERIFY(!src.tile(key));
        QTRY_COMPARE_WITH_TIMEOUT(agents.size(), 1, 10000);
        QSignalSpy retry(&src, &TileSource::retryDue);
        // Not asked again before the delay...
        QVERIFY(!src.tile(key));
        src.flushDisk();
        QCOMPARE(src.networkRequests(), 1);
        QCOMPARE(folderBytes(dir.path()), 0);
        // ...and fetched again after it.
        status = 200;
        QVERIFY(retry.wait(10000));
        QVERIFY(waitTile(src, key));
        QCOMPARE(src.networkRequests(), 2);
    }

    void diskCacheStaysBounded()
    {
        QTemporaryDir dir;
        const qint64 one = tilePng(QStringLiteral("/tiles/5/0/0.png")).size();
        const qint64 limit = one * 3 + one / 2;
        TileSource src(nullptr, dir.path(), limit);
        for (int x = 0; x < 6; ++x) {
            QVERIFY(waitTile(src, {5, x, 0}));
            src.flushDisk();
        }
        QVERIFY(folderBytes(dir.path()) <= limit);
        // The oldest went first.
        QVERIFY(!QFile::exists(dir.path() + QStringLiteral("/5/0/0.png")));
        QVERIFY(QFile::exists(dir.path() + QStringLiteral("/5/5/0.png")));
    }

    void fullDiskCacheKeepsOrderWithoutWalkingTheFolder()
    {
        QTemporaryDir dir;
        const QByteArray bytes = tilePng(QStringLiteral("tile"));
        const qint64 one = bytes.size();
        {
            // An earlier run left four tiles, 5/0/0 the least recently used.
            TileDiskCache earlier(dir.path(), one * 100);
            for (int x = 0; x < 4; ++x)
                QVERIFY(!earlier.store(5, x, 0, bytes).isNull());
            const QDateTime base = QDateTime::currentDateTimeUtc().addSecs(-100);
            for (int x = 0; x < 4; ++x) {
                QFile f(dir.path() + QStringLiteral("/5/%1/0.png").arg(x));
                QVERIFY(f.open(QIODevice::ReadWrite));
                QVERIFY(f.setFileTime(base.addSecs(x), QFileDevice::FileModificationTime));
            }
        }
        TileDiskCache cache(dir.path(), one * 4);
        // A tile read is used again: it is kept over older ones.
        QVERIFY(!cache.read(5, 0, 0).isNull());
        for (int x = 10; x < 40; ++x) {
            QVERIFY(!cache.store(5, x, 0, bytes).isNull());
            QVERIFY(cache.totalBytes() <= one * 4);
            if (x == 10) {
                QVERIFY(QFile::exists(dir.path() + QStringLiteral("/5/0/0.png")));
                QVERIFY(!QFile::exists(dir.path() + QStringLiteral("/5/1/0.png")));
            }
        }
        // The folder was walked once, not once per tile.
        QCOMPARE(cache.scans(), 1);
        QCOMPARE(folderBytes(dir.path()), cache.totalBytes());
        QVERIFY(QFile::exists(dir.path() + QStringLiteral("/5/39/0.png")));
        QVERIFY(!QFile::exists(dir.path() + QStringLiteral("/5/10/0.png")));
        // A file that went behind the cache's back is forgotten when its turn comes.
        QVERIFY(QFile::remove(dir.path() + QStringLiteral("/5/36/0.png")));
        for (int x = 40; x < 44; ++x)
            QVERIFY(!cache.store(5, x, 0, bytes).isNull());
        QCOMPARE(folderBytes(dir.path()), cache.totalBytes());
        QCOMPARE(cache.scans(), 1);
    }
};

TIVU_TEST_MAIN(TstTiles)
#include "tst_tiles.moc"

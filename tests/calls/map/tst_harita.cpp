// The map screen against the fake server and a tile server on loopback, with
// a fixed position source: markers for "locations", sharing and its re-send,
// stopping, and a tile server that fails or never answers.
#include "calls/map/harita_screen.h"
#include "calls/map/tile_map_view.h"
#include "calls/map/tile_source.h"
#include "install_routes.h"
#include "messaging/home/drawer_entries.h"
#include "messaging/home_test_util.h"
#include "platform/net/http_client.h"

#include <QBuffer>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QGeoPositionInfoSource>
#include <QPainter>

using namespace tivu;
using namespace tivu::test;

namespace
{

// Answers every request with one fixed position, refuses, or waits until told.
class FixedSource : public QGeoPositionInfoSource
{
public:
    // NoMethods and Denied: the platform says up front that it has no source
    // or no permission, and a request would only end with its time-out.
    enum class Mode { Answer, Refuse, Manual, NoMethods, Denied };
    // Shared by every instance and read on each call, so a test can change it after the screen has
    // made its source; init puts it back to Answer before every test.
    static inline Mode mode = Mode::Answer;
    // The position every answer carries; the sharing test expects exactly these two numbers in its
    // first "setLocation" frame.
    static inline QGeoCoordinate where{41.0151, 28.9795};
    // The most recently made source, so a test can answer by hand in Manual mode; QPointer turns
    // null once that source is destroyed.
    static inline QPointer<FixedSource> last;
    // Counts every requestUpdate in every mode, answered or not, so tests can see re-send ticks
    // that produce no frame.
    static inline int requests = 0;

    // Each new source replaces the previous one in last.
    explicit FixedSource(QObject *parent) : QGeoPositionInfoSource(parent) { last = this; }

    void answer() { Q_EMIT positionUpdated(QGeoPositionInfo(where, QDateTime::currentDateTimeUtc())); }
    void refuse() { Q_EMIT errorOccurred(AccessError); }

    void setUpdateInterval(int) override {}
    // No cached position, so the screen only gets a position through requestUpdate.
    QGeoPositionInfo lastKnownPosition(bool) const override { return {}; }
    PositioningMethods supportedPositioningMethods() const override
    {
        return mode == Mode::NoMethods ? NoPositioningMethods : AllPositioningMethods;
    }
    int minimumUpdateInterval() const override { return 0; }
    Error error() const override { return mode == Mode::Denied ? AccessError : NoError; }
    void startUpdates() override {}
    void stopUpdates() override {}
    // Answer and Refuse reply through a zero-delay timer, so the signal comes on a later turn of
    // the event loop rather than inside the screen's call; Manual, NoMethods and Denied stay
    // silent.
    void requestUpdate(int) override
    {
        ++requests;
        if (mode == Mode::Answer)
            QTimer::singleShot(0, this, [this] { answer(); });
        else if (mode == Mode::Refuse)
            QTimer::singleShot(0, this, [this] { refuse(); });
    }
};

// A 256×256 PNG with a border and one line, served for every tile path, so the saved screenshots
// show visible tiles.
QByteArray pngTile()
{
    QImage img(256, 256, QImage::Format_RGB32);
    img.fill(QColor(0xCF, 0xE8, 0xD0));
    QPainter p(&img);
    p.setPen(QColor(0xA0, 0xC0, 0xA8));
    p.drawRect(img.rect().adjusted(0, 0, -1, -1));
    p.drawLine(0, 128, 256, 100);
    p.end();
    QByteArray bytes;
    QBuffer b(&bytes);
    b.open(QIODevice::WriteOnly);
    img.save(&b, "PNG");
    return bytes;
}

// Number of frames of type t that the fake server holds; clearFrames lets a test count only what
// came after a given point.
int countFrames(FakeServer *s, const char *t)
{
    return int(s->framesOfType(QString::fromLatin1(t)).size());
}

} // namespace

class TstHarita : public QObject
{
    Q_OBJECT

    HomeEnv env;
    // Read by the HTTP tile handler on every request; init sets it back to Good.
    enum class Tiles { Good, Error, Hang } tiles = Tiles::Good;

    struct Window {
        std::unique_ptr<AppFrame> frame;
        QPointer<HaritaScreen> map;
    };
    // Connects and waits up to 10 s for state, then opens a frame with a base page "Ana" under the
    // map, so back() has a page to return to; intervalMs sets how often sharing re-sends.
    std::unique_ptr<Window> open(int intervalMs = HaritaScreen::kShareIntervalMs)
    {
        auto w = std::make_unique<Window>();
        svc().connect();
        // The check sits in a lambda because a failing QTRY macro returns with no value, which
        // would not compile inside a function that returns a pointer; on failure QTest records it
        // and open goes on building the window.
        [&] { QTRY_VERIFY_WITH_TIMEOUT(svc().hadState && svc().connected, 10000); }();
        w->frame = std::make_unique<AppFrame>();
        w->frame->resize(420, 760);
        w->frame->navigator()->replaceAll(new Page(QStringLiteral("Ana")));
        w->map = new HaritaScreen(nullptr, intervalMs);
        w->frame->navigator()->push(w->map);
        w->frame->show();
        // Only waits for the window; a window that never shows fails later, at the first check
        // that needs it.
        [[maybe_unused]] const bool exposed = QTest::qWaitForWindowExposed(w->frame.get());
        return w;
    }
    // Counts every tile request the handler sees, including those answered with 500 or held open.
    int tileRequests = 0;
    static void clickSwitch(QCheckBox *box)
    {
        // Clicks 10 px from the left at mid-height rather than at the widget's centre.
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(10, box->height() / 2));
    }
    void sendLocations(const json &items) { env.server->send({{"t", "locations"}, {"items", items}}); }

private Q_SLOTS:
    void initTestCase()
    {
        env.start(this);
        // Builds the good reply first, then replaces it with a 500 or sets hold, which in the Hang
        // mode leaves the request unanswered.
        env.server->onHttp(QStringLiteral("/tiles/*"), [this](const HttpRequest &) {
            ++tileRequests;
            HttpResponse r = HttpResponse::text(pngTile(), 200, "image/png");
            if (tiles == Tiles::Error)
                r = HttpResponse::text("no", 500);
            if (tiles == Tiles::Hang)
                r.hold = true;
            return r;
        });
        // Set once for the whole run, so every map in these tests fetches its tiles from the fake
        // server.
        TileSource::setTileUrlTemplate(env.server->httpUrl(QStringLiteral("/tiles/{z}/{x}/{y}.png")));
        // Every HaritaScreen made after this gets a FixedSource, so no platform positioning is
        // used.
        HaritaScreen::setPositionSourceFactory([](QObject *parent) { return new FixedSource(parent); });
    }
    void init()
    {
        env.reset();
        svc().hadState = false;
        svc().locations.clear();
        tiles = Tiles::Good;
        // Requests the previous test's map sent may still be on their way:
        // let them land before counting afresh.
        for (int before = -1; before != tileRequests;) {
            before = tileRequests;
            QTest::qWait(200);
        }
        tileRequests = 0;
        FixedSource::mode = FixedSource::Mode::Answer;
        FixedSource::requests = 0;
        // Without this, tiles cached by a previous test would be read from disk and never
        // requested; the broken-server test also expects this folder to be empty.
        QDir(TileSource::defaultCacheDir()).removeRecursively();
    }
    void cleanup() { env.finish(); }

    void markersFromLocations()
    {
        auto w = open();
        // Opening the screen asks the server for "locations" on its own.
        QVERIFY(env.server->waitForFrame(QStringLiteral("getLocations"), 10000));
        // The first position moves the camera; then the empty card shows.
        QTRY_VERIFY(!w->map->isLoading());
        // A position was found, so the camera sits at zoom 13; with no position it stays at 5.5,
        // as noPositionKeepsSwitchOff checks.
        QCOMPARE(w->map->map()->zoom(), 13.0);
        QTRY_VERIFY(w->map->emptyCardShown());
        // Six items, three kept: "Yarım" lacks lng, "Bozuk" has a string lat and "Dışarıda" has
        // lat 123, so all three are dropped; item three has no name and shows "?", item four has
        // no contactId and is not tappable.
        sendLocations(json::array({
            {{"lat", 41.02}, {"lng", 28.97}, {"name", "Zeynep"}, {"contactId", 12}},
            {{"lat", 41.01}, {"name", "Yarım"}, {"contactId", 7}},
            {{"lat", 41.00}, {"lng", 28.99}, {"contactId", 30}},
            {{"lat", 41.03}, {"lng", 28.95}, {"name", "Adsız numara"}},
            {{"lat", "41"}, {"lng", 28.95}, {"name", "Bozuk"}, {"contactId", 8}},
            {{"lat", 123.0}, {"lng", 28.95}, {"name", "Dışarıda"}, {"contactId", 9}},
        }));
        QTRY_COMPARE(w->map->map()->markers().size(), std::size_t(3));
        const auto &m = w->map->map()->markers();
        QCOMPARE(m[0].label, QStringLiteral("Zeynep"));
        QCOMPARE(m[1].label, QStringLiteral("?"));
        QCOMPARE(m[2].label, QStringLiteral("Adsız numara"));
        QVERIFY(m[0].tappable && m[1].tappable && !m[2].tappable);
        QVERIFY(!w->map->emptyCardShown());

        // Tapping a contact's marker asks for that conversation.
        env.server->clearFrames();
        // The widget position of the first marker, Zeynep's, so the click lands on it.
        const QPointF at = w->map->map()->markerPos(0);
        QTest::mouseClick(w->map->map(), Qt::LeftButton, {}, at.toPoint());
        const auto history = env.server->waitForFrame(QStringLiteral("history"), 10000);
        QVERIFY(history);
        // 12 is Zeynep's contactId, opened as a direct chat.
        QCOMPARE(history->json.value("chatId", 0), 12);
        QCOMPARE(history->json.value("chatKind", ""), "direct");

        // Drag pans, the wheel zooms.
        const double lon = w->map->map()->centerLon();
        // A drag 80 px to the left moves the view east, so centerLon grows; the move event is
        // built by hand so that it carries the held left button.
        QTest::mousePress(w->map->map(), Qt::LeftButton, {}, QPoint(200, 300));
        QMouseEvent move(QEvent::MouseMove, QPointF(120, 300), QPointF(120, 300), QPointF(120, 300),
                         Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(w->map->map(), &move);
        QTest::mouseRelease(w->map->map(), Qt::LeftButton, {}, QPoint(120, 300));
        QVERIFY(w->map->map()->centerLon() > lon);
        // An angle delta of 120 is one wheel notch: zoom goes from 13 to 14.
        QWheelEvent wheel(QPointF(200, 300), w->map->map()->mapToGlobal(QPointF(200, 300)), {},
                          QPoint(0, 120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(w->map->map(), &wheel);
        QCOMPARE(w->map->map()->zoom(), 14.0);
        // Back to the first view, whose tiles may already be held: only the picture needs them.
        w->map->map()->moveTo(41.015, 28.975, 13);
        QTest::qWait(500); // let the tiles fade in for the picture
        w->frame->grab().save(outDir() + QStringLiteral("/harita_markers.png"));
    }

    void sharingSendsAtOnceAndOnEveryTick()
    {
        // A 150 ms interval keeps the re-send ticks quick.
        auto w = open(150);
        QTRY_VERIFY(!w->map->isLoading());
        env.server->clearFrames();
        clickSwitch(w->map->shareSwitch());
        const auto first = env.server->waitForFrame(QStringLiteral("setLocation"), 10000);
        QVERIFY(first);
        // The exact text also fixes the field order and the number formatting of
        // FixedSource::where.
        QCOMPARE(first->text, QStringLiteral(R"({"t":"setLocation","lat":41.0151,"lng":28.9795})"));
        QVERIFY(w->map->isSharing());
        // Starting to share zooms to 14 and puts the user's own marker, "Sen", first.
        QCOMPARE(w->map->map()->zoom(), 14.0);
        QCOMPARE(w->map->map()->markers().front().label, QStringLiteral("Sen"));
        // Three frames means the first send plus at least two ticks.
        QTRY_VERIFY_WITH_TIMEOUT(countFrames(env.server, "setLocation") >= 3, 10000);

        // A tick without a position sends nothing and sharing stays on.
        FixedSource::mode = FixedSource::Mode::Refuse;
        const int before = countFrames(env.server, "setLocation");
        const int asked = FixedSource::requests;
        // Two more requests under Refuse means at least two ticks went by without an answer.
        QTRY_VERIFY_WITH_TIMEOUT(FixedSource::requests >= asked + 2, 10000);
        QCOMPARE(countFrames(env.server, "setLocation"), before);
        QVERIFY(w->map->isSharing());

        // Switching off sends "clearLocation" and nothing after it.
        FixedSource::mode = FixedSource::Mode::Answer;
        clickSwitch(w->map->shareSwitch());
        QVERIFY(env.server->waitForFrame(QStringLiteral("clearLocation"), 10000));
        QVERIFY(!w->map->isSharing());
        const int atOff = countFrames(env.server, "setLocation");
        const int askedAtOff = FixedSource::requests;
        // 600 ms is four intervals of 150 ms; neither frames nor position requests may appear in
        // that time.
        QTest::qWait(600); // four re-send intervals
        QCOMPARE(countFrames(env.server, "setLocation"), atOff);
        QCOMPARE(FixedSource::requests, askedAtOff);
        // Switching off also removes the "Sen" marker.
        QCOMPARE(w->map->map()->markers().size(), std::size_t(0));
    }

    void lateAnswerAfterSwitchOffSendsNothing()
    {
        auto w = open(150);
        QTRY_VERIFY(!w->map->isLoading());
        // Manual keeps the first request unanswered, so the answer can be sent after sharing is
        // already off.
        FixedSource::mode = FixedSource::Mode::Manual;
        env.server->clearFrames();
        // Calls the slot directly to turn sharing on and off before any position arrives.
        w->map->_toggleShare(true);
        w->map->_toggleShare(false);
        QVERIFY(env.server->waitForFrame(QStringLiteral("clearLocation"), 10000));
        FixedSource::last->answer();
        // Waits 600 ms and expects no "setLocation" from the late answer.
        QVERIFY(!env.server->waitForFrame(QStringLiteral("setLocation"), 600));
        QVERIFY(!w->map->isSharing());
        QVERIFY(!w->map->shareSwitch()->isChecked());
    }

    void leavingWhileSharingStopsWithoutClear()
    {
        auto w = open(150);
        QTRY_VERIFY(!w->map->isLoading());
        w->map->_toggleShare(true);
        QVERIFY(env.server->waitForFrame(QStringLiteral("setLocation"), 10000));
        // Leaving destroys the screen, which turns the QPointer null.
        w->map->back();
        QTRY_VERIFY(!w->map);
        env.server->clearFrames();
        QVERIFY(!env.server->waitForFrame(QStringLiteral("setLocation"), 600));
        // Leaving while sharing stops the ticks but sends no "clearLocation".
        QCOMPARE(countFrames(env.server, "clearLocation"), 0);
        // Reopened, the switch is off.
        auto again = new HaritaScreen;
        w->frame->navigator()->push(again);
        QVERIFY(!again->shareSwitch()->isChecked());
    }

    void noPositionKeepsSwitchOff_data()
    {
        // Modes are passed as int and cast back to FixedSource::Mode in the test.
        QTest::addColumn<int>("mode");
        QTest::newRow("request refused") << int(FixedSource::Mode::Refuse);
        QTest::newRow("no positioning method") << int(FixedSource::Mode::NoMethods);
        QTest::newRow("no permission") << int(FixedSource::Mode::Denied);
    }
    void noPositionKeepsSwitchOff()
    {
        QFETCH(int, mode);
        FixedSource::mode = FixedSource::Mode(mode);
        auto w = open();
        QTRY_VERIFY(!w->map->isLoading());
        QCOMPARE(w->map->map()->zoom(), 5.5);
        // Each barShown carries the message and its duration in ms; exactly one bar is expected.
        QSignalSpy bars(w->frame->snacks(), &SnackHost::barShown);
        clickSwitch(w->map->shareSwitch());
        QTRY_COMPARE(bars.count(), 1);
        QCOMPARE(bars.first().at(0).toString(), QStringLiteral("Konum izni/servisi gerekli"));
        QCOMPARE(bars.first().at(1).toInt(), 4000);
        QVERIFY(!w->map->shareSwitch()->isChecked());
        QCOMPARE(countFrames(env.server, "setLocation"), 0);
    }

    void brokenTileServerLeavesMapUsable_data()
    {
        QTest::addColumn<int>("mode");
        QTest::newRow("500") << int(Tiles::Error);
        QTest::newRow("never answers") << int(Tiles::Hang);
    }
    void brokenTileServerLeavesMapUsable()
    {
        QFETCH(int, mode);
        tiles = Tiles(mode);
        auto w = open();
        // Waits until the map has asked for at least one tile.
        QTRY_VERIFY_WITH_TIMEOUT(tileRequests > 0, 10000);
        QElapsedTimer sinceFirst;
        sinceFirst.start();
        if (Tiles(mode) == Tiles::Error) {
            // The failures came back and were dealt with: the map went on asking.
            QTRY_VERIFY_WITH_TIMEOUT(tileRequests > TileSource::kMaxInFlight, 10000);
        } else {
            // Every request the map may have out hangs; it asks for no more
            // until the first ones time out (after 10 s, which a loaded
            // machine may reach before the last one is counted).
            QTRY_VERIFY_WITH_TIMEOUT(tileRequests >= TileSource::kMaxInFlight, 20000);
            // The exact count is only checked while no held request can have timed out yet, with 1
            // s to spare before kHttpShortTimeoutMs.
            if (sinceFirst.elapsed() < kHttpShortTimeoutMs - 1000)
                QCOMPARE(tileRequests, TileSource::kMaxInFlight);
        }
        // A marker must still appear while tiles keep failing.
        sendLocations(json::array({{{"lat", 39.0}, {"lng", 35.0}, {"name", "Ali"}, {"contactId", 7}}}));
        QTRY_COMPARE(w->map->map()->markers().size(), std::size_t(1));
        // With the tile server failing, the map still zooms, and a failing server is asked
        // for the new view's tiles.
        const int asked = tileRequests;
        const double z = w->map->map()->zoom();
        // A delta of -1 zooms out by one whole level around the given point.
        w->map->map()->zoomAround(QPointF(100, 100), -1);
        QCOMPARE(w->map->map()->zoom(), z - 1);
        // Only the Error case is checked, because in Hang every slot may still be taken by
        // requests that never return.
        if (Tiles(mode) == Tiles::Error)
            QTRY_VERIFY_WITH_TIMEOUT(tileRequests > asked, 10000);
        w->map->map()->repaint();
        // Failed replies write nothing to the disk cache, which init emptied.
        QVERIFY(QDir(TileSource::defaultCacheDir()).isEmpty() ||
                !QDir(TileSource::defaultCacheDir()).exists());
        w->frame->grab().save(outDir() + QStringLiteral("/harita_no_tiles.png"));
    }

    void drawerEntryRegistered()
    {
        // Registers the drawer entries before they are read.
        installCallsRoutes();
        QStringList labels;
        for (const HomeDrawerEntry &e : drawerEntries())
            labels << e.label;
        QVERIFY(labels.indexOf(QStringLiteral("Harita")) > labels.indexOf(QStringLiteral("Kanal oluştur")));
        // Harita comes after "Kanal oluştur" and has at least two entries after it.
        QVERIFY(labels.indexOf(QStringLiteral("Harita")) < labels.size() - 2);
    }
};

TIVU_TEST_MAIN(TstHarita)
#include "tst_harita.moc"

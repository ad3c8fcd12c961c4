// The plug-in apps page against the fake server's HTTP side: the grid, the
// list replaced only by a good reply, one launch at a time, the message bar of
// a failed launch, the addresses that may be opened, and a key that reaches
// the server whole.
#include "messaging/home_test_util.h"

#include "platform/media.h"
#include "platform/net/http_client.h"
#include "ui/widgets/spinner.h"
#include "workspace/plugins/apps_screen.h"

using namespace tivu;
using namespace tivu::test;

namespace
{

// UrlOpener that appends each address it is asked to open to a list owned by the test, so a test
// can count and compare opens.
class RecordingOpener : public UrlOpener
{
public:
    // Points at TestApps::opened; init installs a new opener for each test, so the list always
    // belongs to the running test.
    QList<QUrl> *opened;
    explicit RecordingOpener(QList<QUrl> *to) : opened(to) {}
    bool openUrl(const QUrl &url) override
    {
        opened->append(url);
        // Returning true reports the open as done, so any launch that reaches this opener counts
        // as a success.
        return true;
    }
    // Local files are never recorded; returning false reports that the open did not happen.
    bool openLocalFile(const QString &) override { return false; }
};

// Builds n plugin items with keys app0, app1, … and names "Uygulama 0", …; only item 0 has an icon
// and only item 1 a description, so tests can see both the given and the default look. For n = 4
// the keys run app0 to app3.
json apps(int n)
{
    json items = json::array();
    for (int i = 0; i < n; ++i) {
        json a = {{"key", "app" + std::to_string(i)}, {"name", "Uygulama " + std::to_string(i)}};
        if (i == 0)
            a["icon"] = "📊";
        if (i == 1)
            a["description"] = "Satış raporlarını tek yerde gör, paylaş ve karşılaştır";
        items.push_back(a);
    }
    return items;
}

} // namespace

class TestApps : public QObject
{
    Q_OBJECT

    HomeEnv env;
    std::unique_ptr<HomeWindow> win;
    QList<QUrl> opened;
    // Status the /plugins/list handler answers with; a test sets it before opening the screen to
    // make the list request fail.
    int listStatus = 200;
    // Items the list handler sends, read when each request arrives, not when the handler is
    // installed.
    json listItems;
    // Reply for every /plugins/launch request; a nonzero delayMs holds it back so a launch stays
    // in flight.
    HttpResponse launchReply;

    FakeServer *server() const { return env.server; }

    // Clears recorded HTTP requests first, so waitForHttp and httpRequestsTo see only what this
    // screen sends; the navigator holds the screen and the returned pointer is only for
    // inspection.
    AppsScreen *openApps()
    {
        server()->clearHttpRequests();
        auto *s = new AppsScreen;
        win->nav()->push(s);
        settle();
        return s;
    }

private Q_SLOTS:
    void initTestCase()
    {
        env.start(this);
        // Both handlers capture this and read the fields on each request, so init and the tests
        // change replies without installing handlers again.
        server()->onHttp(QStringLiteral("/plugins/list"), [this](const HttpRequest &) {
            return HttpResponse::json({{"items", listItems}}, listStatus);
        });
        server()->onHttp(QStringLiteral("/plugins/launch"),
                         [this](const HttpRequest &) { return launchReply; });
    }
    void init()
    {
        env.reset();
        opened.clear();
        UrlOpener::setInstance(std::make_unique<RecordingOpener>(&opened));
        // Emptying the cached plugins makes the first list in each test come from the server.
        svc().plugins.clear();
        listStatus = 200;
        listItems = apps(4);
        launchReply = HttpResponse::json({{"url", "https://apps.tivu.example/run?s=1"}});
        win = std::make_unique<HomeWindow>(new HomeScreen);
        // Screens are opened only after the service has a state and a connection, waiting up to
        // ten seconds.
        QTRY_VERIFY_WITH_TIMEOUT(svc().hadState && svc().connected, 10000);
        settle();
    }
    void cleanup()
    {
        // A request still out when the process ends is torn down with the
        // network thread and never freed: each test waits for its own.
        QTRY_COMPARE_WITH_TIMEOUT(HttpClient::instance().pendingCount(), 0, 10000);
        // The window is dropped before env.finish, so its screens are gone before the environment
        // shuts down.
        win.reset();
        env.finish();
    }

    void gridAndListReplacedOnlyOnSuccess()
    {
        // First pass: an empty list with status 500; since no good reply arrives, the loading text
        // stays on the empty label.
        listItems = json::array();
        listStatus = 500;
        auto *s = openApps();
        const auto first = server()->waitForHttp(QStringLiteral("/plugins/list"), 10000);
        QVERIFY(first);
        // The list request carries the session token as a query value.
        QCOMPARE(first->queryValue(QStringLiteral("token")), QStringLiteral("T1"));
        QVERIFY(s->emptyLabel()->isVisible());
        QCOMPARE(s->emptyLabel()->text(), QStringLiteral("Uygulama listesi yükleniyor…"));
        shoot(s, QStringLiteral("apps_empty"));
        win->nav()->pop();

        listItems = apps(4);
        listStatus = 200;
        s = openApps();
        QTRY_COMPARE_WITH_TIMEOUT(s->tiles().size(), 4, 10000);
        // Tile 2 at (0, 2) and tile 3 at (1, 0): three columns, filled row by row.
        QCOMPARE(s->cellOf(2), QPoint(0, 2));
        QCOMPARE(s->cellOf(3), QPoint(1, 0));
        QCOMPARE(svc().plugins[0].icon, QStringLiteral("📊"));
        // Item 2 sent no icon, so the stored plugin gets the default one.
        QCOMPARE(svc().plugins[2].icon, QStringLiteral("🧩"));
        QVERIFY(s->tiles()[1]->findChild<PlainLabel *>(QStringLiteral("appDescription")));
        QVERIFY(!s->tiles()[2]->findChild<PlainLabel *>(QStringLiteral("appDescription")));
        // Tiles are about 0.85 times as tall as wide, within two pixels; QTRY because the size is
        // set by a later layout pass.
        QTRY_VERIFY(std::abs(s->tiles()[0]->height() - int(s->tiles()[0]->width() * 0.85)) <= 2);
        shoot(s, QStringLiteral("apps_grid"));
        win->nav()->pop();

        // A failing list request leaves the previous list.
        listStatus = 500;
        listItems = apps(1);
        s = openApps();
        // Waiting for the request and then settling lets the failed reply be handled before the
        // counts are compared.
        QVERIFY(server()->waitForHttp(QStringLiteral("/plugins/list"), 10000));
        settle();
        QCOMPARE(svc().plugins.size(), 4);
        QCOMPARE(s->tiles().size(), 4);
    }

    void oneLaunchAtATime()
    {
        // A 400 ms launch reply keeps the first launch in flight while the next clicks happen.
        launchReply.delayMs = 400;
        auto *s = openApps();
        QTRY_COMPARE_WITH_TIMEOUT(s->tiles().size(), 4, 10000);
        server()->clearHttpRequests();
        click(s->tiles()[1]);
        // The second click on tile 1 and the click on tile 2 arrive while opening, so only one
        // launch, with key app1, is recorded.
        click(s->tiles()[1]);
        click(s->tiles()[2]);
        QVERIFY(s->opening());
        QVERIFY(!s->tiles()[1]->isEnabled());
        QVERIFY(s->spinner()->isVisible());
        shoot(s, QStringLiteral("apps_opening"));
        QTRY_COMPARE_WITH_TIMEOUT(opened.size(), 1, 10000);
        QCOMPARE(opened[0], QUrl(QStringLiteral("https://apps.tivu.example/run?s=1")));
        QCOMPARE(server()->httpRequestsTo(QStringLiteral("/plugins/launch")).size(), 1);
        QCOMPARE(
            server()->httpRequestsTo(QStringLiteral("/plugins/launch"))[0].queryValue(QStringLiteral("key")),
            QStringLiteral("app1"));
        QVERIFY(!s->opening());
        QVERIFY(s->tiles()[1]->isEnabled());
        QVERIFY(!s->spinner()->isVisible());
    }

    void failedLaunchShowsTheBar()
    {
        // A text reply with status 500 fails the launch; the bar names the app by its name and
        // nothing is opened.
        launchReply = HttpResponse::text("bozuk", 500);
        auto *s = openApps();
        QTRY_COMPARE_WITH_TIMEOUT(s->tiles().size(), 4, 10000);
        click(s->tiles()[0]);
        QTRY_VERIFY_WITH_TIMEOUT(win->snacks()->currentText() ==
                                     QStringLiteral("Uygulama 0 açılamadı, tekrar dener misin?"),
                                 10000);
        QVERIFY(!s->opening());
        QVERIFY(!s->spinner()->isVisible());
        QVERIFY(opened.isEmpty());
        shoot(s, QStringLiteral("apps_failed"));
    }

    // Each row pairs an address with whether launchableUrl accepts it: only http and https with a
    // host pass.
    void onlyWebAddressesOpen_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("opens");
        QTest::newRow("https") << "https://apps.tivu.example/a?b=1" << true;
        QTest::newRow("http with port") << "http://127.0.0.1:9/x" << true;
        QTest::newRow("file") << "file:///C:/Windows/System32/calc.exe" << false;
        QTest::newRow("javascript") << "javascript:alert(1)" << false;
        QTest::newRow("mail") << "mailto:a@b.example" << false;
        QTest::newRow("custom scheme") << "ms-settings:privacy" << false;
        QTest::newRow("no host") << "https:///yol" << false;
        QTest::newRow("relative") << "/plugins/run" << false;
        QTest::newRow("empty") << "" << false;
    }
    void onlyWebAddressesOpen()
    {
        QFETCH(QString, address);
        QFETCH(bool, opens);
        // Checks the rule directly, then sends the same address through a launch to see that the
        // screen opens exactly what the rule accepts.
        QCOMPARE(launchableUrl(address).has_value(), opens);
        launchReply = HttpResponse::json({{"url", address.toStdString()}});
        auto *s = openApps();
        QTRY_COMPARE_WITH_TIMEOUT(s->tiles().size(), 4, 10000);
        click(s->tiles()[0]);
        // Waiting for opening to end and then settling lets any open land before counting.
        QTRY_VERIFY_WITH_TIMEOUT(!s->opening(), 10000);
        settle();
        QCOMPARE(opened.size(), opens ? 1 : 0);
    }

    void keyReachesTheServerWhole()
    {
        // Key and token hold +, &, =, space and #, the characters that break a query when left
        // unescaped.
        listItems = json::array({{{"key", "a+b&c=d #e"}, {"name", "Özel"}}});
        svc().token = QStringLiteral("t+k&n");
        auto *s = openApps();
        QTRY_COMPARE_WITH_TIMEOUT(s->tiles().size(), 1, 10000);
        server()->clearHttpRequests();
        click(s->tiles()[0]);
        const auto r = server()->waitForHttp(QStringLiteral("/plugins/launch"), 10000);
        QVERIFY(r);
        QCOMPARE(r->queryValue(QStringLiteral("key")), QStringLiteral("a+b&c=d #e"));
        QCOMPARE(r->queryValue(QStringLiteral("token")), QStringLiteral("t+k&n"));
        // The key comes first and percent-encoded: + as %2B, & as %26, = as %3D, space as %20, #
        // as %23.
        QVERIFY(r->query.startsWith(QStringLiteral("key=a%2Bb%26c%3Dd%20%23e&token=")));
    }

    void leavingDuringLaunchStillOpens()
    {
        // 300 ms is enough to pop the screen while its launch is still pending.
        launchReply.delayMs = 300;
        auto *s = openApps();
        QTRY_COMPARE_WITH_TIMEOUT(s->tiles().size(), 4, 10000);
        click(s->tiles()[0]);
        win->nav()->pop();
        settle();
        // The address is still opened after the screen is gone, and no message bar is shown.
        QTRY_COMPARE_WITH_TIMEOUT(opened.size(), 1, 10000);
        QVERIFY(win->snacks()->currentText().isEmpty());
    }
};

TIVU_TEST_MAIN(TestApps)
#include "tst_apps.moc"

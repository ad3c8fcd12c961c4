// Pages opened while the connection is down: each asks the server again when
// the connection returns while it is shown (or when it is shown again), fills
// in from the answer, and meanwhile an empty list says it is offline rather
// than that nothing exists.
#include "messaging/home_test_util.h"

#include "calls/map/harita_screen.h"
#include "calls/map/tile_source.h"
#include "messaging/contacts/blocked_list_screen.h"
#include "messaging/search/starred_screen.h"
#include "support/painted_text.h"
#include "ui/scaffolds/empty_state.h"
#include "ui/scaffolds/list_page.h"
#include "ui/scaffolds/scaffolds_texts.h"
#include "workspace/agents/agents_screen.h"
#include "workspace/calendar/takvim_screen.h"
#include "workspace/dashboard/dashboard_screen.h"
#include "workspace/graph/graph_screen.h"
#include "workspace/notes/notlar_screen.h"
#include "workspace/orgs/org_detail_screen.h"
#include "workspace/orgs/organizations_screen.h"
#include "workspace/plugins/apps_screen.h"
#include "workspace/tasks/tasks_screen.h"
#include "workspace/timeline/timeline_screen.h"

using namespace tivu;
using namespace tivu::test;

namespace
{

// The org has id 4, which matches orgId 4 in the organisation case's reply, so the members answer
// belongs to the page being shown.
OrgInfo acme()
{
    OrgInfo o;
    o.id = 4;
    o.name = QStringLiteral("Acme");
    o.role = QStringLiteral("owner");
    return o;
}

// One entry per page under test: how to build it, what it must ask for once it is back online, and
// how to tell that it has been filled in.
struct CatchUp {
    // This is called only after the connection is down, so the page is built while offline.
    std::function<Page *()> make;
    QStringList asks; // the commands the page sends; "http:" and a path for a request
    json reply;       // an answer that fills the page in (none: null)
    QString filled;   // a text the page shows once filled in (none: a list page's list shows)
};

// The map is built once, as a function-local static, and read by both the data function and the
// test. A QMap runs its rows in key order. A case with a null reply is checked only for asking
// again.
const QMap<QString, CatchUp> &cases()
{
    static const QMap<QString, CatchUp> all = {
        {"starred",
         {[] { return new StarredScreen; },
          {"getStarred"},
          {{"t", "starredList"}, {"items", {{{"id", 1}, {"dir", "rcv"}, {"text", "Yıldızlı söz"}}}}},
          {}}},
        {"blocked",
         {[] { return new BlockedListScreen; },
          {"blockedList"},
          {{"t", "blocked"}, {"items", {{{"uid", 3}, {"name", "Engelli Kişi"}}}}},
          {}}},
        {"organisations",
         {[] { return new OrganizationsScreen; },
          {"orgList"},
          {{"t", "orgs"}, {"items", {{{"id", 4}, {"name", "Acme"}, {"role", "owner"}}}}},
          "Acme"}},
        {"organisation",
         {[] { return new OrgDetailScreen(acme()); },
          {"orgMembers", "orgInviteLink"},
          {{"t", "orgMembers"},
           {"orgId", 4},
           {"members", {{{"uid", 8}, {"name", "Üye Sekiz"}, {"rol", "member"}}}}},
          "Üye Sekiz"}},
        {"agents",
         {[] { return new AgentsScreen; },
          {"agentList"},
          {{"t", "agents"}, {"items", {{{"id", 2}, {"name", "Finans"}}}}},
          "Finans"}},
        {"plug-in apps", {[] { return new AppsScreen; }, {"http:/plugins/list"}, nullptr, {}}},
        {"dashboard",
         {[] { return new DashboardScreen; },
          {"taskList", "eventList", "noteList", "timelineList", "agentList", "dashboardGet"},
          nullptr,
          {}}},
        {"tasks",
         {[] { return new TasksScreen; },
          {"taskList"},
          {{"t", "tasks"}, {"items", {{{"id", 1}, {"title", "Sunumu hazırla"}, {"status", "todo"}}}}},
          {}}},
        {"calendar", {[] { return new TakvimScreen; }, {"eventList"}, nullptr, {}}},
        {"notes", {[] { return new NotlarScreen; }, {"noteList", "noteTagList"}, nullptr, {}}},
        {"timeline",
         {[] { return new TimelineScreen; },
          {"timelineList", "taskList", "eventList", "noteList"},
          nullptr,
          {}}},
        {"graph",
         {[] { return new GraphScreen(QStringLiteral("note"), Json(1), QStringLiteral("Not")); },
          {"graphNeighbors"},
          nullptr,
          {}}},
        {"map", {[] { return new HaritaScreen(nullptr); }, {"getLocations"}, nullptr, {}}},
    };
    return all;
}

// Whether the page shows text: in a label, or among what it paints (the rows
// of cards and lists a delegate draws).
bool showsText(QWidget *root, const QString &text)
{
    // Only labels visible relative to the page count, so a hidden empty-state label holding old
    // text cannot make the check pass.
    for (QLabel *l : root->findChildren<QLabel *>())
        if (l->isVisibleTo(root) && l->text().contains(text))
            return true;
    // Texts drawn by delegates are not labels, so the painted strings recorded for the page are
    // searched as well.
    const QStringList painted = TextRecorder::of(root);
    return std::any_of(painted.cbegin(), painted.cend(), [&](const QString &t) { return t.contains(text); });
}

} // namespace

class TestCatchUp : public QObject
{
    Q_OBJECT

    HomeEnv env;
    std::unique_ptr<HomeWindow> win;

    FakeServer *server() const { return env.server; }

    // New connections are refused before the open ones are closed, so the client's reconnect
    // attempts fail and it stays offline until the test lets it back.
    void goOffline()
    {
        QVERIFY(server()->setRefuseConnections(true));
        server()->closeClients();
        QTRY_VERIFY_WITH_TIMEOUT(!svc().connected, 10000);
    }
    // An entry starting with "http:" names a request path once those five characters are dropped,
    // so "http:/plugins/list" waits for "/plugins/list". Any other entry waits for a frame of that
    // type.
    void waitForAsks(const QStringList &asks)
    {
        for (const QString &a : asks) {
            if (a.startsWith(u"http:"))
                QVERIFY2(server()->waitForHttp(a.mid(5), 10000), qPrintable(a));
            else
                QVERIFY2(server()->waitForFrame(a, 10000), qPrintable(a));
        }
    }
    // The count sums frames and requests over all asks. Once waitForAsks has seen each ask at
    // least once, a sum equal to the number of asks means none was sent twice.
    int askedCount(const QStringList &asks) const
    {
        int n = 0;
        for (const QString &a : asks)
            n += a.startsWith(u"http:") ? int(server()->httpRequestsTo(a.mid(5)).size())
                                        : int(server()->framesOfType(a).size());
        return n;
    }

private Q_SLOTS:
    void initTestCase()
    {
        env.start(this);
        // The tile template points at the fake server, which answers every tile with 404, so the
        // map page never fetches real tiles.
        server()->onHttp(QStringLiteral("/tiles/*"),
                         [](const HttpRequest &) { return HttpResponse::text("no", 404); });
        TileSource::setTileUrlTemplate(server()->httpUrl(QStringLiteral("/tiles/{z}/{x}/{y}.png")));
        // A factory that returns null gives the map page no position source.
        HaritaScreen::setPositionSourceFactory([](QObject *) { return nullptr; });
    }
    void init()
    {
        // Every list a page could read is cleared, so no page finds data left by an earlier row
        // and skips its offline state.
        env.reset();
        svc().hadState = false;
        TivuService &s = svc();
        s.starredList.clear();
        s.blocked.clear();
        s.orgs.clear();
        s.orgMembers.clear();
        s.orgMembersOrgId.reset();
        s.agents.clear();
        s.plugins.clear();
        s.tasks.clear();
        s.events.clear();
        s.notes.clear();
        s.timeline.clear();
        s.locations.clear();
        s.graphResult.reset();
        win = std::make_unique<HomeWindow>(new HomeScreen);
        QTRY_VERIFY_WITH_TIMEOUT(svc().hadState && svc().connected, 10000);
        settle();
    }
    void cleanup()
    {
        // Connections are allowed again first, so a row that fails while offline does not leave
        // the next test unable to connect.
        QVERIFY(server()->setRefuseConnections(false));
        win.reset();
        env.finish();
    }

    void pageOpenedOfflineCatchesUp_data()
    {
        QTest::addColumn<QString>("page");
        QTest::addColumn<bool>("coveredWhenBack"); // another page on top when the connection returns
        // Every case runs once with the page uncovered, and organisations runs once more with
        // another page covering it.
        for (auto it = cases().cbegin(); it != cases().cend(); ++it)
            QTest::newRow(qPrintable(it.key())) << it.key() << false;
        QTest::newRow("organisations, covered") << "organisations" << true;
    }
    void pageOpenedOfflineCatchesUp()
    {
        QFETCH(QString, page);
        QFETCH(bool, coveredWhenBack);
        const CatchUp c = cases().value(page);
        goOffline();
        // Frames and requests are cleared after going offline, so the counts cover only what the
        // new page sends.
        server()->clearFrames();
        server()->clearHttpRequests();
        Page *p = c.make();
        win->nav()->push(p);
        settle();
        // Nothing went out; the page says why it is empty, not that nothing exists.
        QCOMPARE(askedCount(c.asks), 0);
        QVERIFY(showsText(p, scaffoldstexts::offlineEmptyTitle()));
        // These are the organisation pages' texts for an empty list and for a zero member count,
        // and while offline they must not appear.
        QVERIFY(!showsText(p, QStringLiteral("Henüz organizasyonun yok")));
        QVERIFY(!showsText(p, QStringLiteral("Üyeler (0)")));
        if (auto *list = qobject_cast<ListPage *>(p)) {
            QVERIFY(list->isOfflineShown());
            QVERIFY(!list->isEmptyShown());
            QVERIFY(showsText(p, scaffoldstexts::offlineEmptyTitle()));
        }
        // A plain page is pushed on top before the connection returns, so the page under test is
        // no longer the one shown.
        if (coveredWhenBack)
            win->nav()->push(new Page(QStringLiteral("üstte")));
        QVERIFY(server()->setRefuseConnections(false));
        QTRY_VERIFY_WITH_TIMEOUT(svc().connected, 10000);
        // While covered, the page must send nothing on reconnecting. Popping the cover shows it
        // again, and only then must it ask.
        if (coveredWhenBack) {
            settle();
            QCOMPARE(askedCount(c.asks), 0);
            win->nav()->pop();
        }
        waitForAsks(c.asks);
        if (auto *list = qobject_cast<ListPage *>(p))
            QVERIFY(!list->isOfflineShown());
        if (!c.reply.is_null()) {
            server()->send(c.reply);
            // Without a "filled" text, the check falls back to the list page's own state showing
            // neither empty nor offline.
            if (!c.filled.isEmpty())
                QTRY_VERIFY_WITH_TIMEOUT(showsText(p, c.filled), 10000);
            else if (auto *list = qobject_cast<ListPage *>(p))
                QTRY_VERIFY_WITH_TIMEOUT(!list->isEmptyShown() && !list->isOfflineShown(), 10000);
        }
        // Once: a page asks again only when the connection comes back again.
        settle();
        QCOMPARE(askedCount(c.asks), int(c.asks.size()));
    }
};

TIVU_TEST_MAIN(TestCatchUp)
#include "tst_catch_up.moc"

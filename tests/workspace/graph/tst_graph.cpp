// The knowledge graph against the fake server: what it asks for, where its
// nodes are drawn, walking to neighbours and back, and opening a node.
#include "messaging/home_test_util.h"

#include "install_routes.h"
#include "messaging/chat/chat_screen.h"
#include "ui/frame/routes.h"
#include "ui/widgets/plain_label.h"
#include "workspace/graph/graph_screen.h"
#include "workspace/notes/note_editor.h"

#include <QLabel>

using namespace tivu;
using namespace tivu::test;

namespace
{

json node(const char *kind, json id, const char *title, const char *relation = nullptr)
{
    json n = {{"kind", kind}, {"id", id}, {"title", title}};
    if (relation)
        n["relation"] = relation;
    return n;
}

json result(json centre, json neighbours)
{
    return {{"t", "graphResult"}, {"center", centre}, {"neighbors", neighbours}};
}

} // namespace

class TestGraph : public QObject
{
    Q_OBJECT

    HomeEnv env;
    std::unique_ptr<HomeWindow> win;

    FakeServer *server() const { return env.server; }

    GraphScreen *openGraph(const QString &kind, const json &refId, const QString &title)
    {
        // Builds the page with the given centre, pushes it onto the window's navigation stack and
        // settles, so the returned page has already sent its first graphNeighbors request.
        auto *g = new GraphScreen(kind, refId, title);
        win->nav()->push(g);
        settle();
        return g;
    }

    // The graphNeighbors requests so far, as (kind, refId).
    QList<json> requests()
    {
        // Each entry is a two-element JSON array [kind, refId], in send order; init clears the
        // frames, so index 0 is the first request made by the test body.
        QList<json> out;
        for (const WsFrame &f : server()->framesOfType(QStringLiteral("graphNeighbors")))
            out << json{f.json["kind"], f.json["refId"]};
        return out;
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Started once for the whole class, while init and cleanup handle the per-test reset and
        // finish.
        env.start(this);
        // The note nodes open the note editor.
        installWorkspaceRoutes();
    }
    void init()
    {
        // Graph result, notes and the state flag are cleared before the window exists, so the wait
        // below only passes on state sent to this test's window, not on a leftover from the last
        // test.
        env.reset();
        svc().hadState = false;
        svc().graphResult.reset();
        svc().notes.clear();
        win = std::make_unique<HomeWindow>(new HomeScreen);
        QTRY_VERIFY_WITH_TIMEOUT(svc().hadState && svc().connected, 10000);
        settle();
        // Frames from connecting and loading home are dropped, so requests() sees only what the
        // test itself triggers.
        server()->clearFrames();
    }
    void cleanup()
    {
        // The window is destroyed before the environment finishes, so its pages are gone before
        // the fake server stops.
        win.reset();
        env.finish();
    }

    void points_data()
    {
        // The expected points lie on a circle of radius 125 around (170, 170), the first straight
        // above and the rest clockwise at equal angles; for three, the second is (170 + 125·sin
        // 120°, 170 − 125·cos 120°) = (278.25, 232.5).
        QTest::addColumn<int>("n");
        QTest::addColumn<QList<QPointF>>("expected");
        QTest::newRow("one: straight above") << 1 << QList<QPointF>{{170, 45}};
        QTest::newRow("three") << 3 << QList<QPointF>{{170, 45}, {278.25, 232.5}, {61.75, 232.5}};
        QTest::newRow("four: above, right, below, left")
            << 4 << QList<QPointF>{{170, 45}, {295, 170}, {170, 295}, {45, 170}};
    }
    void points()
    {
        QFETCH(int, n);
        QFETCH(QList<QPointF>, expected);
        for (int i = 0; i < n; ++i) {
            // The pure layout function is checked to within 0.01, and the painted circles below
            // only to within one pixel.
            const QPointF p = graphPoint(i, n);
            QVERIFY2(std::abs(p.x() - expected[i].x()) < 0.01 && std::abs(p.y() - expected[i].y()) < 0.01,
                     qPrintable(QStringLiteral("%1: %2,%3").arg(i).arg(p.x()).arg(p.y())));
        }
        // The drawn circles sit on the same points, centred on them.
        GraphScreen *g = openGraph(QStringLiteral("note"), 1, QStringLiteral("Toplantı"));
        // All neighbours share one kind and title, so only their count can change where they are
        // drawn.
        json ns = json::array();
        for (int i = 0; i < n; ++i)
            ns.push_back(node("task", 100 + i, "Görev"));
        server()->send(result(node("note", 1, "Toplantı"), ns));
        // Waits until the page has laid out exactly n neighbours from the sent answer before
        // reading their centres.
        QTRY_COMPARE_WITH_TIMEOUT(g->drawnCentres().size(), n, 10000);
        const QList<QPointF> drawn = g->drawnCentres();
        for (int i = 0; i < n; ++i)
            QVERIFY2(std::abs(drawn[i].x() - expected[i].x()) <= 1 &&
                         std::abs(drawn[i].y() - expected[i].y()) <= 1,
                     qPrintable(QStringLiteral("%1: %2,%3").arg(i).arg(drawn[i].x()).arg(drawn[i].y())));
    }

    void requestsAndWalksBack()
    {
        // A text refId is used here, so the request must carry the id as a JSON string, not a
        // number.
        GraphScreen *g = openGraph(QStringLiteral("tag"), "iş", QStringLiteral("iş"));
        QTRY_COMPARE_WITH_TIMEOUT(requests().size(), 1, 10000);
        QCOMPARE(requests()[0], (json{"tag", "iş"}));
        // The spinner shows while the page waits for its first answer.
        QVERIFY(win->frame->findChild<QWidget *>(QStringLiteral("graphSpinner"))->isVisible());

        // Before the first answer a tap has no centre to remember.
        GraphNode early;
        early.kind = QStringLiteral("note");
        early.id = 4;
        // With no answer yet, recentring must not push anything onto the back stack.
        g->recenter(early);
        QVERIFY(g->backStack().isEmpty());

        server()->send(result(node("tag", "iş", "iş"),
                              {node("note", 4, "Toplantı notları", "etiket"), node("contact", 12, "Zeynep"),
                               node("event", 8, "Lansman"), node("group", 5, "Proje Ekibi"),
                               node("task", 3, "Sunumu hazırla")}));
        QTRY_COMPARE_WITH_TIMEOUT(g->drawnCentres().size(), 5, 10000);
        shoot(win->frame.get(), QStringLiteral("graph"));

        // Two steps out, each answer arriving before the next tap.
        auto clickNode = [&](int i) {
            // A null point means the index has no drawn neighbour; the lambda then returns false
            // and QVERIFY fails, instead of clicking at the canvas origin.
            const QPoint at = g->neighbourPoint(i);
            if (at.isNull())
                return false;
            QTest::mouseClick(g->canvas(), Qt::LeftButton, {}, at);
            return true;
        };
        QVERIFY(clickNode(1)); // Zeynep
        // The request from this tap is read at index 2 and must name the contact that was tapped.
        QTRY_COMPARE(requests().size(), 3);
        QCOMPARE(requests()[2], (json{"contact", 12}));
        server()->send(
            result(node("contact", 12, "Zeynep"), json::array({node("note", 4, "Toplantı notları")})));
        QTRY_COMPARE_WITH_TIMEOUT(g->centre().title, QStringLiteral("Zeynep"), 10000);
        // The next tap uses neighbourPoint on the new layout, so drawing must settle after the
        // centre changes.
        settle();
        QVERIFY(clickNode(0)); // Toplantı notları
        QTRY_COMPARE(requests().size(), 4);
        // An empty neighbour list makes this centre show the none label checked below.
        server()->send(result(node("note", 4, "Toplantı notları"), json::array()));
        QTRY_COMPARE_WITH_TIMEOUT(g->centre().title, QStringLiteral("Toplantı notları"), 10000);
        settle();
        auto *steps = win->frame->findChild<QLabel *>(QStringLiteral("graphSteps"));
        // After two walks the step label counts two steps back and is visible.
        QCOMPARE(steps->text(), QStringLiteral("2 adım geride"));
        QVERIFY(steps->isVisible());
        QVERIFY(win->frame->findChild<QWidget *>(QStringLiteral("graphNone"))->isVisible());

        // Back one step at a time, each asking again; then the page closes.
        auto *back = win->frame->findChild<QAbstractButton *>(QStringLiteral("graphBack"));
        // Each back step re-asks the server for the previous centre, so the request count goes up
        // by one every time.
        click(back);
        QTRY_COMPARE(requests().size(), 5);
        QCOMPARE(requests()[4], (json{"contact", 12}));
        QCOMPARE(steps->text(), QStringLiteral("1 adım geride"));
        click(back);
        QTRY_COMPARE(requests().size(), 6);
        QCOMPARE(requests()[5], (json{"tag", "iş"}));
        // At the first centre the step label hides and the page is still on the stack: home plus
        // the graph gives depth 2.
        QVERIFY(!steps->isVisible());
        QCOMPARE(win->nav()->depth(), 2);
        // With no steps left, back pops the graph page itself.
        click(back);
        QTRY_COMPARE(win->nav()->depth(), 1);
    }

    void opening_data()
    {
        QTest::addColumn<QString>("kind");
        // Parsed with json::parse in opening, so "\"4\"" gives a JSON string and "4" a number.
        QTest::addColumn<QString>("id"); // JSON text
        QTest::addColumn<QString>("snack");
        QTest::addColumn<QString>("page");
        // A non-empty snack means the page shows that text and stays on top; otherwise page names
        // where opening should lead.
        QTest::newRow("tag") << "tag"
                             << "\"iş\""
                             << "Bu düğüm doğrudan açılamıyor"
                             << "";
        QTest::newRow("note not held") << "note"
                                       << "99"
                                       << "Not bulunamadı — Notlar ekranından bulmayı dene"
                                       << "";
        QTest::newRow("note held") << "note"
                                   << "4"
                                   << ""
                                   << "editor";
        // The held note has numeric id 4, so the same digits as a JSON string do not match it.
        QTest::newRow("note id as text") << "note"
                                         << "\"4\""
                                         << "Not bulunamadı — Notlar ekranından bulmayı dene"
                                         << "";
        QTest::newRow("task") << "task"
                              << "3"
                              << ""
                              << "tasks";
        // A held event hands its startAt in milliseconds since the epoch to the calendar route;
        // one that is not held passes no day, shown as "today".
        QTest::newRow("event held") << "event"
                                    << "8"
                                    << ""
                                    << "calendar 1760000000000";
        QTest::newRow("event not held: today") << "event"
                                               << "99"
                                               << ""
                                               << "calendar today";
        QTest::newRow("contact") << "contact"
                                 << "12"
                                 << ""
                                 << "chat";
        // A group id that is not a number cannot be opened.
        QTest::newRow("group without a numeric id") << "group"
                                                    << "\"x\""
                                                    << "Bu düğüm doğrudan açılamıyor"
                                                    << "";
    }
    void opening()
    {
        QFETCH(QString, kind);
        QFETCH(QString, id);
        QFETCH(QString, snack);
        QFETCH(QString, page);
        Note held;
        held.id = 4;
        held.title = QStringLiteral("Toplantı notları");
        // Only note 4 and event 8 are held by the service, which decides the held and not-held
        // rows.
        svc().notes = {held};
        CalEvent event;
        event.id = 8;
        event.startAt = 1760000000000;
        svc().events = {event};
        QString seen;
        // Task and calendar opens are caught in seen instead of opening pages, which is why the
        // page is expected to stay on top for those rows.
        routes().tasks.open = [&seen](QWidget *) { seen = QStringLiteral("tasks"); };
        routes().calendarDay = [&seen](QWidget *, const std::optional<QDateTime> &day) {
            seen = QStringLiteral("calendar ") +
                   (day ? QString::number(day->toMSecsSinceEpoch()) : QStringLiteral("today"));
        };
        // The id is parsed as JSON, so the centre and the answer keep its number or string type.
        const json refId = json::parse(id.toStdString());
        GraphScreen *g = openGraph(kind, refId, QStringLiteral("Düğüm"));
        server()->send(result(node(kind.toUtf8().constData(), refId, "Düğüm"), json::array()));
        // Open is pressed only after the answer has reached the service.
        QTRY_VERIFY_WITH_TIMEOUT(svc().graphResult.has_value(), 10000);
        click(win->frame->findChild<QAbstractButton *>(QStringLiteral("graphOpen")));
        if (!snack.isEmpty()) {
            QTRY_COMPARE(win->snacks()->currentText(), snack);
            QCOMPARE(win->nav()->top(), g);
        } else if (page.startsWith(QLatin1String("tasks")) || page.startsWith(QLatin1String("calendar"))) {
            QTRY_COMPARE(seen, page);
            QCOMPARE(win->nav()->top(), g);
        } else if (page == QLatin1String("editor")) {
            QTRY_VERIFY(qobject_cast<NoteEditorScreen *>(win->nav()->top()));
        } else {
            QTRY_VERIFY(qobject_cast<ChatScreen *>(win->nav()->top()));
            // A contact opens its direct chat, keyed by the contact id.
            QCOMPARE(qobject_cast<ChatScreen *>(win->nav()->top())->chat.key(), QStringLiteral("direct:12"));
        }
        // Both routes capture seen by reference; they are cleared so no later test calls them
        // after seen has gone out of scope.
        routes().tasks.open = {};
        routes().calendarDay = {};
    }

    // A new page neither shows nor walks from the graph the last page left in
    // the service, and its title is not cut before the answer.
    void freshPageBeforeItsAnswer()
    {
        GraphResult stale;
        stale.center.kind = QStringLiteral("contact");
        stale.center.id = 12;
        stale.center.title = QStringLiteral("Zeynep");
        GraphNode old;
        old.kind = QStringLiteral("note");
        old.id = 1;
        old.title = QStringLiteral("Eski");
        stale.neighbors = {old};
        // A stale result for a different centre is left in the service before the new page is
        // opened.
        svc().graphResult = stale;
        const QString title = QStringLiteral("Haftalık planlama toplantısı");
        GraphScreen *g = openGraph(QStringLiteral("note"), 7, title);
        QVERIFY(win->frame->findChild<QWidget *>(QStringLiteral("graphSpinner"))->isVisible());
        // Before any answer the centre title comes from the page's own constructor argument, not
        // from the stale result.
        QCOMPARE(g->centre().title, title);
        QVERIFY(g->drawnCentres().isEmpty());
        // The stale neighbour is not a known neighbour of this page, so recentring on it must
        // leave the back stack empty.
        g->recenter(old);
        QVERIFY(g->backStack().isEmpty());
        auto *label = win->frame->findChild<QLabel *>(QStringLiteral("graphTitle"));
        QCOMPARE(label->text(), title);
        // The full long title must fit the label width, so it is shown whole and not shortened.
        QVERIFY(label->fontMetrics().horizontalAdvance(title) <= label->width());
    }

    // A page under another keeps its own graph: back on it, it shows and opens
    // its own centre, not the one the page above asked for.
    void stackedPagesKeepTheirGraphs()
    {
        GraphScreen *a = openGraph(QStringLiteral("note"), 7, QStringLiteral("Plan"));
        QTRY_COMPARE_WITH_TIMEOUT(requests().size(), 1, 10000);
        server()->send(
            result(node("note", 7, "Plan"), {node("contact", 12, "Zeynep"), node("tag", "iş", "iş")}));
        QTRY_COMPARE_WITH_TIMEOUT(a->drawnCentres().size(), 2, 10000);
        GraphScreen *b = openGraph(QStringLiteral("contact"), 12, QStringLiteral("Zeynep"));
        // Page b's request is the second one, sent while a stays underneath.
        QTRY_COMPARE_WITH_TIMEOUT(requests().size(), 2, 10000);
        // An answer for another centre is not this page's.
        server()->send(result(node("group", 5, "Proje Ekibi"), json::array({node("note", 1, "Başka")})));
        server()->send(result(node("contact", 12, "Zeynep"), json::array({node("note", 4, "Notlar")})));
        QTRY_COMPARE_WITH_TIMEOUT(b->drawnCentres().size(), 1, 10000);
        QCOMPARE(b->centre().title, QStringLiteral("Zeynep"));
        settle();
        // Page a still holds its own centre after b received its answer.
        QCOMPARE(a->centre().title, QStringLiteral("Plan"));
        win->nav()->pop();
        QTRY_COMPARE(win->nav()->top(), static_cast<Page *>(a));
        settle();
        QCOMPARE(a->centre().kind, QStringLiteral("note"));
        QCOMPARE(a->centre().id, json(7));
        // Back on top, a still has its two neighbours drawn, without a new answer from the server.
        QCOMPARE(a->drawnCentres().size(), 2);
        auto *label = a->findChild<QLabel *>(QStringLiteral("graphTitle"));
        QVERIFY(label);
        QCOMPARE(label->text(), QStringLiteral("Plan"));
    }

    // Titles stay as they were while each can be read; only a crowd is thinned,
    // keeping the topmost titles that touch no other.
    void titlesShown_data()
    {
        // Each row gives title boxes in drawing order and the expected shown flag for each box.
        QTest::addColumn<QList<QRectF>>("boxes");
        QTest::addColumn<QList<bool>>("shown");
        QTest::newRow("apart") << QList<QRectF>{{0, 0, 10, 5}, {20, 0, 10, 5}, {40, 0, 10, 5}}
                               << QList<bool>{true, true, true};
        // Each outer box overlaps only the middle one, so no title is hidden.
        QTest::newRow("touching a third: all readable")
            << QList<QRectF>{{0, 0, 9, 5}, {6, 0, 9, 5}, {12, 0, 9, 5}} << QList<bool>{true, true, true};
        // The last box, 12 to 22, overlaps those starting at 3, 6 and 9, so they are hidden; the
        // first box, 0 to 10, touches only hidden ones and stays.
        QTest::newRow("crowded: the last and what it leaves free")
            << QList<QRectF>{{0, 0, 10, 5}, {3, 0, 10, 5}, {6, 0, 10, 5}, {9, 0, 10, 5}, {12, 0, 10, 5}}
            << QList<bool>{true, false, false, false, true};
        // No boxes must give an empty list, not a failure.
        QTest::newRow("none") << QList<QRectF>{} << QList<bool>{};
    }
    void titlesShown()
    {
        QFETCH(QList<QRectF>, boxes);
        QFETCH(QList<bool>, shown);
        QCOMPARE(graphTitlesShown(boxes), shown);
    }

    // Thousands of neighbours are painted in one view, not one widget each.
    void manyNeighboursInOneView()
    {
        GraphScreen *g = openGraph(QStringLiteral("tag"), "iş", QStringLiteral("iş"));
        json ns = json::array();
        // Alternating kinds give the layout neighbours of more than one kind.
        for (int i = 0; i < 2000; ++i)
            ns.push_back(node(i % 2 ? "note" : "task", 1000 + i, "Komşu düğüm"));
        server()->send(result(node("tag", "iş", "iş"), ns));
        QTRY_COMPARE_WITH_TIMEOUT(g->drawnCentres().size(), 2000, 10000);
        // Neighbours are painted on the canvas, so it must have no child widgets even with 2000
        // nodes.
        QVERIFY(g->canvas()->findChildren<QWidget *>().isEmpty());
        const QPointF p = g->drawnCentres()[500];
        const QPointF q = graphPoint(500, 2000);
        // A node in the middle of the list is checked against the layout function, to within one
        // pixel.
        QVERIFY(std::abs(p.x() - q.x()) < 1 && std::abs(p.y() - q.y()) < 1);
        shoot(win->frame.get(), QStringLiteral("graph_many"));
    }

    void conversationHeaderOpensTheGraph()
    {
        // Calling it again here must leave the graph route set.
        installWorkspaceRoutes();
        QVERIFY(routes().graph);
        // Opens the graph through the route, as a conversation header would, with a numeric group
        // id.
        routes().graph(win->home, QStringLiteral("group"), 5, QStringLiteral("Proje Ekibi"));
        QTRY_VERIFY(qobject_cast<GraphScreen *>(win->nav()->top()));
        QTRY_COMPARE_WITH_TIMEOUT(requests().size(), 1, 10000);
        // The route's kind and id are sent unchanged as the first request.
        QCOMPARE(requests()[0], (json{"group", 5}));
    }
};

TIVU_TEST_MAIN(TestGraph)
#include "tst_graph.moc"

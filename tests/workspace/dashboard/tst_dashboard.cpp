// The dashboard against the fake server with a fixed clock: the layout read
// from the server (order, hidden, unknown and missing keys), saving with the
// exact frame, a local edit that outlives a late reply, the edit sheet, what
// each card lists, and what each card header and row opens.
#include "workspace/calendar_test_util.h"

#include "auth/lock/lock_settings_screen.h"
#include "messaging/chat/chat_screen.h"
#include "ui/widgets/toggle_switch.h"
#include "workspace/agents/agents_screen.h"
#include "workspace/calendar/takvim_screen.h"
#include "workspace/dashboard/card_rows.h"
#include "workspace/dashboard/dashboard_logic.h"
#include "workspace/dashboard/dashboard_screen.h"
#include "workspace/dashboard/dashboard_sheet.h"
#include "workspace/notes/note_editor.h"
#include "workspace/notes/notlar_screen.h"
#include "workspace/tasks/tasks_screen.h"
#include "workspace/timeline/timeline_screen.h"

using namespace tivu;
using namespace tivu::test;

namespace
{

// Flattens a card's rows into comparable strings: a row with a leading part becomes leading, one
// space, then text (an agent row reads "💰 Finans"), otherwise just the text. A null rows pointer
// yields an empty list, so a missing card compares as no rows.
QStringList rowTexts(CardRows *rows)
{
    QStringList out;
    if (rows)
        for (const CardRow &r : rows->rows())
            out << (r.leading.isEmpty() ? r.text : r.leading + QLatin1Char(' ') + r.text);
    return out;
}

} // namespace

// Qt Test class for the dashboard. Each test gets a fresh HomeWindow connected to the fake server
// and reading the fixed clock. Service lists and the dashboard layout are wiped in init, so no
// test sees data from an earlier one.
class TestDashboard : public QObject
{
    Q_OBJECT

    HomeEnv env;
    // Rebuilt in init and destroyed in cleanup before env.finish(), so no window outlives the
    // environment's server.
    std::unique_ptr<HomeWindow> win;
    // Monday 14 December 2026, 10:15.
    FixedClock fixed{QDateTime(QDate(2026, 12, 14), QTime(10, 15))};

    FakeServer *server() const { return env.server; }
    // The fixed instant in epoch milliseconds; every timestamp fillLists sends is an offset from
    // it, so sorting and filtering depend only on those offsets.
    qint64 nowMs() const { return fixed.now().toMSecsSinceEpoch(); }

    // Pushing a new page is what makes the client send its list requests and then dashboardGet;
    // settle() lets those go out and the first build finish.
    DashboardScreen *openDashboard()
    {
        auto *s = new DashboardScreen;
        win->nav()->push(s);
        settle();
        return s;
    }
    // Usable only for a reply the service takes. It waits up to ten seconds for
    // dashboardConfigVersion to move, so an ignored reply would time out here. An empty list still
    // moves the version.
    void sendConfig(const json &items)
    {
        const quint64 before = svc().dashboardConfigVersion;
        server()->send({{"t", "dashboardConfig"}, {"items", items}});
        QTRY_VERIFY_WITH_TIMEOUT(svc().dashboardConfigVersion != before, 10000);
        settle();
    }
    // A layout reply, then a marker: once the marker is in, so is the reply.
    void sendConfigAndMarker(const json &items)
    {
        // The layout reply may be ignored, so the version counter cannot be waited on; the agents
        // list sent after it acts as the marker instead.
        server()->send({{"t", "dashboardConfig"}, {"items", items}});
        // One more agent than the service holds, so only this new list can satisfy the wait. For
        // example, with no agents held the marker is 1 and one agent with id 1 is sent.
        const qsizetype marker = svc().agents.size() + 1;
        json agents = json::array();
        for (qsizetype i = 0; i < marker; ++i)
            agents.push_back({{"id", i + 1}, {"name", "A"}});
        server()->send({{"t", "agents"}, {"items", agents}});
        QTRY_COMPARE_WITH_TIMEOUT(svc().agents.size(), marker, 10000);
        settle();
    }
    // Returns the raw frame text so callers can compare the exact serialization, key order
    // included. Returns an empty string when no such frame arrives within ten seconds.
    QString frameText(const char *type)
    {
        const auto f = server()->waitForFrame(QString::fromLatin1(type), 10000);
        return f ? f->text : QString();
    }
    // Index of the shown card whose cardKey property matches. Returns -1 when the key is hidden or
    // has no card.
    int cardIndex(DashboardScreen *s, const QString &key)
    {
        for (int i = 0; i < s->cards().size(); ++i)
            if (s->cards()[i]->property("cardKey").toString() == key)
                return i;
        return -1;
    }
    void fillLists()
    {
        // One day in milliseconds.
        const qint64 day = 86400000;
        // Of the five tasks, "Bitti" is done and so not pending. Two dated ones fall one and seven
        // days out, and two have no due date, which makes four pending.
        server()->send(
            {{"t", "tasks"},
             {"items",
              json::array(
                  {{{"id", 1}, {"title", "Sonra"}, {"status", "todo"}},
                   {{"id", 2}, {"title", "Haftaya"}, {"status", "todo"}, {"dueAt", nowMs() + 7 * day}},
                   {{"id", 3}, {"title", "Bitti"}, {"status", "done"}, {"dueAt", nowMs()}},
                   {{"id", 4}, {"title", "Yarın"}, {"status", "doing"}, {"dueAt", nowMs() + day}},
                   {{"id", 5}, {"title", "Bir gün"}, {"status", "todo"}}})}});
        // One event started a minute before now, one starts exactly now, and one is tomorrow at
        // 09:30 local time in the pinned zone.
        server()->send(
            {{"t", "events"},
             {"items",
              json::array({{{"id", 7}, {"title", "Geçti"}, {"startAt", nowMs() - 60000}},
                           {{"id", 8}, {"title", "Şimdi"}, {"startAt", nowMs()}},
                           {{"id", 9}, {"title", "Toplantı"}, {"startAt", localMs(2026, 12, 15, 9, 30)}}})}});
        // A pinned note thirty days old, a fresh one, and an untitled one whose body text stands
        // in as its title.
        server()->send(
            {{"t", "notes"},
             {"items",
              json::array(
                  {{{"id", 11}, {"title", "Yeni"}, {"updatedAt", nowMs()}},
                   {{"id", 12}, {"title", "Sabit eski"}, {"pinned", true}, {"updatedAt", nowMs() - 30 * day}},
                   {{"id", 13}, {"title", ""}, {"body", "Gövde metni"}, {"updatedAt", nowMs() - day}}})}});
        // The task entry refers to task 4, which exists. The note entry refers to note 99, which
        // is not in the notes list, so its row cannot open an editor.
        server()->send({{"t", "timeline"},
                        {"items", json::array({{{"id", 1},
                                                {"kind", "task"},
                                                {"refId", 4},
                                                {"title", "Görev eklendi"},
                                                {"subtitle", "Yarın"},
                                                {"ts", nowMs()}},
                                               {{"id", 2},
                                                {"kind", "note"},
                                                {"refId", 99},
                                                {"title", "Not silindi"},
                                                {"ts", nowMs()}}})}});
        server()->send(
            {{"t", "agents"}, {"items", json::array({{{"id", 21}, {"name", "Finans"}, {"icon", "💰"}}})}});
        // Frames are handled in order, so once the last two lists (timeline and agents) are in,
        // the earlier lists are in too.
        QTRY_VERIFY_WITH_TIMEOUT(!svc().agents.isEmpty() && !svc().timeline.isEmpty(), 10000);
        settle();
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Checks that the header's TZ initializer ran before the environment and any window start.
        QVERIFY(kZonePinned);
        env.start(this);
    }
    void init()
    {
        // Installed before anything is built, so every screen and the service read the fixed
        // instant.
        setClock(&fixed);
        env.reset();
        // Reinstalled for each test because the handshake case replaces this handler with one that
        // answers nothing.
        server()->onFrame(QStringLiteral("init"),
                          [this](const WsFrame &) { return std::vector<json>{env.state}; });
        // Clears every list and the layout the service cached, so pages start from defaults and
        // dashboardGet is asked again.
        svc().hadState = false;
        svc().tasks.clear();
        svc().events.clear();
        svc().notes.clear();
        svc().timeline.clear();
        svc().agents.clear();
        svc().dashboardConfig.reset();
        svc().dashboardLoaded = false;
        // Creating the window connects to the server; the wait below holds until the "state" reply
        // has arrived and the link is up.
        win = std::make_unique<HomeWindow>(new HomeScreen);
        QTRY_VERIFY_WITH_TIMEOUT(svc().hadState && svc().connected, 10000);
        settle();
        // Dropped so that each test sees only the frames it causes itself.
        server()->clearFrames();
    }
    void cleanup()
    {
        // Re-allows connections in case a test left them refused.
        QVERIFY(server()->setRefuseConnections(false));
        win.reset();
        env.finish();
        // Cleared last, after the window and environment that read it are gone.
        setClock(nullptr);
    }

    // --- rules without widgets ---

    void layoutFromServer_data()
    {
        // The layout entries as JSON text, the expected key order, and the keys expected hidden.
        // An empty order means no layout is expected at all.
        QTest::addColumn<QString>("items");
        QTest::addColumn<QStringList>("order");
        QTest::addColumn<QStringList>("hidden");
        const QStringList standard{"tasks", "events", "notes", "timeline", "agents"};
        // Listed keys come first in the order given, and the remaining standard keys follow in
        // standard order. An explicit false hides a key.
        QTest::newRow("order and a hidden card")
            << R"([{"key":"notes","visible":true},{"key":"tasks","visible":false}])"
            << QStringList{"notes", "tasks", "events", "timeline", "agents"} << QStringList{"tasks"};
        // Only a boolean false hides a key: a missing "visible" and the string "false" both leave
        // it shown.
        QTest::newRow("visible missing or a text")
            << R"([{"key":"agents"},{"key":"events","visible":"false"}])"
            << QStringList{"agents", "events", "tasks", "notes", "timeline"} << QStringList{};
        // Entries with no key or an empty key are dropped, even when they say hidden.
        QTest::newRow("keys missing or empty are skipped")
            << R"([{"visible":false},{"key":"","visible":false},{"key":"timeline","visible":false}])"
            << QStringList{"timeline", "tasks", "events", "notes", "agents"} << QStringList{"timeline"};
        // A number key is kept as its text "5", and an unknown key keeps its place in the order.
        QTest::newRow("an unknown key stays, a number as text")
            << R"([{"key":5},{"key":"hava"},{"key":"tasks"}])"
            << QStringList{"5", "hava", "tasks", "events", "notes", "timeline", "agents"} << QStringList{};
        // An object in place of a list, and an empty list, both give no layout.
        QTest::newRow("not a list") << R"({"key":"tasks"})" << QStringList{} << QStringList{};
        QTest::newRow("empty list") << "[]" << QStringList{} << QStringList{};
    }
    void layoutFromServer()
    {
        QFETCH(QString, items);
        QFETCH(QStringList, order);
        QFETCH(QStringList, hidden);
        // Parses the test row's text and reads it through layoutFromConfig.
        const std::optional<DashboardLayout> l = layoutFromConfig(json::parse(items.toStdString()));
        // A layout exists exactly when an order is expected.
        QCOMPARE(l.has_value(), !order.isEmpty());
        if (!l)
            return;
        QCOMPARE(l->order, order);
        // Every key in the order is in the visible set unless the row lists it as hidden.
        for (const QString &k : order)
            QCOMPARE(l->visible.contains(k), !hidden.contains(k));
        // No config at all also gives no layout.
        QVERIFY(!layoutFromConfig(std::nullopt));
    }

    // "to" is an insertion index in the list as it was before the move. From 0 to 3 lands before
    // "d", and 4 lands at the end.
    void reorder_data()
    {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::addColumn<QStringList>("order");
        QTest::newRow("down before d") << 0 << 3 << QStringList{"b", "c", "a", "d"};
        QTest::newRow("down to the end") << 0 << 4 << QStringList{"b", "c", "d", "a"};
        QTest::newRow("up to the top") << 3 << 0 << QStringList{"d", "a", "b", "c"};
        // Inserting at its own index or the one just after leaves the list unchanged.
        QTest::newRow("onto itself") << 1 << 2 << QStringList{"a", "b", "c", "d"};
        // A source index past the end leaves the list as it was.
        QTest::newRow("out of range") << 5 << 0 << QStringList{"a", "b", "c", "d"};
    }
    void reorder()
    {
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(QStringList, order);
        QStringList keys{"a", "b", "c", "d"};
        reorderKeys(keys, from, to);
        QCOMPARE(keys, order);
    }

    void cardContents()
    {
        fillLists();
        int count = 0;
        // Asks for at most three tasks while the out-parameter receives the total pending count.
        // Dated tasks come first by due date, and undated ones follow.
        const QList<Task> tasks = pendingTasks(svc().tasks, 3, &count);
        QCOMPARE(count, 4);
        QCOMPARE(tasks.size(), 3);
        QCOMPARE(tasks[0].title, QStringLiteral("Yarın"));
        QCOMPARE(tasks[1].title, QStringLiteral("Haftaya"));
        QVERIFY(!tasks[2].dueAt);
        // The event a minute past is dropped, and the one at exactly now is kept.
        const QList<CalEvent> events = upcomingEvents(svc().events, nowMs(), 3);
        QCOMPARE(events.size(), 2);
        QCOMPARE(events[0].title, QStringLiteral("Şimdi"));
        // Pinned notes come first even when older, then the rest by update time.
        const QList<Note> notes = recentNotes(svc().notes, 3);
        QCOMPARE(notes[0].title, QStringLiteral("Sabit eski"));
        QCOMPARE(notes[1].title, QStringLiteral("Yeni"));

        auto *s = openDashboard();
        // The first row is the pending-count line. The third task row is read back from the widget
        // because the test does not fix which undated task comes third. Index 0 assumes the tasks
        // card leads the default layout.
        QCOMPARE(rowTexts(s->cardRows(cardIndex(s, "tasks"))),
                 (QStringList{"4 görev bekliyor", "Yarın", "Haftaya", s->cardRows(0)->rows()[3].text}));
        QCOMPARE(s->cardRows(0)->rows()[1].icon, QStringLiteral("timelapse"));
        QCOMPARE(s->cardRows(0)->rows()[2].icon, QStringLiteral("radio_button_unchecked"));
        CardRows *ev = s->cardRows(cardIndex(s, "events"));
        QCOMPARE(rowTexts(ev), (QStringList{"Şimdi", "Toplantı"}));
        // The sub line shows day.month and hours:minutes in local time.
        QCOMPARE(ev->rows()[1].sub, QStringLiteral("15.12 09:30"));
        QCOMPARE(rowTexts(s->cardRows(cardIndex(s, "notes"))),
                 (QStringList{"Sabit eski", "Yeni", "Gövde metni"}));
        QCOMPARE(rowTexts(s->cardRows(cardIndex(s, "agents"))), (QStringList{"💰 Finans"}));
        shoot(s, QStringLiteral("dashboard_full"));
    }

    void emptyCards()
    {
        auto *s = openDashboard();
        // With no lists filled, all five default cards show one placeholder row each, in the
        // default order tasks, events, notes, timeline, agents.
        QCOMPARE(s->cards().size(), 5);
        const QStringList empty{"Bekleyen görev yok", "Yaklaşan etkinlik yok", "Not yok", "Henüz olay yok",
                                "Henüz AI ajanın yok"};
        for (int i = 0; i < 5; ++i)
            QCOMPARE(rowTexts(s->cardRows(i)), QStringList{empty[i]});
        shoot(s, QStringLiteral("dashboard_empty"));
    }

    // --- against the server ---

    void appliesTheServerLayout()
    {
        auto *s = openDashboard();
        // Opening the page sends the five list requests in card order, with the layout request
        // last.
        QVERIFY(server()->waitForFrame(QStringLiteral("dashboardGet"), 10000));
        QStringList sent;
        for (const WsFrame &f : server()->frames())
            sent << f.type();
        QCOMPARE(sent, (QStringList{"taskList", "eventList", "noteList", "timelineList", "agentList",
                                    "dashboardGet"}));
        // Before any reply, every default key is visible.
        QCOMPARE(s->visibleKeys(), dashboardKeys());
        // An empty list changes nothing; the next one is still taken.
        sendConfig(json::array());
        QCOMPARE(s->visibleKeys(), dashboardKeys());
        // Notes is shown, unknown "hava" is shown, and tasks is hidden.
        sendConfig(json::parse(
            R"([{"key":"notes","visible":true},{"key":"hava"},{"key":"tasks","visible":false}])"));
        QCOMPARE(s->layout().order, (QStringList{"notes", "hava", "tasks", "events", "timeline", "agents"}));
        QCOMPARE(s->visibleKeys(), (QStringList{"notes", "hava", "events", "timeline", "agents"}));
        // The unknown key has no card.
        QCOMPARE(s->cards().size(), 4);
        QCOMPARE(s->cards()[0]->property("cardKey").toString(), QStringLiteral("notes"));
        // A fresh reply after the first build is applied too.
        sendConfig(json::parse(R"([{"key":"agents"}])"));
        QCOMPARE(s->visibleKeys().first(), QStringLiteral("agents"));
    }

    void savesWithTheExactFrame()
    {
        auto *s = openDashboard();
        // The service now holds notes first, then a hidden "hava", then the defaults.
        sendConfig(json::parse(R"([{"key":"notes"},{"key":"hava","visible":false}])"));
        server()->clearFrames();
        // Opens the edit sheet, which shows one row per key in layout order, the unknown key
        // included.
        s->customize();
        settle();
        DashboardSheet *sheet = s->sheet();
        QVERIFY(sheet);
        QCOMPARE(sheet->rows().size(), 6);
        QVERIFY(!sheet->switchAt(1)->isOn());
        shoot(s, QStringLiteral("dashboard_sheet"));
        // Toggling saves straight away. The frame lists every key in layout order, each with an
        // explicit boolean.
        click(sheet->switchAt(0)); // notes off
        settle();
        QCOMPARE(frameText("dashboardSet"),
                 QStringLiteral(R"({"t":"dashboardSet","items":[{"key":"notes","visible":false},)"
                                R"({"key":"hava","visible":false},{"key":"tasks","visible":true},)"
                                R"({"key":"events","visible":true},{"key":"timeline","visible":true},)"
                                R"({"key":"agents","visible":true}]})"));
        QVERIFY(!s->sheet()->switchAt(0)->isOn());
        QCOMPARE(s->visibleKeys().first(), QStringLiteral("tasks"));
        // What was saved is what the service holds from now on.
        QCOMPARE(*svc().dashboardConfig,
                 json::parse(framesOf(server(), "dashboardSet").last().text.toStdString())["items"]);

        // Dragging the first row below the third.
        server()->clearFrames();
        sheet = s->sheet();
        QWidget *first = sheet->rows()[0];
        const QPoint start = first->rect().center();
        // The drop point is four pixels above the bottom of the third row, mapped into the first
        // row's coordinates.
        const QPoint end = first->mapFrom(sheet, QPoint(10, sheet->rows()[2]->mapTo(sheet, QPoint(0, 0)).y() +
                                                                sheet->rows()[2]->height() - 4));
        QTest::mousePress(first, Qt::LeftButton, {}, start);
        // Built by hand so the move event carries the held left button.
        QMouseEvent move(QEvent::MouseMove, QPointF(end), first->mapToGlobal(QPointF(end)), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(first, &move);
        QTest::mouseRelease(first, Qt::LeftButton, {}, end);
        QTRY_VERIFY_WITH_TIMEOUT(!framesOf(server(), "dashboardSet").isEmpty(), 10000);
        // Notes was dropped below the third row (tasks), so "hava" and "tasks" move up ahead of
        // it.
        QCOMPARE(s->layout().order, (QStringList{"hava", "tasks", "notes", "events", "timeline", "agents"}));
        // Retried because the sheet's rows may be rebuilt after the save.
        QTRY_COMPARE(s->sheet()->rows()[2]->property("cardKey").toString(), QStringLiteral("notes"));

        // Every card hidden.
        for (const QString &k : s->layout().order)
            s->setKeyVisible(k, false);
        settle();
        QVERIFY(s->allHiddenPanel()->isVisible());
        QVERIFY(hasLabel(s, QStringLiteral("Tüm widget'lar gizli")));
        // The sheet is closed so that only the panel is left for the screenshot and the click.
        win->overlays()->closeAll();
        settle();
        shoot(s, QStringLiteral("dashboard_all_hidden"));
        click(buttonWithText(s, QStringLiteral("Panoyu düzenle")));
        settle();
        QVERIFY(s->sheet());
    }

    void localEditBeforeTheLayoutArrives()
    {
        // The server answers the request only after the user has changed the layout.
        auto *s = openDashboard();
        QVERIFY(server()->waitForFrame(QStringLiteral("dashboardGet"), 10000));
        // The request is already out, but the reply has not come. This edit is then saved at once.
        s->setKeyVisible(QStringLiteral("events"), false);
        QVERIFY(server()->waitForFrame(QStringLiteral("dashboardSet"), 10000));
        const json saved = *svc().dashboardConfig;
        // A late reply to the earlier request, holding only agents.
        server()->send({{"t", "dashboardConfig"}, {"items", json::parse(R"([{"key":"agents"}])")}});
        // Frames are handled in order: once this list is in, so is the reply.
        server()->send({{"t", "agents"}, {"items", json::array({{{"id", 1}, {"name", "Son"}}})}});
        QTRY_COMPARE_WITH_TIMEOUT(svc().agents.size(), qsizetype(1), 10000);
        settle();
        // The late reply answered a request sent before the save: nothing changes.
        QVERIFY(*svc().dashboardConfig == saved);
        QCOMPARE(s->visibleKeys(), (QStringList{"tasks", "notes", "timeline", "agents"}));
        // A page opened later starts from what was saved.
        win->nav()->pop();
        settle();
        auto *again = openDashboard();
        QCOMPARE(again->visibleKeys(), (QStringList{"tasks", "notes", "timeline", "agents"}));
    }

    // A change made offline is kept and sent once the connection is back; the
    // server's older layout does not bring the old cards back.
    void offlineEditGoesOutAfterTheState()
    {
        auto *s = openDashboard();
        QVERIFY(server()->waitForFrame(QStringLiteral("dashboardGet"), 10000));
        // This layout is taken before the connection is cut.
        sendConfig(json::parse(R"([{"key":"tasks"},{"key":"events"},{"key":"notes"}])"));
        // Refusing new connections keeps the client offline after the server drops it.
        QVERIFY(server()->setRefuseConnections(true));
        server()->closeClients();
        QTRY_VERIFY_WITH_TIMEOUT(!svc().connected, 10000);
        server()->clearFrames();
        // The edit applies locally while offline and sends nothing.
        s->setKeyVisible(QStringLiteral("events"), false);
        settle();
        QCOMPARE(s->visibleKeys(), (QStringList{"tasks", "notes", "timeline", "agents"}));
        QVERIFY(framesOf(server(), "dashboardSet").isEmpty());
        const json edited = *svc().dashboardConfig;
        QVERIFY(server()->setRefuseConnections(false));
        // Twenty seconds leaves room for the client to reconnect and resend.
        const auto f = server()->waitForFrame(QStringLiteral("dashboardSet"), 20000);
        QVERIFY(f);
        // What goes out on reconnect is exactly the edit cached while offline.
        QCOMPARE(f->json["items"], edited);
        QVERIFY(svc().hadState);
        // A page opened now asks, and the server answers with what it was sent.
        win->nav()->pop();
        settle();
        server()->clearFrames();
        auto *again = openDashboard();
        QVERIFY(server()->waitForFrame(QStringLiteral("dashboardGet"), 10000));
        QCOMPARE(again->visibleKeys(), (QStringList{"tasks", "notes", "timeline", "agents"}));
        // The server echoing back what it was sent changes nothing.
        sendConfig(edited);
        QCOMPARE(again->visibleKeys(), (QStringList{"tasks", "notes", "timeline", "agents"}));
        // Sent once: a later "state" sends nothing more.
        server()->clearFrames();
        // A second "state" on the same connection must not resend the edit; the agents marker
        // shows it has been handled.
        server()->send(env.state);
        server()->send({{"t", "agents"}, {"items", json::array({{{"id", 1}, {"name", "Son"}}})}});
        QTRY_COMPARE_WITH_TIMEOUT(svc().agents.size(), qsizetype(1), 10000);
        QVERIFY(framesOf(server(), "dashboardSet").isEmpty());
    }

    // A layout edit stays whatever order the server's replies come in: a reply
    // to a request older than the edit never replaces it, however late it
    // comes; a request sent while the edit waits for the connection is older
    // than the edit; a bad reply still ends its request, so the next reply is
    // taken for the request it answers.
    void editKeptInEveryOrder_data()
    {
        // Names the branch to run.
        QTest::addColumn<QString>("order");
        QTest::newRow("reply long after its request") << "late";
        QTest::newRow("asked during the reconnect handshake") << "handshake";
        QTest::newRow("bad reply, then a newer layout") << "bad";
    }
    void editKeptInEveryOrder()
    {
        QFETCH(QString, order);
        // The layout the server held before the edit: agents and events only.
        const json old = json::parse(R"([{"key":"agents"},{"key":"events"}])");
        // The defaults with events hidden, which is what the edit produces.
        const QStringList edited{"tasks", "notes", "timeline", "agents"};
        auto *s = openDashboard();
        QVERIFY(server()->waitForFrame(QStringLiteral("dashboardGet"), 10000));
        if (order == u"late") {
            // A minute later: past any time limit on waiting requests.
            ManualClock later;
            setClock(&later);
            later.advance(60000);
            s->setKeyVisible(QStringLiteral("events"), false);
            sendConfigAndMarker(old);
            // Restored so the rest of the test and cleanup read the fixed instant.
            setClock(&fixed);
            QCOMPARE(s->visibleKeys(), edited);
            // Five entries means the cache still holds the saved edit, not the two-entry old
            // layout.
            QCOMPARE(svc().dashboardConfig->size(), size_t(5));
        } else if (order == u"handshake") {
            // Answers the page's first request with an empty list so that it closes before the
            // disconnect.
            server()->send({{"t", "dashboardConfig"}, {"items", json::array()}});
            QVERIFY(server()->setRefuseConnections(true));
            server()->closeClients();
            QTRY_VERIFY_WITH_TIMEOUT(!svc().connected, 10000);
            s->setKeyVisible(QStringLiteral("events"), false);
            // The next connection's "state" waits until the test sends it.
            server()->onFrame(QStringLiteral("init"), [](const WsFrame &) { return std::vector<json>{}; });
            server()->clearFrames();
            QVERIFY(server()->setRefuseConnections(false));
            QVERIFY(server()->waitForFrame(QStringLiteral("init"), 20000));
            win->nav()->pop();
            settle();
            // A page opened mid-handshake asks for the layout before the pending edit has gone
            // out.
            s = openDashboard();
            QVERIFY(server()->waitForFrame(QStringLiteral("dashboardGet"), 10000));
            server()->send(env.state);
            // The edit goes out only after "state" arrives.
            QVERIFY(server()->waitForFrame(QStringLiteral("dashboardSet"), 10000));
            // The server answers the request with the layout it held before the edit.
            sendConfigAndMarker(old);
            QCOMPARE(s->visibleKeys(), edited);
            // The page asked again once connected, after the edit went out.
            QCOMPARE(framesOf(server(), "dashboardGet").size(), 2);
            sendConfigAndMarker(*svc().dashboardConfig);
            QCOMPARE(s->visibleKeys(), edited);
        } else {
            // A reply whose items are not a list; it still closes the request it answers.
            server()->send(json::parse(R"({"t":"dashboardConfig","items":"x"})"));
            s->setKeyVisible(QStringLiteral("events"), false);
            server()->clearFrames();
            // A request made after the edit, so its answer is newer than the edit and is taken.
            svc().loadDashboardConfig();
            QVERIFY(server()->waitForFrame(QStringLiteral("dashboardGet"), 10000));
            // Changed elsewhere after this edit: the answer to the newer request counts.
            sendConfigAndMarker(old);
            QCOMPARE(*svc().dashboardConfig, old);
        }
        // In every branch, no layout request is left waiting.
        QCOMPARE(svc()._dashboardAsked.openCount(), size_t(0));
    }

    // A click right after a server layout came in, before the page redrew:
    // the click is what stays.
    void editRightAfterAReplyWins()
    {
        auto *s = openDashboard();
        sendConfig(json::parse(R"([{"key":"tasks"},{"key":"events"},{"key":"notes"}])"));
        // A reply taken by the service whose notice the page has not had yet.
        svc().dashboardConfig = json::parse(R"([{"key":"agents"},{"key":"events"}])");
        ++svc().dashboardConfigVersion;
        server()->clearFrames();
        s->setKeyVisible(QStringLiteral("events"), false);
        settle();
        QCOMPARE(s->visibleKeys(), (QStringList{"tasks", "notes", "timeline", "agents"}));
        const auto f = server()->waitForFrame(QStringLiteral("dashboardSet"), 10000);
        QVERIFY(f);
        // The save is built from the page's own layout, so tasks leads, not agents.
        QCOMPARE(f->json["items"][0], json({{"key", "tasks"}, {"visible", true}}));
    }

    void headersAndRowsOpen_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<int>("row"); // -1: the header
        // A header, or a row index inside the card. An empty page means the click opens nothing.
        QTest::addColumn<QString>("page");
        QTest::newRow("tasks header") << "tasks" << -1 << "tivu::TasksScreen";
        QTest::newRow("task row") << "tasks" << 1 << "tivu::TasksScreen";
        // The pending-count row opens nothing.
        QTest::newRow("count line") << "tasks" << 0 << "";
        QTest::newRow("events header") << "events" << -1 << "tivu::TakvimScreen";
        // Row 1 is the event tomorrow at 09:30.
        QTest::newRow("event row") << "events" << 1 << "tivu::TakvimScreen";
        QTest::newRow("notes header") << "notes" << -1 << "tivu::NotlarScreen";
        QTest::newRow("note row") << "notes" << 0 << "tivu::NoteEditorScreen";
        QTest::newRow("timeline header") << "timeline" << -1 << "tivu::TimelineScreen";
        QTest::newRow("timeline task") << "timeline" << 0 << "tivu::TasksScreen";
        // The note behind this entry is not held, so the notes list opens in place of an editor.
        QTest::newRow("timeline note not held") << "timeline" << 1 << "tivu::NotlarScreen";
        QTest::newRow("agents header") << "agents" << -1 << "tivu::AgentsScreen";
        QTest::newRow("agent row") << "agents" << 0 << "tivu::ChatScreen";
    }
    void headersAndRowsOpen()
    {
        QFETCH(QString, key);
        QFETCH(int, row);
        QFETCH(QString, page);
        fillLists();
        auto *s = openDashboard();
        server()->clearFrames();
        const int card = cardIndex(s, key);
        QVERIFY(card >= 0);
        // Recorded so that exactly one push can be checked.
        const int depth = win->nav()->depth();
        if (row < 0) {
            click(s->cardHeader(card));
        } else {
            CardRows *rows = s->cardRows(card);
            // Clicks the centre of the row's rectangle inside the rows widget.
            QTest::mouseClick(rows, Qt::LeftButton, {}, rows->rowRect(row).center());
        }
        settle();
        if (page.isEmpty()) {
            QCOMPARE(win->nav()->depth(), depth);
            return;
        }
        QTRY_COMPARE_WITH_TIMEOUT(win->nav()->depth(), depth + 1, 10000);
        // Compares the class name, namespace included.
        QCOMPARE(QString::fromLatin1(win->nav()->top()->metaObject()->className()), page);
        if (key == u"events" && row == 1)
            QCOMPARE(qobject_cast<TakvimScreen *>(win->nav()->top())->selected(), QDate(2026, 12, 15));
        if (auto *chat = qobject_cast<ChatScreen *>(win->nav()->top())) {
            // The chat opened for agent 21 immediately asks for its history with this exact frame.
            QCOMPARE(chat->chat.key(), QStringLiteral("ai:21"));
            QCOMPARE(frameText("history"), QStringLiteral(R"({"t":"history","chatKind":"ai","chatId":21})"));
        }
    }
};

TIVU_TEST_MAIN(TestDashboard)
#include "tst_dashboard.moc"

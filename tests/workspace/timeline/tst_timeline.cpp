// The activity timeline in Europe/Berlin with a fixed clock: day headings
// (also across the daylight-saving changes), the row texts, the load commands
// and what each kind of entry opens.
#include "workspace/calendar_test_util.h"

#include "ui/scaffolds/empty_state.h"
#include "workspace/calendar/takvim_screen.h"
#include "workspace/notes/note_editor.h"
#include "workspace/notes/notlar_screen.h"
#include "workspace/tasks/tasks_screen.h"
#include "workspace/timeline/timeline_screen.h"

#include <QListView>

using namespace tivu;
using namespace tivu::test;

namespace
{

// Builds an item with only kind, ts and title set, every other field left at its default; kind
// defaults to "task", so the day-label tests need nothing but a timestamp.
TimelineItem entry(qint64 ts, const QString &kind = QStringLiteral("task"), const QString &title = {})
{
    TimelineItem t;
    t.kind = kind;
    t.ts = ts;
    t.title = title;
    return t;
}

// Keeps the labels of heading rows only, in row order, so a test can compare the sequence of day
// headings without counting item rows.
QStringList headings(const QList<TimelineRow> &rows)
{
    QStringList out;
    for (const TimelineRow &r : rows)
        if (r.heading)
            out << r.label;
    return out;
}

} // namespace

// Each test gets a fresh window under the fixed clock, while the server environment is started
// once for the whole run.
class TestTimeline : public QObject
{
    Q_OBJECT

    HomeEnv env;
    // Created in init and reset in cleanup before env.finish, so no window outlives the
    // environment its test used.
    std::unique_ptr<HomeWindow> win;
    // Monday 14 December 2026, 10:15.
    FixedClock fixed{QDateTime(QDate(2026, 12, 14), QTime(10, 15))};

    FakeServer *server() const { return env.server; }

    // The settle after the push lets the screen send its load commands before the caller looks at
    // frames; the returned pointer stays valid only while the screen is on the stack.
    TimelineScreen *openTimeline()
    {
        auto *s = new TimelineScreen;
        win->nav()->push(s);
        settle();
        return s;
    }
    // The items are sent as one "timeline" message, and the test then waits for the service to
    // hold the same number of items.
    void sendTimeline(const json &items)
    {
        server()->send({{"t", "timeline"}, {"items", items}});
        // The send is asynchronous, so the item count in the service reaching the sent count is
        // the sign that the message was received and parsed. The wait gives up after 10 seconds.
        QTRY_COMPARE_WITH_TIMEOUT(svc().timeline.size(), qsizetype(items.size()), 10000);
        settle();
    }
    // The row is scrolled into view first because visualRect of an off-screen index lies outside
    // the viewport, and a click there would miss the row.
    void clickRow(TimelineScreen *s, int row)
    {
        QListView *v = s->list();
        const QModelIndex i = v->model()->index(row, 0);
        v->scrollTo(i);
        QTest::mouseClick(v->viewport(), Qt::LeftButton, {}, v->visualRect(i).center());
        settle();
    }

private Q_SLOTS:
    // Day labels and the daylight-saving rows only mean anything if the process runs in the pinned
    // zone, so the whole run stops at once if it does not.
    void initTestCase()
    {
        QVERIFY(kZonePinned);
        env.start(this);
    }
    void init()
    {
        // The clock is installed and set back to Monday 10:15 before the window is built, because
        // a test may move it and the window may read the time as it starts.
        setClock(&fixed);
        fixed.set(QDateTime(QDate(2026, 12, 14), QTime(10, 15)));
        env.reset();
        // Earlier tests' items and the hadState flag are cleared, so the wait below sees this
        // window's own start-up and no stale items reach the screen.
        svc().hadState = false;
        svc().timeline.clear();
        svc().events.clear();
        svc().notes.clear();
        win = std::make_unique<HomeWindow>(new HomeScreen);
        QTRY_VERIFY_WITH_TIMEOUT(svc().hadState && svc().connected, 10000);
        settle();
        // Frames from the home screen's start-up are dropped, so frame lists begin with what the
        // test itself triggers.
        server()->clearFrames();
    }
    void cleanup()
    {
        // Teardown runs in reverse order: the window goes first, then the environment, then the
        // real clock is restored.
        win.reset();
        env.finish();
        setClock(nullptr);
    }

    // Any time on today, from 00:01 to 23:59, gives the same label, and yesterday gets its own
    // label. Every other day, a future one included, shows day, month and year with the day padded
    // to two digits, as in "05 Mart 2026".
    void dayLabels_data()
    {
        QTest::addColumn<QDate>("today");
        QTest::addColumn<qint64>("ts");
        QTest::addColumn<QString>("label");
        const QDate today(2026, 12, 14);
        QTest::newRow("today, early") << today << localMs(2026, 12, 14, 0, 1) << "Bugün";
        QTest::newRow("today, late") << today << localMs(2026, 12, 14, 23, 59) << "Bugün";
        QTest::newRow("yesterday") << today << localMs(2026, 12, 13, 23, 59) << "Dün";
        QTest::newRow("three days ago") << today << localMs(2026, 12, 11, 9, 0) << "11 Aralık 2026";
        QTest::newRow("tomorrow") << today << localMs(2026, 12, 15, 0, 0) << "15 Aralık 2026";
        QTest::newRow("padded day") << today << localMs(2026, 3, 5, 12, 0) << "05 Mart 2026";
        QTest::newRow("last year") << today << localMs(2025, 12, 14, 12, 0) << "14 Aralık 2025";
        // The day after the spring change is only 23 hours from the night before.
        QTest::newRow("spring change: yesterday late")
            << QDate(2026, 3, 30) << localMs(2026, 3, 29, 23, 30) << "Dün";
        // Today is 30 March, and 29 March is 23 hours long. Counting 24 elapsed hours back from 30
        // March 00:00 lands at 28 March 23:00, so a 23:30 time on the 28th would wrongly count as
        // yesterday; the next row catches that.
        QTest::newRow("spring change: the short day itself")
            << QDate(2026, 3, 30) << localMs(2026, 3, 29, 0, 30) << "Dün";
        QTest::newRow("spring change: two days")
            << QDate(2026, 3, 30) << localMs(2026, 3, 28, 23, 30) << "28 Mart 2026";
        // Today is 26 October, and 25 October is 25 hours long. Counting 24 elapsed hours back
        // from 26 October 00:00 lands at 25 October 01:00, so 00:30 on the 25th would fall outside
        // yesterday unless whole calendar days are compared.
        QTest::newRow("autumn change: the long day")
            << QDate(2026, 10, 26) << localMs(2026, 10, 25, 0, 30) << "Dün";
    }
    void dayLabels()
    {
        QFETCH(QDate, today);
        QFETCH(qint64, ts);
        QFETCH(QString, label);
        // One item always yields exactly two rows, a heading followed by the item row.
        const QList<TimelineRow> rows = timelineRows({entry(ts)}, today);
        QCOMPARE(rows.size(), 2);
        QCOMPARE(headings(rows), QStringList{label});
    }

    // Headings are emitted whenever the day changes between one item and the next, so items are
    // not grouped per day. With the order a, b, a plus one minute, the result is three headings
    // over six rows.
    void headingsFollowChanges()
    {
        const QDate today(2026, 12, 14);
        const qint64 a = localMs(2026, 12, 14, 9, 0), b = localMs(2026, 12, 13, 9, 0);
        // A day that comes back after another day gets its heading again.
        QList<TimelineRow> rows = timelineRows({entry(a), entry(b), entry(a + 60000)}, today);
        QCOMPARE(headings(rows), (QStringList{"Bugün", "Dün", "Bugün"}));
        QCOMPARE(rows.size(), 6);
        // Here a and one hour earlier fall on the same day and share a single heading, so the rows
        // run heading, item 0, item 1, heading, item 2, and row 2 points at item index 1.
        rows = timelineRows({entry(a), entry(a - 3600000), entry(b)}, today);
        QCOMPARE(headings(rows), (QStringList{"Bugün", "Dün"}));
        QCOMPARE(rows[2].item, 1);
        QVERIFY(timelineRows({}, today).isEmpty());
    }

    // The subtitle and the local time are joined by two blanks, a middle dot and two blanks. An
    // empty subtitle keeps the separator, which leaves the text starting with blanks.
    void subline_data()
    {
        QTest::addColumn<QString>("subtitle");
        QTest::addColumn<QString>("text");
        QTest::newRow("with subtitle") << "iş"
                                       << "iş  ·  09:05";
        QTest::newRow("empty subtitle") << ""
                                        << "  ·  09:05";
    }
    void subline()
    {
        QFETCH(QString, subtitle);
        QFETCH(QString, text);
        TimelineItem t = entry(localMs(2026, 12, 14, 9, 5));
        t.subtitle = subtitle;
        QCOMPARE(timelineSubline(t), text);
    }

    // Before any answer arrives, the empty state shows and the screen has sent exactly four
    // commands, in a fixed order.
    void opensAndLoads()
    {
        auto *s = openTimeline();
        QVERIFY(s->emptyState()->isVisible());
        QCOMPARE(s->emptyState()->title(), QStringLiteral("Henüz olay yok"));
        // noteList is the last of the four commands, so once it has arrived the comparison below
        // can check all four and their order.
        QVERIFY(server()->waitForFrame(QStringLiteral("noteList"), 10000));
        QStringList sent;
        for (const WsFrame &f : server()->frames())
            sent << f.text;
        QCOMPARE(sent, (QStringList{R"({"t":"timelineList"})", R"({"t":"taskList"})", R"({"t":"eventList"})",
                                    R"({"t":"noteList"})"}));
        shoot(s, QStringLiteral("timeline_empty"));

        // The three items fall on today, yesterday and a day three days back. The third title
        // carries markup, which the screenshot shows.
        sendTimeline(json::array({{{"id", 1},
                                   {"kind", "task"},
                                   {"refId", 4},
                                   {"title", "Sunumu hazırla"},
                                   {"subtitle", "Görev"},
                                   {"viaQiro", true},
                                   {"ts", localMs(2026, 12, 14, 9, 5)}},
                                  {{"id", 2},
                                   {"kind", "event"},
                                   {"refId", 8},
                                   {"title", "Ekip toplantısı"},
                                   {"subtitle", "Etkinlik"},
                                   {"ts", localMs(2026, 12, 13, 18, 0)}},
                                  {{"id", 3},
                                   {"kind", "note"},
                                   {"refId", 5},
                                   {"title", "<b>Not</b>"},
                                   {"subtitle", "Not"},
                                   {"ts", localMs(2026, 12, 11, 7, 30)}}}));
        // As soon as items arrive, the list takes the empty state's place.
        QVERIFY(s->list()->isVisible());
        QCOMPARE(headings(s->rows()), (QStringList{"Bugün", "Dün", "11 Aralık 2026"}));
        shoot(s, QStringLiteral("timeline_list"));
    }

    // "held" means the service already has the event and note with id 8 when the row is clicked. A
    // task always opens its page. An event opens the calendar either way, and a note opens the
    // editor only when held, else the notes board. An unknown kind opens nothing.
    void opensEachKind_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("held");
        QTest::addColumn<QString>("page");
        QTest::newRow("task") << "task" << false << "tivu::TasksScreen";
        QTest::newRow("event held") << "event" << true << "tivu::TakvimScreen";
        QTest::newRow("event not held") << "event" << false << "tivu::TakvimScreen";
        QTest::newRow("note held") << "note" << true << "tivu::NoteEditorScreen";
        QTest::newRow("note not held") << "note" << false << "tivu::NotlarScreen";
        QTest::newRow("other kind") << "contact" << true << "";
    }
    void opensEachKind()
    {
        QFETCH(QString, kind);
        QFETCH(bool, held);
        QFETCH(QString, page);
        auto *s = openTimeline();
        // The event starts on 20 December rather than on the fixed today of 14 December, so the
        // calendar's selected day shows whether it jumped to the event or stayed on today.
        const qint64 eventStart = localMs(2026, 12, 20, 14, 0);
        if (held) {
            // Both lists hold id 8, the same as the item's refId, so the clicked row can find its
            // target.
            server()->send(
                {{"t", "events"},
                 {"items", json::array({{{"id", 8}, {"title", "Toplantı"}, {"startAt", eventStart}}})}});
            server()->send({{"t", "notes"}, {"items", json::array({{{"id", 8}, {"title", "Plan"}}})}});
            QTRY_VERIFY_WITH_TIMEOUT(!svc().events.isEmpty() && !svc().notes.isEmpty(), 10000);
        }
        sendTimeline(json::array({{{"id", 1},
                                   {"kind", kind.toStdString()},
                                   {"refId", 8},
                                   {"title", "x"},
                                   {"ts", localMs(2026, 12, 14, 9, 0)}}}));
        // The depth is taken after the timeline is on the stack, so every later comparison is
        // relative to it.
        const int depth = win->nav()->depth();
        clickRow(s, 0); // the heading does nothing
        QCOMPARE(win->nav()->depth(), depth);
        // Row 1 is the only item row, directly under its heading.
        clickRow(s, 1);
        if (page.isEmpty()) {
            QCOMPARE(win->nav()->depth(), depth);
            return;
        }
        // The new page may appear only after further event processing, so the check retries for up
        // to 10 seconds.
        QTRY_COMPARE_WITH_TIMEOUT(win->nav()->depth(), depth + 1, 10000);
        QCOMPARE(QString::fromLatin1(win->nav()->top()->metaObject()->className()), page);
        if (auto *cal = qobject_cast<TakvimScreen *>(win->nav()->top()))
            QCOMPARE(cal->selected(), held ? QDate(2026, 12, 20) : QDate(2026, 12, 14));
        if (auto *editor = qobject_cast<NoteEditorScreen *>(win->nav()->top()))
            QCOMPARE(editor->noteId(), std::optional<qint64>(8));
    }
};

TIVU_TEST_MAIN(TestTimeline)
#include "tst_timeline.moc"

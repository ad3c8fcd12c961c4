// The calendar against the fake server, in Europe/Berlin: the month grid, the
// agenda's order and lines, the card menu, and the exact frames the event
// dialog sends, also across a daylight-saving gap.
#include "workspace/calendar_test_util.h"

#include "core/core_texts.h"
#include "ui/frame/routes.h"
#include "ui/style/palette.h"
#include "workspace/calendar/calendar_logic.h"
#include "workspace/calendar/calendar_menu.h"
#include "workspace/calendar/calendar_month_grid.h"
#include "workspace/calendar/calendar_pickers.h"
#include "workspace/calendar/event_dialog.h"
#include "workspace/calendar/takvim_screen.h"
#include "workspace/tasks/task_dialog.h"
#include "workspace/turkish_dates.h"

#include <QCheckBox>
#include <QComboBox>
#include <QListView>
#include <QPlainTextEdit>
#include <QTableView>

using namespace tivu;
using namespace tivu::test;

namespace
{

// Builds a server event from id, title and start, then copies each member of extra over it, so
// extra can add fields or replace any of the three base ones; extra defaults to an empty object.
json eventJson(qint64 id, const char *title, qint64 startAt, json extra = json::object())
{
    json e = {{"id", id}, {"title", title}, {"startAt", startAt}};
    for (auto it = extra.begin(); it != extra.end(); ++it)
        e[it.key()] = it.value();
    return e;
}

} // namespace

// Test case for the calendar screen and its event and task dialogs in a home window on the fake
// server, with the app clock pinned so today, the default month and the default start are fixed.
class TestCalendar : public QObject
{
    Q_OBJECT

    HomeEnv env;
    std::unique_ptr<HomeWindow> win;
    // Monday 14 December 2026, 10:15.
    FixedClock fixed{QDateTime(QDate(2026, 12, 14), QTime(10, 15))};

    FakeServer *server() const { return env.server; }

    // Pushes a calendar screen; with no time given it opens on the clock's day, here the pinned
    // Monday, while a given time opens it on that date's month and day.
    TakvimScreen *openCalendar(std::optional<QDateTime> at = std::nullopt)
    {
        auto *s = new TakvimScreen(at);
        win->nav()->push(s);
        settle();
        return s;
    }
    // Pushes an events list from the server and polls up to ten seconds until the store holds as
    // many events as were sent, so later checks see it applied.
    void sendEvents(const json &items)
    {
        server()->send({{"t", "events"}, {"items", items}});
        QTRY_COMPARE_WITH_TIMEOUT(svc().events.size(), qsizetype(items.size()), 10000);
        settle();
    }
    // Returns the event dialog in the topmost overlay, or null when none is open or the top
    // overlay holds something else, such as the discard question.
    EventDialog *dialog() const
    {
        return win->overlays()->top() ? win->overlays()->top()->findChild<EventDialog *>() : nullptr;
    }
    // Waits up to ten seconds for a frame of the given type and returns its raw text for exact
    // comparison; an empty string means it never arrived.
    QString frameText(const char *type)
    {
        const auto f = server()->waitForFrame(QString::fromLatin1(type), 10000);
        return f ? f->text : QString();
    }

private Q_SLOTS:
    void initTestCase()
    {
        // kZonePinned must hold before anything runs, because the expected texts and millisecond
        // values assume local time follows Europe/Berlin, daylight-saving switches included.
        QVERIFY(kZonePinned);
        env.start(this);
    }
    void init()
    {
        // The clock is pinned before the window is built, so every screen made in the test reads
        // the fixed Monday; cleanup unpins it only after the environment finishes.
        setClock(&fixed);
        env.reset();
        svc().hadState = false;
        svc().events.clear();
        win = std::make_unique<HomeWindow>(new HomeScreen);
        QTRY_VERIFY_WITH_TIMEOUT(svc().hadState && svc().connected, 10000);
        settle();
        server()->clearFrames();
    }
    void cleanup()
    {
        win.reset();
        env.finish();
        setClock(nullptr);
    }

    // --- rules without widgets ---

    void monthCells_data()
    {
        // blanks is the index of day 1 in the cell list, that is the empty cells before it in a
        // Monday-first week; rows is the number of seven-cell weeks, e.g. March 2026 from Sunday
        // gives 6 + 31 = 37 cells, so 6 rows.
        QTest::addColumn<QDate>("first");
        QTest::addColumn<int>("blanks");
        QTest::addColumn<int>("rows");
        QTest::newRow("February 2027 starts on Monday, not leap") << QDate(2027, 2, 1) << 0 << 4;
        QTest::newRow("March 2026 starts on Sunday") << QDate(2026, 3, 1) << 6 << 6;
        QTest::newRow("August 2026, 31 days from Saturday") << QDate(2026, 8, 1) << 5 << 6;
        QTest::newRow("February 2028, leap, from Tuesday") << QDate(2028, 2, 1) << 1 << 5;
    }
    void monthCells()
    {
        QFETCH(QDate, first);
        QFETCH(int, blanks);
        QFETCH(int, rows);
        const QList<int> cells = tivu::monthCells(first);
        // The list always holds whole weeks.
        QCOMPARE(cells.size() % 7, 0);
        QCOMPARE(int(cells.size() / 7), rows);
        QCOMPARE(int(cells.indexOf(1)), blanks);
        // Every cell that is not a day holds 0, so the zeros are the leading blanks plus the
        // padding after the last day; March 2026 has 42 cells, 31 days and 11 zeros.
        QCOMPARE(cells.count(0), cells.size() - first.daysInMonth());
    }

    // Month 13 gives an empty string, weekday numbers run from Monday as 1 to Sunday as 7, dates
    // are day.month.year with zero padding, and 60 minutes is shown in hours while 30 stays in
    // minutes.
    void namesAndFormats()
    {
        QCOMPARE(monthName(1), QStringLiteral("Ocak"));
        QCOMPARE(monthName(12), QStringLiteral("Aralık"));
        QCOMPARE(monthName(13), QString());
        QCOMPARE(weekdayName(1), QStringLiteral("Pazartesi"));
        QCOMPARE(weekdayShort(7), QStringLiteral("Paz"));
        QCOMPARE(agendaHeading(QDate(2026, 12, 14)), QStringLiteral("14 Aralık Pazartesi"));
        QCOMPARE(monthTitle(QDate(2026, 12, 1)), QStringLiteral("Aralık 2026"));
        QCOMPARE(dateTimeText(QDateTime(QDate(2026, 3, 5), QTime(7, 4))), QStringLiteral("05.03.2026 07:04"));
        QCOMPARE(reminderLabel(60), QStringLiteral("1 saat önce"));
        QCOMPARE(reminderLabel(30), QStringLiteral("30 dk önce"));
    }

    // On 29 March 2026 Berlin clocks jump from 02:00 to 03:00, so 02:00 and 02:30 do not exist and
    // are expected one hour later; on 25 October 2026 02:30 happens twice and stays as written.
    void localTimeInGap_data()
    {
        QTest::addColumn<QDate>("date");
        QTest::addColumn<QTime>("time");
        QTest::addColumn<QString>("shown");
        QTest::newRow("in the spring gap") << QDate(2026, 3, 29) << QTime(2, 30) << "29.03.2026 03:30";
        QTest::newRow("at the gap's start") << QDate(2026, 3, 29) << QTime(2, 0) << "29.03.2026 03:00";
        QTest::newRow("after the gap") << QDate(2026, 3, 29) << QTime(3, 30) << "29.03.2026 03:30";
        QTest::newRow("autumn's doubled hour") << QDate(2026, 10, 25) << QTime(2, 30) << "25.10.2026 02:30";
    }
    void localTimeInGap()
    {
        QFETCH(QDate, date);
        QFETCH(QTime, time);
        QFETCH(QString, shown);
        // localAt must still return a valid time for a wall time that does not exist, and a round
        // trip through milliseconds must show the same text, so the shifted time is what gets
        // stored.
        const QDateTime t = localAt(date, time);
        QVERIFY(t.isValid());
        QCOMPARE(dateTimeText(t), shown);
        QCOMPARE(dateTimeText(localFromMs(t.toMSecsSinceEpoch())), shown);
    }

    // The default range is kept when the date lies inside it; otherwise only the side the date
    // lies beyond moves out to meet it, e.g. 2040-02-02 keeps 2025-01-01 as the start and becomes
    // the end.
    void pickerRangeWidens()
    {
        const QDate a(2025, 1, 1), b(2031, 1, 1);
        QCOMPARE(pickerRange(a, b, QDate(2026, 5, 5)), std::pair(a, b));
        QCOMPARE(pickerRange(a, b, QDate(2040, 2, 2)), std::pair(a, QDate(2040, 2, 2)));
        QCOMPARE(pickerRange(a, b, QDate(1999, 2, 2)), std::pair(QDate(1999, 2, 2), b));
    }

    // --- the page ---

    void agendaSortsAndShowsLines()
    {
        TakvimScreen *cal = openCalendar();
        // The first frame the screen sends is the event list request; with no frames, value(0)
        // yields an empty type and the check fails.
        QCOMPARE(server()->frames().value(0).type(), QStringLiteral("eventList"));
        QCOMPARE(cal->monthLabel()->text(), QStringLiteral("Aralık 2026"));
        // With no events, the empty label is shown with its text.
        QVERIFY(!cal->emptyLabel()->isHidden());
        QCOMPARE(cal->emptyLabel()->text(), QStringLiteral("Bu gün için etkinlik yok"));
        // Five events fall on 14 December out of start order, two of them sharing 07:30, one
        // all-day at midnight and one ending after midnight; the sixth, on the 20th, must not
        // appear.
        sendEvents(json::array(
            {eventJson(1, "Akşam yemeği", localMs(2026, 12, 14, 19, 0), {{"yer", "Ev"}, {"remindMin", 30}}),
             eventJson(2, "Gece treni", localMs(2026, 12, 14, 23, 0),
                       {{"endAt", localMs(2026, 12, 15, 1, 0)}, {"owner", true}}),
             eventJson(3, "Sabah koşusu", localMs(2026, 12, 14, 7, 30),
                       {{"participants", {"Ali", "Zeynep"}}, {"remindMin", 0}}),
             eventJson(4, "Bayram", localMs(2026, 12, 14, 0, 0), {{"allDay", true}}),
             eventJson(5, "Başka gün", localMs(2026, 12, 20, 9, 0)),
             eventJson(6, "Sabah kahvesi", localMs(2026, 12, 14, 7, 30))}));
        QList<qint64> ids;
        for (const CalEvent &e : cal->shownEvents())
            ids << e.id;
        // By start; equal starts keep the list's order.
        QCOMPARE(ids, (QList<qint64>{4, 3, 6, 1, 2}));
        QCOMPARE(cal->headingLabel()->text(), QStringLiteral("14 Aralık Pazartesi"));
        // The count covers only the selected day, so 5 of the 6 events.
        QCOMPARE(cal->countLabel()->text(), QStringLiteral("5 etkinlik"));
        const QList<CalEvent> &shown = cal->shownEvents();
        // An all-day event gets a single line and no clock time.
        QCOMPARE(eventLines(shown[0]), QStringList{"Tüm gün"});
        // remindMin 0 still yields a reminder line, saying there is none; the participants are
        // joined by a comma and a space.
        QCOMPARE(eventLines(shown[1]), (QStringList{"07:30", "👥 Ali, Zeynep", "⏰ Hatırlatma yok"}));
        // With no participants the lines go time, place, then reminder.
        QCOMPARE(eventLines(shown[3]), (QStringList{"19:00", "📍 Ev", "⏰ 30 dk önce"}));
        // An event that ends after midnight shows start and end as times only, without the next
        // day's date.
        QCOMPARE(eventLines(shown[4]), QStringList{"23:00 – 01:00"});
        // The agenda model serves the same lines under Qt::UserRole for row 4.
        QCOMPARE(
            cal->agenda()->model()->data(cal->agenda()->model()->index(4, 0), Qt::UserRole).toStringList(),
            QStringList{"23:00 – 01:00"});
        QVERIFY(cal->emptyLabel()->isHidden());
        const QList<int> &cells = cal->grid()->cells();
        QCOMPARE(int(cells.indexOf(1)), 1); // 1 December 2026 is a Tuesday
        shoot(win->frame.get(), QStringLiteral("calendar_month_agenda"));

        // The night event stays on its start day.
        QTest::mouseClick(cal->grid(), Qt::LeftButton, {}, cal->grid()->cellRect(15).center());
        // Day 1 sits at index 1 this month, so cell 15 is 15 December; the night event that ends
        // on that day does not show there.
        QCOMPARE(cal->selected(), QDate(2026, 12, 15));
        QVERIFY(cal->shownEvents().isEmpty());
        QCOMPARE(cal->countLabel()->text(), QStringLiteral("0 etkinlik"));
        QVERIFY(!cal->emptyLabel()->isHidden());
    }

    // Moving between months changes only the shown grid; the selected day and its heading stay on
    // 20 May until today resets both to the pinned clock.
    void monthArrowsKeepTheDayAndTodayResets()
    {
        TakvimScreen *cal = openCalendar(QDateTime(QDate(2026, 5, 20), QTime(8, 0)));
        QCOMPARE(cal->month(), QDate(2026, 5, 1));
        QCOMPARE(cal->selected(), QDate(2026, 5, 20));
        // Two clicks move May to June, then July.
        click(cal->findChild<QWidget *>(QStringLiteral("nextMonth")));
        click(cal->findChild<QWidget *>(QStringLiteral("nextMonth")));
        QCOMPARE(cal->month(), QDate(2026, 7, 1));
        QCOMPARE(cal->monthLabel()->text(), QStringLiteral("Temmuz 2026"));
        QCOMPARE(cal->selected(), QDate(2026, 5, 20));
        QCOMPARE(cal->headingLabel()->text(), QStringLiteral("20 Mayıs Çarşamba"));
        click(cal->findChild<QWidget *>(QStringLiteral("prevMonth")));
        QCOMPARE(cal->month(), QDate(2026, 6, 1));
        // todayAction goes back to the pinned clock's month and day.
        click(cal->findChild<QWidget *>(QStringLiteral("todayAction")));
        QCOMPARE(cal->month(), QDate(2026, 12, 1));
        QCOMPARE(cal->selected(), QDate(2026, 12, 14));
    }

    void menuDeletesOnlyOwnEvents()
    {
        TakvimScreen *cal = openCalendar();
        sendEvents(json::array({eventJson(8, "Benim", localMs(2026, 12, 14, 9, 0), {{"owner", true}}),
                                eventJson(9, "Başkasının", localMs(2026, 12, 14, 10, 0))}));
        QString graphKind;
        qint64 graphId = 0;
        // Replaces the graph route with a recorder; it is reset to empty afterwards so later tests
        // never call a lambda holding this test's locals.
        routes().graph = [&](QWidget *, const QString &kind, qint64 id, const QString &) {
            graphKind = kind;
            graphId = id;
        };
        // Event 9 has no owner flag, so its menu lacks delete while still offering edit, related
        // notes and the graph.
        RowMenu *theirs = cal->openEventMenu(cal->shownEvents()[1], QPoint(10, 10));
        QVERIFY(theirs->entry(QStringLiteral("Düzenle")));
        QVERIFY(theirs->entry(QStringLiteral("İlgili notlar")));
        QVERIFY(!theirs->entry(QStringLiteral("Sil")));
        theirs->entry(QStringLiteral("Bilgi Grafiği"))->trigger();
        theirs->close();
        // Polled, as the route may run only after the trigger has returned.
        QTRY_COMPARE(graphId, 9);
        QCOMPARE(graphKind, QStringLiteral("event"));
        routes().graph = {};

        RowMenu *mine = cal->openEventMenu(cal->shownEvents()[0], QPoint(10, 10));
        // Deleting one's own event from the menu sends the frame at once.
        mine->entry(QStringLiteral("Sil"))->trigger();
        mine->close();
        QCOMPARE(frameText("eventDelete"), QStringLiteral(R"({"t":"eventDelete","id":8})"));
        QVERIFY(!win->overlays()->top()); // no confirmation

        // The card's menu mark opens the menu; the rest of the card the dialog.
        QListView *list = cal->agenda();
        // Clicks 60 pixels into the second card, away from its menu mark, which opens the edit
        // dialog for the other person's event.
        const QRect r = list->visualRect(list->model()->index(1, 0));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, QPoint(r.left() + 60, r.center().y()));
        QTRY_VERIFY(dialog());
        QCOMPARE(dialog()->titleInput()->text(), QStringLiteral("Başkasının"));
    }

    // Wherever the mark sits, the menu stays inside the window, not merely on the screen.
    void menuStaysInsideTheWindow_data()
    {
        // The mark's position is given as fractions of the window's width and height, so the rows
        // reach the right edge, the bottom edge, both and the middle.
        QTest::addColumn<double>("fx");
        QTest::addColumn<double>("fy");
        QTest::newRow("right edge") << 0.98 << 0.3;
        QTest::newRow("bottom edge") << 0.1 << 0.98;
        QTest::newRow("bottom right") << 0.98 << 0.98;
        QTest::newRow("middle") << 0.5 << 0.5;
    }
    void menuStaysInsideTheWindow()
    {
        QFETCH(double, fx);
        QFETCH(double, fy);
        TakvimScreen *cal = openCalendar();
        sendEvents(json::array({eventJson(8, "Benim", localMs(2026, 12, 14, 9, 0), {{"owner", true}})}));
        QWidget *w = win->frame.get();
        // The window's rectangle in global coordinates, against which the menu's geometry is
        // checked.
        const QRect area(w->mapToGlobal(QPoint(0, 0)), w->size());
        // With fx 0.98 the point lies two percent of the width from the right edge, where a menu
        // opened at the point itself would stick out of the window.
        const QPoint at = w->mapToGlobal(QPoint(int(w->width() * fx), int(w->height() * fy)));
        // QPointer turns null if the menu is deleted, instead of leaving a dangling pointer.
        QPointer<RowMenu> menu = cal->openEventMenu(cal->shownEvents()[0], at);
        QTRY_VERIFY(menu->isVisible());
        // The whole menu rectangle must lie within the window; the message gives its position and
        // size when it does not.
        QVERIFY2(area.contains(menu->geometry()), qPrintable(QStringLiteral("%1,%2 %3x%4")
                                                                 .arg(menu->x())
                                                                 .arg(menu->y())
                                                                 .arg(menu->width())
                                                                 .arg(menu->height())));
        menu->close();
    }

    void newEventDefaultsToNineOnTheSelectedDay_data()
    {
        QTest::addColumn<bool>("allDay");
        QTest::addColumn<QString>("frame");
        // Both rows expect 09:00 on the selected 16 December, all-day included, with an empty
        // participant list and no end, place, notes or reminder members.
        const qint64 nine = localMs(2026, 12, 16, 9, 0);
        QTest::newRow("plain") << false
                               << QStringLiteral(
                                      R"({"t":"eventAdd","title":"Toplantı","startAt":%1,"allDay":false,)"
                                      R"("participantContactIds":[]})")
                                      .arg(nine);
        // The switch leaves the time of day alone.
        QTest::newRow("all day") << true
                                 << QStringLiteral(
                                        R"({"t":"eventAdd","title":"Toplantı","startAt":%1,"allDay":true,)"
                                        R"("participantContactIds":[]})")
                                        .arg(nine);
    }
    void newEventDefaultsToNineOnTheSelectedDay()
    {
        QFETCH(bool, allDay);
        QFETCH(QString, frame);
        TakvimScreen *cal = openCalendar();
        // Selecting 16 December before adding makes it the new event's day.
        cal->select(QDate(2026, 12, 16));
        click(cal->findChild<QWidget *>(QStringLiteral("addEvent")));
        QTRY_VERIFY(dialog());
        EventDialog *d = dialog();
        QCOMPARE(buttonWithText(win->overlays()->top(), QStringLiteral("Kaydet")) != nullptr, true);
        QVERIFY(hasLabel(win->overlays()->top(), QStringLiteral("Yeni etkinlik")));
        // The start defaults to 09:00 on the selected day, and the end row says there is none.
        QCOMPARE(d->startText()->text(), QStringLiteral("16.12.2026 09:00"));
        QCOMPARE(d->endText()->text(), QStringLiteral("Bitiş yok"));
        // A blank title keeps the dialog open and sends nothing.
        click(buttonWithText(win->overlays()->top(), QStringLiteral("Kaydet")));
        QVERIFY(dialog());
        // typeText enters the title with spaces around it; the frame carries it trimmed.
        typeText(d->titleInput(), QStringLiteral("  Toplantı "));
        if (allDay) {
            d->allDaySwitch()->setChecked(true);
            // All-day shows the start as a date only and hides the end row, yet the frame still
            // sends the 09:00 start.
            QCOMPARE(d->startText()->text(), QStringLiteral("16.12.2026"));
            QVERIFY(d->endRow()->isHidden());
        } else {
            shoot(win->frame.get(), QStringLiteral("calendar_event_dialog"));
        }
        click(buttonWithText(win->overlays()->top(), QStringLiteral("Kaydet")));
        QCOMPARE(frameText("eventAdd"), frame);
        QTRY_VERIFY(!dialog());
        // Exactly one add frame arrived, since the earlier blank save sent none.
        QCOMPARE(server()->framesOfType(QStringLiteral("eventAdd")).size(), 1);
    }

    void newEventWithEveryField()
    {
        TakvimScreen *cal = openCalendar();
        // The store gains a contact with id 44; the participants toggled below, 30 and 7, are sent
        // as given and in toggle order.
        svc().contacts << Chat(QStringLiteral("direct"), 44, QStringLiteral("Ali"));
        cal->openEventDialog(std::nullopt);
        EventDialog *d = dialog();
        QVERIFY(d);
        d->titleInput()->setText(QStringLiteral("Sunum"));
        d->placeInput()->setText(QStringLiteral(" Ofis "));
        d->notesInput()->setPlainText(QStringLiteral(" slaytlar "));
        // Picks the reminder entry whose item data is 15 minutes.
        d->reminderBox()->setCurrentIndex(d->reminderBox()->findData(qint64(15)));
        d->toggleParticipant(30);
        d->toggleParticipant(7);
        // With no end yet, the end picker opens an hour after the start.
        d->pickEnd();
        auto *edit = win->overlays()->top()->findChild<QTimeEdit *>(QStringLiteral("timePicker"));
        QVERIFY(edit);
        QCOMPARE(edit->time(), QTime(10, 0));
        // An end before the start is taken as it is.
        QVERIFY(answerTime(win->overlays(), QTime(8, 15)));
        // The end is shown as a time only, with no date.
        QCOMPARE(d->endText()->text(), QStringLiteral("Bitiş 08:15"));
        click(buttonWithText(win->overlays()->top(), QStringLiteral("Kaydet")));
        // Notes and place go out trimmed, each optional member only when set, and the end comes
        // before the reminder.
        QCOMPARE(frameText("eventAdd"),
                 QStringLiteral(R"({"t":"eventAdd","title":"Sunum","startAt":%1,"allDay":false,)"
                                R"("notes":"slaytlar","yer":"Ofis","endAt":%2,"remindMin":15,)"
                                R"("participantContactIds":[30,7]})")
                     .arg(localMs(2026, 12, 14, 9, 0))
                     .arg(localMs(2026, 12, 14, 8, 15)));
    }

    void editSendsEveryFieldBack()
    {
        TakvimScreen *cal = openCalendar();
        svc().contacts << Chat(QStringLiteral("direct"), 44, QStringLiteral("Ali"));
        // The participants arrive by name: one matches contact names, the other matches none.
        sendEvents(json::array({eventJson(
            5, "Ders", localMs(2026, 12, 14, 13, 0),
            {{"remindMin", 30}, {"yer", "Okul"}, {"owner", true}, {"participants", {"Ali", "Yabancı"}}})}));
        QListView *list = cal->agenda();
        const QRect r = list->visualRect(list->model()->index(0, 0));
        // Clicks the card away from its menu mark, which opens the edit dialog.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, QPoint(r.left() + 60, r.center().y()));
        QTRY_VERIFY(dialog());
        EventDialog *d = dialog();
        QVERIFY(hasLabel(win->overlays()->top(), QStringLiteral("Etkinliği düzenle")));
        // Both contacts named Ali; the stranger matches no one.
        QCOMPARE(d->participantIds(), (QList<qint64>{7, 44}));
        QCOMPARE(d->reminderBox()->currentText(), QStringLiteral("30 dk önce"));
        QCOMPARE(d->startText()->text(), QStringLiteral("14.12.2026 13:00"));
        d->titleInput()->setText(QStringLiteral("Ders 2"));
        click(buttonWithText(win->overlays()->top(), QStringLiteral("Kaydet")));
        // An update sends every member, with empty notes as an empty string and no end as endAt 0,
        // unlike add, which leaves absent members out.
        QCOMPARE(frameText("eventUpdate"),
                 QStringLiteral(R"({"t":"eventUpdate","id":5,"title":"Ders 2","notes":"","yer":"Okul",)"
                                R"("startAt":%1,"endAt":0,"allDay":false,"remindMin":30,)"
                                R"("participantContactIds":[7,44]})")
                     .arg(localMs(2026, 12, 14, 13, 0)));
        // The wire carries contact ids only: the stranger is gone from the
        // server's next list.
        QTRY_VERIFY(!dialog());
        // The server's next list names both participants by the contact name.
        sendEvents(json::array({eventJson(
            5, "Ders 2", localMs(2026, 12, 14, 13, 0),
            {{"remindMin", 30}, {"yer", "Okul"}, {"owner", true}, {"participants", {"Ali", "Ali"}}})}));
        QTRY_COMPARE(svc().events[0].title, QStringLiteral("Ders 2"));
        shoot(win->frame.get(), QStringLiteral("calendar_event_after_edit"));
    }

    void clearingTheReminderSendsZero()
    {
        TakvimScreen *cal = openCalendar();
        // An event built by hand with an end and a one-hour reminder, opened straight in the
        // dialog without any server list.
        CalEvent e;
        e.id = 6;
        e.title = QStringLiteral("X");
        e.startAt = localMs(2026, 12, 14, 13, 0);
        e.endAt = localMs(2026, 12, 14, 14, 0);
        e.remindMin = 60;
        cal->openEventDialog(e);
        EventDialog *d = dialog();
        QCOMPARE(d->endText()->text(), QStringLiteral("Bitiş 14:00"));
        // Index 0 of the reminder box is the no-reminder choice, sent as 0.
        d->reminderBox()->setCurrentIndex(0);
        // Switching to all-day drops the end: endAt goes out as 0 although 14:00 was set.
        d->allDaySwitch()->setChecked(true);
        click(buttonWithText(win->overlays()->top(), QStringLiteral("Kaydet")));
        QCOMPARE(frameText("eventUpdate"),
                 QStringLiteral(R"({"t":"eventUpdate","id":6,"title":"X","notes":"","yer":"",)"
                                R"("startAt":%1,"endAt":0,"allDay":true,"remindMin":0,)"
                                R"("participantContactIds":[]})")
                     .arg(localMs(2026, 12, 14, 13, 0)));
    }

    // Offline the event and task dialogs say so and keep their input; a
    // click outside or Escape with changes asks before throwing them away.
    void dialogsKeepWhatWasTyped_data()
    {
        // Six rows in all: each of the three steps for both the event form and the task form.
        QTest::addColumn<QString>("form");
        QTest::addColumn<QString>("step");
        for (const char *form : {"event", "task"})
            for (const char *step : {"offline save", "outside, untouched", "outside, changed"})
                QTest::newRow(qPrintable(QStringLiteral("%1: %2").arg(form, step))) << form << step;
    }
    void dialogsKeepWhatWasTyped()
    {
        QFETCH(QString, form);
        QFETCH(QString, step);
        const bool event = form == QLatin1String("event");
        // Both dialogs are opened through the free functions on the home screen, not from a
        // calendar screen; QPointer lets a deleted overlay show as null.
        QPointer<Overlay> dialog = event ? openEventDialog(win->home, std::nullopt, QDate(2026, 12, 14), {})
                                         : openTaskDialog(win->home, std::nullopt);
        QVERIFY(dialog);
        QLineEdit *title = event ? dialog->findChild<EventDialog *>()->titleInput()
                                 : dialog->findChild<TaskDialog *>()->titleInput();
        const char *added = event ? "eventAdd" : "taskAdd";
        const QString question = QStringLiteral("Değişiklikler kaydedilmedi. Çıkılsın mı?");
        // A click at 4,4 of the overlay falls outside the form.
        auto clickOutside = [&] { QTest::mouseClick(dialog, Qt::LeftButton, {}, QPoint(4, 4)); };
        // Only the untouched step leaves the title empty, and only there does closing skip the
        // question.
        if (step != QLatin1String("outside, untouched"))
            typeText(title, QStringLiteral("Sunum"));

        if (step == QLatin1String("offline save")) {
            // Refusal comes before closing the clients, so the client cannot reconnect before the
            // save.
            server()->setRefuseConnections(true);
            server()->closeClients();
            QTRY_VERIFY_WITH_TIMEOUT(!svc().connected, 10000);
            click(buttonWithText(dialog, QStringLiteral("Kaydet")));
            QTRY_COMPARE(win->snacks()->currentText(), coretexts::offlineRetry());
            // The overlay must still exist and not be closed, with the typed title intact.
            QVERIFY(dialog && !dialog->isClosed());
            QCOMPARE(title->text(), QStringLiteral("Sunum"));
            // Lifting refusal lets the client reconnect, and the same dialog then saves and
            // closes.
            server()->setRefuseConnections(false);
            QTRY_VERIFY_WITH_TIMEOUT(svc().connected, 10000);
            click(buttonWithText(dialog, QStringLiteral("Kaydet")));
            QVERIFY(server()->waitForFrame(QString::fromLatin1(added)));
            // Either deleted or only marked closed counts as gone.
            QTRY_VERIFY(!dialog || dialog->isClosed());
            return;
        }
        if (step == QLatin1String("outside, untouched")) {
            clickOutside();
            QTRY_VERIFY(!dialog || dialog->isClosed());
            return;
        }
        // Escape asks too; "Vazgeç" goes back to the dialog as it was.
        QTest::keyClick(title, Qt::Key_Escape);
        // The question appears as a new top overlay while the dialog stays open beneath it.
        QTRY_VERIFY(hasLabel(win->overlays()->top(), question));
        QVERIFY(dialog && !dialog->isClosed());
        if (event)
            shoot(win->frame.get(), QStringLiteral("calendar_discard_question"));
        click(buttonWithText(win->overlays()->top(), QStringLiteral("Vazgeç")));
        // After "Vazgeç" the dialog itself is the top overlay again.
        QTRY_COMPARE(win->overlays()->top(), dialog.data());
        QCOMPARE(title->text(), QStringLiteral("Sunum"));
        // "Çık" throws the changes away, sending nothing.
        clickOutside();
        QTRY_VERIFY(hasLabel(win->overlays()->top(), question));
        click(buttonWithText(win->overlays()->top(), QStringLiteral("Çık")));
        // "Çık" closes both the question and the dialog.
        QTRY_COMPARE(win->overlays()->count(), 0);
        // A fresh timeline request and its arrival serve as a marker: the add frame is looked for
        // only after it, and must be missing.
        svc().loadTimeline();
        QVERIFY(server()->waitForFrame(QStringLiteral("timelineList")));
        QVERIFY(server()->framesOfType(QString::fromLatin1(added)).isEmpty());
    }

    // Each picker is headed by what it sets and drawn in the app's colours.
    void pickersAreLabelledAndThemed_data()
    {
        QTest::addColumn<QString>("row");
        QTest::addColumn<QString>("dateLabel");
        QTest::addColumn<QString>("timeLabel");
        QTest::newRow("event start") << QStringLiteral("start") << QStringLiteral("Başlangıç tarihi")
                                     << QStringLiteral("Başlangıç saati");
        // The end row has no date label, since picking the end opens only a time picker.
        QTest::newRow("event end") << QStringLiteral("end") << QString() << QStringLiteral("Bitiş saati");
        QTest::newRow("task due") << QStringLiteral("due") << QStringLiteral("Son tarih")
                                  << QStringLiteral("Son tarih saati");
    }
    void pickersAreLabelledAndThemed()
    {
        QFETCH(QString, row);
        QFETCH(QString, dateLabel);
        QFETCH(QString, timeLabel);
        QPointer<Overlay> form = row == QLatin1String("due")
                                     ? openTaskDialog(win->home, std::nullopt)
                                     : openEventDialog(win->home, std::nullopt, QDate(2026, 12, 14), {});
        QVERIFY(form);
        if (row == QLatin1String("start"))
            form->findChild<EventDialog *>()->pickStart();
        else if (row == QLatin1String("end"))
            form->findChild<EventDialog *>()->pickEnd();
        else
            form->findChild<TaskDialog *>()->pickDue();
        // Rows with a date come first to the date picker, and answering it opens the time picker.
        if (!dateLabel.isEmpty()) {
            QWidget *top = win->overlays()->top();
            auto *cal = top->findChild<QCalendarWidget *>(QStringLiteral("datePicker"));
            QVERIFY(cal);
            QVERIFY(hasLabel(top, dateLabel));
            // The Sunday header uses the surface text colour instead of a separate weekend colour.
            QCOMPARE(cal->weekdayTextFormat(Qt::Sunday).foreground().color(), palette::onSurface);
            auto *grid = cal->findChild<QTableView *>();
            QVERIFY(grid);
            // ensurePolished applies the style first, so the palette read next reflects the theme.
            grid->ensurePolished();
            QCOMPARE(grid->palette().color(QPalette::Highlight), palette::primary);
            QCOMPARE(grid->palette().color(QPalette::Base), palette::surface);
            QVERIFY(answerDate(win->overlays(), QDate(2026, 12, 15)));
        }
        QWidget *top = win->overlays()->top();
        QVERIFY(top->findChild<QTimeEdit *>(QStringLiteral("timePicker")));
        QVERIFY(hasLabel(top, timeLabel));
        shoot(win->frame.get(), QStringLiteral("calendar_time_picker"));
        // An empty time answers the picker as a cancel.
        QVERIFY(answerTime(win->overlays(), QTime()));
        // closeAll removes the form too, so the next row starts with no overlays.
        win->overlays()->closeAll();
        settle();
    }

    void startPickerAcrossMonthsAndTheGap()
    {
        TakvimScreen *cal = openCalendar();
        cal->openEventDialog(std::nullopt);
        EventDialog *d = dialog();
        d->titleInput()->setText(QStringLiteral("Erken"));
        // The end is set to 11:00 on 14 December first, to show later that it does not follow the
        // start to a new day.
        d->pickEnd();
        QVERIFY(answerTime(win->overlays(), QTime(11, 0)));
        // Cancelling the date changes nothing.
        d->pickStart();
        auto *picker = win->overlays()->top()->findChild<QCalendarWidget *>(QStringLiteral("datePicker"));
        QVERIFY(picker);
        // 14 December 2026 lies inside the default range, so the picker keeps it, as in
        // pickerRangeWidens.
        QCOMPARE(picker->minimumDate(), QDate(2025, 1, 1));
        QCOMPARE(picker->maximumDate(), QDate(2031, 1, 1));
        shoot(win->frame.get(), QStringLiteral("calendar_date_picker"));
        // An empty date cancels, leaving the start unchanged.
        QVERIFY(answerDate(win->overlays(), QDate()));
        QCOMPARE(d->startText()->text(), QStringLiteral("14.12.2026 09:00"));
        // Cancelling the time keeps the hour on the new date.
        d->pickStart();
        // A new date followed by a cancelled time keeps the earlier 09:00.
        QVERIFY(answerDate(win->overlays(), QDate(2026, 3, 28)));
        QVERIFY(answerTime(win->overlays(), QTime()));
        QCOMPARE(d->startText()->text(), QStringLiteral("28.03.2026 09:00"));
        // 02:30 does not exist that night: an hour later.
        d->pickStart();
        QVERIFY(answerDate(win->overlays(), QDate(2026, 3, 29)));
        // The same gap as in localTimeInGap: 02:30 on 29 March becomes 03:30.
        QVERIFY(answerTime(win->overlays(), QTime(2, 30)));
        QCOMPARE(d->startText()->text(), QStringLiteral("29.03.2026 03:30"));
        shoot(win->frame.get(), QStringLiteral("calendar_event_dialog_dst"));
        click(buttonWithText(win->overlays()->top(), QStringLiteral("Kaydet")));
        // The end stays on the day it was chosen for.
        QCOMPARE(frameText("eventAdd"),
                 QStringLiteral(R"({"t":"eventAdd","title":"Erken","startAt":1774747800000,"allDay":false,)"
                                R"("endAt":%1,"participantContactIds":[]})")
                     .arg(localMs(2026, 12, 14, 11, 0)));
        QTRY_VERIFY(!dialog());
        // The saved day is selected; the grid stays where it was.
        QCOMPARE(cal->selected(), QDate(2026, 3, 29));
        QCOMPARE(cal->month(), QDate(2026, 12, 1));
    }
};

TIVU_TEST_MAIN(TestCalendar)
#include "tst_calendar.moc"

// The task list against the fake server, in Europe/Berlin with a fixed clock:
// statuses, filters and their counts, overdue marks, the row menu, and the
// exact frames of the task dialog.
#include "workspace/calendar_test_util.h"

#include "install_routes.h"
#include "messaging/home/drawer_entries.h"
#include "ui/style/icons.h"
#include "workspace/calendar/calendar_menu.h"
#include "workspace/calendar/takvim_screen.h"
#include "workspace/tasks/task_dialog.h"
#include "workspace/tasks/task_logic.h"
#include "workspace/tasks/tasks_screen.h"

#include <QComboBox>
#include <QListView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>

using namespace tivu;
using namespace tivu::test;

namespace
{

// Builds a task with id, title and status, then copies every key of extra over it, so extra can
// add fields or replace the three.
json taskJson(qint64 id, const char *title, const char *status, json extra = json::object())
{
    json t = {{"id", id}, {"title", title}, {"status", status}};
    for (auto it = extra.begin(); it != extra.end(); ++it)
        t[it.key()] = it.value();
    return t;
}

} // namespace

class TestTasks : public QObject
{
    Q_OBJECT

    HomeEnv env;
    std::unique_ptr<HomeWindow> win;
    // Monday 14 December 2026, 10:15.
    FixedClock fixed{QDateTime(QDate(2026, 12, 14), QTime(10, 15))};

    FakeServer *server() const { return env.server; }
    // Epoch milliseconds of the fixed clock, the base for due times given relative to now.
    qint64 nowMs() const { return fixed.now().toMSecsSinceEpoch(); }

    TasksScreen *openTasks()
    {
        auto *s = new TasksScreen;
        win->nav()->push(s);
        settle();
        return s;
    }
    // Sends a tasks frame and waits until the service holds as many tasks as were sent; a list of
    // the same size as the last one passes this wait at once, so a test that changes only contents
    // must wait on a field instead.
    void sendTasks(const json &items)
    {
        server()->send({{"t", "tasks"}, {"items", items}});
        QTRY_COMPARE_WITH_TIMEOUT(svc().tasks.size(), qsizetype(items.size()), 10000);
        settle();
    }
    // Null when no overlay is open; tests use that to check that a click opened no dialog.
    TaskDialog *dialog() const
    {
        return win->overlays()->top() ? win->overlays()->top()->findChild<TaskDialog *>() : nullptr;
    }
    // Waits up to ten seconds for the next frame of that type and returns its text, or an empty
    // string when none arrives, so a missing frame fails the comparison.
    QString frameText(const char *type)
    {
        const auto f = server()->waitForFrame(QString::fromLatin1(type), 10000);
        return f ? f->text : QString();
    }
    // QVERIFY inside this helper returns only from save, so the calling test goes on after a
    // missing button.
    void save()
    {
        QAbstractButton *b = buttonWithText(win->overlays()->top(), QStringLiteral("Kaydet"));
        QVERIFY(b);
        click(b);
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Every local time below depends on the pinned zone; without it the whole test stops here.
        QVERIFY(kZonePinned);
        env.start(this);
    }
    void init()
    {
        // The fixed clock is set before the window is built, so everything created afterwards
        // reads 10:15 on 14 December 2026.
        setClock(&fixed);
        env.reset();
        // hadState is reset so the wait below sees the state sent on this test's connection, not
        // one left from the last test.
        svc().hadState = false;
        svc().tasks.clear();
        win = std::make_unique<HomeWindow>(new HomeScreen);
        QTRY_VERIFY_WITH_TIMEOUT(svc().hadState && svc().connected, 10000);
        settle();
        // Start-up frames are dropped so frames() and waitForFrame see only what the test causes.
        server()->clearFrames();
    }
    void cleanup()
    {
        win.reset();
        env.finish();
        // The clock is unset last, after the window and environment that read it are gone.
        setClock(nullptr);
    }

    // --- rules without widgets ---

    void statusRules_data()
    {
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("next");
        QTest::addColumn<QString>("label");
        QTest::newRow("todo") << "todo"
                              << "doing"
                              << "Yapılacak";
        QTest::newRow("doing") << "doing"
                               << "done"
                               << "Yapılıyor";
        QTest::newRow("done wraps") << "done"
                                    << "todo"
                                    << "Bitti";
        QTest::newRow("unknown") << "waiting"
                                 << "todo"
                                 << "";
    }
    void statusRules()
    {
        QFETCH(QString, status);
        QFETCH(QString, next);
        QFETCH(QString, label);
        QCOMPARE(nextStatus(status), next);
        QCOMPARE(statusLook(status).label, label);
        QCOMPARE(statusLook(status).color.isValid(), !label.isEmpty());
    }

    void overdue_data()
    {
        QTest::addColumn<QString>("status");
        QTest::addColumn<qint64>("dueOffsetMs");
        QTest::addColumn<bool>("hasDue");
        QTest::addColumn<bool>("overdue");
        QTest::newRow("a minute late") << "todo" << qint64(-60000) << true << true;
        QTest::newRow("late but done") << "done" << qint64(-60000) << true << false;
        QTest::newRow("due later") << "doing" << qint64(60000) << true << false;
        // A due exactly at now is not late: only a due strictly before now counts, and a done task
        // is never late.
        QTest::newRow("due now is not late") << "todo" << qint64(0) << true << false;
        QTest::newRow("no due") << "todo" << qint64(0) << false << false;
    }
    void overdue()
    {
        QFETCH(QString, status);
        QFETCH(qint64, dueOffsetMs);
        QFETCH(bool, hasDue);
        QFETCH(bool, overdue);
        // A default Task has no due, which the "no due" row relies on.
        Task t;
        t.status = status;
        if (hasDue)
            t.dueAt = nowMs() + dueOffsetMs;
        QCOMPARE(isOverdue(t, nowMs()), overdue);
    }

    void drawerEntriesAndIcons()
    {
        // Routes are installed before the drawer entries are read and their actions run.
        installWorkspaceRoutes();
        QStringList labels;
        const QList<HomeDrawerEntry> entries = drawerEntries();
        for (const HomeDrawerEntry &e : entries)
            labels << e.label;
        const qsizetype tasks = labels.indexOf(QStringLiteral("Görevler"));
        QVERIFY(tasks >= 0);
        // value() gives an empty string past the end, so a missing neighbour fails the comparison
        // instead of indexing out of range.
        QCOMPARE(labels.value(tasks + 1), QStringLiteral("Takvim"));
        QCOMPARE(labels.value(tasks + 2), QStringLiteral("Notlar"));
        entries[tasks].action(*win->home);
        QTRY_VERIFY(qobject_cast<TasksScreen *>(win->nav()->top()));
        entries[tasks + 1].action(*win->home);
        QTRY_VERIFY(qobject_cast<TakvimScreen *>(win->nav()->top()));
        // The calendar opens on the fixed clock's date.
        QCOMPARE(qobject_cast<TakvimScreen *>(win->nav()->top())->selected(), QDate(2026, 12, 14));
        // An unknown icon name draws nothing.
        QStringList names{entries[tasks].icon,
                          entries[tasks + 1].icon,
                          "more_vert",
                          "event",
                          "schedule",
                          "alarm",
                          "person",
                          "close",
                          "chevron_left",
                          "chevron_right",
                          "add",
                          "checklist"};
        // The status icons join the list, so each of them must be a known icon name too.
        for (const char *status : {"todo", "doing", "done"})
            names << statusLook(QString::fromLatin1(status)).icon;
        for (const QString &n : std::as_const(names))
            QVERIFY2(isIconName(n), qPrintable(n));
    }

    // --- the page ---

    void listFiltersAndLines()
    {
        TasksScreen *s = openTasks();
        // Opening the screen sends taskList as its first frame.
        QCOMPARE(server()->frames().value(0).type(), QStringLiteral("taskList"));
        QVERIFY(!s->emptyState()->isHidden());
        // Five tasks: 1 late and own, 2 due later with an assignee, 3 late but done with a foreign
        // owner, 4 without a due, 5 with an unknown status.
        sendTasks(
            json::array({taskJson(1, "Faturayı öde", "todo", {{"dueAt", nowMs() - 60000}, {"owner", true}}),
                         taskJson(2, "Raporu yaz", "doing",
                                  {{"dueAt", localMs(2026, 12, 20, 17, 5)},
                                   {"assigneeUid", "u7"},
                                   {"assigneeName", "Ali"},
                                   {"owner", true}}),
                         taskJson(3, "Sunum", "done", {{"dueAt", nowMs() - 60000}, {"ownerName", "Zeynep"}}),
                         taskJson(4, "Düz", "todo", {{"owner", true}}), taskJson(5, "Garip", "beklemede")}));
        // "all" counts five while the status chips add up to four, because task 5's unknown status
        // matches none of them.
        QCOMPARE(s->chip(QStringLiteral("all"))->text(), QStringLiteral("Hepsi (5)"));
        QCOMPARE(s->chip(QStringLiteral("todo"))->text(), QStringLiteral("Yapılacak (2)"));
        QCOMPARE(s->chip(QStringLiteral("doing"))->text(), QStringLiteral("Yapılıyor (1)"));
        QCOMPARE(s->chip(QStringLiteral("done"))->text(), QStringLiteral("Bitti (1)"));
        QVERIFY(s->chip(QStringLiteral("all"))->isChecked());
        QCOMPARE(s->shownTasks().size(), 5);
        // A due one minute before 10:15 shows as 10:14 and makes the row red.
        QCOMPARE(s->sublineOf(0), QStringLiteral("🗓 14.12.2026 10:14"));
        QVERIFY(s->isRedRow(0));
        QCOMPARE(s->sublineOf(1), QStringLiteral("🗓 20.12.2026 17:05   👤 Ali"));
        QVERIFY(!s->isRedRow(1));
        // Done and past due: grey, with the foreign owner.
        QCOMPARE(s->sublineOf(2), QStringLiteral("🗓 14.12.2026 10:14   ↪ Zeynep"));
        QVERIFY(!s->isRedRow(2));
        // A task with no due, no assignee and no foreign owner gets no subline.
        QCOMPARE(s->sublineOf(3), QString());
        shoot(win->frame.get(), QStringLiteral("tasks_list"));

        click(s->chip(QStringLiteral("todo")));
        QCOMPARE(s->statusFilter(), QStringLiteral("todo"));
        QCOMPARE(s->shownTasks().size(), 2);
        QCOMPARE(s->shownTasks()[1].id, 4);
        // Tapping the selected chip keeps it.
        click(s->chip(QStringLiteral("todo")));
        QVERIFY(s->chip(QStringLiteral("todo"))->isChecked());
        QCOMPARE(s->statusFilter(), QStringLiteral("todo"));

        // Without done tasks the filter shows the empty state; the counts stay.
        sendTasks(json::array({taskJson(1, "Faturayı öde", "todo"), taskJson(2, "Raporu yaz", "doing")}));
        // With no done tasks left, the done filter shows the empty state while the chips still
        // count the two sent tasks.
        click(s->chip(QStringLiteral("done")));
        QVERIFY(s->shownTasks().isEmpty());
        QVERIFY(!s->emptyState()->isHidden());
        QVERIFY(hasLabel(s->emptyState(), QStringLiteral("Görev yok")));
        QVERIFY(hasLabel(s->emptyState(), QStringLiteral("Sağ alttan + ile görev ekle")));
        QCOMPARE(s->chip(QStringLiteral("all"))->text(), QStringLiteral("Hepsi (2)"));
        shoot(win->frame.get(), QStringLiteral("tasks_filter_empty"));
    }

    void aNewListKeepsTheScrollPosition()
    {
        TasksScreen *s = openTasks();
        json items = json::array();
        // 200 rows make the list tall enough for the scroll bar to reach 1500.
        for (int i = 1; i <= 200; ++i)
            items.push_back(taskJson(i, "Görev", "todo"));
        sendTasks(items);
        QScrollBar *bar = s->list()->verticalScrollBar();
        QTRY_VERIFY(bar->maximum() > 2000);
        bar->setValue(1500);
        // Only one status changes, so the size stays 200; the wait is on task 150 itself, since a
        // wait on the count would pass at once.
        items[150]["status"] = "doing";
        server()->send({{"t", "tasks"}, {"items", items}});
        QTRY_COMPARE_WITH_TIMEOUT(svc().tasks[150].status, QStringLiteral("doing"), 10000);
        settle();
        // The new list leaves the scroll position where it was.
        QCOMPARE(bar->value(), 1500);
    }

    void statusButtonSendsTheNextStatus_data()
    {
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("sent");
        QTest::newRow("todo") << "todo"
                              << "doing";
        QTest::newRow("done") << "done"
                              << "todo";
        QTest::newRow("unknown") << "x"
                                 << "todo";
    }
    void statusButtonSendsTheNextStatus()
    {
        QFETCH(QString, status);
        QFETCH(QString, sent);
        TasksScreen *s = openTasks();
        sendTasks(json::array({taskJson(9, "A", status.toUtf8().constData())}));
        // Clicks the middle of row 0's status button inside the viewport; the update frame carries
        // the next status and no dialog opens.
        QTest::mouseClick(s->list()->viewport(), Qt::LeftButton, {}, s->statusButtonRect(0).center());
        QCOMPARE(frameText("taskUpdate"),
                 QStringLiteral(R"({"t":"taskUpdate","id":9,"status":"%1"})").arg(sent));
        QVERIFY(!dialog());
    }

    void rowMenu()
    {
        TasksScreen *s = openTasks();
        sendTasks(
            json::array({taskJson(3, "Benim", "doing", {{"owner", true}}), taskJson(4, "Onun", "todo")}));
        // Task 4 has no owner flag, so its menu offers no delete entry but still has the other
        // entries.
        RowMenu *theirs = s->openTaskMenu(s->shownTasks()[1], QPoint(5, 5));
        QVERIFY(!theirs->entry(QStringLiteral("Sil")));
        QVERIFY(theirs->entry(QStringLiteral("İlgili notlar")));
        QVERIFY(theirs->entry(QStringLiteral("Bilgi Grafiği")));
        // A status entry is sent also when it is the present one.
        theirs->entry(QStringLiteral("Yapılacak"))->trigger();
        theirs->close();
        // The frame comes only after the menu is closed and carries the status that was picked.
        QCOMPARE(frameText("taskUpdate"), QStringLiteral(R"({"t":"taskUpdate","id":4,"status":"todo"})"));

        RowMenu *mine = s->openTaskMenu(s->shownTasks()[0], QPoint(5, 5));
        QCOMPARE(mine->actions().size(), 8); // three statuses, a line, four entries
        mine->entry(QStringLiteral("Sil"))->trigger();
        mine->close();
        // Delete sends only the id of the task.
        QCOMPARE(frameText("taskDelete"), QStringLiteral(R"({"t":"taskDelete","id":3})"));

        // The menu mark of a row opens the menu, not the dialog.
        QTest::mouseClick(s->list()->viewport(), Qt::LeftButton, {}, s->menuRect(0).center());
        settle();
        QVERIFY(!dialog());
        // Every open menu is closed so the next click reaches the list.
        for (RowMenu *m : s->findChildren<RowMenu *>())
            m->close();
        // The rest of the row opens the dialog, for tasks of others too.
        const QRect r = s->list()->visualRect(s->list()->model()->index(1, 0));
        // Clicks the middle of row 1, a task owned by someone else.
        QTest::mouseClick(s->list()->viewport(), Qt::LeftButton, {}, QPoint(r.center().x(), r.center().y()));
        QTRY_VERIFY(dialog());
        QVERIFY(hasLabel(win->overlays()->top(), QStringLiteral("Görevi düzenle")));
    }

    void newTask_data()
    {
        QTest::addColumn<bool>("full");
        QTest::addColumn<QString>("frame");
        // Title only: the title is sent trimmed, and notes of only spaces are left out.
        QTest::newRow("title only") << false << QStringLiteral(R"({"t":"taskAdd","title":"Süt al"})");
        // Every field: notes trimmed, due at 09:00 local time on 18 December 2026, and contact id
        // 7.
        QTest::newRow("every field")
            << true
            << QStringLiteral(
                   R"({"t":"taskAdd","title":"Süt al","notes":"iki şişe","dueAt":%1,"assigneeContactId":7})")
                   .arg(localMs(2026, 12, 18, 9, 0));
    }
    void newTask()
    {
        QFETCH(bool, full);
        QFETCH(QString, frame);
        TasksScreen *s = openTasks();
        click(s->findChild<QWidget *>(QStringLiteral("addTask")));
        QTRY_VERIFY(dialog());
        TaskDialog *d = dialog();
        QVERIFY(hasLabel(win->overlays()->top(), QStringLiteral("Yeni görev")));
        QCOMPARE(d->dueText()->text(), QStringLiteral("Son tarih yok"));
        QCOMPARE(d->assigneeBox()->currentText(), QString());
        save();
        // Saving with an empty title sends nothing.
        QVERIFY(dialog()); // a blank title keeps it open
        // Typed with a space at each end, the title is sent as "Süt al".
        typeText(d->titleInput(), QStringLiteral(" Süt al "));
        d->notesInput()->setPlainText(full ? QStringLiteral(" iki şişe ") : QStringLiteral("  "));
        if (full) {
            d->pickDue();
            QVERIFY(answerDate(win->overlays(), QDate(2026, 12, 18)));
            auto *edit = win->overlays()->top()->findChild<QTimeEdit *>(QStringLiteral("timePicker"));
            QVERIFY(edit);
            QCOMPARE(edit->time(), QTime(10, 15)); // the present time when there is no due
            // Cancelling the time gives nine o'clock on the chosen date.
            QVERIFY(answerTime(win->overlays(), QTime()));
            QCOMPARE(d->dueText()->text(), QStringLiteral("18.12.2026 09:00"));
            // Contact 7 shows as Ali in the drop-down.
            d->chooseAssignee(7);
            QCOMPARE(d->assigneeBox()->currentText(), QStringLiteral("Ali"));
            shoot(win->frame.get(), QStringLiteral("tasks_dialog"));
        }
        save();
        QCOMPARE(frameText("taskAdd"), frame);
        QTRY_VERIFY(!dialog());
    }

    void editKeepsAnAssigneeItCannotShow_data()
    {
        QTest::addColumn<QString>("assigneeName");
        QTest::addColumn<qint64>("choose"); // -1: leave the drop-down alone
        QTest::addColumn<QString>("tail");  // the frame after "dueAt"
        // An assignee missing from the contacts shows a blank box; leaving the box alone sends no
        // assignee field, only an explicit clear sends 0.
        QTest::newRow("not a contact, untouched") << "Yabancı" << qint64(-1) << QString();
        QTest::newRow("not a contact, cleared on purpose")
            << "Yabancı" << qint64(0) << ",\"assigneeContactId\":0";
        QTest::newRow("a contact, untouched") << "Mehmet" << qint64(-1) << QString();
        // Choosing 30 again, the row's own contact, sends no assignee field; only a different
        // contact or a clear does.
        QTest::newRow("a contact, chosen again") << "Mehmet" << qint64(30) << QString();
        QTest::newRow("a contact, reassigned") << "Mehmet" << qint64(12) << ",\"assigneeContactId\":12";
        QTest::newRow("a contact, cleared") << "Mehmet" << qint64(0) << ",\"assigneeContactId\":0";
    }
    void editKeepsAnAssigneeItCannotShow()
    {
        QFETCH(QString, assigneeName);
        QFETCH(qint64, choose);
        QFETCH(QString, tail);
        TasksScreen *s = openTasks();
        Task t;
        t.id = 21;
        t.title = QStringLiteral("Eski");
        t.notes = QStringLiteral("not");
        t.status = QStringLiteral("doing");
        t.assigneeUid = QStringLiteral("u99");
        t.assigneeName = assigneeName;
        // The drop-down shows the stored name only when it is Mehmet; for the other name it stays
        // blank.
        s->openTaskDialog(t);
        TaskDialog *d = dialog();
        QVERIFY(d);
        QCOMPARE(d->assigneeBox()->currentText(),
                 assigneeName == QLatin1String("Mehmet") ? QStringLiteral("Mehmet") : QString());
        d->titleInput()->setText(QStringLiteral("Yeni başlık"));
        if (choose >= 0)
            d->chooseAssignee(choose);
        save();
        // No status; the due is cleared with 0.
        QCOMPARE(
            frameText("taskUpdate"),
            QStringLiteral(R"({"t":"taskUpdate","id":21,"title":"Yeni başlık","notes":"not","dueAt":0)") +
                tail + QLatin1Char('}'));
    }

    void duePickerWidensForAStoredDate()
    {
        TasksScreen *s = openTasks();
        Task t;
        t.id = 2;
        t.title = QStringLiteral("Uzak");
        t.dueAt = localMs(2040, 6, 1, 14, 30);
        s->openTaskDialog(t);
        TaskDialog *d = dialog();
        QCOMPARE(d->dueText()->text(), QStringLiteral("01.06.2040 14:30"));
        d->pickDue();
        auto *cal = win->overlays()->top()->findChild<QCalendarWidget *>(QStringLiteral("datePicker"));
        QVERIFY(cal);
        // The calendar range starts at 1 January 2025 and its maximum reaches the stored 2040
        // date, so that date can stay selected.
        QCOMPARE(cal->minimumDate(), QDate(2025, 1, 1));
        QCOMPARE(cal->maximumDate(), QDate(2040, 6, 1));
        QCOMPARE(cal->selectedDate(), QDate(2040, 6, 1));
        QVERIFY(answerDate(win->overlays(), QDate(2040, 6, 1)));
        auto *edit = win->overlays()->top()->findChild<QTimeEdit *>(QStringLiteral("timePicker"));
        QVERIFY(edit);
        // The time picker starts at the stored time, not at the present time.
        QCOMPARE(edit->time(), QTime(14, 30));
        QVERIFY(answerTime(win->overlays(), QTime(16, 0)));
        QCOMPARE(d->dueText()->text(), QStringLiteral("01.06.2040 16:00"));
        // A due in the spring gap moves an hour forward.
        d->pickDue();
        QVERIFY(answerDate(win->overlays(), QDate(2026, 3, 29)));
        QVERIFY(answerTime(win->overlays(), QTime(2, 15)));
        // 02:15 on 29 March 2026 does not exist in the pinned zone; it is shown as 03:15.
        QCOMPARE(d->dueText()->text(), QStringLiteral("29.03.2026 03:15"));
        // Clearing returns the dialog to the no-due text before the same gap time is picked again.
        d->clearDue();
        QCOMPARE(d->dueText()->text(), QStringLiteral("Son tarih yok"));
        d->pickDue();
        QVERIFY(answerDate(win->overlays(), QDate(2026, 3, 29)));
        QVERIFY(answerTime(win->overlays(), QTime(2, 15)));
        save();
        // Notes are sent even when empty, and dueAt is the epoch milliseconds of 03:15 on that
        // day.
        QCOMPARE(frameText("taskUpdate"),
                 QStringLiteral(R"({"t":"taskUpdate","id":2,"title":"Uzak","notes":"","dueAt":%1})")
                     .arg(QDateTime(QDate(2026, 3, 29), QTime(3, 15)).toMSecsSinceEpoch()));
    }
};

TIVU_TEST_MAIN(TestTasks)
#include "tst_tasks.moc"

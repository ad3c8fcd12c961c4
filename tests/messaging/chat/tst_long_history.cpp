// A long conversation: only the rows near the viewport are measured, what the
// user sees stays in place while estimates turn into measured heights, and the
// day chips read the common time stamp forms like the general parser does.
#include "messaging/chat_test_util.h"

#include <QScrollBar>

#include "core/clock.h"

#include <ctime>

using namespace tivu;
using namespace tivu::test;

namespace
{

// Texts of different heights, so estimates and measured heights differ.
QString textFor(int i)
{
    // Cycles four text shapes by i % 4: a short line, a long line that wraps, three explicit
    // lines, and an unbroken run of W; for example, i = 6 takes the three-line case.
    switch (i % 4) {
    case 0:
        return QStringLiteral("kısa %1").arg(i);
    case 1:
        return QStringLiteral("Mesaj %1: toplantı notları ve yarınki plan üzerine birkaç satır, biraz "
                              "daha uzun bir metin ki iki üç satıra sarılsın")
            .arg(i);
    case 2:
        return QStringLiteral("satır bir\nsatır iki\nsatır üç %1").arg(i);
    default:
        return QStringLiteral("WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW %1").arg(i);
    }
}

// Builds a history event of n items for the direct chat, with ids 1 to n, stamped ten minutes
// apart from 20 days ago. Items where i % 3 == 0 are sent and the rest received, so 3000 items
// span about 20.8 days and end shortly after now.
json longHistory(int n)
{
    json items = json::array();
    const QDateTime start = QDateTime::currentDateTime().addDays(-20);
    for (int i = 0; i < n; ++i)
        items.push_back(item(i + 1, i % 3 ? "rcv" : "snd", textFor(i),
                             start.addSecs(qint64(i) * 600).toString(Qt::ISODate)));
    return historyEvent(directChat(), items);
}

// The rows on screen are measured and follow one another without gaps.
void checkVisibleRowsExact(ChatHistoryView *v)
{
    // Walks from the row under the viewport's top edge down to the first row starting below the
    // viewport. x = 1 keeps the probe inside the row.
    const int h = v->viewport()->height();
    const QModelIndex first = v->indexAt(QPoint(1, 0));
    QVERIFY(first.isValid());
    // A zero-height rect at the viewport width makes sizeHint measure for the current wrapping
    // width. So the compared height is the measured one, not an estimate.
    QStyleOptionViewItem opt;
    opt.rect = QRect(0, 0, v->viewport()->width(), 0);
    int expectedTop = v->visualRect(first).top();
    for (int row = first.row(); row < v->model()->rowCount(); ++row) {
        const QRect r = v->visualRect(v->model()->index(row, 0));
        if (r.top() >= h)
            break;
        QCOMPARE(r.top(), expectedTop);
        QCOMPARE(r.height(), v->bubbleDelegate()->sizeHint(opt, v->model()->index(row, 0)).height());
        // QRect::bottom() is top + height - 1, so the next row must start one pixel lower; any gap
        // or overlap fails the compare above.
        expectedTop = r.bottom() + 1;
    }
}

} // namespace

class TstChatLongHistory : public QObject
{
    Q_OBJECT
    ChatEnv env;

private Q_SLOTS:
    // The environment starts once, is reset before each test and finished after it, so histories
    // and frames never carry over between tests.
    void initTestCase() { env.start(this); }
    void init() { env.reset(); }
    void cleanup() { env.finish(); }

    void measuresOnlyNearTheViewportAndScrollsExactly()
    {
        ChatWindow w(directChat());
        // Feeds the JSON straight into _onData as if it came from the socket. The row count ends
        // up above 3000 because day chips add rows of their own.
        svc()._onData(QString::fromStdString(longHistory(3000).dump()));
        ChatHistoryView *v = w.view();
        QScrollBar *bar = v->verticalScrollBar();
        QTRY_VERIFY(w.model()->rowCount() > 3000);
        // Waits until the view has settled at the bottom, where a newly opened chat starts.
        QTRY_COMPARE(bar->value(), bar->maximum());
        // Painting lays out the visible rows, so the measured count below includes them; the
        // failure message prints that count.
        v->viewport()->repaint();
        QVERIFY2(v->measuredRows() < 200, qPrintable(QString::number(v->measuredRows())));
        // The newest bubble ends at the bottom of the list.
        const int last = w.model()->rowCount() - 1;
        // The last row's bottom is the viewport's last pixel row, height - 1.
        QCOMPARE(v->visualRect(w.model()->index(last, 0)).bottom(), v->viewport()->height() - 1);
        checkVisibleRowsExact(v);

        // Page by page up to the first message: every screen is laid out exactly.
        int steps = 0;
        // The 2000-step cap ends the loop if scrolling stalls. Checking every 25th page keeps the
        // run short while still covering the whole history.
        while (bar->value() > 0 && steps < 2000) {
            bar->setValue(bar->value() - bar->pageStep());
            v->viewport()->repaint();
            if (steps % 25 == 0)
                checkVisibleRowsExact(v);
            ++steps;
        }
        QCOMPARE(bar->value(), 0);
        QCOMPARE(v->visualRect(w.model()->index(0, 0)).top(), 0);
        checkVisibleRowsExact(v);
    }

    void scrolledRowStaysInPlace()
    {
        ChatWindow w(directChat());
        svc()._onData(QString::fromStdString(longHistory(1500).dump()));
        ChatHistoryView *v = w.view();
        QTRY_VERIFY(w.model()->rowCount() > 1500);
        settle();
        // The %1 number makes textFor(700) unique among the 1500 texts, so rowOfText finds exactly
        // that message.
        const int row = rowOfText(w.model(), textFor(700));
        QVERIFY(row > 0);
        const QModelIndex ix = w.model()->index(row, 0);
        v->scrollTo(ix, QAbstractItemView::PositionAtTop);
        v->viewport()->repaint();
        QCOMPARE(v->visualRect(ix).top(), 0);
        checkVisibleRowsExact(v);

        // A few pixels up measures rows above: the row moves by those pixels only.
        QScrollBar *bar = v->verticalScrollBar();
        // Scrolling up 30 px must move the anchored row down by exactly 30, even though rows above
        // it get measured and may change height.
        bar->setValue(bar->value() - 30);
        v->viewport()->repaint();
        QCOMPARE(v->visualRect(ix).top(), 30);

        // A narrower window measures again; the first row shown stays on top.
        w.frame->resize(360, 760);
        settle();
        v->viewport()->repaint();
        const QModelIndex top = v->indexAt(QPoint(1, 0));
        QVERIFY(top.row() >= row - 1 && top.row() <= row);
        checkVisibleRowsExact(v);

        // A bubble clicked off screen is scrolled in and hit where it is drawn.
        const int far = rowOfText(w.model(), textFor(100));
        const QPoint at = bubbleCentre(v, far);
        QCOMPARE(v->indexAt(at).row(), far);
        checkVisibleRowsExact(v);
    }

    void appendedMessageShowsAtTheEnd()
    {
        ChatWindow w(directChat());
        svc()._onData(QString::fromStdString(longHistory(2000).dump()));
        ChatHistoryView *v = w.view();
        QScrollBar *bar = v->verticalScrollBar();
        QTRY_VERIFY(w.model()->rowCount() > 2000);
        QTRY_COMPARE(bar->value(), bar->maximum());
        // Remembers how many rows were measured before the append; afterwards at most four more
        // may be measured.
        const int measured = v->measuredRows();

        svc()._onData(QString::fromStdString(
            messageEvent(directChat(),
                         item(99999, "rcv", textFor(1), QDateTime::currentDateTime().toString(Qt::ISODate)))
                .dump()));
        QTRY_COMPARE(bubbleTexts(w.model()).constLast(), textFor(1));
        QTRY_COMPARE(bar->value(), bar->maximum());
        v->viewport()->repaint();
        const auto st = w.model()->lastStats();
        // One or two rows are inserted: the message, and possibly a day chip when its stamp opens
        // a new day after the last history stamp.
        QVERIFY(st.inserted >= 1 && st.inserted <= 2 && st.removed == 0);
        const int last = w.model()->rowCount() - 1;
        QCOMPARE(v->visualRect(w.model()->index(last, 0)).bottom(), v->viewport()->height() - 1);
        QVERIFY(v->measuredRows() <= measured + 4);
        checkVisibleRowsExact(v);
    }

    // A new message adds its rows only; a mark on an old message that comes in
    // the same turn still reaches that message's row, and the next new message
    // touches no old row.
    void appendedWithAMarkInTheSameTurn_data()
    {
        // mark is a raw JSON event for item 4, or empty for no mark. changed is how many old rows
        // the first round must report as changed.
        QTest::addColumn<QString>("mark");
        QTest::addColumn<int>("changed");
        QTest::newRow("none") << QString() << 0;
        QTest::newRow("delivered") << QStringLiteral("{\"t\":\"delivered\",\"itemId\":4}") << 1;
        QTest::newRow("starred") << QStringLiteral("{\"t\":\"starred\",\"itemId\":4,\"on\":true}") << 1;
    }

    void appendedWithAMarkInTheSameTurn()
    {
        QFETCH(QString, mark);
        QFETCH(int, changed);
        ChatWindow w(directChat());
        svc()._onData(QString::fromStdString(longHistory(2000).dump()));
        QTRY_VERIFY(w.model()->rowCount() > 2000);
        settle();
        const int marked = rowOfText(w.model(), textFor(3)); // id 4, sent
        QVERIFY(marked > 0);
        // look is compared after both rounds to see whether the marked row was restyled.
        const size_t lookBefore = w.model()->rows()[marked].look;

        // In round 0 the mark, if any, is sent just before the new message. Round 1 sends only a
        // message and must change no old row.
        for (int round = 0; round < 2; ++round) {
            if (round == 0 && !mark.isEmpty()) {
                json e = json::parse(mark.toStdString());
                // The event gets the chat kind and id so it reaches the direct chat's history.
                e["chatKind"] = "direct";
                e["chatId"] = directChat().chatId;
                svc()._onData(QString::fromStdString(e.dump()));
            }
            const QString text = QStringLiteral("yeni %1").arg(round);
            svc()._onData(QString::fromStdString(
                messageEvent(directChat(), item(90000 + round, "rcv", text,
                                                QDateTime::currentDateTime().toString(Qt::ISODate)))
                    .dump()));
            QTRY_COMPARE(bubbleTexts(w.model()).constLast(), text);
            const auto st = w.model()->lastStats();
            QVERIFY(st.inserted >= 1 && st.inserted <= 2);
            QCOMPARE(st.removed, 0);
            QCOMPARE(st.changed, round == 0 ? changed : 0);
        }
        // The row's look differs exactly when a mark was applied to it.
        QCOMPARE(w.model()->rows()[marked].look != lookBefore, changed > 0);
    }

    void dayChipsOfStampForms_data()
    {
        QTest::addColumn<QString>("zone");
        QTest::addColumn<QString>("ts");
        // Each stamp runs in four zones, giving 64 rows. The list includes fractions, offsets in
        // several forms, a missing T, stamps on DST change nights, impossible dates and hours, a
        // pre-1970 instant and plain text.
        const QStringList stamps{
            QStringLiteral("2026-05-01T10:00:00Z"),
            QStringLiteral("2026-05-01T23:30:00.123Z"),
            QStringLiteral("2026-05-01T23:30:00+03:00"),
            QStringLiteral("2026-05-01T01:30:00-0500"),
            QStringLiteral("2026-05-01T22:15:00"),
            QStringLiteral("2026-05-01T00:00:00.5"),
            QStringLiteral("2026-03-29T00:30:00Z"), // clocks go forward in Europe that night
            QStringLiteral("2026-03-29T02:30:00"),
            QStringLiteral("2026-10-25T00:30:00Z"), // and back
            QStringLiteral("2026-10-25T02:30:00"),
            QStringLiteral("2026-05-01 10:00:00"),
            QStringLiteral("2026-02-30T10:00:00Z"),
            QStringLiteral("2026-05-01T25:00:00Z"),
            QStringLiteral("2026-05-01T10:00:00+3"),
            QStringLiteral("1969-12-31T23:59:59Z"),
            QStringLiteral("dün gece"),
        };
        for (const char *zone : {"UTC", "Europe/Berlin", "America/New_York", "Asia/Kolkata"})
            for (const QString &ts : stamps)
                QTest::addRow("%s %s", zone, qPrintable(ts)) << QString::fromLatin1(zone) << ts;
    }
    void dayChipsOfStampForms()
    {
        QFETCH(QString, zone);
        QFETCH(QString, ts);
        // The old TZ is saved and tzset() is called so the C runtime's local time follows the new
        // zone.
        const QByteArray oldZone = qgetenv("TZ");
        qputenv("TZ", zone.toLatin1());
        tzset();
        const Chat chat = directChat();
        svc().history[chat.key()] = {std::make_shared<Msg>(QStringLiteral("rcv"), QStringLiteral("a"), ts)};
        ChatHistoryModel model(chat);
        model.sync();
        // The expected chip comes from _fmtDay against today's date from the app clock. An empty
        // result means no chip row is expected.
        const QString expected = ChatHistoryModel::_fmtDay(ts, tivu::clock().now().date());
        const QStringList chips = dayChips(&model);
        // TZ is restored before QCOMPARE, because a failing compare returns from the function and
        // would otherwise leave the zone changed for later rows.
        if (oldZone.isNull())
            qunsetenv("TZ");
        else
            qputenv("TZ", oldZone);
        tzset();
        QCOMPARE(chips, expected.isEmpty() ? QStringList() : QStringList{expected});
    }
};

// QTEST_MAIN provides main(). The moc include is needed because the Q_OBJECT class is declared in
// this .cpp file.
QTEST_MAIN(TstChatLongHistory)
#include "tst_long_history.moc"

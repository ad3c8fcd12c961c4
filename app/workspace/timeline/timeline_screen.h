#pragma once
// The activity timeline: the server's entries in its order, under a heading
// whenever the local day changes, each opening what it refers to.
#include <QDate>
#include <QList>
#include <QString>

#include "records/records.h"
#include "ui/frame/page.h"

class QListView;

namespace tivu
{

class EmptyState;
class TimelineModel;

// One row of the list: a day heading, or an entry (its index in the list).
struct TimelineRow {
    bool heading = false;
    QString label; // the heading's text
    int item = -1;
};

// "Bugün", "Dün", else "05 Mart 2026": whole calendar days from today in
// local time, so a day of 23 or 25 hours still counts as one.
QString timelineDayLabel(const QDate &day, const QDate &today);
// Walks the entries in order, adding a heading whenever an entry's local day
// differs from the one before it.
QList<TimelineRow> timelineRows(const QList<TimelineItem> &items, const QDate &today);
// The entry's second line: its subtitle, a middle dot and the local "HH:mm".
QString timelineSubline(const TimelineItem &item);

// Opens what an entry refers to over from's page: the task list, the calendar
// on the event's day (today when the event is not held), the note (the notes
// board when it is not held); other kinds open nothing.
void openTimelineItem(QWidget *from, const TimelineItem &item);

class TimelineScreen : public Page
{
    Q_OBJECT
public:
    explicit TimelineScreen(QWidget *parent = nullptr);
    ~TimelineScreen() override;

    void rebuild();

    // For the tests and the benchmark.
    QListView *list() const { return _list; }
    EmptyState *emptyState() const { return _empty; }
    const QList<TimelineRow> &rows() const;
    // Opens the entry of a row (headings do nothing).
    void openRow(int row);

private:
    QListView *_list = nullptr;
    TimelineModel *_model = nullptr;
    EmptyState *_empty = nullptr;
    QList<TimelineItem> _source;
    QDate _builtFor;
    bool _builtConnected = false;
    bool _built = false;
};

} // namespace tivu

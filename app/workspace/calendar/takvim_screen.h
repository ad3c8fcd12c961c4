#pragma once
// The calendar: a Monday-first month grid with event dots, the agenda of the
// selected day and the event dialog. Events change only through commands.
#include "records/records.h"
#include "ui/frame/page.h"

#include <QDate>
#include <QDateTime>
#include <QTimer>

#include <optional>

class QLabel;
class QListView;

namespace tivu
{

class CalendarMonthGrid;
class RowMenu;
class AgendaModel;

class TakvimScreen : public Page
{
    Q_OBJECT
public:
    explicit TakvimScreen(std::optional<QDateTime> initialDate = std::nullopt, QWidget *parent = nullptr);
    ~TakvimScreen() override;

    QDate month() const { return _month; }
    QDate selected() const { return _selected; }
    void showMonth(int delta);
    void goToday();
    void select(const QDate &day);

    // For the tests and the benchmark.
    CalendarMonthGrid *grid() const { return _grid; }
    QListView *agenda() const { return _agenda; }
    QLabel *monthLabel() const { return _monthTitle; }
    QLabel *headingLabel() const { return _heading; }
    QLabel *countLabel() const { return _count; }
    QLabel *emptyLabel() const { return _empty; }
    const QList<CalEvent> &shownEvents() const;
    void rebuild();
    void openEventDialog(const std::optional<CalEvent> &existing);
    RowMenu *openEventMenu(const CalEvent &e, const QPoint &globalPos);

private:
    QTimer _rebuildSoon;
    QDate _month;
    QDate _selected;
    CalendarMonthGrid *_grid = nullptr;
    QListView *_agenda = nullptr;
    AgendaModel *_model = nullptr;
    QLabel *_monthTitle = nullptr;
    QLabel *_heading = nullptr;
    QLabel *_count = nullptr;
    QLabel *_empty = nullptr;
    // What the page was drawn from.
    QList<CalEvent> _source;
    QDate _builtMonth, _builtSelected, _builtToday;
    bool _builtConnected = false;
    bool _built = false;
};

} // namespace tivu

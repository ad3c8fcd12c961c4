/*
 * Builds the activity timeline page. timelineRows turns the service's timeline entries into
 * day-heading and entry rows, TimelineModel holds the entries and rows and gives each row its
 * title, and TimelineDelegate paints each row, asking the model for sublines only when a row is
 * drawn. The constructor sets up the list and the empty state, loads timeline, tasks, events and
 * notes, and calls rebuild on workspace deltas; rebuild returns early when the shared list,
 * today's date and the connection state are unchanged. A click on an entry goes through openRow to
 * openTimelineItem, which pushes the matching page on the nearest page's navigator.
 */
#include "workspace/timeline/timeline_screen.h"

#include "core/clock.h"
#include "core/core_texts.h"
#include "core/service/tivu_service.h"
#include "ui/frame/navigator.h"
#include "ui/scaffolds/empty_state.h"
#include "ui/scaffolds/row_list.h"
#include "ui/style/icons.h"
#include "ui/style/palette.h"
#include "ui/style/theme.h"
#include "workspace/calendar/takvim_screen.h"
#include "workspace/notes/note_editor.h"
#include "workspace/notes/notlar_screen.h"
#include "workspace/tasks/tasks_screen.h"
#include "workspace/timeline/timeline_style.h"
#include "workspace/timeline/timeline_texts.h"
#include "workspace/turkish_dates.h"
#include "workspace/workspace_style.h"

#include <QAbstractListModel>
#include <QListView>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include <optional>
#include <vector>

namespace tivu
{

namespace
{

// A heading row is 42 px: 18 px above the text, 18 px for it and 6 px below, the same insets paint
// gives the heading rect.
constexpr int kHeadingHeight = 18 + 18 + 6;
// Entry rows fit the 40 px avatar and the title and subline lines with their 3 px gap.
constexpr int kEntryHeight = 68;

// Walks up the parents from the given widget and takes the navigator of the first Page that has
// one; with none found openTimelineItem pushes nothing.
Navigator *timelineNavigator(QWidget *from)
{
    for (QWidget *w = from; w; w = w->parentWidget())
        if (auto *p = qobject_cast<Page *>(w); p && p->navigator())
            return p->navigator();
    return nullptr;
}

} // namespace

QString timelineDayLabel(const QDate &day, const QDate &today)
{
    // n counts days from day to today, so past days are positive; a future day gives a negative n
    // and, like two or more days back, gets the full "dd month year" label.
    const qint64 n = day.daysTo(today);
    if (n == 0)
        return coretexts::today();
    if (n == 1)
        return coretexts::yesterday();
    return two(day.day()) + QLatin1Char(' ') + monthName(day.month()) + QLatin1Char(' ') +
           QString::number(day.year());
}

QList<TimelineRow> timelineRows(const QList<TimelineItem> &items, const QDate &today)
{
    QList<TimelineRow> rows;
    // The extra 16 leaves room for some day headings without regrowing; more headings simply grow
    // the list.
    rows.reserve(items.size() + 16);
    // The local day of each entry, found through the bounds of the day before:
    // the entries mostly come day by day, and a time-zone look-up per entry
    // would cost more than the rest of the list.
    qint64 dayStart = 0, dayEnd = 0;
    QDate day;
    std::optional<qint64> previousKey;
    for (int i = 0; i < items.size(); ++i) {
        const qint64 ts = items[i].ts;
        // The local day is looked up again only when ts falls outside the cached [dayStart,
        // dayEnd); dayEnd is the next day's local midnight from localAt, so days of 23 or 25 hours
        // get their true bounds.
        if (!day.isValid() || ts < dayStart || ts >= dayEnd) {
            day = localFromMs(ts).date();
            dayStart = localAt(day, QTime(0, 0)).toMSecsSinceEpoch();
            dayEnd = localAt(day.addDays(1), QTime(0, 0)).toMSecsSinceEpoch();
            // Collapsing both bounds to ts makes the range empty, so the next entry always looks
            // its day up again.
            if (ts < dayStart || ts >= dayEnd) // outside what dates can hold
                dayStart = dayEnd = ts;
        }
        // Packs the date into one number, e.g. month 3 day 5 adds 305 to year×10000. A heading is
        // added whenever it differs from the previous entry's key, so a day that reappears after
        // another day gets a second heading.
        const qint64 key = qint64(day.year()) * 10000 + day.month() * 100 + day.day();
        if (!previousKey || *previousKey != key)
            rows.append({true, timelineDayLabel(day, today), -1});
        previousKey = key;
        // The entry row keeps its index into items, which TimelineModel::item reads back.
        rows.append({false, {}, i});
    }
    return rows;
}

QString timelineSubline(const TimelineItem &item)
{
    return item.subtitle + QStringLiteral("  ·  ") + hm(item.ts);
}

void openTimelineItem(QWidget *from, const TimelineItem &item)
{
    Navigator *nav = timelineNavigator(from);
    if (!nav)
        return;
    // Only the three kinds "task", "event" and "note" lead anywhere; any other kind pushes
    // nothing.
    if (item.kind == QLatin1String("task")) {
        nav->push(new TasksScreen);
    } else if (item.kind == QLatin1String("event")) {
        std::optional<QDateTime> at;
        // A linear scan of the loaded events; without a refId, or with no event of that id, at
        // stays empty and the calendar is opened with nullopt.
        if (item.refId)
            for (const CalEvent &e : tivu().events)
                if (e.id == *item.refId) {
                    at = localFromMs(e.startAt);
                    break;
                }
        nav->push(new TakvimScreen(at));
    } else if (item.kind == QLatin1String("note")) {
        // A note that is found opens its editor and returns; otherwise the notes board is pushed
        // instead.
        if (item.refId)
            for (const Note &n : tivu().notes)
                if (n.id == *item.refId) {
                    nav->push(new NoteEditorScreen(n));
                    return;
                }
        nav->push(new NotlarScreen);
    }
}

class TimelineModel : public QAbstractListModel
{
public:
    using QAbstractListModel::QAbstractListModel;
    int rowCount(const QModelIndex &parent = {}) const override
    {
        // The list is flat: a valid parent has no children.
        return parent.isValid() ? 0 : int(_rows.size());
    }
    QVariant data(const QModelIndex &i, int role) const override
    {
        // Only the display role carries data: a heading's label or an entry's title.
        if (!i.isValid() || i.row() >= _rows.size() || role != Qt::DisplayRole)
            return {};
        const TimelineRow &r = _rows[i.row()];
        return r.heading ? r.label : _items[r.item].title;
    }
    // The subline cache is resized and cleared inside the same reset, because subline indexes it
    // by row and old texts must not outlive the rows they were made for.
    void set(QList<TimelineItem> items, QList<TimelineRow> rows)
    {
        beginResetModel();
        _items = std::move(items);
        _rows = std::move(rows);
        _sublines.assign(size_t(_rows.size()), std::nullopt);
        endResetModel();
    }
    const QList<TimelineRow> &rows() const { return _rows; }
    // Valid only for entry rows: a heading's item is -1, so paint and openRow check heading before
    // calling this.
    const TimelineItem &item(int row) const { return _items[_rows[row].item]; }
    // Made when the row is first painted: most of a long list is off screen.
    const QString &subline(int row) const
    {
        // The cache is mutable so a const paint can fill it; each row's text is made once and kept
        // until the next set.
        std::optional<QString> &s = _sublines[size_t(row)];
        if (!s)
            s = timelineSubline(item(row));
        return *s;
    }

private:
    QList<TimelineItem> _items;
    QList<TimelineRow> _rows;
    mutable std::vector<std::optional<QString>> _sublines;
};

namespace
{

class TimelineDelegate : public QStyledItemDelegate
{
public:
    TimelineDelegate(const TimelineModel *model, QObject *parent) : QStyledItemDelegate(parent), _model(model)
    {
    }

    QSize sizeHint(const QStyleOptionViewItem &o, const QModelIndex &i) const override
    {
        // Width follows the view; only the height depends on the row kind.
        return {o.rect.width(), _model->rows()[i.row()].heading ? kHeadingHeight : kEntryHeight};
    }

    void paint(QPainter *p, const QStyleOptionViewItem &o, const QModelIndex &i) const override
    {
        const TimelineRow &row = _model->rows()[i.row()];
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        if (row.heading) {
            QFont f = o.font;
            f.setPixelSize(13);
            f.setWeight(QFont::DemiBold);
            p->setFont(f);
            p->setPen(theme::kMutedText);
            // Heading text sits 16 px in from both sides, 18 px from the top and 6 px from the
            // bottom, cut with an ellipsis when too wide.
            const QRect r = o.rect.adjusted(16, 18, -16, -6);
            p->drawText(r, Qt::AlignLeft | Qt::AlignVCenter,
                        QFontMetrics(f).elidedText(row.label, Qt::ElideRight, r.width()));
            p->restore();
            return;
        }
        const TimelineItem &item = _model->item(i.row());
        // Hover only reaches the delegate because the constructor turns on mouse tracking for the
        // list.
        if (o.state & QStyle::State_MouseOver)
            p->fillRect(o.rect, wscolour::kRowHover);
        const KindLook look = timelineKindLook(item.kind);
        // A 40 px circle 16 px from the left, vertically centred; the 20 px kind icon is centred
        // in it by the 10 px offset.
        const QRectF avatar(o.rect.left() + 16, o.rect.center().y() - 20, 40, 40);
        p->setPen(Qt::NoPen);
        p->setBrush(palette::cardAlt);
        p->drawEllipse(avatar);
        p->drawPixmap(avatar.center() - QPointF(10, 10), iconPixmap(look.icon, look.color, 20));
        int right = o.rect.right() - 16;
        // An entry made via Qiro gets a 16 px mark at the right edge, and the text loses 16 + 12 =
        // 28 px of width for it and its gap.
        if (item.viaQiro) {
            p->drawPixmap(QPoint(right - 16, o.rect.center().y() - 8),
                          iconPixmap(QStringLiteral("auto_awesome"), palette::secondary, 16));
            right -= 16 + 12;
        }
        const int left = int(avatar.right()) + 16;
        const int width = right - left;
        QFont tf = o.font;
        tf.setPixelSize(15);
        tf.setWeight(QFont::Medium);
        QFont sf = o.font;
        sf.setPixelSize(12);
        const QFontMetrics tm(tf), sm(sf);
        // Centres the block of title, 3 px gap and subline in the row: with line heights of 18 and
        // 15 the block is 36 px, so in a 68 px row y starts 16 px below the top.
        int y = o.rect.top() + (o.rect.height() - (tm.height() + 3 + sm.height())) / 2;
        p->setFont(tf);
        p->setPen(palette::onSurface);
        p->drawText(QRect(left, y, width, tm.height()), Qt::AlignLeft | Qt::AlignVCenter,
                    tm.elidedText(item.title, Qt::ElideRight, width));
        y += tm.height() + 3;
        p->setFont(sf);
        p->setPen(theme::kMutedText);
        p->drawText(QRect(left, y, width, sm.height()), Qt::AlignLeft | Qt::AlignVCenter,
                    sm.elidedText(_model->subline(i.row()), Qt::ElideRight, width));
        p->restore();
        // Focus is drawn after restore, with the painter back in its original state, over the
        // finished row.
        paintRowFocus(p, o);
    }

private:
    const TimelineModel *_model;
};

} // namespace

TimelineScreen::TimelineScreen(QWidget *parent) : Page(timelinetexts::timelineTitle(), parent)
{
    setObjectName(QStringLiteral("timelineScreen"));
    auto *v = new QVBoxLayout(body());
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    // The model belongs to the screen and the delegate to the list, so each goes away with its
    // owner.
    _model = new TimelineModel(this);
    _list = new QListView;
    _list->setObjectName(QStringLiteral("timelineList"));
    _list->setModel(_model);
    _list->setItemDelegate(new TimelineDelegate(_model, _list));
    _list->setFrameShape(QFrame::NoFrame);
    _list->setSelectionMode(QAbstractItemView::NoSelection);
    _list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    _list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _list->setMouseTracking(true);
    setUpRowFocus(_list);
    // A long list is laid out in batches over the next event-loop turns, so the
    // first screenful shows within a frame.
    _list->setLayoutMode(QListView::Batched);
    _list->setBatchSize(200);
    _list->setStyleSheet(QStringLiteral("QListView{background:transparent;}"));
    _list->viewport()->setCursor(Qt::PointingHandCursor);
    // Clicks reach openRow with any row index; openRow itself ignores headings and out-of-range
    // rows.
    connect(_list, &QListView::clicked, this, [this](const QModelIndex &i) { openRow(i.row()); });
    v->addWidget(_list, 1);
    _empty = new EmptyState(icon(QStringLiteral("timeline")), timelinetexts::noEvents(),
                            timelinetexts::noEventsHint());
    _empty->setObjectName(QStringLiteral("timelineEmpty"));
    v->addWidget(_empty, 1);

    // Any delta touching the workspace lists calls rebuild, which itself decides whether the rows
    // must change.
    connect(&tivu(), &TivuService::delta, this, [this](const ServiceDelta &d) {
        if (d.touchesList(ServiceDelta::Workspace))
            rebuild();
    });
    // Events and notes are loaded as well because openTimelineItem looks entries up in those
    // service lists.
    const auto load = [] {
        tivu().loadTimeline();
        tivu().loadTasks();
        tivu().loadEvents();
        tivu().loadNotes();
    };
    followConnection(load, [this] { rebuild(); });
    // Loading and then rebuilding at once shows whatever the service already holds while the loads
    // are under way.
    load();
    rebuild();
}

TimelineScreen::~TimelineScreen() = default;

const QList<TimelineRow> &TimelineScreen::rows() const
{
    return _model->rows();
}

void TimelineScreen::rebuild()
{
    const QList<TimelineItem> &items = tivu().timeline;
    const QDate today = clock().now().date();
    // Other workspace lists change too: keep the rows (and the scroll) then.
    if (_built && _source.isSharedWith(items) && _builtFor == today && _builtConnected == tivu().connected)
        return;
    _built = true;
    _builtConnected = tivu().connected;
    // Keeping a shared copy is what lets the isSharedWith check above hold on the next call.
    _source = items;
    _builtFor = today;
    _model->set(items, timelineRows(items, today));
    _list->setVisible(!items.isEmpty());
    showEmptyOrOffline(_empty, items.isEmpty());
}

void TimelineScreen::openRow(int row)
{
    // Rejects out-of-range rows and headings before item(), which only works on entry rows.
    if (row < 0 || row >= _model->rows().size() || _model->rows()[row].heading)
        return;
    openTimelineItem(this, _model->item(row));
}

} // namespace tivu

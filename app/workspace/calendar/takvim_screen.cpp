/*
 * Builds the calendar page: a month header with previous and next buttons, a month grid, the
 * agenda heading and count, and either a list of event cards for the selected day or an empty
 * label. _month, always the first of a month, and _selected are the page state; each navigation
 * call changes them and calls rebuild(), which redraws from tivu().events and skips the work when
 * none of its inputs changed. AgendaModel holds the day's events with precomputed lines,
 * AgendaDelegate paints them as cards, and AgendaView turns releases into the event menu or the
 * edit dialog. Service change notifications are batched through a zero-interval single-shot timer.
 */
#include "workspace/calendar/takvim_screen.h"

#include "core/clock.h"
#include "core/service/tivu_service.h"
#include "messaging/messaging_texts.h"
#include "ui/buttons/floating_button.h"
#include "ui/buttons/icon_button.h"
#include "ui/buttons/text_button.h"
#include "ui/frame/routes.h"
#include "ui/frame/window_layer.h"
#include "ui/scaffolds/empty_state.h"
#include "ui/scaffolds/row_list.h"
#include "ui/scaffolds/scaffolds_texts.h"
#include "ui/style/icons.h"
#include "ui/style/palette.h"
#include "ui/style/scale.h"
#include "ui/style/theme.h"
#include "workspace/calendar/calendar_logic.h"
#include "workspace/calendar/calendar_menu.h"
#include "workspace/calendar/calendar_month_grid.h"
#include "workspace/calendar/calendar_texts.h"
#include "workspace/calendar/event_dialog.h"
#include "workspace/notes/linked_notes.h"
#include "workspace/turkish_dates.h"
#include "workspace/workspace_style.h"

#include <QAbstractListModel>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

namespace tivu
{

namespace
{

const QColor kCard = palette::surface;
// Width of the strip at a card's right that the painter and the click test both treat as the menu
// mark.
constexpr int kMenuWidth = 40;
constexpr int kPad = kit::space::sm;

} // namespace

// The agenda's events with their card lines, made once per rebuild.
class AgendaModel : public QAbstractListModel
{
public:
    using QAbstractListModel::QAbstractListModel;
    int rowCount(const QModelIndex &parent = {}) const override
    {
        // Flat list: only the invisible root has rows.
        return parent.isValid() ? 0 : int(_events.size());
    }
    QVariant data(const QModelIndex &i, int role) const override
    {
        // DisplayRole gives the title; UserRole gives the card's extra lines that set() computed.
        if (!i.isValid() || i.row() >= _events.size())
            return {};
        if (role == Qt::DisplayRole)
            return _events[i.row()].title;
        if (role == Qt::UserRole)
            return _lines[i.row()];
        return {};
    }
    void set(QList<CalEvent> events)
    {
        // Resets the whole model and computes the lines once, so size hints and painting only read
        // _lines, which stays index-aligned with _events.
        beginResetModel();
        _events = std::move(events);
        _lines.clear();
        for (const CalEvent &e : _events)
            _lines << eventLines(e);
        endResetModel();
    }
    const QList<CalEvent> &events() const { return _events; }

private:
    QList<CalEvent> _events;
    QList<QStringList> _lines;
};

namespace
{

class AgendaDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    static QFont titleFont(const QFont &base)
    {
        QFont f = base;
        f.setPixelSize(15);
        f.setWeight(QFont::DemiBold);
        return f;
    }
    static QFont lineFont(const QFont &base)
    {
        QFont f = base;
        f.setPixelSize(13);
        return f;
    }

    QSize sizeHint(const QStyleOptionViewItem &o, const QModelIndex &i) const override
    {
        // Height grows with the number of extra lines: padding on both sides, 8 px, one title
        // height and one line spacing per line; two lines give 2*kPad + 8 + title height + 2 line
        // spacings.
        const int lines = int(i.data(Qt::UserRole).toStringList().size());
        return {o.rect.width(), 2 * kPad + 8 + QFontMetrics(titleFont(o.font)).height() +
                                    lines * QFontMetrics(lineFont(o.font)).lineSpacing()};
    }

    void paint(QPainter *p, const QStyleOptionViewItem &o, const QModelIndex &i) const override
    {
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        // Inset 12 px left and right and 4 px top and bottom; AgendaView's click test uses the
        // same inset.
        const QRect card = o.rect.adjusted(12, 4, -12, -4);
        p->setPen(Qt::NoPen);
        p->setBrush(kCard);
        p->drawRoundedRect(card, 10, 10);
        p->setBrush(kTeal);
        // A 4 px teal stripe along the card's left edge.
        p->drawRoundedRect(QRect(card.left(), card.top(), 4, card.height()), 2, 2);
        // Text stops kMenuWidth short of the right edge so it does not run under the menu mark.
        const QRect text = card.adjusted(kPad + 6, kPad, -kMenuWidth, -kPad);
        const QFont tf = titleFont(o.font);
        p->setFont(tf);
        p->setPen(kLight);
        const QFontMetrics tm(tf);
        p->drawText(QRect(text.left(), text.top(), text.width(), tm.height()),
                    Qt::AlignLeft | Qt::AlignVCenter,
                    tm.elidedText(i.data().toString(), Qt::ElideRight, text.width()));
        const QFont lf = lineFont(o.font);
        const QFontMetrics lm(lf);
        p->setFont(lf);
        p->setPen(kGrey);
        int y = text.top() + tm.height() + 4;
        for (const QString &line : i.data(Qt::UserRole).toStringList()) {
            p->drawText(QRect(text.left(), y, text.width(), lm.lineSpacing()),
                        Qt::AlignLeft | Qt::AlignVCenter, lm.elidedText(line, Qt::ElideRight, text.width()));
            y += lm.lineSpacing();
        }
        const QRect menu(card.right() - kMenuWidth + 4, card.top() + 6, 28, 28);
        p->drawPixmap(menu.topLeft() + QPoint(2, 2), iconPixmap(QStringLiteral("more_vert"), kGrey, 24));
        p->restore();
        // Row focus is drawn after restore(), outside the card's painter state.
        paintRowFocus(p, o);
    }
};

// Clicks on a card: the menu mark at its right, else the card itself.
class AgendaView : public QListView
{
public:
    // Gets the row, whether the release landed in the menu strip, and the global point used to pop
    // up the menu.
    std::function<void(int row, bool menu, QPoint global)> onClick;
    // Room under the last card for the add button.
    AgendaView() { setViewportMargins(0, 0, 0, 72); }

protected:
    void mouseReleaseEvent(QMouseEvent *e) override
    {
        // The base handler runs first; only left releases on an item reach onClick.
        QListView::mouseReleaseEvent(e);
        if (e->button() != Qt::LeftButton || !onClick)
            return;
        const QPoint at = e->position().toPoint();
        const QModelIndex i = indexAt(at);
        if (!i.isValid())
            return;
        const QRect r = visualRect(i).adjusted(12, 4, -12, -4);
        // The menu test compares x with the inset card's right edge minus kMenuWidth, the same
        // strip the delegate draws the mark in.
        onClick(i.row(), at.x() >= r.right() - kMenuWidth, viewport()->mapToGlobal(at));
    }
};

} // namespace

TakvimScreen::TakvimScreen(std::optional<QDateTime> initialDate, QWidget *parent)
    : Page(calendartexts::calendarTitle(), parent)
{
    // Without initialDate the page opens on clock()'s current time; the month is normalised to day
    // 1.
    const QDateTime d = initialDate ? *initialDate : clock().now();
    _month = QDate(d.date().year(), d.date().month(), 1);
    _selected = d.date();

    auto *today = new TextButton(calendartexts::goToToday(), kTeal);
    today->setObjectName(QStringLiteral("todayAction"));
    connect(today, &QAbstractButton::clicked, this, &TakvimScreen::goToday);
    addActionWidget(today);

    auto *v = new QVBoxLayout(body());
    v->setContentsMargins(0, kit::space::xxs, 0, 0);
    v->setSpacing(kit::space::xxs);
    auto *head = new QHBoxLayout;
    head->setContentsMargins(kit::space::s, 0, kit::space::s, 0);
    auto *prev = new IconButton(icon(QStringLiteral("chevron_left")), calendartexts::previousMonth());
    prev->setObjectName(QStringLiteral("prevMonth"));
    connect(prev, &QAbstractButton::clicked, this, [this] { showMonth(-1); });
    auto *next = new IconButton(icon(QStringLiteral("chevron_right")), calendartexts::nextMonth());
    next->setObjectName(QStringLiteral("nextMonth"));
    connect(next, &QAbstractButton::clicked, this, [this] { showMonth(1); });
    _monthTitle = new QLabel;
    _monthTitle->setObjectName(QStringLiteral("monthTitle"));
    _monthTitle->setAlignment(Qt::AlignCenter);
    applyTextStyle(_monthTitle, wsstyle::kMonthTitle);
    head->addWidget(prev);
    head->addWidget(_monthTitle, 1);
    head->addWidget(next);
    v->addLayout(head);

    _grid = new CalendarMonthGrid;
    _grid->onDayTapped = [this](const QDate &day) { select(day); };
    auto *gridBox = new QHBoxLayout;
    gridBox->setContentsMargins(kit::space::s, 0, kit::space::s, 0);
    gridBox->addWidget(_grid);
    v->addLayout(gridBox);

    auto *agendaHead = new QHBoxLayout;
    agendaHead->setContentsMargins(kit::space::l, kit::space::s, kit::space::l, kit::space::hair);
    _heading = new QLabel;
    _heading->setObjectName(QStringLiteral("agendaHeading"));
    applyTextStyle(_heading, wsstyle::kHeading);
    _count = new QLabel;
    _count->setObjectName(QStringLiteral("agendaCount"));
    applyTextStyle(_count, wsstyle::kMutedText);
    agendaHead->addWidget(_heading, 1);
    agendaHead->addWidget(_count);
    v->addLayout(agendaHead);

    // The model is parented to the page; the view goes into the layout.
    _model = new AgendaModel(this);
    auto *view = new AgendaView;
    view->setObjectName(QStringLiteral("agendaList"));
    view->setModel(_model);
    view->setItemDelegate(new AgendaDelegate(view));
    setUpRowFocus(view);
    view->setFrameShape(QFrame::NoFrame);
    view->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // Cards follow the width; a vertical scroll bar must not make them scroll sideways.
    view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view->setSelectionMode(QAbstractItemView::NoSelection);
    view->setUniformItemSizes(false);
    view->setStyleSheet(QStringLiteral("QListView{background:transparent;}"));
    view->setMouseTracking(true);
    view->viewport()->setCursor(Qt::PointingHandCursor);
    // The event is copied before acting, since a later rebuild resets the model while the menu or
    // dialog is still open.
    view->onClick = [this](int row, bool menu, QPoint global) {
        if (row < 0 || row >= _model->events().size())
            return;
        const CalEvent e = _model->events()[row];
        if (menu)
            openEventMenu(e, global);
        else
            openEventDialog(e);
    };
    _agenda = view;
    v->addWidget(view, 1);
    _empty = new QLabel(calendartexts::noEventsThatDay());
    _empty->setObjectName(QStringLiteral("agendaEmpty"));
    _empty->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    applyTextStyle(_empty, wsstyle::kMutedText);
    _empty->setStyleSheet(QStringLiteral("padding-top:%1px;").arg(kit::space::xxxl));
    v->addWidget(_empty, 1);

    auto *add = new FloatingButton(icon(QStringLiteral("add"), palette::onFloating), body(),
                                   calendartexts::addEvent());
    add->setLabel(calendartexts::addEvent());
    add->setColor(kOrange);
    add->setObjectName(QStringLiteral("addEvent"));
    // No existing event: the dialog creates a new one starting on the selected day.
    connect(add, &QAbstractButton::clicked, this, [this] { openEventDialog(std::nullopt); });

    // Every notification may carry a new list; one rebuild per turn.
    _rebuildSoon.setSingleShot(true);
    _rebuildSoon.setInterval(0);
    connect(&_rebuildSoon, &QTimer::timeout, this, &TakvimScreen::rebuild);
    // start() on a running single-shot timer restarts it, so many changed signals in one
    // event-loop turn lead to one rebuild.
    connect(&tivu(), &TivuService::changed, &_rebuildSoon, qOverload<>(&QTimer::start));
    followConnection([] { tivu().loadEvents(); }, [this] { rebuild(); });
    // Asks for the events and draws at once from whatever list the service already holds.
    tivu().loadEvents();
    rebuild();
}

TakvimScreen::~TakvimScreen() = default;

const QList<CalEvent> &TakvimScreen::shownEvents() const
{
    return _model->events();
}

void TakvimScreen::showMonth(int delta)
{
    // With _month on day 1, addMonths never clamps; _selected does not move, so the agenda keeps
    // the old day while the grid shows another month.
    _month = _month.addMonths(delta);
    rebuild();
}

void TakvimScreen::goToday()
{
    const QDate today = clock().now().date();
    _month = QDate(today.year(), today.month(), 1);
    _selected = today;
    rebuild();
}

void TakvimScreen::select(const QDate &day)
{
    _selected = day;
    rebuild();
}

void TakvimScreen::rebuild()
{
    // Read by reference; _source keeps an implicitly shared copy, so isSharedWith tells whether
    // the service has replaced the list since the last build.
    const QList<CalEvent> &events = tivu().events;
    const QDate today = clock().now().date();
    // Most notifications bring no new list: keep the cards (and the scroll).
    if (_built && _source.isSharedWith(events) && _builtMonth == _month && _builtSelected == _selected &&
        _builtToday == today && _builtConnected == tivu().connected)
        return;
    // Records every input of this build, including today's date so the grid's today mark moves on
    // the first rebuild after midnight, and the connected flag so a connection change redraws the
    // empty text.
    _built = true;
    _builtConnected = tivu().connected;
    _source = events;
    _builtMonth = _month;
    _builtSelected = _selected;
    _builtToday = today;
    _monthTitle->setText(monthTitle(_month));
    // The grid gets only the days of the shown month that have events; only the selected day's
    // events become cards.
    _grid->setMonth(_month, _selected, today, eventDaysOf(events, _month));
    QList<CalEvent> day = eventsOn(events, _selected);
    _heading->setText(agendaHeading(_selected));
    _count->setText(QString::number(day.size()) + calendartexts::eventsCountSuffix());
    // Taken before the list is moved into the model.
    const bool empty = day.isEmpty();
    _model->set(std::move(day));
    // Exactly one of the list and the empty label is visible.
    _agenda->setVisible(!empty);
    _empty->setText(emptyOrOffline(calendartexts::noEventsThatDay()));
    _empty->setVisible(empty);
}

void TakvimScreen::openEventDialog(const std::optional<CalEvent> &existing)
{
    QPointer<TakvimScreen> self(this);
    // After a save the page selects the saved event's start day, if the page still exists.
    tivu::openEventDialog(this, existing, _selected, [self](const QDate &startDay) {
        if (self)
            self->select(startDay);
    });
}

RowMenu *TakvimScreen::openEventMenu(const CalEvent &e, const QPoint &globalPos)
{
    // The menu is parented to the page; edit, linked notes and graph entries appear for every
    // event, delete only when e.owner is set.
    auto *menu = new RowMenu(this);
    menu->setObjectName(QStringLiteral("eventMenu"));
    QPointer<TakvimScreen> self(this);
    menu->addEntry(calendartexts::edit(), [self, e] {
        if (self)
            self->openEventDialog(e);
    });
    menu->addEntry(messagingtexts::linkedNotes(), [self, e] {
        if (self)
            openLinkedNotes(self, QStringLiteral("event"), e.id, e.title);
    });
    menu->addEntry(messagingtexts::knowledgeGraph(), [self, e] {
        // The graph entry does nothing when no graph route is registered.
        if (self && routes().graph)
            routes().graph(self, QStringLiteral("event"), e.id, e.title);
    });
    if (e.owner)
        menu->addDangerEntry(scaffoldstexts::deleteAction(), [id = e.id] { tivu().deleteEvent(id); });
    popupInWindow(menu, globalPos);
    return menu;
}

} // namespace tivu

/*
 * Builds the notes board page and keeps it in step with the service returned by tivu(). The title
 * bar holds a label that trades places with a search field. The body stacks a sideways-scrolling
 * row of tag chips, a NoteCardsView and an empty-state widget, with a floating add button over
 * them. Workspace deltas, query edits and tag clicks all end in rebuild(), which recomputes the
 * shown list with shownNotes and leaves the cards alone when nothing visible changed. Taps open
 * the editor, and the card menu and colour sheet send pin, colour and delete changes back to the
 * service.
 */
#include "workspace/notes/notlar_screen.h"

#include "core/service/tivu_service.h"
#include "messaging/search/search_texts.h"
#include "ui/buttons/floating_button.h"
#include "ui/buttons/icon_button.h"
#include "ui/frame/navigator.h"
#include "ui/frame/overlay_host.h"
#include "ui/scaffolds/dialogs.h"
#include "ui/scaffolds/empty_state.h"
#include "ui/scaffolds/flow_layout.h"
#include "ui/scaffolds/scaffolds_texts.h"
#include "ui/style/icons.h"
#include "ui/style/palette.h"
#include "ui/style/scale.h"
#include "ui/style/theme.h"
#include "workspace/notes/note_card_model.h"
#include "workspace/notes/note_cards_view.h"
#include "workspace/notes/note_editor.h"
#include "workspace/notes/notes_logic.h"
#include "workspace/notes/notes_texts.h"
#include "workspace/workspace_style.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace tivu
{

namespace
{

// The no-colour swatch and the six colours, 44 px circles.
class Swatch : public QAbstractButton
{
public:
    // A round button drawn by hand; current gives the note's present colour a thicker teal ring,
    // and reset draws the no-colour icon over the fill.
    Swatch(const QColor &fill, bool current, bool reset, QWidget *parent = nullptr)
        : QAbstractButton(parent), _fill(fill), _current(current), _reset(reset)
    {
        setFixedSize(44, 44);
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The ring is 2.5 px for the current colour and 1 px otherwise, and the circle is inset by
        // that width so the stroke stays inside the 44 px box: a current swatch's circle spans 2.5
        // to 41.5.
        const qreal w = _current ? 2.5 : 1.0;
        p.setPen(QPen(_current ? kTeal : kRing, w));
        p.setBrush(_fill);
        p.drawEllipse(QRectF(rect()).adjusted(w, w, -w, -w));
        // A 24 px icon placed at (10, 10) leaves 10 px on each side, so it sits centred in the 44
        // px circle.
        if (_reset)
            p.drawPixmap(10, 10, iconPixmap(QStringLiteral("format_color_reset"), kLight, 24));
    }

private:
    QColor _fill;
    bool _current, _reset;
};

} // namespace

NotlarScreen::NotlarScreen(QWidget *parent) : Page(notestexts::notesTitle(), parent)
{
    // Single-shot with a fixed interval, so each restart pushes the server search back to
    // kDebounceMs after the latest keystroke.
    _debounce.setSingleShot(true);
    _debounce.setInterval(kDebounceMs);
    // The query is read when the timer fires, not when it was started, so the search uses the text
    // as it stands at that moment.
    connect(&_debounce, &QTimer::timeout, this, [this] { tivu().searchNotes(_query.trimmed()); });

    _searchC = new QLineEdit;
    _searchC->setPlaceholderText(notestexts::searchHint());
    _searchC->hide();
    // Every edit, including clearing the field in setSearching, goes through onQueryChanged.
    connect(_searchC, &QLineEdit::textChanged, this, &NotlarScreen::onQueryChanged);
    // The title and the search input share the bar's title place.
    auto *titleBox = new QWidget;
    auto *tb = new QHBoxLayout(titleBox);
    tb->setContentsMargins(0, 0, 0, 0);
    _titleLabel = new QLabel(notestexts::notesTitle());
    applyTextStyle(_titleLabel, wsstyle::kPageTitle);
    tb->addWidget(_titleLabel);
    tb->addWidget(_searchC, 1);
    setTitleWidget(titleBox);

    auto *toggle = addAction(icon(QStringLiteral("search")), notestexts::search(),
                             [this] { setSearching(!_searching); });
    // setSearching finds this button by this name to switch its icon between search and close.
    toggle->setObjectName(QStringLiteral("searchToggle"));

    auto *v = new QVBoxLayout(body());
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    _chips = new QWidget;
    _chipLayout = new QHBoxLayout(_chips);
    _chipLayout->setContentsMargins(kit::space::m, kit::space::xs, kit::space::m, kit::space::xs);
    auto *chipScroll = new QScrollArea;
    chipScroll->setWidget(_chips);
    chipScroll->setWidgetResizable(true);
    chipScroll->setFrameShape(QFrame::NoFrame);
    // A fixed 46 px strip; with the vertical bar off, the chips can only scroll sideways.
    chipScroll->setFixedHeight(46);
    chipScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    chipScroll->setObjectName(QStringLiteral("chipScroll"));
    v->addWidget(chipScroll);

    _cards = new NoteCardsView;
    connect(_cards, &NoteCardsView::cardTapped, this, [this](const Note &n) {
        // Later: the tap's own event is still being delivered.
        QMetaObject::invokeMethod(
            this, [this, n] { open(n); }, Qt::QueuedConnection);
    });
    // A menu request on a card opens the pin, colour and delete sheet for that note.
    connect(_cards, &NoteCardsView::cardMenu, this, &NotlarScreen::openCardMenu);
    v->addWidget(_cards, 1);

    // Holds the empty-state contents that rebuild() tears down and refills; it takes the same
    // stretch as the cards, so whichever is visible fills the body.
    _empty = new QWidget(body());
    v->addWidget(_empty, 1);

    auto *add = new FloatingButton(icon(QStringLiteral("add"), palette::onFloating), body(),
                                   notestexts::untitledNote());
    add->setLabel(notestexts::untitledNote());
    add->setColor(kOrange);
    add->setObjectName(QStringLiteral("addNote"));
    // With no note, the editor is opened without one.
    connect(add, &QAbstractButton::clicked, this, [this] { open(std::nullopt); });

    // Zero interval and single-shot: several workspace deltas in one pass of the event loop
    // restart the same timer and cause only one rebuild.
    _rebuildSoon.setSingleShot(true);
    _rebuildSoon.setInterval(0);
    connect(&_rebuildSoon, &QTimer::timeout, this, [this] { rebuild(); });
    // Deltas that touch other lists are ignored here.
    connect(&tivu(), &TivuService::delta, this, [this](const ServiceDelta &what) {
        if (what.touchesList(ServiceDelta::Workspace))
            _rebuildSoon.start();
    });
    // Fetches the notes and the tag pool; the same steps are handed to followConnection together
    // with a rebuild.
    const auto load = [] {
        tivu().loadNotes();
        tivu().loadNoteTagPool();
    };
    followConnection(load, [this] { rebuild(); });
    // Loaded and built at once, so the board first shows whatever the service already holds.
    load();
    rebuild();
}

NotlarScreen::~NotlarScreen() = default;

// Turning search on only shows and focuses the field. Turning it off also drops the query and any
// pending server search, then rebuilds without a text query.
void NotlarScreen::setSearching(bool on)
{
    _searching = on;
    _searchC->setVisible(on);
    _titleLabel->setVisible(!on);
    if (auto *b = findChild<IconButton *>(QStringLiteral("searchToggle")))
        b->setIcon(icon(on ? QStringLiteral("close") : QStringLiteral("search")));
    if (on) {
        _searchC->setFocus();
    } else {
        // Clearing a non-empty field emits textChanged, which already runs onQueryChanged; the
        // lines below also cover a field that was already empty.
        _searchC->clear();
        _query.clear();
        _debounce.stop();
        rebuild();
    }
}

// Rebuilds at once on every edit, while the server search waits for a pause: keys typed 100 ms
// apart send one search 250 ms after the last. A blank or space-only query stops any pending
// search without starting a new one.
void NotlarScreen::onQueryChanged(const QString &text)
{
    _query = text;
    _debounce.stop();
    if (!text.trimmed().isEmpty())
        _debounce.start();
    rebuild();
}

// Does nothing when the page is not inside a Navigator.
void NotlarScreen::open(const std::optional<Note> &note)
{
    Navigator *nav = navigator();
    if (!nav)
        return;
    // The card may show an older copy than the service holds (a search result).
    const std::optional<Note> newest = note ? NoteEditorScreen::newestCopyOf(note->id, note) : std::nullopt;
    // The editor's result value is ignored; whatever it returns, the tag pool is reloaded so the
    // chip row can show tags changed in the editor.
    nav->pushForResult(
        new NoteEditorScreen(newest), [](const QVariant &) { tivu().loadNoteTagPool(); }, this);
}

// Replaces every chip with one per tag in the service's pool, and records the pool and filter it
// was built from so rebuild() can skip this when neither changed.
void NotlarScreen::rebuildChips()
{
    const QStringList &pool = tivu().noteTagPool;
    // The chips widget sits in the scroll area's viewport, so two steps up is the scroll area
    // itself; the whole strip hides when there are no tags.
    _chips->parentWidget()->parentWidget()->setVisible(!pool.isEmpty());
    // Also takes the stretch item added last time; it has no widget, so deleting its widget does
    // nothing.
    while (QLayoutItem *it = _chipLayout->takeAt(0)) {
        delete it->widget();
        delete it;
    }
    for (const QString &tag : pool) {
        // "&" would mark a shortcut: a tag is shown as written.
        auto *b = new QPushButton(QString(tag).replace(QLatin1Char('&'), QStringLiteral("&&")));
        b->setCheckable(true);
        // Only the chip matching the active filter is checked, and its style is chosen from that
        // state.
        b->setChecked(_tagFilter == tag);
        b->setCursor(Qt::PointingHandCursor);
        b->setStyleSheet(
            b->isChecked()
                ? QStringLiteral(
                      "QPushButton{background:%1;color:white;border-radius:14px;padding:%2px %3px;}")
                      .arg(kTeal.name())
                      .arg(kit::space::xxs)
                      .arg(kit::space::m)
                : QStringLiteral("QPushButton{background:%1;color:%2;border:1px solid %3;"
                                 "border-radius:14px;padding:%4px %5px;}")
                      .arg(wscolour::kCard.name(), kLight.name(), kRing.name())
                      .arg(kit::space::xxs)
                      .arg(kit::space::m));
        // Clicking the active tag clears the filter and any other tag replaces it, so at most one
        // tag filters at a time.
        connect(b, &QPushButton::clicked, this, [this, tag] {
            if (_tagFilter == tag)
                _tagFilter.reset();
            else
                _tagFilter = tag;
            // Rebuilt later: the clicked chip is deleted by the rebuild.
            QMetaObject::invokeMethod(this, &NotlarScreen::rebuild, Qt::QueuedConnection);
        });
        _chipLayout->addWidget(b);
    }
    _chipLayout->addStretch();
    _chipTags = pool;
    _chipFilter = _tagFilter;
}

// Cards alternate between columns by position in the shown list, with index i going to column i %
// 2: with five notes, column 1 holds the ids at positions 1 and 3.
QList<qint64> NotlarScreen::columnIds(int column) const
{
    QList<qint64> out;
    for (qsizetype i = column; i < _shown.size(); i += 2)
        out << _shown[i].id;
    return out;
}

namespace
{
// Linear search for the note's row in the view's model; returns -1 when the id is not among them.
int rowOf(const QList<Note> &notes, qint64 id)
{
    for (qsizetype i = 0; i < notes.size(); ++i)
        if (notes[i].id == id)
            return int(i);
    return -1;
}
} // namespace

// Looks the id up in the model the view draws, which rebuild() keeps equal to _shown.
bool NotlarScreen::hasTitleLine(qint64 id) const
{
    return _cards->hasTitleLine(rowOf(_cards->cardModel()->notes(), id));
}

QRect NotlarScreen::cardRect(qint64 id) const
{
    return _cards->cardRect(rowOf(_cards->cardModel()->notes(), id));
}

// Returns the viewport rather than the view, since cards are painted there and receive their mouse
// events there.
QWidget *NotlarScreen::cardsView() const
{
    return _cards->viewport();
}

// Rebuilds the chips only when the tag pool or filter moved. It then recomputes the shown notes
// from the full list, the server search results, the query and the tag filter.
void NotlarScreen::rebuild()
{
    if (_chipTags != tivu().noteTagPool || _chipFilter != _tagFilter)
        rebuildChips();
    QList<Note> next = shownNotes(tivu().notes, tivu().noteSearchResults, _query, _tagFilter);
    // A keystroke usually leaves the shown list as it was: keep the cards.
    if (_built && sameNotes(next, _shown) && _builtSearching == !_query.trimmed().isEmpty() &&
        _builtConnected == tivu().connected)
        return;
    // Reached when the list, whether a search is active, or the connection state differs from the
    // last build; all three are recorded for the next comparison.
    _built = true;
    _builtConnected = tivu().connected;
    _builtSearching = !_query.trimmed().isEmpty();
    _shown = std::move(next);
    // The view's model gets the list that is now shown.
    _cards->cardModel()->setNotes(_shown);
    const bool empty = _shown.isEmpty();
    _cards->setVisible(!empty);
    // Deleting the old layout and direct children empties the widget before it is refilled, so
    // repeated rebuilds do not stack their contents.
    delete _empty->layout();
    qDeleteAll(_empty->findChildren<QWidget *>(Qt::FindDirectChildrenOnly));
    // The empty flag and the widget go to showEmptyOrOffline; connection changes reach this point
    // because the skip test above compares tivu().connected.
    showEmptyOrOffline(_empty, empty);
    if (empty) {
        auto *v = new QVBoxLayout(_empty);
        v->addStretch();
        // A blank query counts as not searching, so spaces alone still show the no-notes text and
        // hint.
        const bool searching = !_query.trimmed().isEmpty();
        v->addWidget(
            iconLabel(searching ? QStringLiteral("search_off") : QStringLiteral("sticky_note_2"), 64, kGrey),
            0, Qt::AlignHCenter);
        auto *t = new QLabel(searching ? searchtexts::noResults() : notestexts::noNotes());
        t->setObjectName(QStringLiteral("emptyText"));
        applyTextStyle(t, wsstyle::kEmptyTitle);
        v->addWidget(t, 0, Qt::AlignHCenter);
        // The add hint appears only for an empty board, not for a search with no hits.
        if (!searching) {
            auto *s = new QLabel(notestexts::noNotesHint());
            applyTextStyle(s, wsstyle::kMutedText);
            v->addWidget(s, 0, Qt::AlignHCenter);
        }
        v->addStretch();
    }
}

// Builds a sheet of actions for one note, and does nothing outside an OverlayHost.
void NotlarScreen::openCardMenu(const Note &note)
{
    OverlayHost *host = OverlayHost::of(this);
    if (!host)
        return;
    // The pin and delete actions capture only the id and call the service, so they do not depend
    // on this screen.
    const qint64 id = note.id;
    QList<SheetAction> rows;
    if (note.pinned)
        rows << SheetAction{icon(QStringLiteral("push_pin")),
                            notestexts::unpin(),
                            [id] {
                                NoteUpdate u;
                                u.pinned = false;
                                tivu().updateNote(id, u);
                            },
                            {}};
    else
        // The icon font has no outlined pin: a grey pin stands for it.
        rows << SheetAction{icon(QStringLiteral("push_pin"), kGrey),
                            notestexts::pin(),
                            [id] {
                                NoteUpdate u;
                                u.pinned = true;
                                tivu().updateNote(id, u);
                            },
                            {}};
    // The colour action calls back into this screen, so it holds a QPointer and does nothing once
    // the screen has been destroyed.
    QPointer<NotlarScreen> self(this);
    rows << SheetAction{icon(QStringLiteral("palette")),
                        notestexts::colour(),
                        [self, note] {
                            if (self)
                                self->openColourSheet(note);
                        },
                        {}};
    // The delete row is the only one given a colour and the trailing true flag.
    rows << SheetAction{icon(QStringLiteral("delete")), scaffoldstexts::deleteAction(),
                        [id] { tivu().deleteNote(id); }, wscolour::kDeleteNote, true};
    showActionSheet(host, nullptr, rows);
}

// Shows a sheet with a no-colour swatch and one swatch per entry of noteColours(), with the note's
// present colour drawn as current.
void NotlarScreen::openColourSheet(const Note &note)
{
    OverlayHost *host = OverlayHost::of(this);
    if (!host)
        return;
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("colourSheet"));
    content->setStyleSheet(QStringLiteral("#colourSheet{background:%1;}").arg(wscolour::kCard.name()));
    auto *outer = new QVBoxLayout(content);
    outer->setContentsMargins(kit::space::l, kit::space::l, kit::space::l, kit::space::l);
    auto *swatchRow = new QWidget;
    swatchRow->setObjectName(QStringLiteral("swatchRow"));
    // Wraps to a second line in a narrow window.
    auto *row = new FlowLayout(swatchRow, 12, FlowLayout::Wide::CapToRow);
    outer->addWidget(swatchRow);
    Overlay *sheet = nullptr;
    const qint64 id = note.id;
    // The no-colour swatch is current when the note has no colour, and it is paired with an empty
    // name below.
    auto *none = new Swatch(notBg(std::nullopt), !note.color, true);
    none->setObjectName(QStringLiteral("swatch:"));
    row->addWidget(none);
    QList<std::pair<Swatch *, QString>> swatches{{none, QString()}};
    for (const NoteColour &c : noteColours()) {
        auto *s = new Swatch(c.background, note.color == c.name, false);
        s->setObjectName(QStringLiteral("swatch:") + c.name);
        s->setToolTip(c.label);
        row->addWidget(s);
        swatches << std::pair{s, c.name};
    }
    // The sheet is shown before the clicks are wired, so each handler can hold a guard to it.
    sheet = showSheet(host, content);
    QPointer<Overlay> guard(sheet);
    for (const auto &[s, colour] : swatches)
        connect(s, &QAbstractButton::clicked, s, [guard, id, name = colour] {
            NoteUpdate u;
            if (name.isEmpty())
                u.clearColor = true;
            else
                u.color = name;
            tivu().updateNote(id, u);
            // The guard is null if the sheet has already closed, so close() runs only on a sheet
            // that still exists.
            if (guard)
                guard->close();
        });
}

} // namespace tivu

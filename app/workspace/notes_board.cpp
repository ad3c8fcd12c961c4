/*
 * Implements the notes board as a NotlarScreen whose cards are drawn by a nested CardsView inside
 * a scroll area. Search, chips, card menu and colour sheet work as follows: service deltas and
 * query or tag changes end in rebuild(), which hands the view its notes unless the shown list and
 * search state are unchanged. CardsView lays out each note once per width and contents, caches
 * layouts by id, places cards in two alternating columns and paints only exposed cards. The
 * viewport reports its width through eventFilter, and no card is placed before that.
 */
#include "workspace/notes_board.h"

#include "assistant/qiro_block_cards.h"
#include "core/tivu_service.h"
#include "ui/dialogs.h"
#include "ui/floating_button.h"
#include "ui/icon_button.h"
#include "ui/icons.h"
#include "ui/navigator.h"
#include "ui/overlay_host.h"
#include "ui/palette.h"
#include "ui/theme.h"
#include "workspace/note_editor.h"
#include "workspace/notes_logic.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QTextLayout>
#include <QVBoxLayout>

#include <memory>
#include <vector>

namespace tivu
{

namespace
{

// Shorthand names for the palette and theme colours used by the swatches, cards and chips.
const QColor kTeal = palette::primary;
const QColor kOrange = palette::secondary;
const QColor kGrey = theme::kMutedText;
const QColor kLight = palette::onSurface;
const QColor kRing = palette::divider;

// The no-colour swatch and the six colours, 44 px circles.
class Swatch : public QAbstractButton
{
public:
    // Draws a 44 px circle in its fill; current thickens and tints the ring, and reset adds the
    // no-colour icon.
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
        // Insetting by the pen width keeps the 2.5 px or 1 px ring inside the widget: a current
        // swatch's circle spans 2.5 to 41.5.
        const qreal w = _current ? 2.5 : 1.0;
        p.setPen(QPen(_current ? kTeal : kRing, w));
        p.setBrush(_fill);
        p.drawEllipse(QRectF(rect()).adjusted(w, w, -w, -w));
        // 10 + 24 + 10 = 44, so the icon sits centred.
        if (_reset)
            p.drawPixmap(10, 10, iconPixmap(QStringLiteral("format_color_reset"), kLight, 24));
    }

private:
    QColor _fill;
    bool _current, _reset;
};

} // namespace

// The cards of the board in two independent columns, painted rather than made
// of widgets: a list change or a filter relays out from cached card layouts
// and paints only what is in view, however many notes there are.
class NotlarScreen::CardsView : public QWidget
{
public:
    // Set by the screen: onTap runs on a short left click on a card, and onMenu on a long press or
    // a context-menu request.
    std::function<void(const Note &)> onTap, onMenu;

    explicit CardsView(QWidget *parent = nullptr) : QWidget(parent)
    {
        setObjectName(QStringLiteral("noteCards"));
        setMouseTracking(false);
        // The title uses the widget font in bold. The chip font is four pixels below the line
        // height but never under 9 px, so a 17 px line height gives 13 px chips.
        _titleFont = font();
        _titleFont.setBold(true);
        _chipFont = font();
        _chipFont.setPixelSize(std::max(9, QFontMetrics(font()).height() - 4));
        _hold.setSingleShot(true);
        // A left press held for 600 ms counts as a long press.
        _hold.setInterval(600);
        QObject::connect(&_hold, &QTimer::timeout, this, [this] {
            // Marks the press as used so the release that follows is not also a tap; the menu
            // opens for the card under the original press point, if there is one.
            _held = true;
            if (const Note *n = noteAt(_pressAt); n && onMenu)
                onMenu(*n);
        });
    }

    // Takes the new list and places it again; cached layouts of unchanged notes are reused.
    void setNotes(const QList<Note> &notes)
    {
        _notes = notes;
        relayout();
    }
    // Follows the scroll area's viewport width.
    void setViewWidth(int w)
    {
        // An unchanged width is ignored, so resize events that keep the width cost nothing.
        if (w == _width)
            return;
        _width = w;
        // Every cached layout depends on the column width, so all are dropped before the relayout.
        _cache.clear();
        relayout();
    }

    // Empty until the view has a width, since _placed is filled only by relayout.
    QList<qint64> columnIds(int column) const
    {
        QList<qint64> out;
        for (const Placed &p : _placed)
            if (p.column == column)
                out << _notes[p.index].id;
        return out;
    }
    QRect cardRect(qint64 id) const
    {
        for (const Placed &p : _placed)
            if (_notes[p.index].id == id)
                return p.rect;
        return {};
    }
    // True only when the note's title produced drawn lines; a blank title yields none.
    bool hasTitleLine(qint64 id) const
    {
        for (const Placed &p : _placed)
            if (_notes[p.index].id == id)
                return !p.layout->title.isEmpty();
        return false;
    }

protected:
    // Skips cards lying wholly above or below the exposed rect, so a scroll paints only the cards
    // coming into view.
    void paintEvent(QPaintEvent *e) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRect exposed = e->rect();
        for (const Placed &c : _placed) {
            if (c.rect.bottom() < exposed.top() || c.rect.top() > exposed.bottom())
                continue;
            paintCard(p, _notes[c.index], *c.layout, c.rect);
        }
    }
    void mousePressEvent(QMouseEvent *e) override
    {
        if (e->button() != Qt::LeftButton)
            return;
        // Remembers where the press happened, so a long press can find its card after the timer
        // fires.
        _pressAt = e->position().toPoint();
        _held = false;
        _hold.start();
    }
    void mouseReleaseEvent(QMouseEvent *e) override
    {
        // A release stops the long-press timer; if the timer had already fired, the menu was shown
        // and no tap follows.
        _hold.stop();
        if (e->button() != Qt::LeftButton || _held)
            return;
        // The release must land on a card, though not necessarily the one pressed.
        if (const Note *n = noteAt(e->position().toPoint()); n && onTap)
            onTap(*n);
    }
    void contextMenuEvent(QContextMenuEvent *e) override
    {
        // A right click opens the same menu without waiting for a hold.
        if (const Note *n = noteAt(e->pos()); n && onMenu)
            onMenu(*n);
    }

private:
    // Card padding, the gap between card sections, spacing between cards and columns, side and top
    // margins, and the room left below the last card, all in pixels.
    static constexpr int kPadX = 10, kPadTop = 8, kPadBottom = 10, kGap = 4, kSpacing = 8, kSide = 10,
                         kTop = 6, kBottomRoom = 80;

    // A file-count or tag pill, with its rect relative to the card's top-left corner.
    struct Chip {
        QString text;
        QRect rect; // inside the card
        bool tag = false;
    };
    // What a card draws, laid out once for a width and the note's contents.
    struct CardLayout {
        // The note's fields this layout was made from, which same() compares to tell whether the
        // layout still holds.
        QString titleText, bodyText, color;
        bool pinned = false;
        QStringList tags;
        qsizetype fileCount = 0;
        QStringList title, body; // the lines drawn
        int titleTop = 0, bodyTop = 0;
        QList<Chip> chips;
        int height = 0;
        // Compares every note field that changes the layout. Width is not among them because
        // setViewWidth clears the cache when it changes. A missing colour and an empty colour name
        // compare equal.
        bool same(const Note &n) const
        {
            return titleText == n.title && bodyText == n.body && pinned == n.pinned && tags == n.tags &&
                   fileCount == n.files.size() && color == n.color.value_or(QString());
        }
    };
    // One card's placement: an index into _notes, its column, its rect in view coordinates and its
    // shared layout.
    struct Placed {
        qsizetype index;
        int column;
        QRect rect;
        std::shared_ptr<CardLayout> layout;
    };

    // Up to max lines of width w; a text running longer ends its last line in "…".
    static QStringList lines(const QString &text, const QFont &font, int w, int max)
    {
        // Wraps at word boundaries, or anywhere when a word is wider than w, and stops after max
        // lines.
        QStringList out;
        QTextLayout layout(text, font);
        QTextOption opt;
        opt.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(opt);
        layout.beginLayout();
        int end = 0;
        while (out.size() < max) {
            QTextLine line = layout.createLine();
            if (!line.isValid())
                break;
            line.setLineWidth(w);
            out << text.mid(line.textStart(), line.textLength());
            end = line.textStart() + line.textLength();
        }
        layout.endLayout();
        // When text remains past the last kept line, the rest is appended with newlines turned to
        // spaces and the line is elided to w: a 12-line body with max 10 ends its tenth line in
        // "…".
        if (!out.isEmpty() && end < text.size()) {
            QString last = out.last() + text.mid(end);
            last.replace(QLatin1Char('\n'), QLatin1Char(' '));
            out.last() = QFontMetrics(font).elidedText(last, Qt::ElideRight, w);
        }
        // Line breaks that the text layout leaves at the end of a line are chopped so they are not
        // drawn.
        for (QString &l : out)
            while (l.endsWith(QLatin1Char('\n')) || l.endsWith(QChar::LineSeparator))
                l.chop(1);
        return out;
    }

    std::shared_ptr<CardLayout> layoutOf(const Note &n, int w)
    {
        // The slot is keyed by note id and is created empty on the first lookup; it is reused
        // while its contents still match.
        auto &slot = _cache[n.id];
        if (slot && slot->same(n))
            return slot;
        auto l = std::make_shared<CardLayout>();
        l->titleText = n.title;
        l->bodyText = n.body;
        l->color = n.color.value_or(QString());
        l->pinned = n.pinned;
        l->tags = n.tags;
        l->fileCount = n.files.size();
        // Text width inside the card's side padding, never below 20 px.
        const int inner = std::max(20, w - 2 * kPadX);
        int y = kPadTop;
        const bool hasTitle = !n.title.trimmed().isEmpty();
        // A title gets at most two lines, made 20 px narrower when pinned so it does not run under
        // the 16 px pin icon.
        if (hasTitle)
            l->title = lines(n.title, _titleFont, inner - (n.pinned ? 20 : 0), 2);
        l->titleTop = y;
        // A pinned card without a title still reserves 16 px for the pin. A one-line title with 20
        // px line spacing moves y from 8 to 32.
        if (hasTitle || n.pinned)
            y += std::max(n.pinned ? 16 : 0, int(l->title.size()) * QFontMetrics(_titleFont).lineSpacing()) +
                 kGap;
        if (!n.body.trimmed().isEmpty()) {
            // The body gets up to ten lines, starting below the title block.
            l->body = lines(n.body, font(), inner, 10);
            l->bodyTop = y;
            y += int(l->body.size()) * fontMetrics().lineSpacing() + kGap;
        }
        // Chips flow left to right and wrap to a row 4 px lower when the next chip would overrun
        // the inner width. The first chip on a row never wraps, and no chip is wider than the
        // inner width.
        if (!n.files.isEmpty() || !n.tags.isEmpty()) {
            const QFontMetrics fm(_chipFont);
            const int ch = fm.height() + 2;
            int x = kPadX, rowTop = y;
            auto add = [&](const QString &text, bool tag) {
                const int cw = std::min(inner, fm.horizontalAdvance(text) + 16);
                if (x > kPadX && x + cw > kPadX + inner) {
                    x = kPadX;
                    rowTop += ch + 4;
                }
                l->chips << Chip{text, QRect(x, rowTop, cw, ch), tag};
                x += cw + 4;
            };
            // When the note has files, their chip comes before the tag chips; only tag chips are
            // drawn in teal.
            if (!n.files.isEmpty())
                add(QStringLiteral("📎 ") + QString::number(n.files.size()), false);
            for (const QString &t : n.tags)
                add(t, true);
            y = rowTop + ch + kGap;
        }
        // The trailing gap is swapped for bottom padding, with 26 px as a floor: a card with one
        // 20 px title line ends at y 32 and is 38 px tall.
        l->height = std::max(y - kGap + kPadBottom, kPadTop + kPadBottom + 8);
        slot = l;
        return l;
    }

    void relayout()
    {
        // Laid out once the view has its width; before that it would be done twice.
        if (_width <= 0)
            return;
        // Widths below 120 are treated as 120. A 400 px width gives columns of (400 − 20 − 8) / 2
        // = 186 px.
        const int w = std::max(_width, 120);
        const int colW = (w - 2 * kSide - kSpacing) / 2;
        int y[2] = {kTop, kTop};
        _placed.clear();
        _placed.reserve(_notes.size());
        for (qsizetype i = 0; i < _notes.size(); ++i) {
            // Cards alternate columns by position, so each column stacks its own cards and the two
            // can end at different heights.
            const int col = int(i % 2);
            auto l = layoutOf(_notes[i], colW);
            const QRect r(kSide + col * (colW + kSpacing), y[col], colW, l->height);
            y[col] += l->height + kSpacing;
            _placed.push_back(Placed{i, col, r, std::move(l)});
        }
        // Sized for the longer column plus 80 px of room, which makes the scroll area's range
        // follow the content.
        resize(w, std::max(y[0], y[1]) + kBottomRoom);
        update();
    }

    // Returns the first card containing the point, or null for the gaps between and around cards.
    const Note *noteAt(QPoint at) const
    {
        for (const Placed &p : _placed)
            if (p.rect.contains(at))
                return &_notes[p.index];
        return nullptr;
    }

    void paintCard(QPainter &p, const Note &n, const CardLayout &l, const QRect &r) const
    {
        p.setPen(QPen(kRing, 1));
        p.setBrush(notBg(n.color));
        // Inset by half a pixel so the 1 px border falls on whole pixels.
        p.drawRoundedRect(QRectF(r).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
        // The pin icon sits in the top-right corner inside the padding, in the space the title
        // left for it.
        if (n.pinned)
            p.drawPixmap(r.right() - kPadX - 16, r.top() + kPadTop,
                         iconPixmap(QStringLiteral("push_pin"), kOrange, 16));
        const int inner = r.width() - 2 * kPadX;
        p.setPen(kLight);
        p.setFont(_titleFont);
        const QFontMetrics tf(_titleFont);
        for (int i = 0; i < l.title.size(); ++i)
            p.drawText(
                QRect(r.left() + kPadX, r.top() + l.titleTop + i * tf.lineSpacing(), inner, tf.lineSpacing()),
                Qt::AlignLeft | Qt::AlignVCenter, l.title[i]);
        p.setFont(font());
        // Body text is muted when a title is drawn above it, and takes the title's colour when it
        // stands alone.
        p.setPen(l.title.isEmpty() ? kLight : kGrey);
        const QFontMetrics bf(font());
        for (int i = 0; i < l.body.size(); ++i)
            p.drawText(
                QRect(r.left() + kPadX, r.top() + l.bodyTop + i * bf.lineSpacing(), inner, bf.lineSpacing()),
                Qt::AlignLeft | Qt::AlignVCenter, l.body[i]);
        p.setFont(_chipFont);
        for (const Chip &c : l.chips) {
            // Chip rects are stored relative to the card and moved into view coordinates here.
            const QRect cr = c.rect.translated(r.topLeft());
            p.setPen(Qt::NoPen);
            // A translucent dark pill drawn over the card's own background.
            p.setBrush(QColor(0, 0, 0, 40));
            p.drawRoundedRect(cr, 8, 8);
            p.setPen(c.tag ? kTeal : kLight);
            p.drawText(cr.adjusted(4, 0, -4, 0), Qt::AlignCenter,
                       QFontMetrics(_chipFont).elidedText(c.text, Qt::ElideRight, cr.width() - 8));
        }
    }

    // _placed holds indices into _notes and layouts shared with _cache, which keeps one layout per
    // note id seen at the current width.
    QList<Note> _notes;
    std::vector<Placed> _placed;
    QHash<qint64, std::shared_ptr<CardLayout>> _cache;
    QFont _titleFont, _chipFont;
    int _width = 0;
    QTimer _hold;
    QPoint _pressAt;
    bool _held = false;
};

// Wired like the board described above, except that the cards live in a scroll area whose viewport
// width drives their layout.
NotlarScreen::NotlarScreen(QWidget *parent) : Page(QStringLiteral("Notlar"), parent)
{
    _debounce.setSingleShot(true);
    _debounce.setInterval(kDebounceMs);
    // Reads _query when the timer fires, so the search uses the trimmed text typed last.
    connect(&_debounce, &QTimer::timeout, this, [this] { tivu().searchNotes(_query.trimmed()); });

    _searchC = new QLineEdit;
    _searchC->setPlaceholderText(QStringLiteral("Notlarda ara… (tam metin)"));
    _searchC->hide();
    connect(_searchC, &QLineEdit::textChanged, this, &NotlarScreen::onQueryChanged);
    // The title and the search input share the bar's title place.
    auto *titleBox = new QWidget;
    auto *tb = new QHBoxLayout(titleBox);
    tb->setContentsMargins(0, 0, 0, 0);
    _titleLabel = new QLabel(QStringLiteral("Notlar"));
    _titleLabel->setStyleSheet(QStringLiteral("font-size:18px;font-weight:bold;color:#E8F0F2;"));
    tb->addWidget(_titleLabel);
    tb->addWidget(_searchC, 1);
    setTitleWidget(titleBox);

    auto *toggle = addAction(icon(QStringLiteral("search")), QStringLiteral("Ara"),
                             [this] { setSearching(!_searching); });
    toggle->setObjectName(QStringLiteral("searchToggle"));

    auto *v = new QVBoxLayout(body());
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    _chips = new QWidget;
    _chipLayout = new QHBoxLayout(_chips);
    _chipLayout->setContentsMargins(12, 6, 12, 6);
    auto *chipScroll = new QScrollArea;
    chipScroll->setWidget(_chips);
    chipScroll->setWidgetResizable(true);
    chipScroll->setFrameShape(QFrame::NoFrame);
    chipScroll->setFixedHeight(46);
    chipScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    chipScroll->setObjectName(QStringLiteral("chipScroll"));
    v->addWidget(chipScroll);

    auto *scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // With the vertical bar always on, its appearance never changes the viewport width or forces a
    // relayout.
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Not widget-resizable: the view sizes itself in relayout, and the scroll area scrolls over
    // it.
    _cards = new CardsView;
    _cards->onTap = [this](const Note &n) {
        // Later: the tap's own event is still being delivered.
        QMetaObject::invokeMethod(
            this, [this, n] { open(n); }, Qt::QueuedConnection);
    };
    // The menu opens directly; only taps are deferred.
    _cards->onMenu = [this](const Note &n) { openCardMenu(n); };
    scroll->setWidget(_cards);
    // Resize events on the viewport reach eventFilter, which passes the width on to the view.
    scroll->viewport()->installEventFilter(this);
    _scroll = scroll;
    v->addWidget(scroll, 1);

    _empty = new QWidget(body());
    v->addWidget(_empty, 1);

    auto *add = new FloatingButton(icon(QStringLiteral("add"), Qt::white), body(), QStringLiteral("Not"));
    add->setLabel(QStringLiteral("Not"));
    add->setColor(kOrange);
    add->setObjectName(QStringLiteral("addNote"));
    connect(add, &QAbstractButton::clicked, this, [this] { open(std::nullopt); });

    // Zero-interval single-shot: deltas arriving in one event-loop pass collapse into one rebuild.
    _rebuildSoon.setSingleShot(true);
    _rebuildSoon.setInterval(0);
    connect(&_rebuildSoon, &QTimer::timeout, this, [this] { rebuild(); });
    connect(&tivu(), &TivuService::delta, this, [this](const ServiceDelta &what) {
        if (what.touchesList(ServiceDelta::Workspace))
            _rebuildSoon.start();
    });
    // Requests the notes and the tag pool, then builds at once from what the service already
    // holds.
    tivu().loadNotes();
    tivu().loadNoteTagPool();
    rebuild();
}

NotlarScreen::~NotlarScreen() = default;

// Turning search off clears the field, the query and any pending search, then rebuilds; turning it
// on just shows and focuses the field.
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
        _searchC->clear();
        _query.clear();
        _debounce.stop();
        rebuild();
    }
}

// Each edit rebuilds at once and stops the debounce, and only a non-blank query restarts it. Keys
// typed 100 ms apart send a single search 250 ms after the last.
void NotlarScreen::onQueryChanged(const QString &text)
{
    _query = text;
    _debounce.stop();
    if (!text.trimmed().isEmpty())
        _debounce.start();
    rebuild();
}

void NotlarScreen::open(const std::optional<Note> &note)
{
    // Nothing happens without a Navigator; when the editor returns, the tag pool is reloaded
    // whatever the result.
    Navigator *nav = navigator();
    if (!nav)
        return;
    // The card may show an older copy than the service holds (a search result).
    const std::optional<Note> newest = note ? NoteEditorScreen::newestCopyOf(note->id, note) : std::nullopt;
    nav->pushForResult(
        new NoteEditorScreen(newest), [](const QVariant &) { tivu().loadNoteTagPool(); }, this);
}

// Swaps all chips for one per pooled tag, and records what they were built from so rebuild() can
// skip this next time.
void NotlarScreen::rebuildChips()
{
    const QStringList &pool = tivu().noteTagPool;
    // Goes up from the chips widget through the viewport to the scroll area, so the whole strip
    // hides when the pool is empty.
    _chips->parentWidget()->parentWidget()->setVisible(!pool.isEmpty());
    // The loop also removes the stretch added last time, which owns no widget.
    while (QLayoutItem *it = _chipLayout->takeAt(0)) {
        delete it->widget();
        delete it;
    }
    for (const QString &tag : pool) {
        // "&" would mark a shortcut: a tag is shown as written.
        auto *b = new QPushButton(QString(tag).replace(QLatin1Char('&'), QStringLiteral("&&")));
        b->setCheckable(true);
        b->setChecked(_tagFilter == tag);
        b->setCursor(Qt::PointingHandCursor);
        b->setStyleSheet(
            b->isChecked()
                ? QStringLiteral(
                      "QPushButton{background:#2FA39A;color:white;border-radius:14px;padding:4px 12px;}")
                : QStringLiteral("QPushButton{background:#1E3240;color:#E8F0F2;border:1px solid #2C4756;"
                                 "border-radius:14px;padding:4px 12px;}"));
        // Clicking the active tag clears the filter and any other tag sets it, so at most one tag
        // filters at a time.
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

QList<qint64> NotlarScreen::columnIds(int column) const
{
    // Delegates to the view, so the result stays empty until the view has a width.
    return _cards->columnIds(column);
}

bool NotlarScreen::hasTitleLine(qint64 id) const
{
    return _cards->hasTitleLine(id);
}

QRect NotlarScreen::cardRect(qint64 id) const
{
    return _cards->cardRect(id);
}

QWidget *NotlarScreen::cardsView() const
{
    // Returns the view itself, since it paints and takes mouse events as one widget.
    return _cards;
}

bool NotlarScreen::eventFilter(QObject *o, QEvent *e)
{
    // Only viewport resizes are acted on; every event is still passed on to Page.
    if (e->type() == QEvent::Resize && o == static_cast<QScrollArea *>(_scroll)->viewport())
        _cards->setViewWidth(static_cast<QResizeEvent *>(e)->size().width());
    return Page::eventFilter(o, e);
}

// Rebuilds the chips when the pool or filter changed, then recomputes the shown list from the
// notes, search results, query and tag filter.
void NotlarScreen::rebuild()
{
    if (_chipTags != tivu().noteTagPool || _chipFilter != _tagFilter)
        rebuildChips();
    QList<Note> next = shownNotes(tivu().notes, tivu().noteSearchResults, _query, _tagFilter);
    // A keystroke usually leaves the shown list as it was: keep the cards.
    if (_built && sameNotes(next, _shown) && _builtSearching == !_query.trimmed().isEmpty())
        return;
    // Reached when the list, or whether a search is active, changed since the last build;
    // connection state plays no part here.
    _built = true;
    _builtSearching = !_query.trimmed().isEmpty();
    _shown = std::move(next);
    _cards->setNotes(_shown);
    const bool empty = _shown.isEmpty();
    // Either the scroll area or the empty widget is shown, never both.
    _scroll->setVisible(!empty);
    // The old layout and children are deleted so each rebuild starts from an empty widget.
    delete _empty->layout();
    qDeleteAll(_empty->findChildren<QWidget *>(Qt::FindDirectChildrenOnly));
    _empty->setVisible(empty);
    if (empty) {
        auto *v = new QVBoxLayout(_empty);
        v->addStretch();
        // Spaces alone count as not searching.
        const bool searching = !_query.trimmed().isEmpty();
        v->addWidget(
            iconLabel(searching ? QStringLiteral("search_off") : QStringLiteral("sticky_note_2"), 64, kGrey),
            0, Qt::AlignHCenter);
        auto *t = new QLabel(searching ? QStringLiteral("Sonuç bulunamadı") : QStringLiteral("Not yok"));
        t->setObjectName(QStringLiteral("emptyText"));
        t->setStyleSheet(QStringLiteral("color:#E8F0F2;font-size:16px;"));
        v->addWidget(t, 0, Qt::AlignHCenter);
        // The add hint appears only on an empty board, not on an empty search.
        if (!searching) {
            auto *s = new QLabel(QStringLiteral("Sağ alttan + ile not ekle"));
            s->setStyleSheet(QStringLiteral("color:#9DB2BC;"));
            v->addWidget(s, 0, Qt::AlignHCenter);
        }
        v->addStretch();
    }
}

// Offers pin or unpin, colour and delete for one note, shown only inside an OverlayHost.
void NotlarScreen::openCardMenu(const Note &note)
{
    OverlayHost *host = OverlayHost::of(this);
    if (!host)
        return;
    // Pin and delete capture only the id and call the service, so they do not need this screen
    // alive.
    const qint64 id = note.id;
    QList<SheetAction> rows;
    if (note.pinned)
        rows << SheetAction{icon(QStringLiteral("push_pin")),
                            QStringLiteral("Sabitlemeyi kaldır"),
                            [id] {
                                NoteUpdate u;
                                u.pinned = false;
                                tivu().updateNote(id, u);
                            },
                            {}};
    else
        // The icon font has no outlined pin: a grey pin stands for it.
        rows << SheetAction{icon(QStringLiteral("push_pin"), kGrey),
                            QStringLiteral("Sabitle"),
                            [id] {
                                NoteUpdate u;
                                u.pinned = true;
                                tivu().updateNote(id, u);
                            },
                            {}};
    // The colour action calls back into the screen, so it is guarded and does nothing once the
    // screen is gone.
    QPointer<NotlarScreen> self(this);
    rows << SheetAction{icon(QStringLiteral("palette")),
                        QStringLiteral("Renk"),
                        [self, note] {
                            if (self)
                                self->openColourSheet(note);
                        },
                        {}};
    rows << SheetAction{icon(QStringLiteral("delete")), QStringLiteral("Sil"),
                        [id] { tivu().deleteNote(id); }, QColor(0xE5534B), true};
    showActionSheet(host, nullptr, rows);
}

// One swatch for no colour, paired with an empty name, and one per noteColours() entry, with the
// note's present colour marked current.
void NotlarScreen::openColourSheet(const Note &note)
{
    OverlayHost *host = OverlayHost::of(this);
    if (!host)
        return;
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("colourSheet"));
    content->setStyleSheet(QStringLiteral("#colourSheet{background:#1E3240;}"));
    auto *outer = new QVBoxLayout(content);
    outer->setContentsMargins(16, 16, 16, 16);
    auto *swatchRow = new QWidget;
    swatchRow->setObjectName(QStringLiteral("swatchRow"));
    // Wraps to a second line in a narrow window.
    auto *row = new QiroFlowLayout(swatchRow, 12);
    outer->addWidget(swatchRow);
    Overlay *sheet = nullptr;
    const qint64 id = note.id;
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
    // Shown before wiring, so every click handler can hold a guard to the sheet.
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
            if (guard)
                guard->close();
        });
}

} // namespace tivu

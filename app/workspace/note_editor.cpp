/*
 * Implements the note editor page, with a title line, body, attachment chips, tag chips with
 * suggestions and a link chip, over a background in the note's colour. It edits either an existing
 * note or a new one. A new note is sent to the server only when the editor is left with text or
 * when an attachment needs an id, and PendingNote watches service deltas to find it. Edits live in
 * the widgets and member fields until save(), which runs from leave() and from the destructor,
 * while deleteNote() only marks the editor done; _done makes save run once. Offline, save()
 * refuses, and leave() warns but lets a second press within kLeaveAgainMs go anyway.
 */
#include "workspace/note_editor.h"

#include "core/app_snack.h"
#include "core/clock.h"
#include "core/network_failure.h"
#include "core/shown_file_name.h"
#include "core/tivu_service.h"
#include "messaging/chat/chat_screen.h"
#include "platform/http_client.h"
#include "platform/media.h"
#include "ui/action_row.h"
#include "ui/app_bar.h"
#include "ui/dialogs.h"
#include "ui/icon_button.h"
#include "ui/icons.h"
#include "ui/navigator.h"
#include "ui/overlay_host.h"
#include "ui/palette.h"
#include "ui/plain_label.h"
#include "ui/received_file.h"
#include "ui/spinner.h"
#include "workspace/graph_screen.h"
#include "workspace/graph_targets.h"
#include "workspace/notes_logic.h"

#include <QGraphicsPixmapItem>
#include <QGraphicsView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSet>
#include <QVBoxLayout>
#include <QWheelEvent>

namespace tivu
{

namespace
{

// Each PendingNote and each upload reads the value current when it starts; setTimings replaces
// both for the whole process.
int g_createWaitMs = NoteEditorScreen::kCreateWaitMs;
int g_uploadStallMs = NoteEditorScreen::kUploadStallMs;

const QColor kTeal = palette::primary;
const QColor kLight = palette::onSurface;

// Deletes every item and the widget it holds, but keeps the layout itself; a widget with no layout
// is left alone.
void clearLayout(QWidget *w)
{
    if (QLayout *l = w->layout()) {
        while (QLayoutItem *it = l->takeAt(0)) {
            delete it->widget();
            delete it;
        }
    }
}

// Builds the rounded, teal-text button used for tags, suggestions and the link.
QPushButton *chip(const QString &text, const QString &name)
{
    // "&" would mark a shortcut: a tag or a link is shown as written.
    auto *b = new QPushButton(QString(text).replace(QLatin1Char('&'), QStringLiteral("&&")));
    b->setObjectName(name);
    b->setCursor(Qt::PointingHandCursor);
    b->setStyleSheet(QStringLiteral("QPushButton{background:rgba(0,0,0,50);color:#2FA39A;border-radius:12px;"
                                    "padding:3px 10px;}"));
    return b;
}

// Lays its items out left to right and wraps to further lines.
class FlowLayout : public QLayout
{
public:
    explicit FlowLayout(QWidget *parent) : QLayout(parent) { setContentsMargins(0, 0, 0, 0); }
    // Deletes the remaining items only; their widgets are children of the parent widget, not of
    // the layout.
    ~FlowLayout() override
    {
        while (QLayoutItem *it = takeAt(0))
            delete it;
    }
    void addItem(QLayoutItem *item) override { _items << item; }
    int count() const override { return int(_items.size()); }
    QLayoutItem *itemAt(int i) const override { return _items.value(i); }
    // An out-of-range index returns null, which ends the take loops in clearLayout and the
    // destructor.
    QLayoutItem *takeAt(int i) override { return i >= 0 && i < _items.size() ? _items.takeAt(i) : nullptr; }
    Qt::Orientations expandingDirections() const override { return {}; }
    // Height depends on width: heightForWidth runs the arrangement without moving anything and
    // returns the height it needed.
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int w) const override { return arrange(QRect(0, 0, w, 0), false); }
    QSize sizeHint() const override { return minimumSize(); }
    // The widest and tallest single item, so the layout asks only for room for one item per line;
    // the real height comes from heightForWidth.
    QSize minimumSize() const override
    {
        QSize s;
        for (QLayoutItem *it : _items)
            s = s.expandedTo(it->minimumSize());
        return s;
    }
    void setGeometry(const QRect &r) override
    {
        QLayout::setGeometry(r);
        arrange(r, true);
    }

private:
    // Places items at their sizeHint sizes, left to right with a 6 px gap, and starts a new line
    // when an item would cross the right edge. It returns the height used. Example: width 200 with
    // three items 80×20 puts them at x 0 and 86; 172+80 exceeds 200, so the third wraps to y 26
    // and the result is 46.
    int arrange(const QRect &r, bool apply) const
    {
        const int gap = 6;
        int x = r.x(), y = r.y(), line = 0;
        for (QLayoutItem *it : _items) {
            const QSize s = it->sizeHint();
            // The x > r.x() test keeps an item that is wider than the row on the current line,
            // overflowing, instead of wrapping it below an empty line.
            if (x > r.x() && x + s.width() > r.right() + 1) {
                x = r.x();
                y += line + gap;
                line = 0;
            }
            if (apply)
                it->setGeometry(QRect(QPoint(x, y), s));
            x += s.width() + gap;
            line = std::max(line, s.height());
        }
        return y + line - r.y();
    }
    QList<QLayoutItem *> _items;
};

// An attachment: a click opens it; a right click or a long press deletes it.
class AttachmentChip : public QFrame
{
public:
    std::function<void()> onTap, onLongPress;
    // A press starts a 600 ms timer. If it fires before release, the chip is marked held and
    // onLongPress runs, so the release that follows does not also tap. Either callback may be
    // empty.
    explicit AttachmentChip(QWidget *parent = nullptr) : QFrame(parent)
    {
        _hold.setSingleShot(true);
        _hold.setInterval(600);
        QObject::connect(&_hold, &QTimer::timeout, this, [this] {
            _held = true;
            if (onLongPress)
                onLongPress();
        });
    }

protected:
    void mousePressEvent(QMouseEvent *e) override
    {
        if (e->button() == Qt::LeftButton) {
            // Resetting on each press stops an earlier long press from blocking the next tap.
            _held = false;
            _hold.start();
        }
    }
    void mouseReleaseEvent(QMouseEvent *e) override
    {
        // Stopping the timer here makes a release under 600 ms a tap; a release outside the chip
        // does nothing.
        _hold.stop();
        if (e->button() == Qt::LeftButton && !_held && rect().contains(e->position().toPoint()) && onTap)
            onTap();
    }
    // A right click runs the long-press callback at once, with no timer.
    void contextMenuEvent(QContextMenuEvent *) override
    {
        if (onLongPress)
            onLongPress();
    }

private:
    QTimer _hold;
    bool _held = false;
};

// A picture on black: the wheel zooms, dragging pans.
class ZoomView : public QGraphicsView
{
public:
    // The scene is owned by the view; dragging pans, and zooming is anchored at the mouse
    // position.
    ZoomView()
    {
        setScene(new QGraphicsScene(this));
        setBackgroundBrush(Qt::black);
        setDragMode(QGraphicsView::ScrollHandDrag);
        setTransformationAnchor(QGraphicsView::AnchorUnderMouse);
        setFrameShape(QFrame::NoFrame);
        setStyleSheet(QStringLiteral("background:black;"));
    }
    // Replaces the scene contents. A null image shows a 64 px broken-image icon at its own size,
    // and a real image is fitted to the view with its aspect ratio kept.
    void setImage(const QImage &img)
    {
        scene()->clear();
        if (img.isNull()) {
            scene()->addPixmap(iconPixmap(QStringLiteral("broken_image"), QColor(0x9DB2BC), 64));
        } else {
            scene()->addPixmap(QPixmap::fromImage(img));
            fitInView(scene()->itemsBoundingRect(), Qt::KeepAspectRatio);
        }
    }

protected:
    void wheelEvent(QWheelEvent *e) override
    {
        // A wheel step up zooms by 1.25 and any other step, including a zero vertical delta, by
        // 0.8; one step in and one out multiply to 1.
        const double f = e->angleDelta().y() > 0 ? 1.25 : 0.8;
        scale(f, f);
    }
};

// Scales the image so its shorter side equals side, then cuts the centred square. Example: 200×100
// at side 56 becomes 112×56, copied from x 28 to give 56×56.
QPixmap cropped(const QImage &img, int side)
{
    const QImage s = img.scaled(side, side, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    return QPixmap::fromImage(s.copy((s.width() - side) / 2, (s.height() - side) / 2, side, side));
}

// Returns the navigator of the nearest Page on the parent chain that has one, starting with the
// widget itself; otherwise null.
Navigator *navigatorOf(QWidget *from)
{
    for (QWidget *w = from; w; w = w->parentWidget())
        if (auto *p = qobject_cast<Page *>(w); p && p->navigator())
            return p->navigator();
    return nullptr;
}

} // namespace

// Waits for a note this editor asked the server to create: the first note of
// a later list whose id was not there before, or nothing after the wait. It
// belongs to the service, so an editor left in the meantime still hears the
// answer and its last edits can follow the new note.
class PendingNote : public QObject
{
public:
    // Parented to the service, so it outlives the editor, and is deleted with the service if it
    // never finishes. The wait starts at construction with the current g_createWaitMs.
    PendingNote(QSet<qint64> before, std::function<void(std::optional<Note>)> done)
        : QObject(&tivu()), _before(std::move(before)), _done(std::move(done))
    {
        _timer.setSingleShot(true);
        connect(&_timer, &QTimer::timeout, this, [this] { finish(std::nullopt); });
        connect(&tivu(), &TivuService::delta, this, [this](const ServiceDelta &what) {
            if (!what.touchesList(ServiceDelta::Workspace))
                return;
            // A new note with the text that was sent, else (unless strict) the first new one.
            const Note *first = nullptr;
            // Skips ids that existed before the add. A new note whose title and body equal sent
            // wins at once; otherwise the first new note is taken unless strict, and a delta with
            // no new note keeps the wait going. sent and strict are set by the creator and read
            // only here, in later delta handlers.
            for (const Note &n : tivu().notes) {
                if (_before.contains(n.id))
                    continue;
                if (sent && n.title == sent->first && n.body == sent->second) {
                    finish(n);
                    return;
                }
                if (!first)
                    first = &n;
            }
            if (first && !strict)
                finish(*first);
        });
        _timer.start(g_createWaitMs);
    }

    // The title and body the add sent; strict: only a note holding them is taken.
    std::optional<std::pair<QString, QString>> sent;
    bool strict = false;
    // What the editor held when it was left during the wait.
    std::optional<NoteDraft> leftDraft;
    // Says nothing when the note never appears (only a pin was to follow).
    bool quiet = false;

private:
    void finish(std::optional<Note> note)
    {
        // A second call, such as a timeout after a match, returns here because _done was cleared
        // the first time.
        if (!_done)
            return;
        // Disconnecting and stopping the timer first means no later delta or timeout can re-enter.
        disconnect(&tivu(), nullptr, this, nullptr);
        _timer.stop();
        // The callback is moved out so _done is already null if the callback leads to another
        // finish call.
        auto done = std::move(_done);
        _done = nullptr;
        // Only the fields noteChange finds different are sent, and no difference means no update.
        if (note && leftDraft) {
            if (const std::optional<NoteUpdate> change = noteChange(*note, *leftDraft))
                tivu().updateNote(note->id, *change);
        } else if (!note && leftDraft && !quiet) {
            // The editor is gone: the user hears of it here or not at all.
            showAppSnack(QStringLiteral("Not kaydedilemedi, tekrar dener misin?"));
        }
        done(std::move(note));
        // deleteLater is used because finish runs inside this object's own signal handlers.
        deleteLater();
    }

    QSet<qint64> _before;
    std::function<void(std::optional<Note>)> _done;
    QTimer _timer;
};

// Looks the id up through newestCopy across the service's notes, note search results, linked notes
// and general search notes, with fallback as the last resort.
std::optional<Note> NoteEditorScreen::newestCopyOf(qint64 id, const std::optional<Note> &fallback)
{
    const TivuService &s = tivu();
    return newestCopy(id, {&s.notes, &s.noteSearchResults, &s.linkedNotes, &s.searchResults.notes}, fallback);
}

void NoteEditorScreen::setTimings(int createWaitMs, int uploadStallMs)
{
    g_createWaitMs = createWaitMs;
    g_uploadStallMs = uploadStallMs;
}

// Colour, pin, tags and link are copied into members, so edits change only these copies until
// save().
NoteEditorScreen::NoteEditorScreen(const std::optional<Note> &note, QWidget *parent)
    : Page(parent), _note(note)
{
    if (note) {
        _color = note->color;
        _pinned = note->pinned;
        _tags = note->tags;
        _noteLink = note->link;
    }
    // Leaving runs through leave(), so an offline save can keep the editor open.
    setBackEnabled(false);
    auto *backBtn = new IconButton(icon(QStringLiteral("arrow_back")), QStringLiteral("Geri"));
    backBtn->setObjectName(QStringLiteral("editorBack"));
    connect(backBtn, &QAbstractButton::clicked, this, &NoteEditorScreen::leave);
    setLeadingWidget(backBtn);

    _spinner = new Spinner(18);
    _spinner->setObjectName(QStringLiteral("uploadSpinner"));
    _spinner->setColor(kTeal);
    _spinner->hide();
    addActionWidget(_spinner);
    // Acts only once the note has an id; updateActions hides the action before that.
    _graphAction = addAction(icon(QStringLiteral("hub")), QStringLiteral("Bilgi Grafiği"), [this] {
        if (const auto id = noteId())
            openGraph(QStringLiteral("note"), Json(*id), _titleC->text().trimmed());
    });
    _graphAction->setObjectName(QStringLiteral("graphAction"));
    _attachAction = addAction(icon(QStringLiteral("attach_file")), QStringLiteral("Dosya/resim ekle"),
                              [this] { pickAndUploadFile(); });
    _attachAction->setObjectName(QStringLiteral("attachAction"));
    // Orange when pinned. A toggle only flips _pinned and the icon, and the pin is sent at save.
    auto *pin = addAction(icon(QStringLiteral("push_pin"), _pinned ? QColor(0xE57A35) : kLight),
                          QStringLiteral("Sabitle"), {});
    pin->setObjectName(QStringLiteral("pinAction"));
    connect(pin, &QAbstractButton::clicked, this, [this, pin] {
        _pinned = !_pinned;
        pin->setIcon(icon(QStringLiteral("push_pin"), _pinned ? QColor(0xE57A35) : kLight));
    });
    auto *palette = addAction(icon(QStringLiteral("palette")), QStringLiteral("Renk"), {});
    palette->setObjectName(QStringLiteral("colourAction"));
    connect(palette, &QAbstractButton::clicked, this, [this, palette] {
        // Shown without a nested event loop; it deletes itself once closed.
        auto *menu = new QMenu(this);
        menu->setObjectName(QStringLiteral("colourMenu"));
        menu->setAttribute(Qt::WA_DeleteOnClose);
        auto swatch = [](const QColor &c) {
            QPixmap px(20, 20);
            px.fill(Qt::transparent);
            QPainter p(&px);
            p.setRenderHint(QPainter::Antialiasing);
            p.setBrush(c);
            p.setPen(Qt::NoPen);
            p.drawEllipse(0, 0, 20, 20);
            return QIcon(px);
        };
        // The first entry clears the colour, and each palette entry passes its colour name.
        menu->addAction(swatch(notBg(std::nullopt)), QStringLiteral("Renksiz"), this,
                        [this] { setColor(std::nullopt); });
        for (const NoteColour &c : noteColours())
            menu->addAction(swatch(c.background), c.label, this, [this, name = c.name] { setColor(name); });
        // Pops up under the button's bottom-left corner.
        menu->popup(palette->mapToGlobal(QPoint(0, palette->height())));
    });
    _deleteAction =
        addAction(icon(QStringLiteral("delete")), QStringLiteral("Sil"), [this] { deleteNote(); });
    _deleteAction->setObjectName(QStringLiteral("deleteAction"));

    auto *v = new QVBoxLayout(body());
    v->setContentsMargins(14, 8, 14, 12);
    _titleC = new QLineEdit(note ? note->title : QString());
    _titleC->setPlaceholderText(QStringLiteral("Başlık"));
    _titleC->setStyleSheet(
        QStringLiteral("font-size:18px;font-weight:bold;background:transparent;border:none;"));
    v->addWidget(_titleC);
    _bodyC = new QPlainTextEdit(note ? note->body : QString());
    _bodyC->setPlaceholderText(QStringLiteral("Not…"));
    _bodyC->setStyleSheet(QStringLiteral("background:transparent;border:none;"));
    v->addWidget(_bodyC, 1);

    _filesRow = new QWidget;
    _filesRow->setObjectName(QStringLiteral("filesRow"));
    // Attachments and tags wrap through FlowLayout; the row widget owns its layout.
    new FlowLayout(_filesRow);
    v->addWidget(_filesRow);

    // The tag chips and the input after them wrap as one row.
    _tagRow = new QWidget;
    _tagRow->setObjectName(QStringLiteral("tagRow"));
    new FlowLayout(_tagRow);
    // Enter adds the input's trimmed text as a tag.
    _tagC = new QLineEdit;
    _tagC->setFixedWidth(120);
    _tagC->setPlaceholderText(QStringLiteral("+ etiket"));
    connect(_tagC, &QLineEdit::returnPressed, this, [this] { addTag(_tagC->text()); });
    _tagRow->layout()->addWidget(_tagC);
    v->addWidget(_tagRow);
    _suggestRow = new QWidget;
    new FlowLayout(_suggestRow);
    v->addWidget(_suggestRow);
    _linkRow = new QWidget;
    new QHBoxLayout(_linkRow);
    _linkRow->layout()->setContentsMargins(0, 0, 0, 0);
    v->addWidget(_linkRow);

    _rebuildSoon.setSingleShot(true);
    _rebuildSoon.setInterval(0);
    // Several workspace deltas in one pass cause one rebuild of the tag, link and file rows.
    connect(&_rebuildSoon, &QTimer::timeout, this, [this] {
        rebuildRows();
        rebuildFiles();
    });
    connect(&tivu(), &TivuService::delta, this, [this](const ServiceDelta &what) {
        if (what.touchesList(ServiceDelta::Workspace))
            _rebuildSoon.start();
    });
    // The tag pool feeds the suggestions, and the tasks and events feed the link picker.
    tivu().loadNoteTagPool();
    tivu().loadTasks();
    tivu().loadEvents();
    // These run last because they use the widgets built above.
    applyColour();
    updateActions();
    rebuildRows();
    rebuildFiles();
}

// Closed by any other means (the stack replaced, sign-out): the save still runs once.
NoteEditorScreen::~NoteEditorScreen()
{
    save();
    // The link picker sheet is closed along with the editor.
    if (_picker)
        _picker->close();
}

// Escape and Alt+Left go through leave(), the same path as the back button, instead of the page's
// own back handling.
void NoteEditorScreen::keyPressEvent(QKeyEvent *e)
{
    if (e->key() == Qt::Key_Escape || (e->key() == Qt::Key_Left && e->modifiers() == Qt::AltModifier)) {
        leave();
        return;
    }
    Page::keyPressEvent(e);
}

// The opened note's id comes first. A note created from this editor gives its id once PendingNote
// has found it, and a fresh unsaved editor has none.
std::optional<qint64> NoteEditorScreen::noteId() const
{
    if (_note)
        return _note->id;
    if (_created)
        return _created->id;
    return std::nullopt;
}

// Prefers the service's current copy, so uploads and deletions show. If the note is not listed,
// the files held by the created or opened note are used.
QList<NoteFile> NoteEditorScreen::files() const
{
    const std::optional<qint64> id = noteId();
    if (!id)
        return {};
    for (const Note &n : tivu().notes)
        if (n.id == *id)
            return n.files;
    return _created ? _created->files : _note->files;
}

void NoteEditorScreen::applyColour()
{
    // Runs at construction and on each colour change. WA_StyledBackground lets the plain body
    // widget paint the stylesheet background from notBg(_color).
    body()->setAttribute(Qt::WA_StyledBackground, true);
    body()->setObjectName(QStringLiteral("editorBody"));
    body()->setStyleSheet(QStringLiteral("#editorBody{background:%1;}").arg(notBg(_color).name()));
    // The bar paints its own surface colour: the note's colour is painted in its place.
    appBar()->removeEventFilter(this);
    // Removing first leaves a single installation however often the colour changes.
    appBar()->installEventFilter(this);
    appBar()->update();
    update();
}

// Fills the bar with the note's colour and swallows its paint event, so the bar's own surface fill
// never runs; its child widgets still paint themselves.
bool NoteEditorScreen::eventFilter(QObject *o, QEvent *e)
{
    if (o == appBar() && e->type() == QEvent::Paint) {
        QPainter p(appBar());
        p.fillRect(appBar()->rect(), notBg(_color));
        return true;
    }
    return Page::eventFilter(o, e);
}

// Graph and delete need a server id; during an upload, attach is disabled and the spinner shown.
void NoteEditorScreen::updateActions()
{
    const bool hasId = noteId().has_value();
    _graphAction->setVisible(hasId);
    _deleteAction->setVisible(hasId);
    _attachAction->setEnabled(!_uploading);
    _spinner->setVisible(_uploading);
}

void NoteEditorScreen::setUploading(bool on)
{
    _uploading = on;
    updateActions();
}

void NoteEditorScreen::setColor(const std::optional<QString> &color)
{
    _color = color;
    applyColour();
}

void NoteEditorScreen::setLink(const std::optional<NoteLink> &link)
{
    _noteLink = link;
    rebuildRows();
}

// The input is cleared even for empty text or an existing tag, so duplicates are dropped silently;
// the comparison is case-sensitive.
void NoteEditorScreen::addTag(const QString &text)
{
    const QString t = text.trimmed();
    _tagC->clear();
    if (t.isEmpty() || _tags.contains(t))
        return;
    _tags << t;
    rebuildRows();
}

void NoteEditorScreen::removeTag(const QString &tag)
{
    _tags.removeAll(tag);
    rebuildRows();
}

void NoteEditorScreen::rebuildRows()
{
    // The tag input is taken out first so clearLayout does not delete it, and it is put back after
    // the chips.
    _tagRow->layout()->removeWidget(_tagC);
    clearLayout(_tagRow);
    for (const QString &t : _tags) {
        // A chip and its close mark wrap together.
        auto *pair = new QWidget;
        auto *ph = new QHBoxLayout(pair);
        ph->setContentsMargins(0, 0, 0, 0);
        ph->setSpacing(0);
        auto *b = chip(t, QStringLiteral("tag:") + t);
        connect(b, &QPushButton::clicked, this,
                [this, t] { openGraph(QStringLiteral("tag"), Json(t.toStdString()), t); });
        auto *x = new IconButton(icon(QStringLiteral("close"), kTeal), QStringLiteral("Kaldır"));
        x->setObjectName(QStringLiteral("untag:") + t);
        x->setSide(22);
        x->setIconPx(14);
        x->setIconColor(kTeal);
        connect(x, &QAbstractButton::clicked, this, [this, t] {
            // Removal is queued because the click runs inside this button, which the rebuild
            // deletes; the rebuild waits until the handler has returned.
            QMetaObject::invokeMethod(
                this, [this, t] { removeTag(t); }, Qt::QueuedConnection);
        });
        ph->addWidget(b);
        ph->addWidget(x);
        _tagRow->layout()->addWidget(pair);
    }
    _tagRow->layout()->addWidget(_tagC);
    clearLayout(_suggestRow);
    int suggestions = 0;
    // Pool tags already on the note are skipped, and the row hides when none remain.
    for (const QString &t : tivu().noteTagPool) {
        if (_tags.contains(t))
            continue;
        auto *b = chip(t, QStringLiteral("suggest:") + t);
        connect(b, &QPushButton::clicked, this, [this, t] {
            QMetaObject::invokeMethod(
                this, [this, t] { addTag(t); }, Qt::QueuedConnection);
        });
        _suggestRow->layout()->addWidget(b);
        ++suggestions;
    }
    _suggestRow->setVisible(suggestions > 0);
    clearLayout(_linkRow);
    auto *row = static_cast<QHBoxLayout *>(_linkRow->layout());
    if (_noteLink) {
        // The icon follows the link kind: task, event, or a chat bubble for anything else.
        const QString ic = _noteLink->kind == QLatin1String("task")    ? QStringLiteral("check_circle")
                           : _noteLink->kind == QLatin1String("event") ? QStringLiteral("event")
                                                                       : QStringLiteral("chat_bubble");
        auto *b = chip(_noteLink->label, QStringLiteral("linkChip"));
        b->setIcon(icon(ic, kTeal));
        connect(b, &QPushButton::clicked, this, [this] { openLink(); });
        auto *x = new IconButton(icon(QStringLiteral("close"), kTeal), QStringLiteral("Kaldır"));
        x->setObjectName(QStringLiteral("unlink"));
        x->setSide(22);
        x->setIconPx(14);
        x->setIconColor(kTeal);
        connect(x, &QAbstractButton::clicked, this, [this] {
            QMetaObject::invokeMethod(
                this, [this] { setLink(std::nullopt); }, Qt::QueuedConnection);
        });
        row->addWidget(b);
        row->addWidget(x);
    } else {
        auto *add = new QPushButton(icon(QStringLiteral("link"), kTeal), QStringLiteral("Bağlantı ekle"));
        add->setObjectName(QStringLiteral("addLink"));
        add->setCursor(Qt::PointingHandCursor);
        add->setStyleSheet(
            QStringLiteral("QPushButton{color:#2FA39A;border:1px solid #2C4756;border-radius:8px;"
                           "padding:5px 12px;background:transparent;}"));
        connect(add, &QPushButton::clicked, this, [this] { openLinkPicker(); });
        row->addWidget(add);
    }
    row->addStretch();
}

void NoteEditorScreen::rebuildFiles()
{
    // Visibility is updated on every call, before the early return below.
    const QList<NoteFile> list = files();
    QList<qint64> ids;
    for (const NoteFile &f : list)
        ids << f.id;
    _filesRow->setVisible(!list.isEmpty());
    // Chips stay while the same files are listed, so thumbnails load once.
    if (ids == _shownFileIds)
        return;
    _shownFileIds = ids;
    clearLayout(_filesRow);
    for (const NoteFile &f : list) {
        auto *c = new AttachmentChip;
        c->setObjectName(QStringLiteral("attachment"));
        c->setProperty("fileId", f.id);
        c->setCursor(Qt::PointingHandCursor);
        setPlainToolTip(c, shownFileName(f.name));
        auto *h = new QHBoxLayout(c);
        h->setContentsMargins(0, 0, 0, 0);
        // Images get a 56 px square thumbnail fetched over HTTP. Other files get a chip with an
        // icon and the name elided in the middle at 110 px.
        if (isImageFile(f.name)) {
            c->setFixedSize(56, 56);
            auto *thumb = new QLabel;
            thumb->setObjectName(QStringLiteral("thumbnail"));
            thumb->setFixedSize(56, 56);
            thumb->setAlignment(Qt::AlignCenter);
            thumb->setStyleSheet(QStringLiteral("background:rgba(0,0,0,60);border-radius:6px;"));
            h->addWidget(thumb);
            const QUrl url = tivu().fileFull(f.url);
            auto broken = [thumb] {
                thumb->setPixmap(iconPixmap(QStringLiteral("broken_image"), QColor(0x9DB2BC), 28));
                thumb->setProperty("broken", true);
            };
            if (url.isEmpty()) {
                broken();
            } else {
                HttpClient::instance().get(url, thumb, [thumb, broken](const HttpResult &r) {
                    // Anything other than status 200 with decodable image data shows the
                    // broken-image icon.
                    const QImage img = r.status == 200 ? QImage::fromData(r.body) : QImage();
                    if (img.isNull())
                        broken();
                    else
                        thumb->setPixmap(cropped(img, 56));
                });
            }
        } else {
            c->setStyleSheet(
                QStringLiteral("QFrame#attachment{background:rgba(0,0,0,60);border-radius:8px;}"));
            h->setContentsMargins(8, 6, 10, 6);
            h->addWidget(iconLabel(QStringLiteral("insert_drive_file"), 18, kLight));
            auto *name = new PlainLabel;
            name->setStyleSheet(QStringLiteral("color:#E8F0F2;background:transparent;"));
            name->setText(name->fontMetrics().elidedText(shownFileName(f.name), Qt::ElideMiddle, 110));
            h->addWidget(name);
        }
        // The file is captured by value. A long press or right click asks the service to delete
        // the file from the note, with no confirmation.
        c->onTap = [this, f] { openAttachment(f); };
        const qint64 fileId = f.id;
        c->onLongPress = [this, fileId] {
            // The id is read again when this fires, and nothing happens if the note has none.
            if (const auto id = noteId())
                tivu().deleteNoteFile(*id, fileId);
        };
        _filesRow->layout()->addWidget(c);
    }
}

void NoteEditorScreen::openAttachment(const NoteFile &file)
{
    const QUrl url = tivu().fileFull(file.url);
    if (!isImageFile(file.name)) {
        // Fetched by the app and opened as a local copy: the address carries the
        // session token, which no browser or other program gets.
        downloadAndOpen(this, url, file.name);
        return;
    }
    // Images open in a zoom view inside a dialog. The view is the host size minus 80 px wide and
    // 200 px tall, at least 280 each way, so a 1000×800 host gives 920×600. A placeholder icon
    // shows until the download answers.
    OverlayHost *host = OverlayHost::of(this);
    if (!host)
        return;
    auto *view = new ZoomView;
    view->setObjectName(QStringLiteral("imageView"));
    view->setMinimumSize(std::max(280, host->width() - 80), std::max(280, host->height() - 200));
    view->scene()->addPixmap(iconPixmap(QStringLiteral("image"), QColor(0x9DB2BC), 48));
    if (url.isEmpty()) {
        view->setImage({});
    } else {
        HttpClient::instance().get(url, view, [view](const HttpResult &r) {
            view->setImage(r.status == 200 ? QImage::fromData(r.body) : QImage());
        });
    }
    showDialog(host, {}, view, {DialogButton(QStringLiteral("Kapat"))});
}

// Ignored while an upload runs. The guarded pointer covers an editor closed while the dialog is
// open, and only the first picked file is used.
void NoteEditorScreen::pickAndUploadFile()
{
    if (_uploading)
        return;
    QPointer<NoteEditorScreen> self(this);
    FileDialog::instance().pickFiles(window(), false, true, false, this, [self](QList<PickedFile> picked) {
        if (!self || picked.isEmpty())
            return;
        // The dialog reads no bytes of a file over its limit: say why nothing happens.
        if (picked.first().size > FileDialog::kMaxReadBytes) {
            showAppSnack(QStringLiteral("Dosya çok büyük (en fazla 200 MB)"));
            return;
        }
        // A file that is unread or empty is dropped without a message.
        if (!picked.first().bytes || picked.first().bytes->isEmpty())
            return;
        self->upload(picked.first());
    });
}

// Marks the upload as running, gets or creates the note id, then uploads to that note's upload
// address. Name and bytes are copied into the callbacks so they do not depend on the PickedFile.
// Failures stop the spinner and show a snack only while the editor is still shown.
void NoteEditorScreen::upload(const PickedFile &file)
{
    setUploading(true);
    QPointer<NoteEditorScreen> self(this);
    const QString name = file.name;
    const QByteArray bytes = *file.bytes;
    ensureSavedNote([self, name, bytes](std::optional<qint64> id) {
        if (!id) {
            if (self) {
                self->setUploading(false);
                if (self->isShown())
                    showAppSnack(QStringLiteral("Not kaydedilemedi, tekrar dener misin?"));
            }
            return;
        }
        // Bound to the client, not the editor: a closed editor lets the upload finish.
        HttpClient::instance().upload(
            tivu().noteUploadUrl(*id, name), bytes, "application/octet-stream", nullptr, {},
            [self](const HttpResult &r) {
                if (!self)
                    return;
                self->setUploading(false);
                QString failure;
                // Status 0 is described by networkFailureText, and any other status outside
                // 200–299 is shown by number, for example "HTTP 413".
                if (r.status == 0)
                    failure = networkFailureText(r);
                else if (r.status < 200 || r.status > 299)
                    failure = QStringLiteral("HTTP ") + QString::number(r.status);
                if (!failure.isEmpty() && self->isShown())
                    showAppSnack(QStringLiteral("Dosya yüklenemedi: ") + failure);
            },
            g_uploadStallMs);
    });
}

// Passes the note id to then: at once if it is known, or else after adding the note from the
// current text and waiting through PendingNote. Blank text is sent with the title "Not", so a
// blank editor with an upload creates a note titled "Not" with an empty body.
void NoteEditorScreen::ensureSavedNote(std::function<void(std::optional<qint64>)> then)
{
    if (const auto id = noteId()) {
        then(*id);
        return;
    }
    // Ids known before the add let PendingNote tell the new note from existing ones.
    QSet<qint64> before;
    for (const Note &n : tivu().notes)
        before.insert(n.id);
    const QString title = _titleC->text().trimmed();
    const QString bodyText = _bodyC->toPlainText().trimmed();
    const QString sentTitle = title.isEmpty() && bodyText.isEmpty() ? QStringLiteral("Not") : title;
    tivu().addNote(sentTitle, bodyText, _tags, _color, _noteLink);
    QPointer<NoteEditorScreen> self(this);
    // On success the editor adopts the note: noteId() returns its id, _saved is set, graph and
    // delete appear and the file chips reload. then runs even if the editor is gone, so the upload
    // can still go ahead.
    _pending = new PendingNote(before, [self, then = std::move(then)](std::optional<Note> note) {
        if (self && note) {
            self->_created = note;
            self->_saved = true;
            self->updateActions();
            self->rebuildFiles();
        }
        then(note ? std::optional(note->id) : std::nullopt);
    });
    _pending->sent = std::pair(sentTitle, bodyText);
}

// Opens a sheet of chats, tasks and events; choosing one sets the link and closes the sheet. Its
// height runs from 60% to 90% of the host with a 300 px floor, so an 800 px host gives 480 to 720.
void NoteEditorScreen::openLinkPicker()
{
    OverlayHost *host = OverlayHost::of(this);
    if (!host)
        return;
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("linkPicker"));
    content->setMinimumHeight(std::max(300, host->height() * 6 / 10));
    content->setMaximumHeight(std::max(300, host->height() * 9 / 10));
    auto *v = new QVBoxLayout(content);
    v->setContentsMargins(8, 12, 8, 8);
    auto *title = new QLabel(QStringLiteral("Bağlantı ekle"));
    title->setStyleSheet(QStringLiteral("font-weight:bold;font-size:16px;color:#E8F0F2;padding-left:8px;"));
    v->addWidget(title);
    auto *scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    auto *list = new QWidget;
    auto *lv = new QVBoxLayout(list);
    lv->setContentsMargins(0, 0, 0, 0);
    lv->setSpacing(0);
    scroll->setWidget(list);
    v->addWidget(scroll, 1);

    QPointer<NoteEditorScreen> self(this);
    // Captures only the guarded editor, the list and its layout, so it can still run from the
    // timer after the editor has closed.
    auto rebuild = [self, list, lv] {
        clearLayout(list);
        auto section = [lv](const QString &text) {
            auto *l = new QLabel(text);
            l->setObjectName(QStringLiteral("pickerSection"));
            l->setStyleSheet(
                QStringLiteral("color:#9DB2BC;font-size:11px;font-weight:bold;padding:10px 8px 2px 8px;"));
            lv->addWidget(l);
        };
        auto row = [self, lv](const QString &ic, const QString &text, NoteLink link) {
            auto *r = new ActionRow(icon(ic), text);
            r->setObjectName(QStringLiteral("pickerRow"));
            QObject::connect(r, &QAbstractButton::clicked, r, [self, link] {
                if (!self)
                    return;
                self->setLink(link);
                if (self->_picker)
                    self->_picker->close();
            });
            lv->addWidget(r);
        };
        const TivuService &s = tivu();
        if (!s.contacts.isEmpty() || !s.groups.isEmpty() || !s.channels.isEmpty()) {
            section(QStringLiteral("Sohbet"));
            for (const Chat &c : s.contacts)
                row(QStringLiteral("person"), c.name,
                    NoteLink{QStringLiteral("chat"), QStringLiteral("direct"), c.chatId, c.name});
            for (const Chat &g : s.groups)
                row(QStringLiteral("groups"), g.name,
                    NoteLink{QStringLiteral("chat"), QStringLiteral("group"), g.chatId, g.name});
            // Channels are stored with chat kind "group", the same as groups.
            for (const Chat &g : s.channels)
                row(QStringLiteral("campaign"), g.name,
                    NoteLink{QStringLiteral("chat"), QStringLiteral("group"), g.chatId, g.name});
        }
        if (!s.tasks.isEmpty()) {
            section(QStringLiteral("Görev"));
            for (const Task &t : s.tasks)
                row(QStringLiteral("check_circle"), t.title,
                    NoteLink{QStringLiteral("task"), std::nullopt, t.id, t.title});
        }
        if (!s.events.isEmpty()) {
            section(QStringLiteral("Etkinlik"));
            for (const CalEvent &e : s.events)
                row(QStringLiteral("event"), e.title,
                    NoteLink{QStringLiteral("event"), std::nullopt, e.id, e.title});
        }
        // No rows means contacts, groups, channels, tasks and events are all empty.
        if (lv->count() == 0) {
            auto *none = new QLabel(QStringLiteral("Bağlanacak bir sohbet/görev/etkinlik yok"));
            none->setObjectName(QStringLiteral("pickerEmpty"));
            none->setStyleSheet(QStringLiteral("color:#9DB2BC;padding:16px 8px;"));
            lv->addWidget(none);
        }
        lv->addStretch();
    };
    rebuild();
    // The timer and the delta connection both hang on the sheet content, so they go away with the
    // sheet.
    auto *soon = new QTimer(content);
    soon->setSingleShot(true);
    soon->setInterval(0);
    connect(soon, &QTimer::timeout, content, rebuild);
    // Contact and group deltas count too, because the chat rows come from the service's contacts,
    // groups and channels.
    connect(&tivu(), &TivuService::delta, content, [soon](const ServiceDelta &what) {
        if (what.touchesList(ServiceDelta::Workspace | ServiceDelta::Contacts | ServiceDelta::Groups))
            soon->start();
    });
    _picker = showSheet(host, content);
}

// A chat link pushes a ChatScreen, with the kind defaulting to direct. Tasks and events go through
// the registered workspace targets and do nothing if none is set. An event not among the loaded
// events opens the calendar with no day.
void NoteEditorScreen::openLink()
{
    if (!_noteLink)
        return;
    const NoteLink link = *_noteLink;
    Navigator *nav = navigatorOf(this);
    if (link.kind == QLatin1String("chat")) {
        if (nav)
            nav->push(new ChatScreen(
                Chat(link.chatKind.value_or(QStringLiteral("direct")), link.refId, link.label)));
    } else if (link.kind == QLatin1String("task")) {
        if (workspaceTargets().tasks)
            workspaceTargets().tasks(this);
    } else if (link.kind == QLatin1String("event")) {
        std::optional<QDateTime> day;
        for (const CalEvent &e : tivu().events)
            if (e.id == link.refId) {
                // startAt is read as milliseconds since the epoch.
                day = QDateTime::fromMSecsSinceEpoch(e.startAt);
                break;
            }
        if (workspaceTargets().calendar)
            workspaceTargets().calendar(this, day);
    }
}

// Does nothing when no navigator is found.
void NoteEditorScreen::openGraph(const QString &kind, const Json &refId, const QString &title)
{
    if (Navigator *nav = navigatorOf(this))
        nav->push(new GraphScreen(kind, refId, title));
}

// Returns false only when the service is offline and something still needs sending. Returning true
// marks the editor done, so later calls, including the destructor's, return at once.
bool NoteEditorScreen::save()
{
    if (_done)
        return true;
    // A tag typed but not confirmed with Enter counts as added.
    QStringList tags = _tags;
    if (const QString typed = _tagC->text().trimmed(); !typed.isEmpty() && !tags.contains(typed))
        tags << typed;
    const NoteDraft draft{_titleC->text(), _bodyC->toPlainText(), _color, _pinned, tags, _noteLink};
    // The opened note takes precedence over one created here.
    const std::optional<Note> stored = _note ? _note : _created;
    if (!stored) {
        // Left while the note created for an upload is still on its way: its
        // add has gone out, so the last edits follow it once it appears.
        // Offline the note may never appear, so the editor stays.
        if (_pending) {
            if (!tivu().connected)
                return false;
            _pending->leftDraft = draft;
            _done = true;
            return true;
        }
        const QString title = draft.title.trimmed();
        const QString bodyText = draft.body.trimmed();
        // An editor already saved, or blank text, sends nothing, and both count as done.
        if (_saved || (title.isEmpty() && bodyText.isEmpty())) {
            _done = _saved = true;
            return true;
        }
        if (!tivu().connected)
            return false;
        QSet<qint64> before;
        for (const Note &n : tivu().notes)
            before.insert(n.id);
        // Sends the trimmed title and body in full; an existing note goes through noteChange
        // instead.
        tivu().addNote(title, bodyText, tags, _color, _noteLink);
        // "noteAdd" carries no pin: an update brings it once the note is listed.
        if (_pinned) {
            // The follower is parented to the service and deletes itself when finished. It waits
            // for a new note holding exactly this title and body, then applies the draft, which
            // carries the pin.
            auto *follow = new PendingNote(before, [](std::optional<Note>) {});
            // Another device's new note must never receive this one's fields.
            follow->sent = std::pair(title, bodyText);
            follow->strict = true;
            follow->leftDraft = draft;
            follow->quiet = true;
        }
        _done = _saved = true;
        return true;
    }
    // Only differing fields are sent; with no difference the editor closes even offline.
    const std::optional<NoteUpdate> change = noteChange(*stored, draft);
    if (change) {
        if (!tivu().connected)
            return false;
        tivu().updateNote(stored->id, *change);
    }
    _done = _saved = true;
    return true;
}

void NoteEditorScreen::leave()
{
    // Every back press that cannot save says so and keeps the editor; a
    // second one soon after the warning leaves, losing the text knowingly.
    if (!save()) {
        const qint64 now = clock().elapsedMs();
        // With kLeaveAgainMs at N, a press at time t warns. A press at t+N or sooner leaves
        // unsaved, and a later one warns again.
        if (!_warnedAt || now - *_warnedAt > kLeaveAgainMs) {
            _warnedAt = now;
            showAppSnack(QStringLiteral("Bağlantı yok — not kaydedilmedi"));
            return;
        }
    }
    // Setting _done turns the destructor's save() into a no-op, so an unsaved draft is not
    // retried.
    _done = true;
    finish();
}

// Marks the editor done before deleting, so the destructor sends no edits for a deleted note;
// without an id nothing happens.
void NoteEditorScreen::deleteNote()
{
    const std::optional<qint64> id = noteId();
    if (!id)
        return;
    _done = _saved = true;
    tivu().deleteNote(*id);
    finish();
}

} // namespace tivu

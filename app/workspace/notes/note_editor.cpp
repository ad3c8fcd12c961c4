/*
 * Builds the screen that edits an existing note or composes a new one; openNoteEditor opens it
 * from any widget by pushing it on the nearest navigator up the parent chain. Title, body, colour,
 * pin, tags and link stay in widgets and fields until save sends them in one add or update. Save
 * runs from leave and again from the destructor, and _done lets it take effect once. Offline, save
 * returns false and leave keeps the editor open. Workspace deltas rebuild the tag, suggestion,
 * link and file rows on the next event loop pass.
 */
#include "workspace/notes/note_editor.h"

#include "core/app_snack.h"
#include "core/clock.h"
#include "core/service/tivu_service.h"
#include "messaging/messaging_texts.h"
#include "ui/buttons/icon_button.h"
#include "ui/frame/app_bar.h"
#include "ui/frame/frame_texts.h"
#include "ui/frame/navigator.h"
#include "ui/frame/window_layer.h"
#include "ui/scaffolds/flow_layout.h"
#include "ui/scaffolds/scaffolds_texts.h"
#include "ui/style/icons.h"
#include "ui/style/palette.h"
#include "ui/style/scale.h"
#include "ui/widgets/spinner.h"
#include "workspace/graph/graph_screen.h"
#include "workspace/graph/graph_texts.h"
#include "workspace/notes/note_editor_kit.h"
#include "workspace/notes/notes_logic.h"
#include "workspace/notes/notes_texts.h"
#include "workspace/notes/pending_note.h"
#include "workspace/page_navigator.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSet>
#include <QVBoxLayout>

namespace tivu
{

std::optional<Note> NoteEditorScreen::newestCopyOf(qint64 id, const std::optional<Note> &fallback)
{
    const TivuService &s = tivu();
    // Searches the service's note list, note search results, linked notes and universal search
    // notes; newestCopy chooses among the copies found and otherwise returns fallback.
    return newestCopy(id, {&s.notes, &s.noteSearchResults, &s.linkedNotes, &s.searchResults.notes}, fallback);
}

void NoteEditorScreen::setTimings(int createWaitMs, int uploadStallMs)
{
    // These are static, so the values apply to every editor, including those already open.
    _createWaitMs = createWaitMs;
    _uploadStallMs = uploadStallMs;
}

bool openNoteEditor(QWidget *from, qint64 noteId, const std::optional<Note> &fallback)
{
    const std::optional<Note> note = NoteEditorScreen::newestCopyOf(noteId, fallback);
    if (!note) {
        showAppSnack(graphtexts::noteNotFound());
        return false;
    }
    // Walks up from from: a Page supplies its navigator and a Navigator is used itself. A Page
    // without a navigator lets the walk go on; with no navigator at all the note is found but no
    // editor opens.
    for (QWidget *w = from; w; w = w->parentWidget()) {
        Navigator *nav = nullptr;
        if (auto *p = qobject_cast<Page *>(w))
            nav = p->navigator();
        else
            nav = qobject_cast<Navigator *>(w);
        if (nav) {
            nav->push(new NoteEditorScreen(note));
            return true;
        }
    }
    return false;
}

NoteEditorScreen::NoteEditorScreen(const std::optional<Note> &note, QWidget *parent)
    : Page(parent), _note(note)
{
    // A new note (nullopt) starts uncoloured, unpinned, untagged and unlinked.
    if (note) {
        _color = note->color;
        _pinned = note->pinned;
        _tags = note->tags;
        _noteLink = note->link;
    }
    // Leaving runs through leave(), so an offline save can keep the editor open.
    setBackEnabled(false);
    auto *backBtn = new IconButton(icon(QStringLiteral("arrow_back")), frametexts::back());
    backBtn->setObjectName(QStringLiteral("editorBack"));
    connect(backBtn, &QAbstractButton::clicked, this, &NoteEditorScreen::leave);
    setLeadingWidget(backBtn);

    _spinner = new Spinner(18);
    _spinner->setObjectName(QStringLiteral("uploadSpinner"));
    _spinner->setColor(palette::primary);
    _spinner->hide();
    addActionWidget(_spinner);
    // Opens the knowledge graph of this note under the title as currently typed; it does nothing
    // until the note has an id.
    _graphAction = addAction(icon(QStringLiteral("hub")), messagingtexts::knowledgeGraph(), [this] {
        if (const auto id = noteId())
            openGraph(QStringLiteral("note"), Json(*id), _titleC->text().trimmed());
    });
    _graphAction->setObjectName(QStringLiteral("graphAction"));
    _attachAction = addAction(icon(QStringLiteral("attach_file")), notestexts::attachFile(),
                              [this] { pickAndUploadFile(); });
    _attachAction->setObjectName(QStringLiteral("attachAction"));
    auto *pin = addAction(icon(QStringLiteral("push_pin"), _pinned ? palette::secondary : palette::onSurface),
                          notestexts::pin(), {});
    pin->setObjectName(QStringLiteral("pinAction"));
    // The pin only flips local state and its icon; it is sent with the rest when the editor is
    // left.
    connect(pin, &QAbstractButton::clicked, this, [this, pin] {
        _pinned = !_pinned;
        pin->setIcon(icon(QStringLiteral("push_pin"), _pinned ? palette::secondary : palette::onSurface));
    });
    auto *palette = addAction(icon(QStringLiteral("palette")), notestexts::colour(), {});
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
        menu->addAction(swatch(notBg(std::nullopt)), notestexts::noColour(), this,
                        [this] { setColor(std::nullopt); });
        for (const NoteColour &c : noteColours())
            menu->addAction(swatch(c.background), c.label, this, [this, name = c.name] { setColor(name); });
        popupInWindow(menu, palette->mapToGlobal(QPoint(0, palette->height())));
    });
    _deleteAction =
        addAction(icon(QStringLiteral("delete")), scaffoldstexts::deleteAction(), [this] { deleteNote(); });
    _deleteAction->setObjectName(QStringLiteral("deleteAction"));

    auto *v = new QVBoxLayout(body());
    v->setContentsMargins(kit::space::ml, kit::space::s, kit::space::ml, kit::space::m);
    _titleC = new QLineEdit(note ? note->title : QString());
    _titleC->setPlaceholderText(notestexts::titleHint());
    _titleC->setStyleSheet(
        QStringLiteral("font-size:18px;font-weight:bold;background:transparent;border:none;"));
    v->addWidget(_titleC);
    _bodyC = new QPlainTextEdit(note ? note->body : QString());
    _bodyC->setPlaceholderText(notestexts::bodyHint());
    _bodyC->setStyleSheet(QStringLiteral("background:transparent;border:none;"));
    v->addWidget(_bodyC, 1);

    _filesRow = new QWidget;
    _filesRow->setObjectName(QStringLiteral("filesRow"));
    new FlowLayout(_filesRow);
    v->addWidget(_filesRow);

    // The tag chips and the input after them wrap as one row.
    _tagRow = new QWidget;
    _tagRow->setObjectName(QStringLiteral("tagRow"));
    new FlowLayout(_tagRow);
    _tagC = new QLineEdit;
    _tagC->setFixedWidth(120);
    _tagC->setPlaceholderText(notestexts::addTag());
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

    // Several deltas in one event loop turn restart the same zero-interval timer, so the rows are
    // rebuilt once.
    _rebuildSoon.setSingleShot(true);
    _rebuildSoon.setInterval(0);
    connect(&_rebuildSoon, &QTimer::timeout, this, [this] {
        rebuildRows();
        rebuildFiles();
    });
    connect(&tivu(), &TivuService::delta, this, [this](const ServiceDelta &what) {
        if (what.touchesList(ServiceDelta::Workspace))
            _rebuildSoon.start();
    });
    tivu().loadNoteTagPool();
    tivu().loadTasks();
    tivu().loadEvents();
    // The rows are built now from what the service already holds, and again through _rebuildSoon
    // when a workspace delta arrives.
    applyColour();
    updateActions();
    rebuildRows();
    rebuildFiles();
}

// Closed by any other means (the stack replaced, sign-out): the save still runs once.
NoteEditorScreen::~NoteEditorScreen()
{
    // After leave or deleteNote, _done makes this save a no-op; otherwise, edits still go out here
    // when online.
    save();
    // _picker is a QPointer, so an overlay already deleted reads as null.
    if (_picker)
        _picker->close();
}

void NoteEditorScreen::keyPressEvent(QKeyEvent *e)
{
    // Escape and Alt+Left take the same path as the back button, including the offline warning.
    if (e->key() == Qt::Key_Escape || (e->key() == Qt::Key_Left && e->modifiers() == Qt::AltModifier)) {
        leave();
        return;
    }
    Page::keyPressEvent(e);
}

std::optional<qint64> NoteEditorScreen::noteId() const
{
    // An opened note's own id comes first; a new note gains one only once _created is set.
    if (_note)
        return _note->id;
    if (_created)
        return _created->id;
    return std::nullopt;
}

QList<NoteFile> NoteEditorScreen::files() const
{
    const std::optional<qint64> id = noteId();
    if (!id)
        return {};
    // The copy in the service's notes list wins over the local one; the local copy serves while
    // the note is not listed.
    for (const Note &n : tivu().notes)
        if (n.id == *id)
            return n.files;
    return _created ? _created->files : _note->files;
}

void NoteEditorScreen::applyColour()
{
    body()->setAttribute(Qt::WA_StyledBackground, true);
    body()->setObjectName(QStringLiteral("editorBody"));
    // The body and, through eventFilter, the app bar are both painted in notBg(_color), so the
    // note's colour fills the whole screen.
    body()->setStyleSheet(QStringLiteral("#editorBody{background:%1;}").arg(notBg(_color).name()));
    // The bar paints its own surface colour: the note's colour is painted in its place.
    appBar()->removeEventFilter(this);
    appBar()->installEventFilter(this);
    appBar()->update();
    update();
}

bool NoteEditorScreen::eventFilter(QObject *o, QEvent *e)
{
    if (o == appBar() && e->type() == QEvent::Paint) {
        // Consuming the paint event skips the bar's own painting; its buttons are child widgets
        // and still paint on top.
        QPainter p(appBar());
        p.fillRect(appBar()->rect(), notBg(_color));
        return true;
    }
    return Page::eventFilter(o, e);
}

void NoteEditorScreen::updateActions()
{
    const bool hasId = noteId().has_value();
    // Graph and delete need an id, so a new note hides them; while an upload runs, attaching is
    // disabled and the spinner shows.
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

void NoteEditorScreen::addTag(const QString &text)
{
    // The input is cleared even when the tag is rejected: "  work " becomes "work", and an empty
    // or already present tag is dropped.
    const QString t = text.trimmed();
    _tagC->clear();
    if (t.isEmpty() || _tags.contains(t))
        return;
    _tags << t;
    rebuildRows();
}

void NoteEditorScreen::removeTag(const QString &tag)
{
    // removeAll drops every copy of the tag.
    _tags.removeAll(tag);
    rebuildRows();
}

void NoteEditorScreen::rebuildRows()
{
    // The input is taken out of the layout first and added back after the chips, so it always ends
    // the wrapping row.
    _tagRow->layout()->removeWidget(_tagC);
    note_editor_kit::clearRow(_tagRow);
    for (const QString &t : _tags) {
        // A chip and its close mark wrap together.
        auto *pair = new QWidget;
        auto *ph = new QHBoxLayout(pair);
        ph->setContentsMargins(0, 0, 0, 0);
        ph->setSpacing(0);
        auto *b = note_editor_kit::chip(t, QStringLiteral("tag:") + t);
        connect(b, &QPushButton::clicked, this,
                [this, t] { openGraph(QStringLiteral("tag"), Json(t.toStdString()), t); });
        auto *x = new IconButton(icon(QStringLiteral("close"), palette::primary), notestexts::removeTag());
        x->setObjectName(QStringLiteral("untag:") + t);
        x->setSide(22);
        x->setIconPx(14);
        x->setIconColor(palette::primary);
        // The removal is queued, so the row holding the clicked button is rebuilt only after its
        // click handler has returned.
        connect(x, &QAbstractButton::clicked, this, [this, t] {
            QMetaObject::invokeMethod(
                this, [this, t] { removeTag(t); }, Qt::QueuedConnection);
        });
        ph->addWidget(b);
        ph->addWidget(x);
        _tagRow->layout()->addWidget(pair);
    }
    _tagRow->layout()->addWidget(_tagC);
    note_editor_kit::clearRow(_suggestRow);
    int suggestions = 0;
    // Suggestions are the service's tag pool minus the tags already on the note; the row hides
    // when none are left.
    for (const QString &t : tivu().noteTagPool) {
        if (_tags.contains(t))
            continue;
        auto *b = note_editor_kit::chip(t, QStringLiteral("suggest:") + t);
        // Queued for the same reason: addTag rebuilds the row this chip sits in.
        connect(b, &QPushButton::clicked, this, [this, t] {
            QMetaObject::invokeMethod(
                this, [this, t] { addTag(t); }, Qt::QueuedConnection);
        });
        _suggestRow->layout()->addWidget(b);
        ++suggestions;
    }
    _suggestRow->setVisible(suggestions > 0);
    rebuildLinkRow();
}

void NoteEditorScreen::openGraph(const QString &kind, const Json &refId, const QString &title)
{
    if (Navigator *nav = pageNavigatorOf(this))
        nav->push(new GraphScreen(kind, refId, title));
}

bool NoteEditorScreen::save()
{
    // leave, deleteNote and the destructor can each reach here; _done makes the save run once.
    if (_done)
        return true;
    // A tag typed but not confirmed with Enter counts as added.
    QStringList tags = _tags;
    if (const QString typed = _tagC->text().trimmed(); !typed.isEmpty() && !tags.contains(typed))
        tags << typed;
    const NoteDraft draft{_titleC->text(), _bodyC->toPlainText(), _color, _pinned, tags, _noteLink};
    // The note as opened wins over one this editor created for an upload.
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
        // A new note with blank title and body sends nothing and counts as saved, as does a later
        // save after one has already added the note.
        if (_saved || (title.isEmpty() && bodyText.isEmpty())) {
            _done = _saved = true;
            return true;
        }
        if (!tivu().connected)
            return false;
        // Snapshot of the ids listed before the add, handed to PendingNote together with the title
        // and body sent.
        QSet<qint64> before;
        for (const Note &n : tivu().notes)
            before.insert(n.id);
        tivu().addNote(title, bodyText, tags, _color, _noteLink);
        // "noteAdd" carries no pin: an update brings it once the note is listed.
        if (_pinned) {
            auto *follow = new PendingNote(
                before, [](std::optional<Note>) {}, _createWaitMs);
            // Another device's new note must never receive this one's fields.
            follow->sent = std::pair(title, bodyText);
            follow->strict = true;
            follow->leftDraft = draft;
            follow->quiet = true;
        }
        _done = _saved = true;
        return true;
    }
    // noteChange yields nothing when the draft matches the stored note, so leaving an unchanged
    // note succeeds even offline.
    const std::optional<NoteUpdate> change = noteChange(*stored, draft);
    if (change) {
        // Offline, nothing is sent and _done stays false, so a later leave or the destructor tries
        // again.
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
        // Example with kLeaveAgainMs 3000: after a warning at 10 000 ms, a back press at 12 000 ms
        // leaves, while one at 14 000 ms warns again and restarts the window.
        if (!_warnedAt || now - *_warnedAt > kLeaveAgainMs) {
            _warnedAt = now;
            showAppSnack(notestexts::offlineNotSaved());
            return;
        }
    }
    // Set here too because a failed save left it false; the destructor's save then does nothing,
    // and the unsaved text is dropped.
    _done = true;
    finish();
}

void NoteEditorScreen::deleteNote()
{
    const std::optional<qint64> id = noteId();
    // A note that has never been sent has no id and nothing to delete.
    if (!id)
        return;
    // Marked done and saved before the delete goes out, so no later save sends an update for the
    // deleted note.
    _done = _saved = true;
    tivu().deleteNote(*id);
    finish();
}

} // namespace tivu

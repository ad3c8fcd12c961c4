#include "workspace/note_editor.h"

#include "core/app_snack.h"
#include "core/tivu_service.h"
#include "ui/app_bar.h"
#include "ui/icon_button.h"
#include "ui/icons.h"
#include "ui/navigator.h"
#include "ui/palette.h"
#include "workspace/notes_logic.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace tivu
{

namespace
{

void clearLayout(QWidget *w)
{
    if (QLayout *l = w->layout()) {
        while (QLayoutItem *it = l->takeAt(0)) {
            delete it->widget();
            delete it;
        }
    }
}

QPushButton *chip(const QString &text, const QString &name)
{
    auto *b = new QPushButton(text);
    b->setObjectName(name);
    b->setCursor(Qt::PointingHandCursor);
    b->setStyleSheet(QStringLiteral("QPushButton{background:rgba(0,0,0,50);color:#2FA39A;border-radius:12px;"
                                    "padding:3px 10px;}"));
    return b;
}

} // namespace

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

    auto *pin = addAction(icon(QStringLiteral("push_pin"), _pinned ? QColor(0xE57A35) : QColor(0xE8F0F2)),
                          QStringLiteral("Sabitle"), {});
    pin->setObjectName(QStringLiteral("pinAction"));
    connect(pin, &QAbstractButton::clicked, this, [this, pin] {
        _pinned = !_pinned;
        pin->setIcon(icon(QStringLiteral("push_pin"), _pinned ? QColor(0xE57A35) : QColor(0xE8F0F2)));
    });
    auto *palette = addAction(icon(QStringLiteral("palette")), QStringLiteral("Renk"), {});
    connect(palette, &QAbstractButton::clicked, this, [this, palette] {
        QMenu menu(this);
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
        menu.addAction(swatch(notBg(std::nullopt)), QStringLiteral("Renksiz"), this,
                       [this] { setColor(std::nullopt); });
        for (const NoteColour &c : noteColours())
            menu.addAction(swatch(c.background), c.label, this, [this, name = c.name] { setColor(name); });
        menu.exec(palette->mapToGlobal(QPoint(0, palette->height())));
    });
    if (note) {
        auto *del =
            addAction(icon(QStringLiteral("delete")), QStringLiteral("Sil"), [this] { deleteNote(); });
        del->setObjectName(QStringLiteral("deleteAction"));
    }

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

    auto *tagLine = new QWidget;
    auto *tl = new QHBoxLayout(tagLine);
    tl->setContentsMargins(0, 0, 0, 0);
    _tagRow = new QWidget;
    new QHBoxLayout(_tagRow);
    _tagRow->layout()->setContentsMargins(0, 0, 0, 0);
    tl->addWidget(_tagRow);
    _tagC = new QLineEdit;
    _tagC->setFixedWidth(120);
    _tagC->setPlaceholderText(QStringLiteral("+ etiket"));
    connect(_tagC, &QLineEdit::returnPressed, this, [this] { addTag(_tagC->text()); });
    tl->addWidget(_tagC);
    tl->addStretch();
    v->addWidget(tagLine);
    _suggestRow = new QWidget;
    new QHBoxLayout(_suggestRow);
    _suggestRow->layout()->setContentsMargins(0, 0, 0, 0);
    v->addWidget(_suggestRow);
    _linkRow = new QWidget;
    new QHBoxLayout(_linkRow);
    _linkRow->layout()->setContentsMargins(0, 0, 0, 0);
    v->addWidget(_linkRow);

    // The list events do not mark what they touched in delta(), so every change
    // notification schedules one rebuild for the turn.
    _rebuildSoon.setSingleShot(true);
    _rebuildSoon.setInterval(0);
    connect(&_rebuildSoon, &QTimer::timeout, this, [this] { rebuildRows(); });
    connect(&tivu(), &TivuService::changed, &_rebuildSoon, qOverload<>(&QTimer::start));
    connect(&tivu(), &TivuService::delta, this, [this](const ServiceDelta &what) {
        if (what.touchesList(ServiceDelta::Workspace))
            _rebuildSoon.start();
    });
    tivu().loadNoteTagPool();
    tivu().loadTasks();
    tivu().loadEvents();
    applyColour();
    rebuildRows();
}

// Closed by any other means (the stack replaced, sign-out): the save still runs once.
NoteEditorScreen::~NoteEditorScreen()
{
    save();
}

void NoteEditorScreen::keyPressEvent(QKeyEvent *e)
{
    if (e->key() == Qt::Key_Escape || (e->key() == Qt::Key_Left && e->modifiers() == Qt::AltModifier)) {
        leave();
        return;
    }
    Page::keyPressEvent(e);
}

void NoteEditorScreen::applyColour()
{
    const QString bg = notBg(_color).name();
    for (QWidget *w : {static_cast<QWidget *>(body()), static_cast<QWidget *>(appBar())}) {
        w->setAttribute(Qt::WA_StyledBackground, true);
        w->setObjectName(w == body() ? QStringLiteral("editorBody") : QStringLiteral("editorBar"));
        w->setStyleSheet(QStringLiteral("#%1{background:%2;}").arg(w->objectName(), bg));
    }
    update();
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
    clearLayout(_tagRow);
    for (const QString &t : _tags) {
        auto *b = chip(t + QStringLiteral("  ✕"), QStringLiteral("tag:") + t);
        connect(b, &QPushButton::clicked, this, [this, t] {
            QMetaObject::invokeMethod(
                this, [this, t] { removeTag(t); }, Qt::QueuedConnection);
        });
        _tagRow->layout()->addWidget(b);
    }
    clearLayout(_suggestRow);
    int suggestions = 0;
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
    static_cast<QHBoxLayout *>(_suggestRow->layout())->addStretch();
    _suggestRow->setVisible(suggestions > 0);
    clearLayout(_linkRow);
    if (_noteLink) {
        const QString ic = _noteLink->kind == QLatin1String("task")    ? QStringLiteral("check_circle")
                           : _noteLink->kind == QLatin1String("event") ? QStringLiteral("event")
                                                                       : QStringLiteral("chat_bubble");
        auto *b = chip(_noteLink->label + QStringLiteral("  ✕"), QStringLiteral("linkChip"));
        b->setIcon(icon(ic, QColor(0x2FA39A)));
        connect(b, &QPushButton::clicked, this, [this] {
            QMetaObject::invokeMethod(
                this, [this] { setLink(std::nullopt); }, Qt::QueuedConnection);
        });
        _linkRow->layout()->addWidget(b);
    }
    static_cast<QHBoxLayout *>(_linkRow->layout())->addStretch();
}

bool NoteEditorScreen::save()
{
    if (_saved)
        return true;
    const NoteDraft draft{_titleC->text(), _bodyC->toPlainText(), _color, _pinned, _tags, _noteLink};
    if (!_note) {
        const QString title = draft.title.trimmed();
        const QString bodyText = draft.body.trimmed();
        if (title.isEmpty() && bodyText.isEmpty()) {
            _saved = true;
            return true;
        }
        if (!tivu().connected)
            return false;
        tivu().addNote(title, bodyText, _tags, _color, _noteLink);
        _saved = true;
        return true;
    }
    const std::optional<NoteUpdate> change = noteChange(*_note, draft);
    if (change) {
        if (!tivu().connected)
            return false;
        tivu().updateNote(_note->id, *change);
    }
    _saved = true;
    return true;
}

void NoteEditorScreen::leave()
{
    // A second leave after the offline warning goes whatever happens, so the
    // user is never kept in the editor.
    if (!save() && !_warnedOffline) {
        _warnedOffline = true;
        showAppSnack(QStringLiteral("Bağlantı yok — not kaydedilmedi"));
        return;
    }
    finish();
}

void NoteEditorScreen::deleteNote()
{
    if (!_note)
        return;
    _saved = true;
    tivu().deleteNote(_note->id);
    finish();
}

} // namespace tivu

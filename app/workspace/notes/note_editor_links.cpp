// The note editor's link: the chip of the chat, task or event the note is
// linked to, the sheet that picks one, and opening it.
#include "workspace/notes/note_editor.h"

#include "core/service/tivu_service.h"
#include "messaging/chat/chat_screen.h"
#include "ui/buttons/icon_button.h"
#include "ui/frame/navigator.h"
#include "ui/frame/overlay_host.h"
#include "ui/frame/routes.h"
#include "ui/scaffolds/dialogs.h"
#include "ui/style/icons.h"
#include "ui/style/palette.h"
#include "ui/style/scale.h"
#include "ui/widgets/action_row.h"
#include "workspace/notes/note_editor_kit.h"
#include "workspace/notes/notes_texts.h"
#include "workspace/page_navigator.h"
#include "workspace/workspace_style.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace tivu
{

// Stores the link and then calls rebuildRows.
void NoteEditorScreen::setLink(const std::optional<NoteLink> &link)
{
    _noteLink = link;
    rebuildRows();
}

// Shows either the linked item's chip with an unlink button, or an add-link button. The trailing
// stretch keeps them on the left.
void NoteEditorScreen::rebuildLinkRow()
{
    note_editor_kit::clearRow(_linkRow);
    // Assumes _linkRow was given a QHBoxLayout.
    auto *row = static_cast<QHBoxLayout *>(_linkRow->layout());
    if (_noteLink) {
        // "task" maps to check_circle and "event" to event; any other kind, chat included, maps to
        // chat_bubble.
        const QString ic = _noteLink->kind == QLatin1String("task")    ? QStringLiteral("check_circle")
                           : _noteLink->kind == QLatin1String("event") ? QStringLiteral("event")
                                                                       : QStringLiteral("chat_bubble");
        auto *b = note_editor_kit::chip(_noteLink->label, QStringLiteral("linkChip"));
        b->setIcon(icon(ic, palette::primary));
        connect(b, &QPushButton::clicked, this, [this] { openLink(); });
        auto *x = new IconButton(icon(QStringLiteral("close"), palette::primary), notestexts::removeTag());
        x->setObjectName(QStringLiteral("unlink"));
        x->setSide(22);
        x->setIconPx(14);
        x->setIconColor(palette::primary);
        // Queued, because setLink rebuilds this row and deletes the very button whose click signal
        // is still running.
        connect(x, &QAbstractButton::clicked, this, [this] {
            QMetaObject::invokeMethod(
                this, [this] { setLink(std::nullopt); }, Qt::QueuedConnection);
        });
        row->addWidget(b);
        row->addWidget(x);
    } else {
        auto *add = new QPushButton(icon(QStringLiteral("link"), palette::primary), notestexts::addLink());
        add->setObjectName(QStringLiteral("addLink"));
        add->setCursor(Qt::PointingHandCursor);
        add->setStyleSheet(QStringLiteral("QPushButton{color:%1;border:1px solid %2;border-radius:8px;"
                                          "padding:5px 12px;background:transparent;}")
                               .arg(kTeal.name(), kRing.name()));
        connect(add, &QPushButton::clicked, this, [this] { openLinkPicker(); });
        row->addWidget(add);
    }
    row->addStretch();
}

// Opens a sheet listing every contact, group, channel, task and event as a link choice. The list
// rebuilds when the service reports changes to these lists. Choosing a row sets the link and
// closes the sheet through _picker.
void NoteEditorScreen::openLinkPicker()
{
    OverlayHost *host = OverlayHost::of(this);
    if (!host)
        return;
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("linkPicker"));
    // The sheet is 60–90% of the host height, never under 300. Example: an 800 px host gives
    // 480–720, and a 400 px host gives 300–360.
    content->setMinimumHeight(std::max(300, host->height() * 6 / 10));
    content->setMaximumHeight(std::max(300, host->height() * 9 / 10));
    auto *v = new QVBoxLayout(content);
    v->setContentsMargins(kit::space::s, kit::space::m, kit::space::s, kit::space::s);
    auto *title = new QLabel(notestexts::addLink());
    applyTextStyle(title, wsstyle::kSheetTitle);
    title->setStyleSheet(QStringLiteral("padding-left:%1px;").arg(kit::space::s));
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
    // Can run many times: each run clears the list and refills it from the service's current data.
    auto rebuild = [self, list, lv] {
        note_editor_kit::clearRow(list);
        auto section = [lv](const QString &text) {
            auto *l = new QLabel(text);
            l->setObjectName(QStringLiteral("pickerSection"));
            applyTextStyle(l, wsstyle::kSectionHead);
            l->setStyleSheet(QStringLiteral("padding:%1px %2px %3px %2px;")
                                 .arg(kit::space::sm)
                                 .arg(kit::space::s)
                                 .arg(kit::space::hair));
            lv->addWidget(l);
        };
        auto row = [self, lv](const QString &ic, const QString &text, NoteLink link) {
            auto *r = new ActionRow(icon(ic), text);
            r->setObjectName(QStringLiteral("pickerRow"));
            // The row is the context, so the connection ends with the row, and the QPointer check
            // skips a deleted editor.
            QObject::connect(r, &QAbstractButton::clicked, r, [self, link] {
                if (!self)
                    return;
                self->setLink(link);
                // _picker may already be cleared, so it is checked before closing.
                if (self->_picker)
                    self->_picker->close();
            });
            lv->addWidget(r);
        };
        const TivuService &s = tivu();
        // The chat section appears when any of the three lists has entries. Channels are stored
        // with chatKind "group", like groups, and differ only by icon.
        if (!s.contacts.isEmpty() || !s.groups.isEmpty() || !s.channels.isEmpty()) {
            section(notestexts::linkChat());
            for (const Chat &c : s.contacts)
                row(QStringLiteral("person"), c.name,
                    NoteLink{QStringLiteral("chat"), QStringLiteral("direct"), c.chatId, c.name});
            for (const Chat &g : s.groups)
                row(QStringLiteral("groups"), g.name,
                    NoteLink{QStringLiteral("chat"), QStringLiteral("group"), g.chatId, g.name});
            for (const Chat &g : s.channels)
                row(QStringLiteral("campaign"), g.name,
                    NoteLink{QStringLiteral("chat"), QStringLiteral("group"), g.chatId, g.name});
        }
        if (!s.tasks.isEmpty()) {
            section(notestexts::linkTask());
            for (const Task &t : s.tasks)
                row(QStringLiteral("check_circle"), t.title,
                    NoteLink{QStringLiteral("task"), std::nullopt, t.id, t.title});
        }
        if (!s.events.isEmpty()) {
            section(notestexts::linkEvent());
            for (const CalEvent &e : s.events)
                row(QStringLiteral("event"), e.title,
                    NoteLink{QStringLiteral("event"), std::nullopt, e.id, e.title});
        }
        // A count of zero means no section was added, so the empty message is shown instead.
        if (lv->count() == 0) {
            auto *none = new QLabel(notestexts::nothingToLink());
            none->setObjectName(QStringLiteral("pickerEmpty"));
            applyTextStyle(none, wsstyle::kMutedText);
            none->setStyleSheet(QStringLiteral("padding:%1px %2px;").arg(kit::space::l).arg(kit::space::s));
            lv->addWidget(none);
        }
        lv->addStretch();
    };
    rebuild();
    // A zero-interval single-shot timer merges several deltas from one event-loop pass into one
    // rebuild. It is owned by content, so it ends with the sheet.
    auto *soon = new QTimer(content);
    soon->setSingleShot(true);
    soon->setInterval(0);
    connect(soon, &QTimer::timeout, content, rebuild);
    // Using content as the context drops this connection once the sheet content is destroyed.
    connect(&tivu(), &TivuService::delta, content, [soon](const ServiceDelta &what) {
        if (what.touchesList(ServiceDelta::Workspace | ServiceDelta::Contacts | ServiceDelta::Groups))
            soon->start();
    });
    // Kept so that a chosen row can close the sheet.
    _picker = showSheet(host, content);
}

// Chat links push a ChatScreen, defaulting to "direct" when chatKind is missing. Task links open
// the tasks route. Event links open the calendar on the event's start day, or with no day if the
// event is no longer listed. Unknown kinds do nothing.
void NoteEditorScreen::openLink()
{
    if (!_noteLink)
        return;
    const NoteLink link = *_noteLink;
    Navigator *nav = pageNavigatorOf(this);
    if (link.kind == QLatin1String("chat")) {
        if (nav)
            nav->push(new ChatScreen(
                Chat(link.chatKind.value_or(QStringLiteral("direct")), link.refId, link.label)));
    } else if (link.kind == QLatin1String("task")) {
        // The route opens the tasks page in general; link.refId is not passed.
        if (routes().tasks)
            routes().tasks.open(this);
    } else if (link.kind == QLatin1String("event")) {
        std::optional<QDateTime> day;
        for (const CalEvent &e : tivu().events)
            if (e.id == link.refId) {
                // startAt is read as milliseconds since the epoch.
                day = QDateTime::fromMSecsSinceEpoch(e.startAt);
                break;
            }
        if (routes().calendarDay)
            routes().calendarDay(this, day);
    }
}

} // namespace tivu

/*
 * Builds the calls tab and the picker sheets it opens. The tab has three card buttons, for a voice
 * call, a video call and a group call, over a panel that always shows an empty history. The tab
 * owns a CallWatcher and runs it on every service change, and once after construction if its page
 * is in the navigation stack. A voice or video card opens a contact sheet. A row on that sheet
 * calls _startCall again with the chosen chat, which passes a key check before the call page
 * opens. The group card lists groups and channels, and its rows hand off to startGroupCall, which
 * refuses while another call runs.
 */
#include "calls/call/calls_tab.h"

#include "calls/call/call_pages.h"
#include "calls/call/call_screen.h"
#include "calls/call/call_style.h"
#include "calls/call/call_texts.h"
#include "calls/call/call_watcher.h"
#include "core/app_state.h"
#include "core/service/tivu_service.h"
#include "messaging/chat/chat_texts.h"
#include "messaging/chat/key_change_gate.h"
#include "messaging/home/home_pieces.h"
#include "records/records.h"
#include "ui/frame/overlay_host.h"
#include "ui/frame/page.h"
#include "ui/frame/routes.h"
#include "ui/scaffolds/dialogs.h"
#include "ui/style/icons.h"
#include "ui/style/palette.h"
#include "ui/style/scale.h"
#include "ui/style/theme.h"
#include "ui/widgets/avatar.h"
#include "ui/widgets/plain_label.h"
#include "ui/widgets/soft_card.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace tivu
{

namespace
{

const QColor kSheet = palette::surface;

// A soft card that acts as one button.
class CardButton : public QAbstractButton
{
public:
    explicit CardButton(QWidget *parent = nullptr) : QAbstractButton(parent)
    {
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        // The button paints only a focus ring; its look comes from the card laid over it, which
        // lets mouse events through to the button.
        if (!hasFocus())
            return;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(palette::primary, 2));
        // Inset by one pixel so the 2-pixel pen stays inside the widget, using the card's corner
        // radius.
        p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), SoftCard::kRadius, SoftCard::kRadius);
    }
};

// One row of a picker sheet: an avatar and a name.
class PickRow : public QAbstractButton
{
public:
    PickRow(const QString &name, const QColor &colour, const QString &iconName, QWidget *parent)
        : QAbstractButton(parent)
    {
        setText(name);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(kit::space::l, kit::space::s, kit::space::l, kit::space::s);
        row->setSpacing(kit::space::ml);
        Avatar *a = _avatar(name, colour, iconName, this);
        // The avatar and label let mouse events through, so the whole row is hovered and clicked
        // as one button.
        a->setAttribute(Qt::WA_TransparentForMouseEvents);
        row->addWidget(a);
        PlainLabel *l = styledLabel(name, callstyle::kPickName, this);
        l->setElide(Qt::ElideRight);
        l->setAttribute(Qt::WA_TransparentForMouseEvents);
        row->addWidget(l, 1);
    }
    // The hint comes from the row layout, so the row is as tall as its avatar plus the vertical
    // padding.
    QSize sizeHint() const override { return layout()->sizeHint(); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        // Rows have no fill of their own; the highlight shows only under the mouse or with
        // keyboard focus.
        if (!underMouse() && !hasFocus())
            return;
        QPainter p(this);
        p.fillRect(rect(), callstyle::kRowHover);
    }
};

// The content of a picker sheet on the sheet colour; rows scroll when many.
QWidget *sheetBody(QVBoxLayout **rows)
{
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("callPickerSheet"));
    // Auto fill with the Window role paints the sheet colour behind the rows.
    content->setAutoFillBackground(true);
    QPalette pal = content->palette();
    pal.setColor(QPalette::Window, kSheet);
    content->setPalette(pal);
    auto *col = new QVBoxLayout(content);
    col->setContentsMargins(0, 0, 0, kit::space::s);
    col->setSpacing(0);
    *rows = col;
    return content;
}

} // namespace

void startGroupCall(QWidget *from, qint64 groupId, const QString &groupName, bool video)
{
    // Refuses with a snack while any call runs, so no second page opens.
    if (inCall || inGroupCall) {
        _soonSnack(from, chattexts::alreadyInCall());
        return;
    }
    GroupCallArgs args;
    args.outgoing = true;
    args.groupId = groupId;
    args.groupName = groupName;
    args.video = video;
    // Without a registered group call route, nothing happens.
    if (routes().groupCallPage)
        routes().groupCallPage(from, args);
}

CallsTab::CallsTab(QWidget *parent) : QWidget(parent), _watcher(new CallWatcher(this))
{
    setObjectName(QStringLiteral("callsTab"));
    _watch();
}

void CallsTab::showEvent(QShowEvent *e)
{
    QWidget::showEvent(e);
    // Built on the first show only; later shows find the layout and skip the build.
    if (!layout())
        _build();
}

void CallsTab::_build()
{
    // Built in a hidden box that is then shown at once, so the first frame has it.
    auto *content = new QWidget(this);
    // The outer layout is set on the tab itself, which is what makes layout() non-null on later
    // shows.
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *col = new QVBoxLayout(content);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    auto *row = new QHBoxLayout;
    row->setContentsMargins(kit::space::l, kit::space::l, kit::space::l, kit::space::l);
    row->setSpacing(kit::space::m);
    row->addWidget(_callBtn(content, QStringLiteral("call"), calltexts::callVoice(), palette::primary,
                            [this] { _startCall(std::nullopt, false, false); }),
                   1);
    row->addWidget(_callBtn(content, QStringLiteral("videocam"), calltexts::callVideo(), palette::groupAvatar,
                            [this] { _startCall(std::nullopt, false, true); }),
                   1);
    // A group call from this tab is always a voice call.
    row->addWidget(_callBtn(content, QStringLiteral("groups"), calltexts::callGroup(), palette::secondary,
                            [this] { _startCall(std::nullopt, true, false); }),
                   1);
    col->addLayout(row);
    // The client keeps no call history, so the empty panel always shows.
    col->addWidget(
        _empty(QStringLiteral("phone"), calltexts::callNoHistory(), calltexts::callNoHistoryHint(), content),
        1);
    outer->addWidget(content);
    content->show();
}

void CallsTab::_watch()
{
    // Every service change reruns the check; the watcher's id bookkeeping keeps repeated changes
    // from reopening a page.
    connect(&tivu(), &TivuService::changed, _watcher, &CallWatcher::_checkIncomingCall);
    // Once after the home screen's first frame, while it is still shown.
    QTimer::singleShot(0, _watcher, [this] {
        for (QWidget *w = parentWidget(); w; w = w->parentWidget())
            if (auto *page = qobject_cast<Page *>(w)) {
                if (page->isInStack())
                    _watcher->_checkIncomingCall();
                return;
            }
    });
}

QWidget *CallsTab::_callBtn(QWidget *parent, const QString &iconName, const QString &label,
                            const QColor &colour, std::function<void()> action)
{
    auto *button = new CardButton(parent);
    button->setText(label);
    button->setAccessibleName(label);
    auto *stack = new QVBoxLayout(button);
    stack->setContentsMargins(0, 0, 0, 0);
    SoftCard *card = softCard(button);
    card->setAttribute(Qt::WA_TransparentForMouseEvents);
    stack->addWidget(card);
    auto *col = new QVBoxLayout(card);
    col->setContentsMargins(kit::space::s, kit::space::xxl, kit::space::s, kit::space::xxl);
    col->setSpacing(kit::space::sm);
    col->addWidget(iconLabel(iconName, 28, colour, card), 0, Qt::AlignHCenter);
    PlainLabel *text = styledLabel(label, callstyle::kCardLabel, card);
    text->setAlignment(Qt::AlignCenter);
    col->addWidget(text);
    // The action is moved into the click lambda, which keeps it for as long as the connection
    // lasts.
    connect(button, &QAbstractButton::clicked, this, [action = std::move(action)] { action(); });
    return button;
}

void CallsTab::_startCall(const std::optional<Chat> &chat, bool group, bool video)
{
    if (group) {
        _pickGroupForCall(video);
        return;
    }
    if (chat) {
        // No in-call check here: the page itself runs.
        CallArgs args;
        args.outgoing = true;
        args.chatId = chat->chatId;
        args.fromName = chat->name;
        args.video = video;
        // Each attempt gets a fresh call id, built from the chat id by newCallId.
        args.callId = newCallId(chat->chatId);
        // The page opens only once afterKeyCheck calls back; args is captured by value so it lasts
        // until then.
        afterKeyCheck(this, *chat, [this, args] { openCallScreen(this, args); });
        return;
    }
    // Without an overlay host no sheet can be shown, and the click does nothing.
    OverlayHost *host = OverlayHost::of(this);
    if (!host)
        return;
    QVBoxLayout *rows = nullptr;
    QWidget *content = sheetBody(&rows);
    // The shared pointer lets each row's lambda reach the sheet, which is created after the rows.
    // As a QPointer it reads null once the sheet is deleted, so close is then skipped.
    auto sheet = std::make_shared<QPointer<Overlay>>();
    // The contacts are copied once, so the rows show the list as it was when the sheet opened.
    const QList<Chat> contacts = tivu().contacts;
    if (contacts.isEmpty()) {
        auto *box = new QWidget(content);
        auto *pad = new QVBoxLayout(box);
        pad->setContentsMargins(kit::space::xxxl, kit::space::xxxl, kit::space::xxxl, kit::space::xxxl);
        PlainLabel *none = styledLabel(calltexts::callAddContactFirst(), callstyle::kEmptyLine, box);
        none->setObjectName(QStringLiteral("noContacts"));
        pad->addWidget(none);
        rows->addWidget(box);
    }
    for (const Chat &c : contacts) {
        auto *r = new PickRow(c.name, palette::primary, QStringLiteral("person"), content);
        connect(r, &QAbstractButton::clicked, this, [this, sheet, c, video] {
            if (*sheet)
                (*sheet)->close();
            // Calls this method again with the chosen chat, which takes the chat branch above.
            _startCall(c, false, video);
        });
        rows->addWidget(r);
    }
    *sheet = showSheet(host, content);
}

void CallsTab::_pickGroupForCall(bool video)
{
    // One list: groups first, then channels.
    QList<Chat> candidates = tivu().groups;
    candidates += tivu().channels;
    // The empty check comes before the host check, so the snack shows even without an overlay
    // host.
    if (candidates.isEmpty()) {
        _soonSnack(this, calltexts::callCreateGroupFirst());
        return;
    }
    OverlayHost *host = OverlayHost::of(this);
    if (!host)
        return;
    QVBoxLayout *rows = nullptr;
    QWidget *content = sheetBody(&rows);
    PlainLabel *title = styledLabel(calltexts::callPickGroupTitle(), callstyle::kPickTitle, content);
    title->setObjectName(QStringLiteral("groupPickerTitle"));
    auto *titleBox = new QWidget(content);
    auto *titlePad = new QVBoxLayout(titleBox);
    titlePad->setContentsMargins(kit::space::ml, kit::space::ml, kit::space::ml, kit::space::ml);
    // The title is created on content and then moved into its padded box, which becomes the
    // sheet's first row.
    title->setParent(titleBox);
    titlePad->addWidget(title);
    rows->addWidget(titleBox);
    auto sheet = std::make_shared<QPointer<Overlay>>();
    for (const Chat &c : candidates) {
        auto *r = new PickRow(c.name, palette::groupAvatar, QStringLiteral("group"), content);
        connect(r, &QAbstractButton::clicked, this, [this, sheet, c, video] {
            if (*sheet)
                (*sheet)->close();
            // startGroupCall repeats the in-call check at the moment of the tap.
            startGroupCall(this, c.chatId, c.name, video);
        });
        rows->addWidget(r);
    }
    *sheet = showSheet(host, content);
}

} // namespace tivu

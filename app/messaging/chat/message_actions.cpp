/*
 * Builds the per-message action sheet, the forward sheet, the disappearing-message dialog and the
 * assistant sheet as overlays on the OverlayHost found from the caller's widget, and sends calls
 * and info pages through routes(). Each builder keeps the caller widget in a QPointer, so
 * callbacks that run after a sheet closes can check that the widget still exists before showing
 * snacks or nested dialogs. Reaction buttons and picker rows get their click handlers only after
 * the overlay exists. The overlay is their connection context, so each handler closes its own
 * overlay. Forwarding and direct calls both pass through afterKeyCheck before anything is sent or
 * dialled.
 */
#include "messaging/chat/message_actions.h"

#include "messaging/chat/chat_style.h"
#include "messaging/chat/key_change_gate.h"
#include "ui/style/scale.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

#include "assistant/qiro_texts.h"
#include "core/app_snack.h"
#include "core/app_state.h"
#include "core/call_ids.h"
#include "core/service/tivu_service.h"
#include "core/shown_file_name.h"
#include "messaging/chat/chat_texts.h"
#include "messaging/chat_list/chat_list_model.h"
#include "messaging/chat_list/chat_list_view.h"
#include "messaging/home/home_style.h"
#include "platform/clipboard.h"
#include "ui/buttons/hover_button.h"
#include "ui/frame/overlay_host.h"
#include "ui/frame/page.h"
#include "ui/frame/routes.h"
#include "ui/frame/snack_host.h"
#include "ui/scaffolds/confirm_sent.h"
#include "ui/scaffolds/dialogs.h"
#include "ui/scaffolds/scaffolds_texts.h"
#include "ui/style/icons.h"
#include "ui/style/kit_style.h"
#include "ui/style/palette.h"
#include "ui/style/theme.h"
#include "ui/widgets/action_row.h"
#include "ui/widgets/avatar.h"
#include "ui/widgets/divider.h"
#include "ui/widgets/plain_label.h"

#include <memory>

namespace tivu::chat_actions
{

namespace
{

// One emoji of the reaction row; the user's own reactions sit on a teal ground.
class EmojiButton : public HoverButton
{
public:
    // mine is fixed when the menu is built, so the toggle direction the menu's click handler
    // passes is decided when the menu opens.
    EmojiButton(const QString &emoji, bool mine, QWidget *parent) : HoverButton(parent), _mine(mine)
    {
        setText(emoji);
        setAccessibleName(emoji);
        setCursor(Qt::PointingHandCursor);
        setFixedSize(48, 48);
    }
    bool isMine() const { return _mine; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // A chosen reaction always gets the stronger 0.3 tint, hovered or not. An unchosen one
        // gets a 0.12 tint only while hovered.
        if (_mine || _hover) {
            QColor bg = palette::primary;
            bg.setAlphaF(_mine ? 0.3f : 0.12f);
            p.setPen(Qt::NoPen);
            p.setBrush(bg);
            p.drawRoundedRect(rect(), 20, 20);
        }
        // Focus is a ring, never the ground that marks a chosen reaction.
        if (kit::showsFocus(this))
            kit::drawFocusRing(p, QRectF(rect()), 20);
        p.setFont(theme::font(28));
        p.setPen(palette::onSurface);
        p.drawText(rect(), Qt::AlignCenter, text());
    }

private:
    bool _mine;
};

// Tests w itself first, then each parent in turn, and returns the nearest one that is a Page, or
// null when the chain has none.
Page *actionsPage(const QWidget *w)
{
    for (QWidget *p = const_cast<QWidget *>(w); p; p = p->parentWidget())
        if (auto *page = qobject_cast<Page *>(p))
            return page;
    return nullptr;
}

// False once the context widget is gone. A widget outside any Page counts as shown; otherwise the
// result is the page's isInStack.
bool pageShown(const QPointer<QWidget> &ctx)
{
    if (!ctx)
        return false;
    const Page *page = actionsPage(ctx);
    return page ? page->isInStack() : true;
}

// Keeps the emoji of each reaction entry that is an object flagged mine. Entries without an emoji
// key are skipped, and duplicates collapse in the set.
QSet<QString> myEmojis(const Msg &m)
{
    QSet<QString> out;
    for (const Json &r : m.reactions())
        if (r.is_object() && wire::flag(r, "mine"))
            if (const Json *e = wire::find(r, "emoji"))
                out.insert(wire::textForm(*e));
    return out;
}

} // namespace

// The order here is the order of the buttons in the message menu's header row.
QStringList reactionEmojis()
{
    return {QStringLiteral("👍"), QStringLiteral("❤️"), QStringLiteral("😂"),
            QStringLiteral("😮"), QStringLiteral("😢"),      QStringLiteral("🙏")};
}

// Each pair is a label and seconds, with 0 meaning off. _disappearDialog lists them in this order
// and passes the seconds to setDisappear.
QList<std::pair<QString, qint64>> disappearChoices()
{
    return {{chattexts::disappearChoiceOff(), 0},
            {chattexts::disappearChoice5Min(), 300},
            {chattexts::disappearChoice1Hour(), 3600},
            {chattexts::disappearChoice1Day(), 86400},
            {chattexts::disappearChoice1Week(), 604800}};
}

// Returns null without showing anything when msg is null or has no id, when context has no
// OverlayHost, or when showActionSheet fails.
Overlay *_msgMenu(QWidget *context, const Chat &chat, const MsgPtr &msg,
                  std::function<void(const MsgPtr &)> onReply)
{
    if (!msg || !msg->id)
        return nullptr;
    OverlayHost *host = OverlayHost::of(context);
    if (!host)
        return nullptr;
    const qint64 id = *msg->id;
    QPointer<QWidget> ctx(context);
    // Read once, so reactions that change while the menu is open do not change the buttons or
    // their toggle direction.
    const QSet<QString> mine = myEmojis(*msg);

    auto *header = new QWidget;
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(kit::space::m, kit::space::m, kit::space::m, kit::space::m);
    row->setSpacing(kit::space::sm);
    // Kept so their clicked handlers can be connected after the overlay exists, because each
    // handler must close it.
    QList<EmojiButton *> emojiButtons;
    for (const QString &e : reactionEmojis()) {
        auto *b = new EmojiButton(e, mine.contains(e), header);
        row->addWidget(b);
        emojiButtons << b;
    }
    row->addStretch(1);

    QList<SheetAction> actions;
    actions << SheetAction{icon(QStringLiteral("reply")), qirotexts::reply(),
                           [msg, onReply] {
                               if (onReply)
                                   onReply(msg);
                           },
                           QColor(), false};
    actions << SheetAction{icon(QStringLiteral("forward")), chattexts::menuForward(),
                           [ctx, msg] {
                               if (ctx)
                                   _forward(ctx, msg);
                           },
                           QColor(), false};
    // Copy is offered only for messages with text, and the text is captured by value when the menu
    // opens.
    if (!msg->text.isEmpty())
        actions << SheetAction{icon(QStringLiteral("content_copy")), scaffoldstexts::copyAction(),
                               [text = msg->text] { copyToClipboard(text); }, QColor(), false};
    // The star state is read once, so the action sends the opposite of what the menu showed.
    const bool starred = msg->starred;
    actions << SheetAction{icon(starred ? QStringLiteral("star") : QStringLiteral("star_border")),
                           starred ? chattexts::menuUnstar() : chattexts::menuStar(),
                           [id, starred] { tivu().star(id, !starred); }, palette::secondary, false};
    actions << SheetAction{icon(QStringLiteral("delete")), chattexts::menuDeleteMine(),
                           [chat, id] { tivu().deleteMsg(chat, id); }, home_style::redAccent, true};
    // Delete for everyone is offered only when dir is "snd" and asks for confirmation first. Plain
    // delete calls deleteMsg straight away.
    if (msg->dir == QLatin1String("snd"))
        actions << SheetAction{icon(QStringLiteral("delete_forever")), chattexts::menuDeleteAll(),
                               [ctx, chat, id] {
                                   // The confirm dialog needs a host found from ctx, so nothing
                                   // happens if the context widget was destroyed after the menu
                                   // opened.
                                   if (!ctx)
                                       return;
                                   confirmDestructive(OverlayHost::of(ctx), chattexts::menuDeleteAll(),
                                                      chattexts::deleteAllText(),
                                                      scaffoldstexts::deleteAction(),
                                                      [chat, id] { tivu().deleteMsg(chat, id, true); });
                               },
                               home_style::redAccent, true};

    // If this returns null, the emoji buttons never get handlers and the header is left to
    // showActionSheet.
    Overlay *o = showActionSheet(host, header, actions);
    if (!o)
        return nullptr;
    for (EmojiButton *b : emojiButtons) {
        // With o as the context object, the handler goes away with the overlay. The last argument
        // is false for an emoji already marked mine and true otherwise.
        QObject::connect(b, &QAbstractButton::clicked, o, [o, b, chat, id] {
            tivu().react(chat, id, b->text(), !b->isMine());
            o->close();
        });
    }
    return o;
}

// Text wins: a message with both text and a file forwards only its text.
QString forwardedText(const Msg &msg)
{
    if (!msg.text.isEmpty())
        return msg.text;
    if (msg.fileName())
        // Shown form: a hidden control must not travel into another chat.
        return QStringLiteral("📎 ") + shownFileName(*msg.fileName());
    return {};
}

// Returns null when there is no host or msg is null. A chat present in more than one of the three
// lists is offered once per list.
Overlay *_forward(QWidget *context, const MsgPtr &msg)
{
    OverlayHost *host = OverlayHost::of(context);
    if (!host || !msg)
        return nullptr;
    QList<Chat> targets;
    targets << tivu().contacts << tivu().groups << tivu().channels;
    // Fixed when the sheet opens; picking a target later sends this snapshot.
    const QString text = forwardedText(*msg);
    QPointer<QWidget> ctx(context);

    auto *content = new QWidget;
    auto *col = new QVBoxLayout(content);
    col->setContentsMargins(0, 0, 0, kit::space::s);
    col->setSpacing(0);
    auto *title = styledLabel(chattexts::forwardTitle(), chat_style::kSheetTitle, content);
    title->setContentsMargins(kit::space::ml, kit::space::ml, kit::space::ml, kit::space::ml);
    col->addWidget(title);
    col->addWidget(new Divider(content));
    // Stays null when there are no targets, which skips the row handler below.
    ChatListView *list = nullptr;
    if (targets.isEmpty()) {
        auto *none = new PlainLabel(chattexts::noForwardTargets(), content);
        none->setColor(theme::kMutedText);
        none->setContentsMargins(kit::space::xxl, kit::space::xxl, kit::space::xxl, kit::space::xxl);
        col->addWidget(none);
    } else {
        list = new ChatListView(content);
        QList<HomeRow> rows;
        for (int i = 0; i < targets.size(); ++i) {
            HomeRow r;
            r.kind = HomeRow::Kind::Chat;
            r.act = HomeRow::Act::OpenChat;
            // The index prefix keeps row keys distinct even when two targets share the same key().
            r.key = QString::number(i) + QLatin1Char(':') + targets[i].key();
            r.title = targets[i].name;
            r.chat = targets[i];
            // The avatar colour depends only on whether the target's chatKind is "group".
            r.color = Avatar::colorFor(targets[i].chatKind == QLatin1String("group"));
            rows << r;
        }
        list->listModel()->setRows(rows);
        // Falls back to 600 when context has no window.
        const int windowH = context->window() ? context->window()->height() : 600;
        // Each row takes 72 px, plus 4, capped at seven tenths of the window height. For example,
        // 5 targets need 364, while 10 targets need 724, which an 800 px window caps at 560.
        list->setMinimumHeight(std::min(int(rows.size()) * 72 + 4, windowH * 7 / 10));
        col->addWidget(list, 1);
    }
    Overlay *o = showSheet(host, content);
    if (o && list) {
        // Looks the row up in the model at click time and copies its chat before closing the
        // sheet.
        QObject::connect(list, &ChatListView::rowActivated, o, [o, list, text, ctx](int row) {
            const HomeRow *r = list->listModel()->rowAt(row);
            if (!r)
                return;
            const Chat target = r->chat;
            o->close();
            // Nothing to forward: nothing is sent and nothing is confirmed.
            if (text.isEmpty())
                return;
            // Asked first when the target's key changed since it was verified.
            afterKeyCheck(ctx, target, [ctx, target, text] {
                // The snack is shown only if the original context widget still exists when the key
                // check completes.
                tivu().sendText(target, text); // offline: queued in the outbox
                if (ctx)
                    showSnack(ctx, chattexts::forwarded(target.name), kSnackDefault);
            });
        });
    }
    return o;
}

// Returns null if there is no host or showDialog fails. Otherwise there is one ActionRow per
// disappearChoices entry, each wired after the dialog exists.
Overlay *_disappearDialog(QWidget *context, const Chat &chat)
{
    OverlayHost *host = OverlayHost::of(context);
    if (!host)
        return nullptr;
    QPointer<QWidget> ctx(context);
    auto *body = new QWidget;
    auto *col = new QVBoxLayout(body);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    auto *note = styledLabel(chattexts::disappearText(), chat_style::kSheetNote, body);
    note->setWordWrap(true);
    note->setContentsMargins(0, 0, 0, kit::space::s);
    col->addWidget(note);
    // Each row is paired with its choice so its handler can capture the label and seconds by
    // value.
    QList<std::pair<ActionRow *, std::pair<QString, qint64>>> rows;
    for (const auto &choice : disappearChoices()) {
        auto *r = new ActionRow(icon(QStringLiteral("timer")), choice.first, palette::primary,
                                palette::onSurface, body);
        col->addWidget(r);
        rows.append({r, choice});
    }
    Overlay *o = showDialog(host, chattexts::disappearTitle(), body, {});
    if (!o)
        return nullptr;
    for (const auto &[r, choice] : rows) {
        QObject::connect(
            r, &QAbstractButton::clicked, o, [o, ctx, chat, label = choice.first, secs = choice.second] {
                // Sends the setting, then closes. The confirmation uses the label for nonzero
                // seconds and the off text for 0, and is skipped once ctx is gone or its page has
                // left the stack.
                tivu().setDisappear(chat.chatId, secs);
                o->close();
                if (pageShown(ctx))
                    confirmSent(ctx, secs ? chattexts::disappearSet(label) : chattexts::disappearOff(),
                                kSnackDefault);
            });
    }
    return o;
}

// The snack is always shown. The assistant page opens only when routes() has an assistant handler.
void _openQiro(QWidget *context, const QString &text)
{
    showAppSnack(text);
    if (routes().assistant)
        routes().assistant(context);
}

// A sheet with no header. Each action first sends the request for this chat's kind and id, then
// opens the assistant only if ctx still exists.
Overlay *assistantMenu(QWidget *context, const Chat &chat)
{
    OverlayHost *host = OverlayHost::of(context);
    if (!host)
        return nullptr;
    QPointer<QWidget> ctx(context);
    QList<SheetAction> actions;
    actions << SheetAction{icon(QStringLiteral("summarize")), chattexts::qiroSummarizeEntry(),
                           [ctx, chat] {
                               tivu().qiroSummarize(chat.chatKind, chat.chatId);
                               if (ctx)
                                   _openQiro(ctx, chattexts::qiroSummarizing());
                           },
                           QColor(), false};
    actions << SheetAction{icon(QStringLiteral("event_note")), chattexts::qiroMeetingEntry(),
                           [ctx, chat] {
                               tivu().qiroMeetingNotes(chat.chatKind, chat.chatId);
                               if (ctx)
                                   _openQiro(ctx, chattexts::qiroMeeting());
                           },
                           QColor(), false};
    return showActionSheet(host, nullptr, actions);
}

// Groups start a group call unless a call is already in progress, direct chats dial after the key
// check, and any other kind only shows the unsupported snack.
void _call(QWidget *context, const Chat &chat, bool video)
{
    const Routes &t = routes();
    if (chat.chatKind == QLatin1String("group")) {
        if (inCall || inGroupCall) {
            showAppSnack(chattexts::alreadyInCall());
            return;
        }
        if (t.startGroupCall)
            t.startGroupCall(context, chat.chatId, chat.name, video);
    } else if (chat.chatKind == QLatin1String("direct")) {
        // The call route is read again inside the callback, so a route cleared while the key check
        // was pending is not called.
        if (t.call)
            afterKeyCheck(context, chat, [context, chat, video] {
                if (const Routes &now = routes(); now.call)
                    now.call(context, chat.chatId, chat.name, video, newCallId(chat.chatId));
            });
    } else {
        showAppSnack(chattexts::callUnsupported());
    }
}

// Chats of kind "ai" have no info page. A group opens as a channel when any entry of the channels
// list has its chatId; every other kind goes to contactInfo.
void _openInfo(QWidget *context, const Chat &chat)
{
    if (chat.chatKind == QLatin1String("ai"))
        return;
    const Routes &t = routes();
    if (chat.chatKind == QLatin1String("group")) {
        bool isChannel = false;
        for (const Chat &c : std::as_const(tivu().channels))
            if (c.chatId == chat.chatId)
                isChannel = true;
        if (t.groupInfo)
            t.groupInfo(context, chat, isChannel);
    } else if (t.contactInfo) {
        t.contactInfo(context, chat);
    }
}

} // namespace tivu::chat_actions

/*
 * Builds a conversation row's action sheet and the steps behind its entries: open, share a link,
 * block, and delete after confirmation. Actions run later, from the sheet, so the context widget
 * is held in a QPointer, and steps that need it check it first. Deleting goes through
 * _confirmDelete, and link sharing goes through _showRequestedLink with kShareLinkDelayMs.
 */
#include "messaging/home/chat_menu.h"

#include "core/app_snack.h"
#include "core/service/tivu_service.h"
#include "messaging/contacts/contact_texts.h"
#include "messaging/home/home_pieces.h"
#include "messaging/home/home_style.h"
#include "messaging/home/home_targets.h"
#include "messaging/home/home_texts.h"
#include "ui/frame/overlay_host.h"
#include "ui/frame/page.h"
#include "ui/scaffolds/confirm_sent.h"
#include "ui/scaffolds/dialogs.h"
#include "ui/scaffolds/scaffolds_texts.h"
#include "ui/style/icons.h"
#include "ui/style/palette.h"
#include "ui/style/scale.h"
#include "ui/widgets/avatar.h"
#include "ui/widgets/plain_label.h"

#include <QHBoxLayout>
#include <QPointer>

namespace tivu
{

namespace
{

bool isGroup(const Chat &chat)
{
    // Only chats whose chatKind is "group" take the group branches. isChannel matters only for
    // those, choosing the link command and the texts.
    return chat.chatKind == QLatin1String("group");
}

QWidget *menuHeading(const Chat &chat)
{
    auto *head = new QWidget;
    auto *row = new QHBoxLayout(head);
    row->setContentsMargins(kit::space::xl, kit::space::ml, kit::space::xl, kit::space::xs);
    row->setSpacing(kit::space::m);
    // The avatar colour depends only on whether the chat is a group.
    row->addWidget(_avatar(chat.name, Avatar::colorFor(isGroup(chat))));
    auto *name = styledLabel(chat.name, home_style::kMenuName, head);
    // Long names are cut off with an ellipsis instead of widening the heading.
    name->setElide(Qt::ElideRight);
    row->addWidget(name, 1);
    return head;
}

} // namespace

Overlay *_tileMenu(QWidget *context, const Chat &chat, bool isChannel)
{
    OverlayHost *host = OverlayHost::of(context);
    if (!host)
        return nullptr;
    // The sheet outlives this call, so its actions must not use a context widget that has since
    // been destroyed.
    QPointer<QWidget> ctx(context);
    QList<SheetAction> actions;
    actions << SheetAction{icon(QStringLiteral("chat")), hometexts::menuOpen(),
                           [ctx, chat] { openConversation(ctx, chat); }, palette::primary, false};
    if (isGroup(chat)) {
        // For example, a channel sends "channelLink" with the follow-link text, and a plain group
        // sends "groupLink" with the invite text.
        const QString command = isChannel ? QStringLiteral("channelLink") : QStringLiteral("groupLink");
        actions << SheetAction{icon(QStringLiteral("link")),
                               isChannel ? hometexts::menuFollowLink() : hometexts::menuInviteLink(),
                               [ctx, command, chat] {
                                   if (ctx)
                                       _shareLink(ctx, command, chat);
                               },
                               palette::primary, false};
    } else {
        // Blocking needs only the chat id, so the action captures no widget.
        actions << SheetAction{icon(QStringLiteral("block")), hometexts::menuBlock(),
                               [id = chat.chatId] { tivu().blockContact(id); }, home_style::orangeAccent,
                               true};
    }
    // The label depends on the kind: non-groups get the contact-delete label, channels the
    // channel-delete label, and other groups the leave-group label.
    const QString del = !isGroup(chat)
                            ? contacttexts::deleteContact()
                            : (isChannel ? hometexts::menuDeleteChannel() : hometexts::menuLeaveGroup());
    actions << SheetAction{icon(QStringLiteral("delete")), del,
                           [ctx, chat] {
                               if (ctx)
                                   _confirmDelete(ctx, chat);
                           },
                           home_style::redAccent, true};
    return showActionSheet(host, menuHeading(chat), actions);
}

Overlay *_confirmDelete(QWidget *context, const Chat &chat)
{
    const bool group = isGroup(chat);
    QPointer<QWidget> ctx(context);
    return confirmDestructive(OverlayHost::of(context),
                              group ? hometexts::confirmDeleteGroupTitle(chat.name)
                                    : hometexts::confirmDeleteContactTitle(chat.name),
                              group ? hometexts::confirmDeleteGroupText()
                                    : hometexts::confirmDeleteContactText(),
                              scaffoldstexts::deleteAction(), [ctx, chat] {
                                  // Deleting runs before the confirmation, which is handed the
                                  // guarded context and the default snack duration.
                                  tivu().deleteChat(chat);
                                  confirmSent(ctx, hometexts::deleted(chat.name), kSnackDefault);
                              });
}

void _shareLink(QWidget *context, const QString &command, const Chat &chat)
{
    // Passes the delay, so the link appears kShareLinkDelayMs after the request.
    _showRequestedLink(context, command, chat.chatId, hometexts::linkDialogTitle(), kShareLinkDelayMs);
}

} // namespace tivu

#pragma once
// What a conversation offers beyond the composer: the message menu (reactions,
// reply, forward, copy, star, delete), the forward sheet, the disappearing-
// message dialog, the assistant menu, calls and the info pages. Every action
// sends one command or opens a page; none changes the history itself.
#include <QString>
#include <QStringList>

#include <functional>

#include "records/records.h"

class QWidget;

namespace tivu
{

class Overlay;

namespace chat_actions
{

// Reaction emojis of the menu, in order.
QStringList reactionEmojis();
// (label, seconds) of the disappearing-message choices, in order.
QList<std::pair<QString, qint64>> disappearChoices();

// The message menu of msg; nothing for a message without an id.
Overlay *_msgMenu(QWidget *context, const Chat &chat, const MsgPtr &msg,
                  std::function<void(const MsgPtr &)> onReply);
// The forward sheet: the contacts, then groups, then channels.
Overlay *_forward(QWidget *context, const MsgPtr &msg);
// What forwarding msg sends: its text, else "📎 " and its file name, else nothing.
QString forwardedText(const Msg &msg);
Overlay *_disappearDialog(QWidget *context, const Chat &chat);
Overlay *assistantMenu(QWidget *context, const Chat &chat);
void _openQiro(QWidget *context, const QString &text);
void _call(QWidget *context, const Chat &chat, bool video);
void _openInfo(QWidget *context, const Chat &chat);

} // namespace chat_actions
} // namespace tivu

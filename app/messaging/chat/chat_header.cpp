/*
 * Builds a conversation's title bar: an avatar beside a column with an elided name and a subtitle
 * chosen by chat kind and, for groups and direct chats, by whether isChatSealed reports the chat
 * sealed. The header keeps its own copy of the chat, so refresh recomputes the subtitle from that
 * copy against the service's current state. A left-button release inside the widget, or Return,
 * Enter or Space while it has focus, emits clicked. The focus ring is drawn only while
 * kit::showsFocus allows it, and every focus change repaints so the ring appears and goes.
 */
#include "messaging/chat/chat_header.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include "core/keys/chat_sealed.h"
#include "core/service/tivu_service.h"
#include "messaging/chat/chat_style.h"
#include "messaging/chat/chat_texts.h"
#include "ui/style/kit_style.h"
#include "ui/style/palette.h"
#include "ui/style/scale.h"
#include "ui/style/theme.h"
#include "ui/widgets/avatar.h"
#include "ui/widgets/plain_label.h"

namespace tivu
{

QString ChatHeader::subtitleFor(const Chat &chat)
{
    // Any kind other than "ai" or "group" is treated as a direct chat.
    if (chat.chatKind == QLatin1String("ai"))
        return chattexts::chatSubtitleAi();
    if (chat.chatKind == QLatin1String("group"))
        return isChatSealed(tivu(), chat) ? chattexts::chatSubtitleGroup()
                                          : chattexts::chatSubtitleGroupNotSealed();
    return isChatSealed(tivu(), chat) ? chattexts::chatSubtitleDirect() : chattexts::chatSubtitleNotSealed();
}

ChatHeader::ChatHeader(const Chat &chat, QWidget *parent) : QWidget(parent), _chat(chat)
{
    setCursor(Qt::PointingHandCursor);
    // Tab focus makes the keyboard path in keyPressEvent reachable; clicking does not move focus
    // here.
    setFocusPolicy(Qt::TabFocus);
    auto *row = new QHBoxLayout(this);
    // Room for the focus ring around the avatar and the name.
    row->setContentsMargins(kit::space::xxs, 0, kit::space::xxs, 0);
    row->setSpacing(kit::space::sm);
    _avatar = new Avatar(chat.name, Avatar::colorFor(chat.chatKind == QLatin1String("group")), this);
    _avatar->setRadius(18);
    row->addWidget(_avatar);
    auto *col = new QVBoxLayout;
    col->setSpacing(0);
    _name = styledLabel(chat.name, chat_style::kHeaderName, this);
    _name->setElide(Qt::ElideRight);
    // A narrow bar moves actions into its menu before the name gets unreadable.
    _name->setMinimumWidth(kMinTextWidth);
    col->addWidget(_name);
    _subtitle = styledLabel(subtitleFor(chat), chat_style::kHeaderSubtitle, this);
    _subtitle->setElide(Qt::ElideRight);
    _subtitle->setMinimumWidth(kMinTextWidth);
    col->addWidget(_subtitle);
    row->addLayout(col, 1);
}

void ChatHeader::refresh()
{
    _subtitle->setText(subtitleFor(_chat));
}

QString ChatHeader::subtitle() const
{
    return _subtitle->text();
}

void ChatHeader::mouseReleaseEvent(QMouseEvent *e)
{
    // The position check means a press dragged out of the header before release is not a click.
    if (e->button() == Qt::LeftButton && rect().contains(e->pos()))
        Q_EMIT clicked();
}

void ChatHeader::keyPressEvent(QKeyEvent *e)
{
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter || e->key() == Qt::Key_Space) {
        Q_EMIT clicked();
        // Activation keys are consumed and not passed to the base class.
        return;
    }
    QWidget::keyPressEvent(e);
}

void ChatHeader::paintEvent(QPaintEvent *)
{
    if (!kit::showsFocus(this))
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    kit::drawFocusRing(p, QRectF(rect()), 8);
}

void ChatHeader::focusInEvent(QFocusEvent *e)
{
    QWidget::focusInEvent(e);
    update();
}

void ChatHeader::focusOutEvent(QFocusEvent *e)
{
    QWidget::focusOutEvent(e);
    update();
}

} // namespace tivu

/*
 * Opens conversations and the assistant from the home lists by walking the widget's parents to a
 * navigator. It also supplies the assistant row's preview text. On its first call,
 * assistantPreview hooks the assistant store's changed signal. From then on, each change schedules
 * a refresh of every HomeListPage named chatsPage under any top-level widget.
 */
#include "messaging/home_targets.h"

#include <QApplication>

#include "assistant/message_manager.h"
#include "assistant/qiro_chat_screen.h"
#include "assistant/qiro_globals.h"
#include "core/tivu_service.h"
#include "messaging/chat/chat_screen.h"
#include "messaging/home_list_page.h"
#include "ui/app_frame.h"
#include "ui/navigator.h"
#include "ui/page.h"

namespace tivu
{

void openConversation(QWidget *from, const Chat &chat)
{
    tivu().loadHistory(chat);
    for (QWidget *w = from; w; w = w->parentWidget()) {
        if (auto *page = qobject_cast<Page *>(w)) {
            if (Navigator *nav = page->navigator())
                nav->push(new ChatScreen(chat));
            return;
        }
    }
}

void openAssistant(QWidget *from)
{
    // The navigator of the page the row lies on, else the frame's.
    Navigator *nav = nullptr;
    for (QWidget *w = from; w && !nav; w = w->parentWidget())
        if (auto *page = qobject_cast<Page *>(w))
            nav = page->navigator();
    if (!nav)
        if (AppFrame *frame = AppFrame::of(from))
            nav = frame->navigator();
    if (nav)
        nav->push(new QiroChatScreen(qiroController()));
}

std::optional<QString> assistantPreview()
{
    // The chats pages rebuild on the service's changes; the assistant's store
    // changes on its own, so its changes refresh them too.
    static const bool watching = [] {
        QObject::connect(&qiroManager(), &MessageManager::changed, &qiroManager(), [] {
            const QString name = QStringLiteral("chatsPage");
            for (QWidget *top : QApplication::topLevelWidgets()) {
                QList<HomeListPage *> pages = top->findChildren<HomeListPage *>(name);
                // findChildren searches only descendants, so a top-level widget that is itself the
                // chats page is added by hand.
                if (auto *self = qobject_cast<HomeListPage *>(top); self && self->objectName() == name)
                    pages.append(self);
                for (HomeListPage *page : pages)
                    page->scheduleRefresh();
            }
        });
        return true;
    }();
    Q_UNUSED(watching);
    const QList<QiroMessagePtr> &items = qiroManager().items;
    // With no messages the result is nullopt; otherwise the newest item, the list's last, supplies
    // the preview.
    if (items.isEmpty())
        return std::nullopt;
    return items.last()->preview();
}

} // namespace tivu

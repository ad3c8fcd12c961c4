/*
 * Opens the home lists' targets by walking up the parents of the clicked widget to its enclosing
 * Page, then pushing onto that page's navigator.
 */
#include "messaging/home/home_targets.h"

#include "assistant/engine/qiro_globals.h"
#include "assistant/screen/qiro_chat_screen.h"
#include "core/service/tivu_service.h"
#include "messaging/chat/chat_screen.h"
#include "ui/frame/app_frame.h"
#include "ui/frame/navigator.h"
#include "ui/frame/page.h"

namespace tivu
{

void openConversation(QWidget *from, const Chat &chat)
{
    tivu().loadHistory(chat);
    // The walk stops at the first Page even if it has no navigator, and then nothing is pushed.
    // The history request above has still gone out.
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
    // The frame's navigator is used only when no enclosing page gave one; with neither, nothing
    // opens.
    if (!nav)
        if (AppFrame *frame = AppFrame::of(from))
            nav = frame->navigator();
    if (nav)
        nav->push(new QiroChatScreen(qiroController()));
}

} // namespace tivu

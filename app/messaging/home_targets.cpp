#include "messaging/home_targets.h"

#include "core/tivu_service.h"
#include "messaging/chat/chat_screen.h"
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
    Q_UNUSED(from);
}

std::optional<QString> assistantPreview()
{
    return std::nullopt;
}

void openOwnStatus(QWidget *from, bool longPress)
{
    Q_UNUSED(from);
    Q_UNUSED(longPress);
}

void openStoryViewer(QWidget *from, const QList<StatusItem> &items, bool mine)
{
    Q_UNUSED(from);
    Q_UNUSED(items);
    Q_UNUSED(mine);
}

} // namespace tivu

#include "messaging/home_targets.h"

#include "core/tivu_service.h"

namespace tivu
{

void openConversation(QWidget *from, const Chat &chat)
{
    Q_UNUSED(from);
    tivu().loadHistory(chat);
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

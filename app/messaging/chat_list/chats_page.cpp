#include "messaging/chat_list/chats_page.h"

#include <QApplication>

#include "assistant/engine/message_manager.h"
#include "assistant/engine/qiro_globals.h"
#include "core/service/tivu_service.h"
#include "messaging/chat_list/home_rows.h"
#include "messaging/home/home_targets.h"
#include "messaging/home/home_texts.h"

namespace tivu
{

namespace
{

// The preview of the assistant's last message, once the assistant keeps one.
std::optional<QString> assistantPreview()
{
    // The chats pages rebuild on the service's changes; the assistant's store
    // changes on its own, so its changes refresh them too.
    static const bool watching = [] {
        QObject::connect(&qiroManager(), &MessageManager::changed, &qiroManager(), [] {
            const QString name = QStringLiteral("chatsPage");
            for (QWidget *top : QApplication::topLevelWidgets()) {
                QList<HomeListPage *> pages = top->findChildren<HomeListPage *>(name);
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
    if (items.isEmpty())
        return std::nullopt;
    return items.last()->preview();
}

} // namespace

ChatsPage::ChatsPage(QWidget *parent) : HomeListPage(hometexts::hintChats(), parent)
{
    setObjectName(QStringLiteral("chatsPage"));
}

QList<HomeRow> ChatsPage::buildRows()
{
    return chatsRows(tivu(), filter(), assistantPreview());
}

quint32 ChatsPage::listsShown() const
{
    return ServiceDelta::Contacts;
}

void ChatsPage::updateOtherRows(const QSet<QString> &chatKeys)
{
    // The assistant's chat: its row shows the last reply.
    if (!chatKeys.contains(Chat::makeKey(QStringLiteral("ai"), 0)))
        return;
    const int i = model()->indexOfKey(QStringLiteral("assistant"));
    if (i < 0)
        return;
    HomeRow row = *model()->rowAt(i);
    const std::optional<QString> preview = assistantPreview();
    row.subtitle = preview ? *preview : hometexts::assistantSubtitle();
    model()->updateRow(i, std::move(row));
}

void ChatsPage::activate(const HomeRow &row)
{
    if (row.act == HomeRow::Act::OpenAssistant)
        openAssistant(this);
    else
        HomeListPage::activate(row);
}

} // namespace tivu

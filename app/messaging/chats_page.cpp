/*
 * Fills the chats page from the contacts; the assistant row opens the assistant, and other rows go
 * to the base page. When the assistant's chat key is among the changed chats, only that row's
 * subtitle is refreshed, falling back to the default text when there is no preview.
 */
#include "messaging/chats_page.h"

#include "core/tivu_service.h"
#include "messaging/home_rows.h"
#include "messaging/home_targets.h"
#include "messaging/texts.h"

namespace tivu
{

ChatsPage::ChatsPage(QWidget *parent) : HomeListPage(texts::hintChats(), parent)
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
    // The filter may have left the assistant row out, and then there is nothing to update.
    const int i = model()->indexOfKey(QStringLiteral("assistant"));
    if (i < 0)
        return;
    HomeRow row = *model()->rowAt(i);
    const std::optional<QString> preview = assistantPreview();
    row.subtitle = preview ? *preview : texts::assistantSubtitle();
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

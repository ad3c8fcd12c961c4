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

void ChatsPage::activate(const HomeRow &row)
{
    if (row.act == HomeRow::Act::OpenAssistant)
        openAssistant(this);
    else
        HomeListPage::activate(row);
}

} // namespace tivu

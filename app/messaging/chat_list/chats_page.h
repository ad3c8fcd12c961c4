#pragma once
// Page 0 of the home screen: the assistant row over the direct chats.
#include "messaging/chat_list/home_list_page.h"

namespace tivu
{

class ChatsPage : public HomeListPage
{
    Q_OBJECT
public:
    explicit ChatsPage(QWidget *parent = nullptr);

protected:
    QList<HomeRow> buildRows() override;
    quint32 listsShown() const override;
    void updateOtherRows(const QSet<QString> &chatKeys) override;
    void activate(const HomeRow &row) override;
};

} // namespace tivu

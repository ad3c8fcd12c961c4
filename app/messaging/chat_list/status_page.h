#pragma once
// Page 2 of the home screen: the own and the contacts' stories, then the channels.
#include "messaging/chat_list/home_list_page.h"

namespace tivu
{

class StatusPage : public HomeListPage
{
    Q_OBJECT
public:
    explicit StatusPage(QWidget *parent = nullptr);

protected:
    QList<HomeRow> buildRows() override;
    quint32 listsShown() const override;
    HomeRow updatedChatRow(const HomeRow &row) const override;
    void activate(const HomeRow &row) override;
    void requestMenu(const HomeRow &row) override;
};

} // namespace tivu

#pragma once
// Page 1 of the home screen: communities (expandable) and groups.
#include <QSet>

#include "messaging/chat_list/home_list_page.h"

namespace tivu
{

class GroupsPage : public HomeListPage
{
    Q_OBJECT
public:
    explicit GroupsPage(QWidget *parent = nullptr);

    // Ids of the communities shown open; kept across rebuilds.
    const QSet<QString> &expanded() const { return _expanded; }
    void setExpanded(const QString &communityId, bool open);

protected:
    QList<HomeRow> buildRows() override;
    quint32 listsShown() const override;
    void activate(const HomeRow &row) override;
    bool showsEmptyPanel() const override;

private:
    QSet<QString> _expanded;
};

} // namespace tivu

/*
 * Lists communities and groups, and keeps the set of open community ids across rebuilds. Toggling
 * a community changes that set and rebuilds the rows at once. The add and delete rows look their
 * community up by id in the service's current list before opening a sheet. Every other row goes to
 * the base page.
 */
#include "messaging/chat_list/groups_page.h"

#include "core/service/tivu_service.h"
#include "messaging/chat_list/home_rows.h"
#include "messaging/home/community_sheets.h"
#include "messaging/home/home_pieces.h"
#include "messaging/home/home_texts.h"
#include "messaging/messaging_texts.h"

namespace tivu
{

namespace
{

// A linear search by id that returns null when no community has that id, for example one deleted
// after the rows were built; the callers then do nothing.
const Community *findCommunity(const QString &id)
{
    for (const Community &c : std::as_const(tivu().communities))
        if (c.id == id)
            return &c;
    return nullptr;
}

} // namespace

GroupsPage::GroupsPage(QWidget *parent) : HomeListPage(hometexts::hintGroups(), parent)
{
    setObjectName(QStringLiteral("groupsPage"));
    setEmptyPanel(
        _empty(QStringLiteral("groups"), hometexts::noGroupsTitle(), hometexts::noGroupsSubtitle(), this));
}

// Only both lists being empty brings up the panel; a filter that hides every row still shows the
// field and the list.
bool GroupsPage::showsEmptyPanel() const
{
    return tivu().groups.isEmpty() && tivu().communities.isEmpty();
}

QList<HomeRow> GroupsPage::buildRows()
{
    return groupsRows(tivu(), filter(), _expanded);
}

quint32 GroupsPage::listsShown() const
{
    return ServiceDelta::Groups | ServiceDelta::Communities;
}

void GroupsPage::setExpanded(const QString &communityId, bool open)
{
    if (open)
        _expanded.insert(communityId);
    else
        _expanded.remove(communityId);
    refreshNow();
}

void GroupsPage::activate(const HomeRow &row)
{
    switch (row.act) {
    case HomeRow::Act::ToggleCommunity:
        setExpanded(row.ref, !_expanded.contains(row.ref));
        return;
    case HomeRow::Act::AddToCommunity:
        if (const Community *c = findCommunity(row.ref))
            _addGroupToCommunity(this, *c);
        return;
    case HomeRow::Act::DeleteCommunity:
        if (const Community *c = findCommunity(row.ref))
            _confirmDeleteCommunity(this, *c);
        return;
    default:
        HomeListPage::activate(row);
    }
}

} // namespace tivu

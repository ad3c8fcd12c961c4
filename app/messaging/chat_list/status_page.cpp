/*
 * Lists the user's own stories and the contacts' stories above the channels, and rebuilds when
 * statuses, groups or the profile change. Channel rows patched in place get the same subtitle and
 * zero badge that statusRows gives them. Story rows open their views through optional routes, and
 * nothing happens when a route is unset.
 */
#include "messaging/chat_list/status_page.h"

#include "core/service/tivu_service.h"
#include "messaging/chat_list/home_rows.h"
#include "messaging/home/home_texts.h"
#include "messaging/messaging_texts.h"
#include "ui/frame/routes.h"

namespace tivu
{

StatusPage::StatusPage(QWidget *parent) : HomeListPage(hometexts::hintChannels(), parent)
{
    setObjectName(QStringLiteral("statusPage"));
}

QList<HomeRow> StatusPage::buildRows()
{
    return statusRows(tivu(), filter());
}

quint32 StatusPage::listsShown() const
{
    // Channels come with the groups; the own row shows the profile name.
    return ServiceDelta::Statuses | ServiceDelta::Groups | ServiceDelta::Profile;
}

HomeRow StatusPage::updatedChatRow(const HomeRow &row) const
{
    // The channel rows are the only conversation rows here.
    HomeRow r = HomeListPage::updatedChatRow(row);
    // Uses the same subtitle rule as statusRows, so a patched row matches a rebuilt one.
    const auto lt = tivu().lastText.constFind(row.chat.key());
    r.subtitle = lt != tivu().lastText.cend() ? *lt : hometexts::channelSubtitle();
    r.badge = 0;
    r.isChannel = true;
    return r;
}

void StatusPage::activate(const HomeRow &row)
{
    switch (row.act) {
    case HomeRow::Act::OwnStatus:
        if (routes().ownStories)
            routes().ownStories(this, false);
        return;
    case HomeRow::Act::StoryGroup:
        // Regroups the current stories and looks for the row's owner; if that owner has no stories
        // any more, nothing opens.
        for (const QList<StatusItem> &g : statusGroups(tivu().contactStatuses))
            if (g.first().ownerUid == row.ref) {
                if (routes().storyViewer)
                    routes().storyViewer(this, g, false);
                return;
            }
        return;
    default:
        HomeListPage::activate(row);
    }
}

void StatusPage::requestMenu(const HomeRow &row)
{
    // The own row's menu opens the own stories with true instead of false. Story-group rows have
    // no menu.
    if (row.act == HomeRow::Act::OwnStatus) {
        if (routes().ownStories)
            routes().ownStories(this, true);
    } else if (row.kind == HomeRow::Kind::Chat)
        HomeListPage::requestMenu(row);
}

} // namespace tivu

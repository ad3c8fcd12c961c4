/*
 * Assembles the home drawer's entries in a fixed order: the three create entries, then every entry
 * added through registerDrawerEntry in the order it was added, then a divider line and sign-out
 * last.
 */
#include "messaging/drawer_entries.h"

#include "messaging/create_dialogs.h"
#include "messaging/home_screen.h"
#include "messaging/texts.h"

namespace tivu
{

static QList<HomeDrawerEntry> &registeredEntries()
{
    // A function-local static exists from the first call, so registration works whenever it
    // happens, and it lives until the program ends.
    static QList<HomeDrawerEntry> entries;
    return entries;
}

void registerDrawerEntry(HomeDrawerEntry entry)
{
    registeredEntries().append(std::move(entry));
}

QList<HomeDrawerEntry> drawerEntries()
{
    QList<HomeDrawerEntry> entries{
        {QStringLiteral("group_add"), texts::drawerNewGroup(), [](HomeScreen &h) { _newGroup(&h); }},
        {QStringLiteral("hub"), texts::drawerNewCommunity(), [](HomeScreen &h) { _newCommunity(&h); }},
        {QStringLiteral("campaign"), texts::drawerNewChannel(), [](HomeScreen &h) { _newChannel(&h); }},
    };
    entries += registeredEntries();
    entries += {
        HomeDrawerEntry::line(),
        // Signing out replaces the whole stack, drawer included.
        {QStringLiteral("logout"), texts::drawerSignOut(), [](HomeScreen &h) { h.signOut(); }, false},
    };
    return entries;
}

} // namespace tivu

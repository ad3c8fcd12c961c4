#include "messaging/home/drawer_entries.h"

#include <algorithm>
#include <utility>

#include "auth/auth_texts.h"
#include "messaging/home/create_dialogs.h"
#include "messaging/home/home_access.h"
#include "messaging/home/home_texts.h"

namespace tivu
{

using PlacedEntry = std::pair<int, HomeDrawerEntry>;

static QList<PlacedEntry> &registeredEntries()
{
    static QList<PlacedEntry> entries;
    return entries;
}

void registerDrawerEntry(HomeDrawerEntry entry, int position)
{
    registeredEntries().append({position, std::move(entry)});
}

QList<HomeDrawerEntry> drawerEntries()
{
    QList<PlacedEntry> placed{
        {3,
         {QStringLiteral("group_add"), hometexts::drawerNewGroup(),
          [](HomeScreen &h) { _newGroup(homeWidget(h)); }}},
        {4,
         {QStringLiteral("hub"), hometexts::drawerNewCommunity(),
          [](HomeScreen &h) { _newCommunity(homeWidget(h)); }}},
        {5,
         {QStringLiteral("campaign"), hometexts::drawerNewChannel(),
          [](HomeScreen &h) { _newChannel(homeWidget(h)); }}},
    };
    placed << registeredEntries();
    std::stable_sort(placed.begin(), placed.end(),
                     [](const PlacedEntry &a, const PlacedEntry &b) { return a.first < b.first; });
    QList<HomeDrawerEntry> out;
    for (const PlacedEntry &p : std::as_const(placed))
        out << p.second;
    return out << QList<HomeDrawerEntry>{
               HomeDrawerEntry::line(),
               // Signing out replaces the whole stack, drawer included.
               {QStringLiteral("logout"), authtexts::signOut(), [](HomeScreen &h) { homeSignOut(h); }, false},
           };
}

} // namespace tivu

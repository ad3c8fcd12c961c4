#pragma once
// The entries of the home screen's navigation drawer, in one table and in menu
// order. A feature that brings a page reached from the drawer adds its row here,
// where it belongs in the order.
#include <QList>
#include <QString>

#include <functional>

namespace tivu
{

class HomeScreen;

struct HomeDrawerEntry {
    QString icon; // icon-font name
    QString label;
    std::function<void(HomeScreen &)> action;
    bool closeFirst = true; // close the drawer before acting
    bool divider = false;   // a line instead of an entry

    static HomeDrawerEntry line()
    {
        HomeDrawerEntry e;
        e.divider = true;
        return e;
    }
};

QList<HomeDrawerEntry> drawerEntries();
// Adds an entry that a later subsystem brings. position is its place in the
// menu order (1 for the first entry); entries of equal position keep the order
// they were added in. The closing line and sign-out always come last.
void registerDrawerEntry(HomeDrawerEntry entry, int position);

} // namespace tivu

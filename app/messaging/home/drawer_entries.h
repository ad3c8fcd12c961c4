#pragma once
// The entries of the home screen's navigation drawer, in one table and in menu
// order. A page that a later family brings is listed through its route, where
// it belongs in the order, once the route is filled.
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

} // namespace tivu

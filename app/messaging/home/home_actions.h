#pragma once
// The icon actions of the home screen's header, in one table and in their
// order. A page that a later family brings is reached through its route, like
// the drawer's entries.
#include <QList>
#include <QString>

#include <functional>

namespace tivu
{

class HomeScreen;

struct HomeHeaderAction {
    QString icon; // icon-font name
    QString toolTip;
    std::function<void(HomeScreen &)> action;
};

QList<HomeHeaderAction> homeHeaderActions();

} // namespace tivu

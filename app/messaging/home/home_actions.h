#pragma once
// The icon actions of the home screen's header, in one table and in their
// order. A feature that brings a page reached from the header adds its action
// here, like the drawer's entries.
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
// Adds an action that a later feature brings. position is its place from the
// left (1 for the first); "Adresim" stands at 2. Actions of equal position
// keep the order they were added in.
void registerHomeHeaderAction(HomeHeaderAction action, int position);

} // namespace tivu

#pragma once
// The tab pages of the home screen, in one table: label, icon, unread badge,
// the page itself and its floating button. A feature that brings a tab page
// adds its row here, in tab order.
#include <QList>
#include <QString>

#include <functional>

class QWidget;

namespace tivu
{

class HomeScreen;

// Which page a tab is; the tab change reacts to these, not to positions.
enum class HomeTab { Chats, Groups, Status, Telsiz, Calls };

struct HomeTabEntry {
    HomeTab id = HomeTab::Chats;
    QString label;
    QString icon;                    // icon-font name
    std::function<int()> badge;      // empty: the tab never shows a badge
    std::function<QWidget *()> page; // makes the page (owned by the home screen)
    QString fabIcon;                 // empty: no floating button on this page
    QString fabTip;
    std::function<void(HomeScreen &)> fab;
    // The page is made with the home screen (at a start, right after the first
    // frame) instead of on first show: it watches something while hidden.
    bool buildAtStart = false;
};

QList<HomeTabEntry> homeTabs();
// Adds a tab page that a later subsystem brings; homeTabs() keeps HomeTab order.
void registerHomeTab(HomeTabEntry entry);
// Gives a tab page the floating button of a page that a later subsystem brings
// (in place of the one it has, if any).
void registerHomeFab(HomeTab tab, QString icon, QString tip, std::function<void(HomeScreen &)> action);

} // namespace tivu

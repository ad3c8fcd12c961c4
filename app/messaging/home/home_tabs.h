#pragma once
// The tab pages of the home screen, in one table: label, icon, unread badge,
// the page itself and its floating button. A tab page or floating button that
// a later family brings comes through its route, and is left out while the
// route is empty.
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

// In tab order.
QList<HomeTabEntry> homeTabs();

} // namespace tivu

#pragma once
// The main page after sign-in. It opens the server connection, reports the
// application's lifecycle as presence, and frames the tab pages: brand header
// with the connection dot, the offline banner, the pages, the bottom tab bar
// with unread badges, the floating button of the page and the drawer.
#include <QList>

#include "messaging/home/drawer_entries.h"
#include "messaging/home/home_tabs.h"
#include "ui/frame/page.h"

class QStackedWidget;

namespace tivu
{

class Drawer;
class FloatingButton;
class HomeListPage;
class PlainLabel;
class TabBar;

class HomeScreen : public Page
{
    Q_OBJECT
public:
    explicit HomeScreen(QList<HomeTabEntry> tabs = homeTabs(),
                        QList<HomeDrawerEntry> entries = drawerEntries(), QWidget *parent = nullptr);
    ~HomeScreen() override;

    // --- tabs ---
    int tabCount() const { return int(_tabs.size()); }
    int currentIndex() const;
    HomeTab currentTab() const;
    // Position of a tab, -1 when the screen has no such tab.
    int indexOf(HomeTab tab) const;
    // Selects a tab (as a click on it would).
    void showTab(HomeTab tab);
    // The tab's page; one not yet shown is built now.
    QWidget *tabPage(HomeTab tab);
    TabBar *tabBar() const { return _tabBar; }
    // Shown only on pages that have a floating button.
    FloatingButton *floatingButton() const { return _fab; }

    // --- header, banner, drawer ---
    QColor connectionDotColor() const;
    QString headerName() const;
    bool isOfflineBannerShown() const;
    // Built on first use.
    Drawer *drawer();
    void openDrawer();
    QString drawerName() const;

    // The list filter: trimmed and lower-cased; one for all list pages.
    QString filter() const { return _filter; }

    // "Çıkış yap": ends the session and leaves the sign-in page alone on the stack.
    void signOut();

private:
    void _onTabChanged(int index);
    void _setFilter(const QString &typed);
    void _scheduleRefresh();
    void _refresh();
    void _updateFab();
    void _onLifecycle(const QString &state);
    QWidget *_buildTitle();
    void _buildDrawer();
    QString _drawerNameText() const;
    QWidget *_makePage(int index);
    QWidget *_page(int index);
    void _placeInFocusChain(int index);

    QList<HomeTabEntry> _tabs;
    QList<HomeDrawerEntry> _entries;
    QList<QWidget *> _pages; // null until built
    QStackedWidget *_stack = nullptr;
    TabBar *_tabBar = nullptr;
    FloatingButton *_fab = nullptr;
    Drawer *_drawer = nullptr;
    QWidget *_banner = nullptr;
    QWidget *_dot = nullptr;
    PlainLabel *_name = nullptr;
    PlainLabel *_drawerName = nullptr;
    QString _filter;  // stored form
    QString _filterC; // the field's text
    bool _refreshPending = false;
};

} // namespace tivu

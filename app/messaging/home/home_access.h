#pragma once
// What the home screen's tables (tabs, drawer entries, header actions) may use
// of the screen. The screen reads those tables, so they reach it through these
// functions instead of its header.
#include <functional>
#include <utility>

class QWidget;

namespace tivu
{

class HomeScreen;
enum class HomeTab;

// The screen as a widget: the context of the dialogs and pages its actions open.
QWidget *homeWidget(HomeScreen &home);
// "Çıkış yap" (HomeScreen::signOut).
void homeSignOut(HomeScreen &home);
// Selects a tab (HomeScreen::showTab).
void homeShowTab(HomeScreen &home, HomeTab tab);

// An action of the screen that opens a page of a route from the screen.
inline std::function<void(HomeScreen &)> fromHome(std::function<void(QWidget *from)> open)
{
    return [open = std::move(open)](HomeScreen &home) { open(homeWidget(home)); };
}

} // namespace tivu

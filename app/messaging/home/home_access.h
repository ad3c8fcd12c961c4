#pragma once
// What the home screen's tables (tabs, drawer entries, header actions) and the
// features that add rows to them may use of the screen. The screen reads those
// tables, so they reach it through these functions instead of its header.
#include <functional>

#include "ui/frame/navigator.h"

class QWidget;

namespace tivu
{

class HomeScreen;

// The screen as a widget: the context of the dialogs and pages its actions open.
QWidget *homeWidget(HomeScreen &home);
// The navigator the screen stands in; nullptr once it has left the stack.
Navigator *homeNavigator(HomeScreen &home);
// "Çıkış yap" (HomeScreen::signOut).
void homeSignOut(HomeScreen &home);

// An action that pushes a new Screen over the home screen.
template <class Screen> std::function<void(HomeScreen &)> pushOverHome()
{
    return [](HomeScreen &home) {
        if (Navigator *nav = homeNavigator(home))
            nav->push(new Screen);
    };
}

} // namespace tivu

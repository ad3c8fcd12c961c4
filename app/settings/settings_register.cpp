/*
 * Adds two entries to the home screen's drawer. One opens the settings page and one opens the
 * desktop-link page, each pushed onto the home screen's navigator. A static flag makes repeated
 * calls do nothing.
 */
#include "messaging/home/drawer_entries.h"
#include "messaging/home/home_screen.h"
#include "settings/account_screens.h"
#include "settings/settings_screens.h"
#include "settings/settings_texts.h"
#include "ui/frame/navigator.h"

namespace tivu
{

void registerSettingsScreens()
{
    // Set on the first call and never cleared, so a second call returns at once and no entry is
    // registered twice.
    static bool done = false;
    if (done)
        return;
    done = true;
    registerDrawerEntry({QStringLiteral("settings"), settingstexts::settingsTitle(),
                         [](HomeScreen &h) {
                             // A home screen without a navigator gets no page, and the tap does
                             // nothing.
                             if (Navigator *n = h.navigator())
                                 n->push(new SettingsScreen);
                         }},
                        21);
    registerDrawerEntry({QStringLiteral("computer"), settingstexts::desktopLink(),
                         [](HomeScreen &h) {
                             if (Navigator *n = h.navigator())
                                 n->push(makeDesktopLinkScreen());
                         }},
                        10);
}

} // namespace tivu

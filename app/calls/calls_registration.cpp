#include "calls/calls_registration.h"

#include "calls/group_call_screen.h"
#include "calls/harita_screen.h"
#include "calls/telsiz_tab_slot.h"
#include "calls/texts.h"
#include "messaging/drawer_entries.h"
#include "messaging/home_screen.h"
#include "messaging/home_tabs.h"
#include "messaging/texts.h"
#include "ui/navigator.h"

namespace tivu
{

void registerCallsScreens()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    registerGroupCallScreen();
    registerHomeTab({HomeTab::Telsiz,
                     texts::tabTelsiz(),
                     QStringLiteral("radio"),
                     {},
                     [] { return new TelsizTabSlot; },
                     {},
                     {},
                     {}});
    // Eleventh in the drawer's menu order: switches to the walkie-talkie tab
    // instead of pushing a page.
    registerDrawerEntry(
        {QStringLiteral("radio"), texts::tabTelsiz(), [](HomeScreen &h) { h.showTab(HomeTab::Telsiz); }}, 11);
    // Twelfth in the drawer's menu order.
    registerDrawerEntry({QStringLiteral("map"), calltexts::haritaTitle(),
                         [](HomeScreen &h) {
                             if (Navigator *nav = h.navigator())
                                 nav->push(new HaritaScreen);
                         }},
                        12);
}

} // namespace tivu

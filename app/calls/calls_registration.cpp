#include "calls/calls_registration.h"

#include "calls/telsiz_tab_slot.h"
#include "messaging/home_tabs.h"
#include "messaging/texts.h"

namespace tivu
{

void registerCallsScreens()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    registerHomeTab({HomeTab::Telsiz,
                     texts::tabTelsiz(),
                     QStringLiteral("radio"),
                     {},
                     [] { return new TelsizTabSlot; },
                     {},
                     {},
                     {}});
}

} // namespace tivu

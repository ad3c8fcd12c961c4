#include "messaging/stories/story_registration.h"

#include "messaging/drawer_entries.h"
#include "messaging/home_screen.h"
#include "messaging/stories/broadcast_screen.h"
#include "messaging/texts.h"
#include "ui/navigator.h"

namespace tivu
{

void registerStoryScreens()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    registerDrawerEntry({QStringLiteral("forward_to_inbox"), texts::broadcastTitle(),
                         [](HomeScreen &h) {
                             if (Navigator *nav = h.navigator())
                                 nav->push(new BroadcastComposeScreen);
                         }},
                        6);
}

} // namespace tivu

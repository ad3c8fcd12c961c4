#include "messaging/home/home_registration.h"

#include "auth/auth.h"
#include "messaging/contacts/contacts_registration.h"
#include "messaging/home/home_screen.h"
#include "messaging/search/search_registration.h"
#include "messaging/stories/story_registration.h"

namespace tivu
{

void registerHomeScreen()
{
    // Made in the navigator's page parent, so it is styled once.
    setHomeScreenFactory(
        [](QWidget *parent) -> Page * { return new HomeScreen(homeTabs(), drawerEntries(), parent); });
    registerStoryScreens();
    registerContactScreens();
    registerSearchScreens();
}

} // namespace tivu

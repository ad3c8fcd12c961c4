/*
 * Registers the home screen factory, then the story, contact and search screens, in that order,
 * when registerHomeScreen runs.
 */
#include "messaging/home_registration.h"

#include "auth/auth.h"
#include "messaging/contacts/contacts_registration.h"
#include "messaging/home_screen.h"
#include "messaging/search/search_registration.h"
#include "messaging/stories/story_registration.h"

namespace tivu
{

void registerHomeScreen()
{
    setHomeScreenFactory([] { return new HomeScreen; });
    registerStoryScreens();
    registerContactScreens();
    registerSearchScreens();
}

} // namespace tivu

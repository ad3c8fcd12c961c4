#include "messaging/home_registration.h"

#include "auth/auth.h"
#include "messaging/home_screen.h"

namespace tivu
{

void registerHomeScreen()
{
    setHomeScreenFactory([] { return new HomeScreen; });
}

} // namespace tivu

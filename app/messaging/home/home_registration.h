#pragma once
// Makes the sign-in steps show HomeScreen as the home page. Called once at start.

namespace tivu
{

void registerHomeScreen();

} // namespace tivu

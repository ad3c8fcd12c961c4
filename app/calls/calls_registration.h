#pragma once
// Hands the home screen the pages of this subsystem: the walkie-talkie tab and
// the map's drawer entry. Called once at start, before the home screen is made.

namespace tivu
{

void registerCallsScreens();

} // namespace tivu

#pragma once
// Puts the broadcast page into the home screen's drawer. Called once at start.

namespace tivu
{

void registerStoryScreens();

} // namespace tivu

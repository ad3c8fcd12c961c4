#pragma once
// Installs the desktop implementations of the platform media services; the
// start-up code calls it once, before the first page is shown.

namespace tivu
{

void installDesktopPlatform();

} // namespace tivu

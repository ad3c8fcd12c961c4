#pragma once
// The user's D-Bus session bus, where one runs. Without one, nothing in this
// process may start one: a bus started on demand outlives the program.
#include <QString>

namespace tivu
{

// A session bus is configured: its address is set, or the runtime folder
// holds its socket.
bool sessionBusConfigured();

// Where no bus is configured, points the bus address at nothing, so every
// client in the process (ours and the toolkit's) fails at once instead of
// launching a daemon. Called first thing at start.
void disableBusAutolaunch();

} // namespace tivu

#pragma once
#include <QString>

namespace tivu
{
// The built-in server host. Defined by the final binary, not by the core
// library: the application takes the build setting, the loopback trial build
// and the tests take their own, so a whole sign-in can run against a local server.
QString defaultHost();
// The host of the update manifest and the installer, and the silence (ms) that
// ends an installer download: build settings, defined the same way.
QString updateHost();
int updateStallMs();
} // namespace tivu

#ifndef TIVU_RUNNER_PLUGIN_REGISTRATION_H
#define TIVU_RUNNER_PLUGIN_REGISTRATION_H

#include "tivu_engine.h"

namespace tivu
{

// Registers the nine native plug-ins with the engine, in a fixed order.
void RegisterAllPlugins(TivuEngine *engine);

} // namespace tivu

#endif

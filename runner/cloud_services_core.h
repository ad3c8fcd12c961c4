#ifndef TIVU_RUNNER_CLOUD_SERVICES_CORE_H
#define TIVU_RUNNER_CLOUD_SERVICES_CORE_H

#include "tivu_engine.h"

#define TIVU_CLOUD_SERVICES_CORE_PLUGIN "cloud_services_core"

namespace tivu
{

// The cloud-services core, linked into the runner. Nothing uses it on this
// platform, so its registration registers nothing; it keeps its place in the
// registration order.
void CloudServicesCorePluginRegisterWithRegistrar(TivuPluginRegistrar *registrar);

} // namespace tivu

#endif

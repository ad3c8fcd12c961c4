/*
 * Defines the cloud-services core registration as an empty function that ignores its registrar.
 */
#include "cloud_services_core.h"

namespace tivu
{

void CloudServicesCorePluginRegisterWithRegistrar(TivuPluginRegistrar *) {}

} // namespace tivu

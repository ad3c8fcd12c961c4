/*
 * Keeps the registrar the engine hands this plug-in's registration function.
 */
#include "native_plugins.h"
#include "plugin_binding.h"

namespace
{
tivu::plugins::PluginBinding binding;
} // namespace

void AppLinksPluginRegisterWithRegistrar(TivuPluginRegistrar *registrar)
{
    binding.Bind(registrar);
}

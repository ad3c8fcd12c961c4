#ifndef TIVU_PLUGIN_BINDING_H
#define TIVU_PLUGIN_BINDING_H

#include "tivu_engine.h"

namespace tivu::plugins
{

// The engine's registrar a plug-in library was registered with. Handing it
// out is what records the plug-in under its name in the engine's registry,
// where the application finds the platform service the plug-in stands for;
// the library keeps it for as long as the engine lives.
class PluginBinding
{
public:
    void Bind(TivuPluginRegistrar *registrar) { boundRegistrar = registrar; }
    TivuPluginRegistrar *Registrar() const { return boundRegistrar; }

private:
    TivuPluginRegistrar *boundRegistrar = nullptr;
};

} // namespace tivu::plugins

#endif

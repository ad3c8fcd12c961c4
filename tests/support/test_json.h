#pragma once
// The JSON value types are compiled once, in the test library, instead of in
// every test program that builds or reads a JSON literal: the programs call
// those copies rather than instantiating their members again.
#include <nlohmann/json.hpp>

extern template class nlohmann::basic_json<>;
extern template class nlohmann::basic_json<nlohmann::ordered_map>;

/*
 * Compiles both JSON types here, once, for every test program.
 */
#include "support/test_json.h"

template class nlohmann::basic_json<>;
template class nlohmann::basic_json<nlohmann::ordered_map>;

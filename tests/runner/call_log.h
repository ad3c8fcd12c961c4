#ifndef TIVU_TEST_CALL_LOG_H
#define TIVU_TEST_CALL_LOG_H
// One ordered log of the calls the runner makes, shared by the test engine and
// the title-bar probe: <program folder>\data\engine_calls.log.
#include <string>

namespace tivu::testing
{

void AppendCallLog(const std::string &line);

// "61,c3bc": a text as hexadecimal bytes, so any UTF-8 survives the log.
std::string Hex(const std::string &text);

} // namespace tivu::testing

#endif

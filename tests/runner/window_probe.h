#ifndef TIVU_TEST_WINDOW_PROBE_H
#define TIVU_TEST_WINDOW_PROBE_H
// What the window probe and the test engine agree on.

namespace tivu::testing
{

// The runner's window class, which the probe looks for.
constexpr wchar_t kRunnerWindowClass[] = L"TIVU_RUNNER_WINDOW";
// A registered message: sent to the runner's window, the test engine's hook
// runs the engine's script (configured with script_on=probe).
constexpr wchar_t kRunScriptMessage[] = L"TivuTestEngineRunScript";

} // namespace tivu::testing

#endif

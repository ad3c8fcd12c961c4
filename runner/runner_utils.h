#ifndef TIVU_RUNNER_UTILS_H
#define TIVU_RUNNER_UTILS_H

#include <string>
#include <vector>

namespace tivu
{

// Creates a console and points the standard output and error streams at it.
void OpenDebugConsole();

// After attaching to the parent's console: the streams of a GUI program are
// not connected to it, so those that do not already go to a file or a pipe are
// reopened on the console.
void ReopenStreamsOnAttachedConsole();

// The process's command-line arguments without the program name, in UTF-8.
std::vector<std::string> ReadCommandLineArguments();

// UTF-16 to UTF-8; empty for no text and for text that is not valid UTF-16.
// Only the first 32,767 units are converted, or 32,766 where the cut would
// split a surrogate pair.
std::string WideToUtf8(const wchar_t *text);

} // namespace tivu

#endif

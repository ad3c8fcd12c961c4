#ifndef TIVU_ENGINE_WIN32_H
#define TIVU_ENGINE_WIN32_H
// The engine's Windows layer: everything the C interface needs from Win32
// that does not depend on the toolkit hosting the application. The engine
// and the test engine the runner is checked against both build on it.
#include "tivu_engine.h"

#include <windows.h>

#include <string>

namespace tivu::engine::win32
{

// The folder of the running program (not of this library), without a
// trailing separator.
std::wstring ProgramFolder();

std::wstring Utf8ToWide(const std::string &text);
std::string WideToUtf8(const std::wstring &text);

// A relative data path is taken against the program's folder, never the
// working directory, so a program started elsewhere cannot load a foreign
// application library.
std::wstring ResolveDataFolder(const std::string &dataPath);

// Effective DPI of a monitor (96 = no scaling); the system's DPI where the
// per-monitor query is missing. Needs nothing of the toolkit, so the host can
// ask before the engine has started.
unsigned DpiForMonitor(HMONITOR monitor);
// The monitor nearest to a point of the virtual screen (which is in physical
// pixels for a per-monitor aware program).
unsigned DpiForPoint(int x, int y);
// 0 when the window does not exist.
unsigned DpiForWindow(HWND window);

// Points this module's standard output and error at the console the host
// opened, unless they go to a file or a pipe; a module with a C run time of its
// own keeps writing into the old streams otherwise.
void ResyncOutputStreams();

// The view is made before its host exists: this turns a top-level window into
// one that can be parented into the host's client area (it stays hidden
// until the engine shows it there).
void PrepareForEmbedding(HWND view);

// Once the host has put the view into its window, makes it a visible child
// there; its size and place stay the host's. False, and nothing changes, while
// the view has no parent.
bool ShowInHost(HWND view);

// The one-shot callback the host asks for after the view's next frame.
class NextFrameSignal
{
public:
    // Replaces a callback that has not fired yet; null cancels it.
    void Set(TivuNextFrameCallback callback, void *userData);
    bool Pending() const { return callback != nullptr; }

    // Called after a frame of `view` was rendered: the view is shown in its
    // host first, so the host that shows itself from the callback never
    // shows an empty window, then the callback runs once.
    void FrameRendered(HWND view);

private:
    TivuNextFrameCallback callback = nullptr;
    void *userData = nullptr;
};

} // namespace tivu::engine::win32

#endif

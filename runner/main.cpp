#include "engine_window.h"
#include "runner_utils.h"
#include "tivu_engine.h"

#include <windows.h>

#include <objbase.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace
{

struct ProjectDeleter {
    void operator()(TivuProject *project) const { TivuProjectDestroy(project); }
};

} // namespace

int APIENTRY wWinMain(HINSTANCE, HINSTANCE, wchar_t *, int)
{
    // Diagnostic output goes to the console the program was started from, or
    // to a new one while a debugger is attached.
    if (::AttachConsole(ATTACH_PARENT_PROCESS))
        tivu::ReopenStreamsOnAttachedConsole();
    else if (::IsDebuggerPresent())
        tivu::OpenDebugConsole();

    // The engine and several plug-ins need a single-threaded apartment.
    ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);

    std::unique_ptr<TivuProject, ProjectDeleter> project(TivuProjectCreate("data"));
    const std::vector<std::string> arguments = tivu::ReadCommandLineArguments();
    std::vector<const char *> argumentTexts;
    for (const std::string &argument : arguments)
        argumentTexts.push_back(argument.c_str());
    TivuProjectSetEntrypointArguments(project.get(), static_cast<int>(argumentTexts.size()),
                                      argumentTexts.data());

    tivu::EngineWindow window(project.get());
    const tivu::Win32Window::Point origin{10, 10};
    const tivu::Win32Window::Size size{1280, 720};
    if (!window.OpenWindow(L"tivu", origin, size))
        return EXIT_FAILURE;
    window.SetQuitWhenClosed(true);

    MSG message;
    while (::GetMessageW(&message, nullptr, 0, 0)) {
        ::TranslateMessage(&message);
        ::DispatchMessageW(&message);
    }

    ::CoUninitialize();
    return EXIT_SUCCESS;
}

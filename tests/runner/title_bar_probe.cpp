// Stands in for the desktop window manager's library beside the runner, so
// the title-bar calls can be seen: this system's own implementation only
// accepts them.
#include "call_log.h"

#include <windows.h>

#include <string>

extern "C" __declspec(dllexport) HRESULT WINAPI
    DwmSetWindowAttribute(HWND window, DWORD attribute, const void *value, DWORD size)
{
    std::string line = "DwmSetWindowAttribute attribute=" + std::to_string(attribute);
    if (value != nullptr && size == sizeof(BOOL))
        line += " value=" + std::to_string(*static_cast<const BOOL *>(value));
    line += window != nullptr ? " window=set" : " window=none";
    tivu::testing::AppendCallLog(line);
    return S_OK;
}

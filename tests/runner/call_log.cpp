#include "call_log.h"

#include "engine_win32.h"

#include <windows.h>

namespace tivu::testing
{

void AppendCallLog(const std::string &line)
{
    const std::wstring path = engine::win32::ProgramFolder() + L"\\data\\engine_calls.log";
    // Opened for each line, so the lines of every module of the process stay
    // in the order they were written.
    HANDLE file = ::CreateFileW(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return;
    const std::string text = line + "\n";
    DWORD written = 0;
    ::WriteFile(file, text.data(), DWORD(text.size()), &written, nullptr);
    ::CloseHandle(file);
}

std::string Hex(const std::string &text)
{
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    for (unsigned char c : text) {
        hex += digits[c >> 4];
        hex += digits[c & 15];
    }
    return hex;
}

} // namespace tivu::testing

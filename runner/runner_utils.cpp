#include "runner_utils.h"

#include "tivu_engine.h"

#include <windows.h>

#include <shellapi.h>

#include <cstdio>
#include <cwchar>
#include <io.h>
#include <iostream>

namespace tivu
{
namespace
{

// Longest text WideToUtf8 converts; the rest is cut off.
constexpr size_t kMaxConvertedUnits = 32767;

bool goesToFileOrPipe(DWORD standardHandle)
{
    const HANDLE handle = GetStdHandle(standardHandle);
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE)
        return false;
    const DWORD type = GetFileType(handle);
    return type == FILE_TYPE_DISK || type == FILE_TYPE_PIPE;
}

void reopenOnConsole(bool output, bool error)
{
    FILE *unused = nullptr;
    if (output && freopen_s(&unused, "CONOUT$", "w", stdout) != 0)
        _dup2(_fileno(stdout), 1);
    if (error && freopen_s(&unused, "CONOUT$", "w", stderr) != 0)
        _dup2(_fileno(stdout), 2);
    std::ios::sync_with_stdio();
    TivuEngineResyncOutputStreams();
}

} // namespace

void OpenDebugConsole()
{
    if (!::AllocConsole())
        return;
    reopenOnConsole(true, true);
}

void ReopenStreamsOnAttachedConsole()
{
    // A redirect the user asked for keeps going where it went.
    const bool output = !goesToFileOrPipe(STD_OUTPUT_HANDLE);
    const bool error = !goesToFileOrPipe(STD_ERROR_HANDLE);
    if (output || error)
        reopenOnConsole(output, error);
}

std::vector<std::string> ReadCommandLineArguments()
{
    int argc = 0;
    wchar_t **argv = ::CommandLineToArgvW(::GetCommandLineW(), &argc);
    if (argv == nullptr)
        return {};
    std::vector<std::string> arguments;
    // The first one is the program's name.
    for (int i = 1; i < argc; ++i)
        arguments.push_back(WideToUtf8(argv[i]));
    ::LocalFree(argv);
    return arguments;
}

std::string WideToUtf8(const wchar_t *text)
{
    if (text == nullptr)
        return {};
    size_t units = wcsnlen(text, kMaxConvertedUnits);
    // A pair of surrogates that the cut would split is left out whole: half a
    // pair is not valid UTF-16 and would blank the whole text.
    if (units == kMaxConvertedUnits && IS_SURROGATE_PAIR(text[units - 1], text[units]))
        --units;
    const int inputLength = static_cast<int>(units);
    const int targetLength =
        ::WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text, inputLength, nullptr, 0, nullptr, nullptr);
    if (targetLength == 0)
        return {};
    std::string utf8(static_cast<size_t>(targetLength), '\0');
    const int converted = ::WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text, inputLength, utf8.data(),
                                                targetLength, nullptr, nullptr);
    if (converted == 0)
        return {};
    return utf8;
}

} // namespace tivu

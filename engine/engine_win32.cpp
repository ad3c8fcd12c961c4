/*
 * Supplies the engine's Win32 services that need no toolkit: the program folder, UTF-8/UTF-16
 * conversion, data paths resolved against that folder, monitor DPI, console streams, and turning
 * the view into a visible child of its host. DPI lookups try the per-monitor query, which is
 * loaded once and cached, then the screen's device context, then 96. NextFrameSignal keeps one
 * callback. FrameRendered shows the view through ShowInHost, which reapplies the child styles,
 * before it clears the callback and runs it.
 */
#include "engine_win32.h"

#include <cstdio>
#include <vector>

namespace tivu::engine::win32
{
namespace
{

// Fallback when neither the monitor query nor the screen's device context gives a positive value.
constexpr unsigned kStandardDpi = 96;
// MDT_EFFECTIVE_DPI of the per-monitor query.
constexpr int kEffectiveDpi = 0;

using GetDpiForMonitorFn = HRESULT(WINAPI *)(HMONITOR, int, UINT *, UINT *);

// Initialised once; null when shcore.dll does not load or lacks the export.
GetDpiForMonitorFn perMonitorDpiQuery()
{
    // Loaded once and kept: the query is missing before Windows 8.1.
    static const GetDpiForMonitorFn query = []() -> GetDpiForMonitorFn {
        HMODULE shcore = ::LoadLibraryW(L"shcore.dll");
        if (shcore == nullptr)
            return nullptr;
        FARPROC proc = ::GetProcAddress(shcore, "GetDpiForMonitor");
        return reinterpret_cast<GetDpiForMonitorFn>(reinterpret_cast<void (*)()>(proc));
    }();
    return query;
}

bool isSeparator(wchar_t c)
{
    return c == L'\\' || c == L'/';
}

// A leading slash or backslash, or a colon as second character, marks a path as absolute: data is
// relative, C:\data and \\srv\data are not.
bool isRelative(const std::wstring &path)
{
    if (!path.empty() && isSeparator(path[0]))
        return false;
    if (path.size() >= 2 && path[1] == L':')
        return false;
    return true;
}

bool goesToFileOrPipe(DWORD standardHandle)
{
    const HANDLE handle = ::GetStdHandle(standardHandle);
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE)
        return false;
    const DWORD type = ::GetFileType(handle);
    // A console handle reports FILE_TYPE_CHAR and so counts as neither.
    return type == FILE_TYPE_DISK || type == FILE_TYPE_PIPE;
}

} // namespace

std::wstring ProgramFolder()
{
    std::vector<wchar_t> buffer(MAX_PATH);
    for (;;) {
        // A null module names the executable; a result equal to the buffer size means truncation,
        // so the buffer doubles (260, 520, ...) and the call repeats.
        const DWORD length = ::GetModuleFileNameW(nullptr, buffer.data(), DWORD(buffer.size()));
        if (length == 0)
            return {};
        if (length < buffer.size()) {
            std::wstring path(buffer.data(), length);
            const size_t cut = path.find_last_of(L"\\/");
            return cut == std::wstring::npos ? std::wstring() : path.substr(0, cut);
        }
        buffer.resize(buffer.size() * 2);
    }
}

std::wstring Utf8ToWide(const std::string &text)
{
    if (text.empty())
        return {};
    // The first call only measures; a failed measure yields length 0 and an empty result.
    const int length = ::MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0);
    std::wstring wide(size_t(length), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()), wide.data(), length);
    return wide;
}

std::string WideToUtf8(const std::wstring &text)
{
    if (text.empty())
        return {};
    const int length =
        ::WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0, nullptr, nullptr);
    std::string utf8(size_t(length), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), utf8.data(), length, nullptr, nullptr);
    return utf8;
}

std::wstring ResolveDataFolder(const std::string &dataPath)
{
    const std::wstring path = Utf8ToWide(dataPath);
    if (!isRelative(path))
        return path;
    // With the program in C:\App, data becomes C:\App\data.
    return ProgramFolder() + L"\\" + path;
}

unsigned DpiForMonitor(HMONITOR monitor)
{
    if (GetDpiForMonitorFn query = perMonitorDpiQuery(); query != nullptr && monitor != nullptr) {
        UINT x = 0;
        UINT y = 0;
        // Only the horizontal value is used; a failed call or a zero falls through to the system
        // DPI.
        if (SUCCEEDED(query(monitor, kEffectiveDpi, &x, &y)) && x > 0)
            return x;
    }
    HDC screen = ::GetDC(nullptr);
    const int dpi = screen != nullptr ? ::GetDeviceCaps(screen, LOGPIXELSX) : 0;
    if (screen != nullptr)
        ::ReleaseDC(nullptr, screen);
    return dpi > 0 ? unsigned(dpi) : kStandardDpi;
}

unsigned DpiForPoint(int x, int y)
{
    return DpiForMonitor(::MonitorFromPoint(POINT{x, y}, MONITOR_DEFAULTTONEAREST));
}

unsigned DpiForWindow(HWND window)
{
    if (window == nullptr || !::IsWindow(window))
        return 0;
    return DpiForMonitor(::MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST));
}

void ResyncOutputStreams()
{
    FILE *unused = nullptr;
    // Reopened only when the stream is not a file or pipe and the process has a console, so
    // redirected output is left alone.
    if (!goesToFileOrPipe(STD_OUTPUT_HANDLE) && ::GetConsoleWindow() != nullptr)
        freopen_s(&unused, "CONOUT$", "w", stdout);
    if (!goesToFileOrPipe(STD_ERROR_HANDLE) && ::GetConsoleWindow() != nullptr)
        freopen_s(&unused, "CONOUT$", "w", stderr);
    std::fflush(stdout);
    std::fflush(stderr);
}

void PrepareForEmbedding(HWND view)
{
    const LONG_PTR style = ::GetWindowLongPtrW(view, GWL_STYLE);
    const LONG_PTR childStyle = (style & ~LONG_PTR(WS_POPUP | WS_CAPTION | WS_THICKFRAME | WS_SYSMENU |
                                                   WS_MINIMIZEBOX | WS_MAXIMIZEBOX)) |
                                WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
    const LONG_PTR exStyle = ::GetWindowLongPtrW(view, GWL_EXSTYLE);
    const LONG_PTR childExStyle = exStyle & ~LONG_PTR(WS_EX_APPWINDOW | WS_EX_WINDOWEDGE);
    // Already a child in form: returning here avoids a needless frame change.
    if (style == childStyle && exStyle == childExStyle)
        return;
    ::SetWindowLongPtrW(view, GWL_STYLE, childStyle);
    ::SetWindowLongPtrW(view, GWL_EXSTYLE, childExStyle);
    // Without its frame the whole window is client area; the system learns
    // that only from a frame change.
    ::SetWindowPos(view, nullptr, 0, 0, 0, 0,
                   SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
}

bool ShowInHost(HWND view)
{
    if (view == nullptr || !::IsWindow(view))
        return false;
    const HWND parent = ::GetAncestor(view, GA_PARENT);
    // A view whose parent is the desktop is still top level and is left hidden.
    if (parent == nullptr || parent == ::GetDesktopWindow())
        return false;
    // A toolkit can put its own frame back while the view waits hidden.
    PrepareForEmbedding(view);
    if ((::GetWindowLongPtrW(view, GWL_STYLE) & WS_VISIBLE) == 0)
        ::ShowWindow(view, SW_SHOWNA);
    return true;
}

void NextFrameSignal::Set(TivuNextFrameCallback newCallback, void *newUserData)
{
    callback = newCallback;
    // Data is dropped together with a null callback, so a cancelled signal keeps no stale pointer.
    userData = newCallback != nullptr ? newUserData : nullptr;
}

void NextFrameSignal::FrameRendered(HWND view)
{
    ShowInHost(view);
    // Taken out first: the callback may ask for the next frame.
    const TivuNextFrameCallback pending = callback;
    void *const data = userData;
    // Cleared before the call, so a Set made from inside the callback survives.
    callback = nullptr;
    userData = nullptr;
    if (pending != nullptr)
        pending(data);
}

} // namespace tivu::engine::win32

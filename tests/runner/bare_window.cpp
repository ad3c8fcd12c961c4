// The yardstick for the runner's start-up: a bare Win32 program that opens a
// hidden window, shows it at once, and ends. It prints the milliseconds from
// its process's creation until the window was shown.
#include <windows.h>

#include <cstdio>

namespace
{

LRESULT CALLBACK windowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    if (message == WM_DESTROY) {
        ::PostQuitMessage(0);
        return 0;
    }
    return ::DefWindowProcW(window, message, wparam, lparam);
}

double millisecondsSinceStart()
{
    FILETIME created, exited, kernel, user, now;
    ::GetProcessTimes(::GetCurrentProcess(), &created, &exited, &kernel, &user);
    ::GetSystemTimePreciseAsFileTime(&now);
    const auto ticks = [](const FILETIME &t) {
        return (ULONGLONG(t.dwHighDateTime) << 32) | t.dwLowDateTime;
    };
    return double(ticks(now) - ticks(created)) / 10000.0;
}

} // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, wchar_t *, int)
{
    WNDCLASSW windowClass{};
    windowClass.style = CS_HREDRAW | CS_VREDRAW;
    windowClass.lpfnWndProc = windowProc;
    windowClass.hInstance = instance;
    windowClass.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
    windowClass.lpszClassName = L"BARE_WINDOW";
    ::RegisterClassW(&windowClass);
    HWND window = ::CreateWindowW(L"BARE_WINDOW", L"bare", WS_OVERLAPPEDWINDOW, 10, 10, 1280, 720, nullptr,
                                  nullptr, instance, nullptr);
    if (window == nullptr)
        return 1;
    ::ShowWindow(window, SW_SHOWNORMAL);
    std::printf("shown since_start_ms=%.1f\n", millisecondsSinceStart());
    std::fflush(stdout);
    ::PostMessageW(window, WM_CLOSE, 0, 0);
    MSG message;
    while (::GetMessageW(&message, nullptr, 0, 0)) {
        ::TranslateMessage(&message);
        ::DispatchMessageW(&message);
    }
    return 0;
}

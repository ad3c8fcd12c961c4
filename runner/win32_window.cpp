/*
 * Creates top-level windows of one registered class, each hosting a single child view. OpenWindow
 * gets the class from WindowClassKeeper, scales position and size by the engine's DPI for the
 * origin, and passes the object as the creation parameter. StaticWindowProc stores that pointer in
 * GWLP_USERDATA at WM_NCCREATE and forwards every later message to the virtual HandleMessage.
 * Subclasses override the AfterCreate and BeforeDestroy hooks around creation and destruction. A
 * count of live Win32Window objects decides when the class is unregistered, and the title bar
 * follows the user's light or dark registry setting.
 */
#include "win32_window.h"

#include "tivu_engine.h"

#include <dwmapi.h>

namespace tivu
{
namespace
{

constexpr wchar_t kWindowClassName[] = L"TIVU_RUNNER_WINDOW";
constexpr int kAppIconResource = 101;
constexpr double kStandardDpi = 96.0;

// Not in every SDK's headers under these names.
constexpr DWORD kImmersiveDarkModeAttribute = 20;
constexpr UINT kColorizationColorChangedMessage = 0x0320;
// The setting named by WM_SETTINGCHANGE when the user switches between light
// and dark apps.
constexpr wchar_t kImmersiveColorSetting[] = L"ImmersiveColorSet";

constexpr wchar_t kPersonalizeKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize";
constexpr wchar_t kAppsUseLightThemeValue[] = L"AppsUseLightTheme";

// Win32Window objects alive.
int liveWindowCount = 0;

// Truncates toward zero. At 120 DPI the scale is 1.25, so an origin of 10 becomes 12 and a width
// of 1280 becomes 1600.
int scaled(int value, double scale)
{
    return static_cast<int>(value * scale);
}

// Scales the caption and borders with the monitor's DPI where the system
// offers it; the call is missing on older systems.
void enableNonClientDpiScaling(HWND window)
{
    // The function is looked up at run time rather than linked, so the program still starts on
    // systems whose User32 lacks it.
    HMODULE user32 = ::LoadLibraryA("User32.dll");
    if (user32 == nullptr)
        return;
    using EnableNonClientDpiScalingFn = BOOL(WINAPI *)(HWND);
    if (FARPROC proc = ::GetProcAddress(user32, "EnableNonClientDpiScaling"))
        reinterpret_cast<EnableNonClientDpiScalingFn>(reinterpret_cast<void (*)()>(proc))(window);
    ::FreeLibrary(user32);
}

} // namespace

// Remembers whether the runner's window class is registered.
class WindowClassKeeper
{
public:
    static WindowClassKeeper &GetInstance()
    {
        static WindowClassKeeper keeper;
        return keeper;
    }

    // Registers the class on the first call and again after each UnregisterWindowClass. Every
    // window of the class has its messages sent to StaticWindowProc.
    const wchar_t *GetWindowClass()
    {
        if (!classRegistered) {
            WNDCLASSW windowClass{};
            windowClass.style = CS_HREDRAW | CS_VREDRAW;
            windowClass.lpfnWndProc = Win32Window::StaticWindowProc;
            windowClass.cbClsExtra = 0;
            windowClass.cbWndExtra = 0;
            windowClass.hInstance = ::GetModuleHandleW(nullptr);
            windowClass.hIcon = ::LoadIconW(windowClass.hInstance, MAKEINTRESOURCEW(kAppIconResource));
            windowClass.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
            // With no class brush the system paints no background; the child view, sized over the
            // client area in AttachChildView and on WM_SIZE, covers it.
            windowClass.hbrBackground = nullptr;
            windowClass.lpszMenuName = nullptr;
            windowClass.lpszClassName = kWindowClassName;
            ::RegisterClassW(&windowClass);
            classRegistered = true;
        }
        return kWindowClassName;
    }

    // Clearing the flag makes a later OpenWindow register the class again.
    void UnregisterWindowClass()
    {
        ::UnregisterClassW(kWindowClassName, nullptr);
        classRegistered = false;
    }

private:
    WindowClassKeeper() = default;

    bool classRegistered = false;
};

Win32Window::Win32Window()
{
    ++liveWindowCount;
}

// The count drops before CloseWindow so that, for the last object alive, CloseWindow sees zero and
// unregisters the class.
Win32Window::~Win32Window()
{
    --liveWindowCount;
    CloseWindow();
}

bool Win32Window::OpenWindow(const std::wstring &title, const Point &origin, const Size &size)
{
    // A window already open is destroyed first, so one object owns at most one window.
    CloseWindow();

    const wchar_t *windowClass = WindowClassKeeper::GetInstance().GetWindowClass();

    // An origin on a 144 DPI monitor, for example, gives a scale of 1.5 and turns 1280 by 720 into
    // 1920 by 1080 physical pixels.
    const double scale = TivuEngineGetDpiForPoint(origin.x, origin.y) / kStandardDpi;
    // Without WS_VISIBLE the window starts hidden. this becomes lpCreateParams, which
    // StaticWindowProc picks up at WM_NCCREATE.
    HWND window =
        ::CreateWindowW(windowClass, title.c_str(), WS_OVERLAPPEDWINDOW, scaled(origin.x, scale),
                        scaled(origin.y, scale), scaled(size.width, scale), scaled(size.height, scale),
                        nullptr, nullptr, ::GetModuleHandleW(nullptr), this);
    if (window == nullptr)
        return false;

    ApplyTitleBarTheme(window);
    return AfterCreate();
}

void Win32Window::CloseWindow()
{
    // BeforeDestroy runs even when no window is open, as on the first OpenWindow.
    BeforeDestroy();
    if (windowHandle != nullptr) {
        ::DestroyWindow(windowHandle);
        windowHandle = nullptr;
    }
    if (liveWindowCount == 0)
        WindowClassKeeper::GetInstance().UnregisterWindowClass();
}

// Client coordinates: left and top are 0, and right and bottom are the width and height.
RECT Win32Window::ClientArea() const
{
    RECT frame{};
    ::GetClientRect(windowHandle, &frame);
    return frame;
}

// The child is kept so WM_SIZE can resize it and WM_ACTIVATE can give it the focus.
void Win32Window::AttachChildView(HWND child)
{
    childViewHandle = child;
    ::SetParent(child, windowHandle);
    const RECT frame = ClientArea();
    ::MoveWindow(child, frame.left, frame.top, frame.right - frame.left, frame.bottom - frame.top, TRUE);
    ::SetFocus(child);
}

void Win32Window::SetQuitWhenClosed(bool quit)
{
    quitWhenClosed = quit;
}

bool Win32Window::ShowNormal()
{
    ::ShowWindow(windowHandle, SW_SHOWNORMAL);
    return ::IsWindowVisible(windowHandle) != FALSE;
}

bool Win32Window::AfterCreate()
{
    return true;
}

void Win32Window::BeforeDestroy() {}

// Messages arriving before WM_NCCREATE find no pointer in GWLP_USERDATA and get default handling.
// WM_NCCREATE itself also goes on to DefWindowProcW, which lets creation continue.
LRESULT CALLBACK Win32Window::StaticWindowProc(HWND window, UINT message, WPARAM wparam,
                                               LPARAM lparam) noexcept
{
    if (message == WM_NCCREATE) {
        auto *create = reinterpret_cast<CREATESTRUCTW *>(lparam);
        ::SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
        enableNonClientDpiScaling(window);
        // Set here, before CreateWindowW returns, so HandleMessage already has the handle for the
        // messages sent during creation.
        static_cast<Win32Window *>(create->lpCreateParams)->windowHandle = window;
    } else if (Win32Window *that = FromHandle(window)) {
        return that->HandleMessage(window, message, wparam, lparam);
    }
    return ::DefWindowProcW(window, message, wparam, lparam);
}

Win32Window *Win32Window::FromHandle(HWND window)
{
    return reinterpret_cast<Win32Window *>(::GetWindowLongPtrW(window, GWLP_USERDATA));
}

LRESULT Win32Window::HandleMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam) noexcept
{
    switch (message) {
    // The handle is cleared first so a later CloseWindow does not destroy the window a second
    // time.
    case WM_DESTROY:
        windowHandle = nullptr;
        BeforeDestroy();
        if (liveWindowCount == 0)
            WindowClassKeeper::GetInstance().UnregisterWindowClass();
        // WM_QUIT makes GetMessageW in wWinMain return zero, which ends the message loop.
        if (quitWhenClosed)
            ::PostQuitMessage(0);
        return 0;

    case WM_DPICHANGED: {
        // lparam points to the position and size the system suggests for the new DPI.
        const auto *suggested = reinterpret_cast<const RECT *>(lparam);
        ::SetWindowPos(window, nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                       suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
        return 0;
    }

    case WM_SIZE:
        if (childViewHandle != nullptr) {
            const RECT frame = ClientArea();
            ::MoveWindow(childViewHandle, frame.left, frame.top, frame.right - frame.left,
                         frame.bottom - frame.top, TRUE);
        }
        return 0;

    case WM_ACTIVATE:
        if (childViewHandle != nullptr)
            ::SetFocus(childViewHandle);
        return 0;

    case kColorizationColorChangedMessage:
        ApplyTitleBarTheme(window);
        return 0;

    case WM_SETTINGCHANGE:
        // After the theme is updated, the setting change still goes on to default handling.
        if (IsAppModeChange(lparam))
            ApplyTitleBarTheme(window);
        return ::DefWindowProcW(window, message, wparam, lparam);

    default:
        // The message's own window: after destruction windowHandle is gone,
        // and the last messages still need their default handling.
        return ::DefWindowProcW(window, message, wparam, lparam);
    }
}

bool Win32Window::IsAppModeChange(LPARAM settingChangeArea)
{
    const auto *area = reinterpret_cast<const wchar_t *>(settingChangeArea);
    // lparam may carry no text, hence the null check before comparing.
    return area != nullptr && ::lstrcmpW(area, kImmersiveColorSetting) == 0;
}

void Win32Window::ApplyTitleBarTheme(HWND window)
{
    DWORD light = 0;
    DWORD size = sizeof(light);
    const LSTATUS status = ::RegGetValueW(HKEY_CURRENT_USER, kPersonalizeKey, kAppsUseLightThemeValue,
                                          RRF_RT_REG_DWORD, nullptr, &light, &size);
    // Without a readable value, the title bar keeps the theme it already has.
    if (status != ERROR_SUCCESS)
        return;
    // AppsUseLightTheme 0 asks for a dark title bar; any other value gives a light one.
    const BOOL dark = light == 0 ? TRUE : FALSE;
    ::DwmSetWindowAttribute(window, kImmersiveDarkModeAttribute, &dark, sizeof(dark));
}

} // namespace tivu

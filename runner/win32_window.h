#ifndef TIVU_RUNNER_WIN32_WINDOW_H
#define TIVU_RUNNER_WIN32_WINDOW_H

#include <windows.h>

#include <string>

namespace tivu
{

// A DPI-aware top-level window with one child view, whose title bar follows
// the user's light or dark app setting.
class Win32Window
{
public:
    struct Point {
        int x;
        int y;
    };
    struct Size {
        int width;
        int height;
    };

    Win32Window();
    virtual ~Win32Window();

    Win32Window(const Win32Window &) = delete;
    Win32Window &operator=(const Win32Window &) = delete;

    // Creates the window, hidden, at origin and size in logical pixels scaled
    // by the DPI of the monitor nearest to origin. False when the window could
    // not be created or AfterCreate refused.
    bool OpenWindow(const std::wstring &title, const Point &origin, const Size &size);
    void CloseWindow();
    RECT ClientArea() const;
    void AttachChildView(HWND child);
    void SetQuitWhenClosed(bool quitWhenClosed);
    bool ShowNormal();
    HWND GetHandle() const { return windowHandle; }

protected:
    virtual LRESULT HandleMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam) noexcept;
    virtual bool AfterCreate();
    virtual void BeforeDestroy();

private:
    friend class WindowClassKeeper;

    static LRESULT CALLBACK StaticWindowProc(HWND window, UINT message, WPARAM wparam,
                                             LPARAM lparam) noexcept;
    static Win32Window *FromHandle(HWND window);
    static void ApplyTitleBarTheme(HWND window);
    // Whether a WM_SETTINGCHANGE names the switch between light and dark apps.
    static bool IsAppModeChange(LPARAM settingChangeArea);

    bool quitWhenClosed = false;
    HWND windowHandle = nullptr;
    HWND childViewHandle = nullptr;
};

} // namespace tivu

#endif

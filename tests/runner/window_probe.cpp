// Looks at the runner's window from another process, as the window system
// sees it, and acts on it as the system or the user would. Steps, in order,
// from the command line:
//   tree                 waits until the runner's window is shown, then prints
//                        "window=x,y,w,h client=w,h children=N" and, for each
//                        direct child, "child visible=0|1 style=child|popup
//                        frame=0|1 rect=x,y,w,h" (rect in client coordinates)
//   theme=dark|light|none  sets (or removes) the user's app mode in the registry
//   dpi=N                the system's DPI for programs started afterwards
//   settingchange=NAME   sends WM_SETTINGCHANGE naming NAME
//   colorization         sends the colourisation-changed message
//   script               asks the test engine to run its script
//   close                asks the window to close, as its close button does
//   gone                 waits until the window no longer exists
//   hold                 stays until its standard input ends: a harness keeps
//                        one in the background, so the prefix's system
//                        processes (with the COM service that every start of
//                        the runner needs) are not shut down between its runs
// Each step prints one line; the program ends with 0 when every step was done.
#include "window_probe.h"

#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <string>
#include <vector>

namespace
{

using namespace tivu::testing;

// Generous: the runner may start slowly on a loaded machine.
constexpr DWORD kWaitLimitMs = 30000;
constexpr DWORD kPollMs = 20;
constexpr UINT kSendLimitMs = 20000;
constexpr UINT kColorizationColorChangedMessage = 0x0320;
constexpr wchar_t kPersonalizeKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize";
constexpr wchar_t kDesktopKey[] = L"Control Panel\\Desktop";

bool setDword(const wchar_t *key, const wchar_t *name, DWORD value)
{
    return ::RegSetKeyValueW(HKEY_CURRENT_USER, key, name, REG_DWORD, &value, sizeof(value)) == ERROR_SUCCESS;
}

std::string rectText(const RECT &r)
{
    return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right - r.left) +
           "," + std::to_string(r.bottom - r.top);
}

std::string narrow(const std::wstring &text)
{
    std::string out;
    for (wchar_t c : text)
        out += c < 128 ? char(c) : '?';
    return out;
}

template <typename Condition> bool waitFor(Condition condition)
{
    const ULONGLONG start = ::GetTickCount64();
    while (!condition()) {
        if (::GetTickCount64() - start > kWaitLimitMs)
            return false;
        ::Sleep(kPollMs);
    }
    return true;
}

HWND runnerWindow()
{
    return ::FindWindowW(kRunnerWindowClass, nullptr);
}

bool printTree(HWND &root)
{
    if (!waitFor([&] {
            root = runnerWindow();
            return root != nullptr && ::IsWindowVisible(root);
        })) {
        std::printf("tree none\n");
        return false;
    }
    RECT window{};
    ::GetWindowRect(root, &window);
    RECT client{};
    ::GetClientRect(root, &client);
    std::vector<HWND> children;
    ::EnumChildWindows(
        root,
        [](HWND child, LPARAM list) -> BOOL {
            reinterpret_cast<std::vector<HWND> *>(list)->push_back(child);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&children));
    std::vector<HWND> direct;
    for (HWND child : children)
        if (::GetAncestor(child, GA_PARENT) == root)
            direct.push_back(child);
    std::printf("tree window=%s client=%ld,%ld children=%zu\n", rectText(window).c_str(), client.right,
                client.bottom, direct.size());
    for (HWND child : direct) {
        const LONG_PTR style = ::GetWindowLongPtrW(child, GWL_STYLE);
        RECT placed{};
        ::GetWindowRect(child, &placed);
        ::MapWindowPoints(HWND_DESKTOP, root, reinterpret_cast<POINT *>(&placed), 2);
        std::printf("child visible=%d style=%s frame=%d rect=%s\n", ::IsWindowVisible(child) ? 1 : 0,
                    (style & WS_CHILD) && !(style & WS_POPUP) ? "child" : "popup",
                    (style & (WS_CAPTION | WS_THICKFRAME)) ? 1 : 0, rectText(placed).c_str());
    }
    return true;
}

bool send(HWND root, UINT message, WPARAM wparam, LPARAM lparam)
{
    DWORD_PTR result = 0;
    return ::SendMessageTimeoutW(root, message, wparam, lparam, SMTO_ABORTIFHUNG, kSendLimitMs, &result) != 0;
}

bool step(const std::wstring &command, HWND &root)
{
    if (command == L"tree")
        return printTree(root);
    if (command == L"hold") {
        char buffer[64];
        while (std::fread(buffer, 1, sizeof(buffer), stdin) > 0) {
        }
        return true;
    }
    if (command == L"theme=none") {
        const LSTATUS status = ::RegDeleteKeyValueW(HKEY_CURRENT_USER, kPersonalizeKey, L"AppsUseLightTheme");
        return status == ERROR_SUCCESS || status == ERROR_FILE_NOT_FOUND;
    }
    if (command.rfind(L"theme=", 0) == 0)
        return setDword(kPersonalizeKey, L"AppsUseLightTheme", command == L"theme=light" ? 1 : 0);
    if (command.rfind(L"dpi=", 0) == 0)
        return setDword(kDesktopKey, L"LogPixels", DWORD(std::wcstoul(command.c_str() + 4, nullptr, 10)));
    if (root == nullptr)
        root = runnerWindow();
    if (root == nullptr)
        return false;
    if (command.rfind(L"settingchange=", 0) == 0) {
        const std::wstring area = command.substr(14);
        return send(root, WM_SETTINGCHANGE, 0, reinterpret_cast<LPARAM>(area.c_str()));
    }
    if (command == L"colorization")
        return send(root, kColorizationColorChangedMessage, 0, 0);
    if (command == L"script")
        return send(root, ::RegisterWindowMessageW(kRunScriptMessage), 0, 0);
    if (command == L"close")
        return ::PostMessageW(root, WM_CLOSE, 0, 0) != 0;
    if (command == L"gone")
        return waitFor([&] { return !::IsWindow(root); });
    return false;
}

} // namespace

int wmain(int argc, wchar_t **argv)
{
    HWND root = nullptr;
    bool allDone = true;
    for (int i = 1; i < argc; ++i) {
        const bool done = step(argv[i], root);
        if (std::wstring(argv[i]) != L"tree")
            std::printf("%s %s\n", narrow(argv[i]).c_str(), done ? "done" : "failed");
        std::fflush(stdout);
        allDone = allDone && done;
    }
    return allDone ? 0 : 1;
}

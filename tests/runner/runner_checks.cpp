// In-process checks of the runner's helpers and window class, run under Wine.
// Prints one line per failed check and ends with the number of failures.
#include "runner_utils.h"
#include "win32_window.h"

#include <windows.h>

#include <cstdio>
#include <string>

namespace
{

int failures = 0;

// Prints one line per check, with "ok  " padded to the width of "FAIL", and counts failures for
// the exit code.
void check(bool ok, const std::string &what)
{
    std::printf("%s %s\n", ok ? "ok  " : "FAIL", what.c_str());
    if (!ok)
        ++failures;
}

// Renders each byte as two lowercase hex digits, so bytes 0xc3 0xbc give "c3bc". The 4-byte buffer
// holds the two digits and the terminator.
std::string hex(const std::string &text)
{
    std::string out;
    char byte[4];
    for (unsigned char c : text) {
        std::snprintf(byte, sizeof(byte), "%02x", c);
        out += byte;
    }
    return out;
}

// The cases expect any unpaired surrogate to make the whole result empty. They also expect input
// to be cut after 32767 UTF-16 units.
void checkWideToUtf8()
{
    struct Case {
        const char *name;
        std::wstring input;
        std::string expected;
    };
    const std::wstring longText(40000, L'a');
    const std::wstring pair{wchar_t(0xd83d), wchar_t(0xde00)};
    const std::string pairUtf8 = "\xf0\x9f\x98\x80";
    const std::wstring tail(5000, L'b');
    // With 32766 'a's, the pair fills units 32767 and 32768, straddling the cut, so both halves
    // are expected to be dropped. With 32765 'a's, the pair ends exactly at unit 32767 and is
    // kept. The 5000-unit tail makes every cut case longer than the limit.
    const Case cases[] = {
        {"empty", L"", ""},
        {"ascii", L"a", "a"},
        {"u-umlaut", L"\u00fc", "\xc3\xbc"},
        {"turkish", L"\u0130\u0131\u015f\u011f", "\xc4\xb0\xc4\xb1\xc5\x9f\xc4\x9f"},
        {"surrogate pair", std::wstring{wchar_t(0xd83d), wchar_t(0xde00)}, "\xf0\x9f\x98\x80"},
        {"lone high surrogate", std::wstring{L'a', wchar_t(0xd800), L'b'}, ""},
        {"lone low surrogate", std::wstring{wchar_t(0xdc00)}, ""},
        {"cut after 32767 units", longText, std::string(32767, 'a')},
        {"a pair across the cut is left out whole", std::wstring(32766, L'a') + pair + tail,
         std::string(32766, 'a')},
        {"a pair ending at the cut is kept", std::wstring(32765, L'a') + pair + tail,
         std::string(32765, 'a') + pairUtf8},
        {"a lone high surrogate at the cut stays invalid", std::wstring(32766, L'a') + wchar_t(0xd800) + tail,
         ""},
    };
    for (const Case &c : cases) {
        const std::string got = tivu::WideToUtf8(c.input.c_str());
        // On a mismatch, the label carries the first 16 bytes of the output in hex.
        check(got == c.expected, std::string("WideToUtf8 ") + c.name +
                                     (got == c.expected ? "" : " got " + hex(got.substr(0, 16))));
    }
    check(tivu::WideToUtf8(nullptr).empty(), "WideToUtf8 no text");
}

// Asks whether the runner's window class is registered for this executable's module.
bool classRegistered()
{
    WNDCLASSW info{};
    return ::GetClassInfoW(::GetModuleHandleW(nullptr), L"TIVU_RUNNER_WINDOW", &info) != FALSE;
}

// Two window objects in nested scopes check four things. The class should appear at the first open
// and stay while any window object lives, even one whose window was closed. It should be
// unregistered only when the last object is destroyed.
void checkWindowClass()
{
    check(!classRegistered(), "class not registered before the first window");
    {
        tivu::Win32Window first;
        {
            tivu::Win32Window second;
            check(first.OpenWindow(L"one", {10, 10}, {200, 100}), "first window opens");
            check(second.OpenWindow(L"two", {20, 20}, {200, 100}), "second window opens");
            WNDCLASSW info{};
            ::GetClassInfoW(::GetModuleHandleW(nullptr), L"TIVU_RUNNER_WINDOW", &info);
            check(info.hIcon != nullptr, "class has the program's icon 101");
            check((info.style & (CS_HREDRAW | CS_VREDRAW)) == (CS_HREDRAW | CS_VREDRAW),
                  "class redraws on resize");
            check(info.hbrBackground == nullptr && info.lpszMenuName == nullptr,
                  "class has no background, no menu");
            check(!::IsWindowVisible(first.GetHandle()), "a new window is hidden");
            // Opening again on an object that already has a window is expected to succeed and
            // replace that window.
            check(first.OpenWindow(L"one again", {10, 10}, {200, 100}), "reopening replaces the window");
        }
        // second was destroyed at the end of the inner scope, so only first still holds the class
        // here.
        check(classRegistered(), "class kept while a window lives");
        check(first.GetHandle() != nullptr, "the remaining window is still open");
        first.CloseWindow();
        check(first.GetHandle() == nullptr, "closing forgets the handle");
        check(classRegistered(), "class kept while a window object lives");
    }
    check(!classRegistered(), "class unregistered after the last window object");
}

} // namespace

int main()
{
    checkWideToUtf8();
    checkWindowClass();
    std::printf("%d failed\n", failures);
    return failures == 0 ? 0 : 1;
}

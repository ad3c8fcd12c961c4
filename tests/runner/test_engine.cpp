// An engine with the real C interface and no toolkit, for running the runner
// under test. Its view is a top-level window, as a toolkit makes it; the DPI,
// the embedding of the view and the next-frame signal are the engine's own
// Win32 layer, which the engine for Windows runs too. It reports the DPI it is
// configured with (else the system's), renders a frame after a configurable
// delay, and writes every call it receives, in order, to the call log. It can
// drive the host window through a script of steps, after the first frame or
// when the window probe asks. Like the engine, it does not start without its
// data folder.
//
// Configuration: <data folder>\test_engine.ini, lines of key=value:
//   dpi=144                 the DPI of every monitor (else the real one)
//   frame_delay_ms=200      delay between a redraw request and its frame
//   fail=controller|engine|view   what the controller fails to make
//   claim=0x8123:42         the top-level hook answers this message itself
//   script=resize,dpichanged,fontchange,claimed,close
//   script_on=probe         run the script when the window probe asks for it
//   quiet=1                 log only the shown window (for timing runs)
#include "call_log.h"
#include "engine_win32.h"
#include "tivu_engine.h"
#include "window_probe.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

using tivu::testing::Hex;
namespace win32 = tivu::engine::win32;

namespace
{

// Settings from test_engine.ini. A zero or empty value leaves its feature off.
struct Config {
    unsigned dpi = 0;
    unsigned frameDelayMs = 0;
    std::string fail;
    UINT claimMessage = 0;
    intptr_t claimResult = 0;
    std::vector<std::string> script;
    bool scriptOnProbe = false;
    bool quiet = false;
};

constexpr wchar_t kViewClassName[] = L"TIVU_TEST_ENGINE_VIEW";
// Timer id for delayed frames. The view kills it when it fires, so each redraw request yields one
// frame.
constexpr UINT_PTR kFrameTimer = 1;
// A frame without delay comes at once, not after the timer's 10 ms minimum.
constexpr UINT kFrameNowMessage = WM_APP + 1;
constexpr UINT kColorizationColorChangedMessage = 0x0320;

// Data path of the most recently created project. The DPI queries use it because they receive no
// project.
std::string lastDataPath = "data";

// Splits at the separator and drops empty parts, so "resize,,close" gives resize and close.
std::vector<std::string> split(const std::string &text, char separator)
{
    std::vector<std::string> parts;
    std::stringstream stream(text);
    for (std::string part; std::getline(stream, part, separator);)
        if (!part.empty())
            parts.push_back(part);
    return parts;
}

// A missing file yields the defaults. Lines without '=' and unknown keys are skipped, and a
// trailing CR from CRLF files is removed before parsing.
Config readConfig(const std::string &dataPath)
{
    Config config;
    std::ifstream file(std::filesystem::path(win32::ResolveDataFolder(dataPath) + L"\\test_engine.ini"));
    for (std::string line; std::getline(file, line);) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        const size_t equals = line.find('=');
        if (equals == std::string::npos)
            continue;
        const std::string key = line.substr(0, equals);
        const std::string value = line.substr(equals + 1);
        if (key == "dpi")
            config.dpi = unsigned(std::strtoul(value.c_str(), nullptr, 10));
        else if (key == "frame_delay_ms")
            config.frameDelayMs = unsigned(std::strtoul(value.c_str(), nullptr, 10));
        else if (key == "fail")
            config.fail = value;
        else if (key == "claim") {
            const size_t colon = value.find(':');
            // Base 0 accepts hex with a 0x prefix as well as decimal, so "0x8123:42" gives message
            // 0x8123 and result 42. Without a colon, the result stays 0.
            config.claimMessage = UINT(std::strtoul(value.substr(0, colon).c_str(), nullptr, 0));
            if (colon != std::string::npos)
                config.claimResult = intptr_t(std::strtoll(value.substr(colon + 1).c_str(), nullptr, 0));
        } else if (key == "script")
            config.script = split(value, ',');
        else if (key == "script_on")
            config.scriptOnProbe = value == "probe";
        else if (key == "quiet")
            config.quiet = value == "1";
    }
    return config;
}

// Quiet, only the line of the shown window is written, so that timing runs
// measure the runner rather than this log.
void AppendCallLog(const std::string &line)
{
    // Read once, from the folder "data", when the first line is logged; every later line reuses
    // that answer.
    static const bool quiet = readConfig("data").quiet;
    // An rfind at position 0 is a prefix test for "shown ".
    if (!quiet || line.rfind("shown ", 0) == 0)
        tivu::testing::AppendCallLog(line);
}

// Hex-encodes each text and joins them with commas, so arguments that contain commas or spaces
// stay unambiguous in the log.
std::string joinedHex(const std::vector<std::string> &texts)
{
    std::string joined;
    for (const std::string &text : texts)
        joined += (joined.empty() ? "" : ",") + Hex(text);
    return joined;
}

// Written as left,top,width,height, so {100,100,1700,1000} gives "100,100,1600,900".
std::string rectText(const RECT &r)
{
    return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right - r.left) +
           "," + std::to_string(r.bottom - r.top);
}

// Pads to at least four hex digits, so 0x320 gives "0x0320".
std::string hexNumber(unsigned value)
{
    char text[16];
    std::snprintf(text, sizeof(text), "0x%04x", value);
    return text;
}

// Milliseconds from the creation of this process until now.
double millisecondsSinceStart()
{
    // FILETIME counts 100 ns ticks, so dividing by 10000 gives milliseconds: 2,500,000 ticks give
    // 250.0.
    FILETIME created, exited, kernel, user, now;
    ::GetProcessTimes(::GetCurrentProcess(), &created, &exited, &kernel, &user);
    ::GetSystemTimePreciseAsFileTime(&now);
    const auto ticks = [](const FILETIME &t) {
        return (ULONGLONG(t.dwHighDateTime) << 32) | t.dwLowDateTime;
    };
    return double(ticks(now) - ticks(created)) / 10000.0;
}

// Selects the messages whose arrival through the host's hook is logged. The claim message joins
// them only when one is configured, since 0 means none.
bool interesting(UINT message, const Config &config)
{
    switch (message) {
    case WM_DESTROY:
    case WM_SIZE:
    case WM_ACTIVATE:
    case WM_CLOSE:
    case WM_FONTCHANGE:
    case WM_DPICHANGED:
    case kColorizationColorChangedMessage:
    case WM_SETTINGCHANGE:
        return true;
    default:
        return config.claimMessage != 0 && message == config.claimMessage;
    }
}

// View windows of this engine that exist.
int liveViews = 0;

// Counts the visible top-level windows of this thread. The counter is passed through LPARAM
// because the callback is a lambda without captures.
int visibleWindowsOfThread()
{
    int count = 0;
    ::EnumThreadWindows(
        ::GetCurrentThreadId(),
        [](HWND window, LPARAM counter) -> BOOL {
            if (::IsWindowVisible(window))
                ++*reinterpret_cast<int *>(counter);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&count));
    return count;
}

} // namespace

// Each project keeps its data path and the entry-point arguments set on it.
struct TivuProject {
    std::string dataPath;
    std::vector<std::string> arguments;
};

struct TivuPluginRegistrar {
    std::string name;
};

struct TivuView {
    HWND window = nullptr;
};

// Registrars are keyed by plugin name; the engine owns them.
struct TivuEngine {
    std::map<std::string, std::unique_ptr<TivuPluginRegistrar>> registrars;
    win32::NextFrameSignal nextFrame;
};

// Owns what one controller made. engine or view stays null when the fail setting names it.
// scriptDone keeps the script from running more than once.
struct TivuViewController {
    TivuProject project;
    Config config;
    std::unique_ptr<TivuEngine> engine;
    std::unique_ptr<TivuView> view;
    bool scriptDone = false;
};

namespace
{

// Maps the view's screen rectangle into root's client coordinates, treating the RECT as two
// POINTs. It logs that next to the client area, showing where the view sits inside the host.
std::string viewPlacement(HWND view, HWND root)
{
    RECT client{};
    ::GetClientRect(root, &client);
    RECT placed{};
    ::GetWindowRect(view, &placed);
    ::MapWindowPoints(HWND_DESKTOP, root, reinterpret_cast<POINT *>(&placed), 2);
    return "client=" + rectText(client) + " view=" + rectText(placed);
}

// Runs the configured steps in order against the root window; unknown step names are ignored.
void runScript(TivuViewController *controller, HWND root)
{
    HWND view = controller->view->window;
    for (const std::string &step : controller->config.script) {
        if (step == "resize") {
            ::SetWindowPos(root, nullptr, 0, 0, 900, 700, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
            AppendCallLog("step resize " + viewPlacement(view, root));
        } else if (step == "dpichanged") {
            // Sends a suggested rectangle and a DPI of 120 in both halves of wparam, as
            // WM_DPICHANGED carries them. It then logs where the root ended up and where the view
            // sits.
            RECT suggested{100, 100, 1700, 1000};
            ::SendMessageW(root, WM_DPICHANGED, MAKEWPARAM(120, 120), reinterpret_cast<LPARAM>(&suggested));
            RECT window{};
            ::GetWindowRect(root, &window);
            AppendCallLog("step dpichanged window=" + rectText(window) + " " + viewPlacement(view, root));
        } else if (step == "fontchange") {
            ::SendMessageW(root, WM_FONTCHANGE, 0, 0);
            AppendCallLog("step fontchange");
        } else if (step == "claimed") {
            // Logs what the host returned for the claim message, which the hook answers with
            // claimResult.
            const LRESULT result = ::SendMessageW(root, controller->config.claimMessage, 0, 0);
            AppendCallLog("step claimed result=" + std::to_string(result));
        } else if (step == "close") {
            // The close is logged first and posted rather than sent, so it arrives only after the
            // whole script has run.
            AppendCallLog("step close");
            ::PostMessageW(root, WM_CLOSE, 0, 0);
        }
    }
}

// Each frame invalidates the view so WM_PAINT fills it, logs whether the root is visible, and
// passes the frame to the next-frame signal. After that it may start the script.
void renderFrame(TivuViewController *controller)
{
    HWND view = controller->view->window;
    // While the view is still its own top-level window, GA_ROOT returns the view itself; once
    // embedded, it returns the host.
    HWND root = ::GetAncestor(view, GA_ROOT);
    ::InvalidateRect(view, nullptr, FALSE);
    AppendCallLog(std::string("frame visible=") + (::IsWindowVisible(root) ? "1" : "0"));

    TivuEngine *engine = controller->engine.get();
    // Pending is read before FrameRendered, so the "shown" line is written only for a frame that
    // found the signal pending beforehand.
    const bool pending = engine->nextFrame.Pending();
    engine->nextFrame.FrameRendered(view);
    if (pending) {
        RECT window{};
        ::GetWindowRect(root, &window);
        char elapsed[32];
        std::snprintf(elapsed, sizeof(elapsed), "%.1f", millisecondsSinceStart());
        AppendCallLog(std::string("shown visible=") + (::IsWindowVisible(root) ? "1" : "0") +
                      " window=" + rectText(window) + " " + viewPlacement(view, root) +
                      " focus=" + (::GetFocus() == view ? "1" : "0") + " since_start_ms=" + elapsed);
    }
    // Without script_on=probe, the script starts after the first frame rendered while the view
    // sits in a host. Frames that come while it is still top-level skip it.
    if (!controller->config.scriptOnProbe && !controller->scriptDone && root != view) {
        controller->scriptDone = true;
        runScript(controller, root);
    }
}

LRESULT CALLBACK viewWindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    // Null until createView stores the controller, so messages that arrive during creation are
    // handled without one.
    auto *controller = reinterpret_cast<TivuViewController *>(::GetWindowLongPtrW(window, GWLP_USERDATA));
    switch (message) {
    case WM_TIMER:
        // Killing the timer on its first tick makes it one-shot.
        if (wparam == kFrameTimer && controller != nullptr) {
            ::KillTimer(window, kFrameTimer);
            renderFrame(controller);
        }
        return 0;
    case kFrameNowMessage:
        if (controller != nullptr)
            renderFrame(controller);
        return 0;
    // Returning nonzero reports the background as erased; WM_PAINT fills the whole invalid area
    // itself.
    case WM_ERASEBKGND:
        return 1;
    case WM_NCDESTROY:
        // Counted on the last message a window receives, so liveViews drops only once the window
        // is fully destroyed.
        --liveViews;
        return ::DefWindowProcW(window, message, wparam, lparam);
    case WM_PAINT: {
        PAINTSTRUCT paint;
        HDC dc = ::BeginPaint(window, &paint);
        HBRUSH brush = ::CreateSolidBrush(RGB(0x2F, 0xA3, 0x9A));
        ::FillRect(dc, &paint.rcPaint, brush);
        ::DeleteObject(brush);
        ::EndPaint(window, &paint);
        return 0;
    }
    default:
        return ::DefWindowProcW(window, message, wparam, lparam);
    }
}

HWND createView(int width, int height, TivuViewController *controller)
{
    // The class is registered once per process. A failed registration is remembered, so every
    // later call returns null.
    static const bool registered = [] {
        WNDCLASSW viewClass{};
        viewClass.lpfnWndProc = viewWindowProc;
        viewClass.hInstance = ::GetModuleHandleW(nullptr);
        viewClass.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
        viewClass.lpszClassName = kViewClassName;
        return ::RegisterClassW(&viewClass) != 0;
    }();
    if (!registered)
        return nullptr;
    // A framed top-level window, as a toolkit makes one before it knows of a host.
    HWND view = ::CreateWindowExW(WS_EX_APPWINDOW, kViewClassName, L"", WS_OVERLAPPEDWINDOW, 0, 0, width,
                                  height, nullptr, nullptr, ::GetModuleHandleW(nullptr), nullptr);
    if (view == nullptr)
        return nullptr;
    // The controller is stored only after creation, which is why the window procedure allows a
    // null controller.
    ++liveViews;
    ::SetWindowLongPtrW(view, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(controller));
    win32::PrepareForEmbedding(view);
    return view;
}

} // namespace

extern "C" {

// A null or empty path is logged and refused; an accepted path is also remembered for the DPI
// queries.
TivuProject *TivuProjectCreate(const char *dataPath)
{
    AppendCallLog(std::string("TivuProjectCreate data=") + (dataPath ? dataPath : "(null)"));
    if (!dataPath || !*dataPath)
        return nullptr;
    lastDataPath = dataPath;
    return new TivuProject{dataPath, {}};
}

void TivuProjectDestroy(TivuProject *project)
{
    AppendCallLog("TivuProjectDestroy");
    delete project;
}

// Replaces earlier arguments. Null entries become empty strings, and a null argv yields no
// arguments, though argc is logged as given.
void TivuProjectSetEntrypointArguments(TivuProject *project, int argc, const char *const *argv)
{
    if (!project)
        return;
    project->arguments.clear();
    for (int i = 0; argv && i < argc; ++i)
        project->arguments.emplace_back(argv[i] ? argv[i] : "");
    AppendCallLog("TivuProjectSetEntrypointArguments argc=" + std::to_string(argc) +
                  " args=" + joinedHex(project->arguments));
}

const char *TivuProjectGetDataPath(const TivuProject *project)
{
    AppendCallLog("TivuProjectGetDataPath");
    return project ? project->dataPath.c_str() : nullptr;
}

int TivuProjectGetArgumentCount(const TivuProject *project)
{
    AppendCallLog("TivuProjectGetArgumentCount");
    return project ? int(project->arguments.size()) : 0;
}

// Any index outside the stored arguments returns null.
const char *TivuProjectGetArgument(const TivuProject *project, int index)
{
    AppendCallLog("TivuProjectGetArgument index=" + std::to_string(index));
    if (!project || index < 0 || index >= int(project->arguments.size()))
        return nullptr;
    return project->arguments[size_t(index)].c_str();
}

// Logs its inputs, then requires the data folder to exist as a directory. The fail setting then
// decides what is missing. "controller" returns null, while "engine" and "view" return a
// controller without that part. A view whose window cannot be made is dropped as well.
TivuViewController *TivuViewControllerCreate(int width, int height, const TivuProject *project)
{
    if (!project)
        return nullptr;
    const std::string dataFolder = win32::WideToUtf8(win32::ResolveDataFolder(project->dataPath));
    AppendCallLog("TivuViewControllerCreate width=" + std::to_string(width) +
                  " height=" + std::to_string(height) + " data_folder=" + dataFolder + " program_folder=" +
                  win32::WideToUtf8(win32::ProgramFolder()) + " args=" + joinedHex(project->arguments));
    // The engine finds no application without its data folder.
    const DWORD attributes = ::GetFileAttributesW(win32::ResolveDataFolder(project->dataPath).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0)
        return nullptr;
    auto controller = std::make_unique<TivuViewController>();
    controller->project = *project;
    controller->config = readConfig(project->dataPath);
    if (controller->config.fail == "controller")
        return nullptr;
    if (controller->config.fail != "engine")
        controller->engine = std::make_unique<TivuEngine>();
    if (controller->config.fail != "view") {
        controller->view = std::make_unique<TivuView>();
        controller->view->window = createView(width, height, controller.get());
        if (controller->view->window == nullptr)
            controller->view.reset();
    }
    return controller.release();
}

void TivuViewControllerDestroy(TivuViewController *controller)
{
    if (!controller)
        return;
    // Visible windows are counted before the view is destroyed, so the log shows what was still
    // shown when teardown began.
    AppendCallLog("TivuViewControllerDestroy visible_windows=" + std::to_string(visibleWindowsOfThread()));
    if (controller->view && controller->view->window)
        ::DestroyWindow(controller->view->window);
    delete controller;
}

TivuEngine *TivuViewControllerGetEngine(TivuViewController *controller)
{
    AppendCallLog("TivuViewControllerGetEngine");
    return controller ? controller->engine.get() : nullptr;
}

TivuView *TivuViewControllerGetView(TivuViewController *controller)
{
    AppendCallLog("TivuViewControllerGetView");
    return controller ? controller->view.get() : nullptr;
}

void TivuViewControllerForceRedraw(TivuViewController *controller)
{
    AppendCallLog("TivuViewControllerForceRedraw");
    if (!controller || !controller->view || !controller->view->window)
        return;
    // A delay of 0 posts a message. Otherwise a timer runs, and SetTimer on the same id replaces a
    // pending one. Requests within the delay thus give one frame, a full delay after the last
    // request.
    if (controller->config.frameDelayMs == 0)
        ::PostMessageW(controller->view->window, kFrameNowMessage, 0, 0);
    else
        ::SetTimer(controller->view->window, kFrameTimer, controller->config.frameDelayMs, nullptr);
}

// Returns 1 after setting *result when it handles the message itself, and 0 to leave the message
// to the host.
int TivuViewControllerProcessWindowMessage(TivuViewController *controller, TivuNativeWindow window,
                                           unsigned message, uintptr_t, intptr_t, intptr_t *result)
{
    if (!controller)
        return 0;
    // Registered by name, so the id matches the one the window probe registers with the same name.
    static const UINT runScriptMessage = ::RegisterWindowMessageW(tivu::testing::kRunScriptMessage);
    // With script_on=probe, the first probe request runs the script on the window passed in and
    // answers 1. Later requests fall through.
    if (message == runScriptMessage && controller->config.scriptOnProbe && !controller->scriptDone) {
        controller->scriptDone = true;
        runScript(controller, reinterpret_cast<HWND>(window));
        if (result)
            *result = 1;
        return 1;
    }
    if (interesting(message, controller->config))
        AppendCallLog("TivuViewControllerProcessWindowMessage message=" + hexNumber(message));
    // A claim is answered only when the host supplies somewhere to put the result.
    if (controller->config.claimMessage != 0 && message == controller->config.claimMessage && result) {
        *result = controller->config.claimResult;
        return 1;
    }
    return 0;
}

void TivuEngineSetNextFrameCallback(TivuEngine *engine, TivuNextFrameCallback callback, void *userData)
{
    // The root is found through the thread's windows: the engine has no view
    // handle of its own here.
    AppendCallLog("TivuEngineSetNextFrameCallback visible_windows=" +
                  std::to_string(visibleWindowsOfThread()));
    if (!engine)
        return;
    engine->nextFrame.Set(callback, userData);
}

TivuPluginRegistrar *TivuEngineGetPluginRegistrar(TivuEngine *engine, const char *pluginName)
{
    AppendCallLog(std::string("TivuEngineGetPluginRegistrar name=") + (pluginName ? pluginName : "(null)"));
    if (!engine || !pluginName || !*pluginName)
        return nullptr;
    // The first request for a name creates its registrar. Later requests return the same pointer
    // for as long as the engine lives.
    auto &slot = engine->registrars[pluginName];
    if (!slot)
        slot = std::make_unique<TivuPluginRegistrar>(TivuPluginRegistrar{pluginName});
    return slot.get();
}

int TivuEngineHasPlugin(const TivuEngine *engine, const char *pluginName)
{
    AppendCallLog("TivuEngineHasPlugin");
    // Only names already requested through TivuEngineGetPluginRegistrar count.
    return engine && pluginName && engine->registrars.count(pluginName) ? 1 : 0;
}

void TivuEngineReloadSystemFonts(TivuEngine *)
{
    AppendCallLog("TivuEngineReloadSystemFonts");
}

int TivuEngineRun(void)
{
    AppendCallLog("TivuEngineRun");
    MSG message;
    // GetMessageW returns 0 on WM_QUIT, and that message's wParam becomes the return value.
    while (::GetMessageW(&message, nullptr, 0, 0)) {
        ::TranslateMessage(&message);
        ::DispatchMessageW(&message);
    }
    return int(message.wParam);
}

void TivuEngineQuit(void)
{
    // Where the application's quit handling would run: the view must still be
    // there for it.
    AppendCallLog("TivuEngineQuit views=" + std::to_string(liveViews) +
                  " visible_windows=" + std::to_string(visibleWindowsOfThread()));
}

void TivuEngineResyncOutputStreams(void)
{
    AppendCallLog("TivuEngineResyncOutputStreams");
    win32::ResyncOutputStreams();
}

unsigned TivuEngineGetDpiForPoint(int x, int y)
{
    // The configuration is reread on every call from the last project's path, so an edited dpi=
    // applies to the next query.
    const Config config = readConfig(lastDataPath);
    const unsigned dpi = config.dpi != 0 ? config.dpi : win32::DpiForPoint(x, y);
    AppendCallLog("TivuEngineGetDpiForPoint x=" + std::to_string(x) + " y=" + std::to_string(y) +
                  " dpi=" + std::to_string(dpi));
    return dpi;
}

unsigned TivuEngineGetDpiForWindow(TivuNativeWindow window)
{
    AppendCallLog("TivuEngineGetDpiForWindow");
    const Config config = readConfig(lastDataPath);
    const unsigned real = win32::DpiForWindow(reinterpret_cast<HWND>(window));
    // The override applies only when the real query gives nonzero. With dpi=144, a real 96 gives
    // 144, while a real 0 stays 0.
    return real != 0 && config.dpi != 0 ? config.dpi : real;
}

TivuNativeWindow TivuViewGetNativeWindow(TivuView *view)
{
    AppendCallLog("TivuViewGetNativeWindow");
    return view ? reinterpret_cast<TivuNativeWindow>(view->window) : 0;
}

void TivuViewSetTitle(TivuView *, const char *)
{
    AppendCallLog("TivuViewSetTitle");
}

void TivuViewSetGeometry(TivuView *, int, int, int, int)
{
    AppendCallLog("TivuViewSetGeometry");
}

void TivuViewShow(TivuView *view)
{
    AppendCallLog("TivuViewShow");
    // SW_SHOWNA shows the window without activating it.
    if (view && view->window)
        ::ShowWindow(view->window, SW_SHOWNA);
}

int TivuViewIsVisible(const TivuView *view)
{
    AppendCallLog("TivuViewIsVisible");
    return view && view->window && ::IsWindowVisible(view->window) ? 1 : 0;
}

} // extern "C"

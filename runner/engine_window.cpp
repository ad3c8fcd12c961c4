#include "engine_window.h"

#include "plugin_registration.h"

#include <vector>

namespace tivu
{
namespace
{

TivuProject *copyProject(const TivuProject *source)
{
    TivuProject *copy = TivuProjectCreate(TivuProjectGetDataPath(source));
    const int count = TivuProjectGetArgumentCount(source);
    std::vector<const char *> arguments;
    for (int i = 0; i < count; ++i)
        arguments.push_back(TivuProjectGetArgument(source, i));
    TivuProjectSetEntrypointArguments(copy, count, arguments.data());
    return copy;
}

} // namespace

EngineWindow::EngineWindow(const TivuProject *source) : project(copyProject(source)) {}

EngineWindow::~EngineWindow()
{
    ReleaseViewController();
}

bool EngineWindow::AfterCreate()
{
    if (!Win32Window::AfterCreate())
        return false;

    const RECT frame = ClientArea();
    viewController.reset(
        TivuViewControllerCreate(frame.right - frame.left, frame.bottom - frame.top, project.get()));
    TivuEngine *engine = TivuViewControllerGetEngine(viewController.get());
    TivuView *view = TivuViewControllerGetView(viewController.get());
    if (engine == nullptr || view == nullptr)
        return false;

    RegisterAllPlugins(engine);
    AttachChildView(reinterpret_cast<HWND>(TivuViewGetNativeWindow(view)));

    // Hidden until the application's first frame is ready, so no empty
    // window flashes up.
    TivuEngineSetNextFrameCallback(
        engine, [](void *self) { static_cast<EngineWindow *>(self)->ShowNormal(); }, this);
    // A first frame even when the application has not scheduled one.
    TivuViewControllerForceRedraw(viewController.get());
    return true;
}

void EngineWindow::BeforeDestroy()
{
    ReleaseViewController();
}

void EngineWindow::ReleaseViewController()
{
    // Forgotten before it is destroyed: destroying it can send this window
    // messages again.
    if (TivuViewController *controller = viewController.release()) {
        // This loop is not the engine's, so the application's quit handling
        // (its last writes, the clean-up of temporary files) is asked for
        // here, while its view still exists, as the engine's loop would.
        TivuEngineQuit();
        TivuViewControllerDestroy(controller);
    }
}

LRESULT EngineWindow::HandleMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam) noexcept
{
    if (viewController) {
        intptr_t result = 0;
        if (TivuViewControllerProcessWindowMessage(viewController.get(),
                                                   reinterpret_cast<TivuNativeWindow>(window), message,
                                                   wparam, lparam, &result))
            return result;
    }

    if (message == WM_FONTCHANGE && viewController)
        TivuEngineReloadSystemFonts(TivuViewControllerGetEngine(viewController.get()));

    return Win32Window::HandleMessage(window, message, wparam, lparam);
}

} // namespace tivu

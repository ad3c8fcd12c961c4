#ifndef TIVU_RUNNER_ENGINE_WINDOW_H
#define TIVU_RUNNER_ENGINE_WINDOW_H

#include "tivu_engine.h"
#include "win32_window.h"

#include <memory>

namespace tivu
{

// The main window: starts the engine when created, embeds its view, shows
// itself on the engine's first frame and shuts the engine down when destroyed.
class EngineWindow : public Win32Window
{
public:
    // The project is copied; the caller keeps its own.
    explicit EngineWindow(const TivuProject *project);
    ~EngineWindow() override;

protected:
    LRESULT HandleMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam) noexcept override;
    bool AfterCreate() override;
    void BeforeDestroy() override;

private:
    struct ProjectDeleter {
        void operator()(TivuProject *project) const { TivuProjectDestroy(project); }
    };
    struct ViewControllerDeleter {
        void operator()(TivuViewController *controller) const { TivuViewControllerDestroy(controller); }
    };

    void ReleaseViewController();

    std::unique_ptr<TivuProject, ProjectDeleter> project;
    std::unique_ptr<TivuViewController, ViewControllerDeleter> viewController;
};

} // namespace tivu

#endif

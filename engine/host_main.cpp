// The program `tivu` on this platform: the engine's view is the main window.
#include "tivu_engine.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace
{

struct HostWindow {
    TivuView *view = nullptr;
    bool traceFirstFrame = false;
};

// The window stays hidden until the application's first frame is ready.
void showOnFirstFrame(void *userData)
{
    auto *host = static_cast<HostWindow *>(userData);
    TivuViewShow(host->view);
    if (host->traceFirstFrame) {
        std::puts("first frame");
        std::fflush(stdout);
    }
}

} // namespace

int main(int argc, char **argv)
{
    TivuProject *project = TivuProjectCreate("data");
    // Arguments arrive in the locale's encoding, which is UTF-8 on the systems
    // this program runs on.
    TivuProjectSetEntrypointArguments(project, argc > 0 ? argc - 1 : 0, argc > 0 ? argv + 1 : nullptr);
    TivuViewController *controller = TivuViewControllerCreate(1280, 720, project);
    TivuProjectDestroy(project);
    TivuEngine *engine = TivuViewControllerGetEngine(controller);
    TivuView *view = TivuViewControllerGetView(controller);
    if (!engine || !view) {
        TivuViewControllerDestroy(controller);
        return 1;
    }

    HostWindow host;
    host.view = view;
    const char *trace = std::getenv("TIVU_ENGINE_TRACE_FIRST_FRAME");
    host.traceFirstFrame = trace && std::strcmp(trace, "1") == 0;

    TivuViewSetTitle(view, "Tivu");
    TivuViewSetGeometry(view, 10, 10, 1280, 720);
    TivuEngineSetNextFrameCallback(engine, showOnFirstFrame, &host);
    TivuViewControllerForceRedraw(controller);
    const int code = TivuEngineRun();
    TivuViewControllerDestroy(controller);
    return code;
}

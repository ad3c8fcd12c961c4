#pragma once
// The application's entry point, exported from the shared library `app`.
#if defined(_WIN32)
#if defined(TIVU_APP_BUILD)
#define TIVU_APP_EXPORT __declspec(dllexport)
#else
#define TIVU_APP_EXPORT __declspec(dllimport)
#endif
#else
#define TIVU_APP_EXPORT __attribute__((visibility("default")))
#endif

class QWidget;

extern "C" {
// Called by the engine once the Qt application object exists. Starts the
// application and returns its root, not yet shown: the engine puts it into its
// view and shows it. While it runs, the application object's property
// "tivuEngineView" holds that view (a QObject), which may be the root's parent
// from the start. Null when the application could not start.
TIVU_APP_EXPORT QWidget *tivu_app_main(void);
}

#pragma once
// The application's entry point, exported from the shared library `app`.
#if defined(_WIN32)
#  if defined(TIVU_APP_BUILD)
#    define TIVU_APP_EXPORT __declspec(dllexport)
#  else
#    define TIVU_APP_EXPORT __declspec(dllimport)
#  endif
#else
#  define TIVU_APP_EXPORT __attribute__((visibility("default")))
#endif

extern "C" {
// Called by the engine once the Qt application object exists. Starts the
// application and shows its root; returns 0 on success.
TIVU_APP_EXPORT int tivu_app_main(void);
}

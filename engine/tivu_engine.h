#ifndef TIVU_ENGINE_H
#define TIVU_ENGINE_H
/*
 * The Tivu UI engine: hosts the compiled application `app` (loaded at run time
 * from the project's data folder) on the Qt toolkit, behind a plain C interface
 * that a native host program calls.
 *
 * Rules for every function:
 *  - all texts are UTF-8, zero-terminated;
 *  - handles are opaque; a null handle is accepted everywhere and does nothing
 *    (getters then return 0 or null);
 *  - everything is called on the one UI thread, and every callback arrives there;
 *  - int results that mean yes/no are 1 or 0.
 */
#include <stdint.h>

#if defined(_WIN32)
#if defined(TIVU_ENGINE_BUILD)
#define TIVU_ENGINE_EXPORT __declspec(dllexport)
#else
#define TIVU_ENGINE_EXPORT __declspec(dllimport)
#endif
#else
#define TIVU_ENGINE_EXPORT __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

typedef struct TivuProject TivuProject;
typedef struct TivuViewController TivuViewController;
typedef struct TivuEngine TivuEngine;
typedef struct TivuView TivuView;
typedef struct TivuPluginRegistrar TivuPluginRegistrar;

/* A native window handle (HWND on Windows, the Qt window id elsewhere); 0 = none. */
typedef uintptr_t TivuNativeWindow;

typedef void (*TivuNextFrameCallback)(void *userData);

/* ---- Project: where the application lies and what it is started with ---- */

/* dataPath: the folder holding the compiled application and its assets. A
 * relative path is taken relative to the running program's own folder (never
 * the working directory). Returns null when dataPath is null or empty. */
TIVU_ENGINE_EXPORT TivuProject *TivuProjectCreate(const char *dataPath);
TIVU_ENGINE_EXPORT void TivuProjectDestroy(TivuProject *project);
/* Replaces the entry-point arguments (the host's command line without the
 * program name). The texts are copied; a null entry is kept as "". */
TIVU_ENGINE_EXPORT void TivuProjectSetEntrypointArguments(TivuProject *project, int argc,
                                                          const char *const *argv);
/* The data path exactly as given. Valid while the project lives. */
TIVU_ENGINE_EXPORT const char *TivuProjectGetDataPath(const TivuProject *project);
TIVU_ENGINE_EXPORT int TivuProjectGetArgumentCount(const TivuProject *project);
/* Null when index is out of range. Valid until the arguments are replaced. */
TIVU_ENGINE_EXPORT const char *TivuProjectGetArgument(const TivuProject *project, int index);

/* ---- View controller: owns one engine and its view ---- */

/* Starts the engine: makes the Qt application object when none exists, loads
 * the application library from the project's data folder and runs its entry
 * point, and puts the application's root into a new, hidden view of
 * width x height physical pixels. The project is copied; it may be destroyed
 * afterwards. Returns null when the library or its entry point is missing or
 * the entry point fails. */
TIVU_ENGINE_EXPORT TivuViewController *TivuViewControllerCreate(int width, int height,
                                                                const TivuProject *project);
/* Destroys the view (with the application's root) and the engine. The last
 * controller also ends the Qt application object when the engine made it. */
TIVU_ENGINE_EXPORT void TivuViewControllerDestroy(TivuViewController *controller);
TIVU_ENGINE_EXPORT TivuEngine *TivuViewControllerGetEngine(TivuViewController *controller);
TIVU_ENGINE_EXPORT TivuView *TivuViewControllerGetView(TivuViewController *controller);
/* Asks for a new frame even when the application has not scheduled one. A
 * hidden view renders it off screen, so a next-frame callback still fires. */
TIVU_ENGINE_EXPORT void TivuViewControllerForceRedraw(TivuViewController *controller);
/* Offers a message of the host's top-level window to the engine. Returns 1
 * and sets *result when the engine handled it; this platform never does. */
TIVU_ENGINE_EXPORT int TivuViewControllerProcessWindowMessage(TivuViewController *controller,
                                                              TivuNativeWindow window, unsigned message,
                                                              uintptr_t wparam, intptr_t lparam,
                                                              intptr_t *result);

/* ---- Engine ---- */

/* Calls callback(userData) once, after the view's next frame has been
 * rendered. A later call replaces a callback that has not fired yet; a null
 * callback cancels it. On Windows, a view that the host has made a child of
 * its own window is shown there first (its size stays the host's), so a host
 * that shows itself from the callback never shows an empty window. */
TIVU_ENGINE_EXPORT void TivuEngineSetNextFrameCallback(TivuEngine *engine, TivuNextFrameCallback callback,
                                                       void *userData);
/* The registrar for the plug-in of this name, made on first request (which
 * records the plug-in as registered); the same handle for the same name while
 * the engine lives. Null for a null or empty name. */
TIVU_ENGINE_EXPORT TivuPluginRegistrar *TivuEngineGetPluginRegistrar(TivuEngine *engine,
                                                                     const char *pluginName);
/* 1 when a registrar for this plug-in name has been handed out. The names are
 * also published to the application as the string-list property
 * "tivuEnginePlugins" of the Qt application object. */
TIVU_ENGINE_EXPORT int TivuEngineHasPlugin(const TivuEngine *engine, const char *pluginName);
/* Tells the engine that the system's fonts changed. */
TIVU_ENGINE_EXPORT void TivuEngineReloadSystemFonts(TivuEngine *engine);
/* Runs the event loop until the application quits (closing the last window
 * does); returns its exit code, or 1 when there is no Qt application object.
 * The loop runs the application's quit handling when it ends. */
TIVU_ENGINE_EXPORT int TivuEngineRun(void);
/* Runs the application's quit handling as the engine's own loop does when the
 * application quits (Qt's about-to-quit notice, where the application makes
 * its last writes and removes its temporary files, then the deletions that
 * waited for the loop). A host that pumps its own message loop calls it when
 * its window closes, before destroying the controller. Once per application
 * object: nothing when it already ran, by an earlier call or by the loop of
 * TivuEngineRun. */
TIVU_ENGINE_EXPORT void TivuEngineQuit(void);
/* Re-attaches the engine's buffered output to the process's standard streams
 * after the host redirected them. */
TIVU_ENGINE_EXPORT void TivuEngineResyncOutputStreams(void);
/* Dots per inch of the monitor nearest to the point (x, y), counting the
 * monitor's scale: 96 means no scaling, 144 a scale of 1.5. A host asks before
 * any controller exists: on Windows the system answers (the point is then in
 * the virtual screen's pixels); elsewhere the point is in logical coordinates
 * and the answer is 96 while there is no Qt application object yet. */
TIVU_ENGINE_EXPORT unsigned TivuEngineGetDpiForPoint(int x, int y);
/* The same for the monitor that shows a window of this process; 0 when the
 * window is not known. */
TIVU_ENGINE_EXPORT unsigned TivuEngineGetDpiForWindow(TivuNativeWindow window);

/* ---- View ---- */

TIVU_ENGINE_EXPORT TivuNativeWindow TivuViewGetNativeWindow(TivuView *view);
/* Where a host has no native window of its own, the view is the top-level
 * window; these place, name and show it. Geometry is in logical pixels: the
 * origin is the window's outer corner, the size that of its contents. */
TIVU_ENGINE_EXPORT void TivuViewSetTitle(TivuView *view, const char *title);
TIVU_ENGINE_EXPORT void TivuViewSetGeometry(TivuView *view, int x, int y, int width, int height);
TIVU_ENGINE_EXPORT void TivuViewShow(TivuView *view);
TIVU_ENGINE_EXPORT int TivuViewIsVisible(const TivuView *view);

#ifdef __cplusplus
}
#endif

#endif

#include "tivu_engine.h"

#include "frame_watcher.h"

#include <QApplication>
#include <QDir>
#include <QFontDatabase>
#include <QLibrary>
#include <QPointer>
#include <QScreen>
#include <QThreadPool>
#include <QVBoxLayout>
#include <QWidget>
#include <QWindow>

#if defined(TIVU_HAVE_FONTCONFIG)
#include <fontconfig/fontconfig.h>
#endif

#if defined(Q_OS_WIN)
#include "engine_win32.h"
#endif

#include <cmath>
#include <future>
#include <map>
#include <memory>
#include <string>
#include <vector>

struct TivuProject {
    std::string dataPath;
    std::vector<std::string> arguments;
};

struct TivuPluginRegistrar {
    std::string name;
};

struct TivuView {
    QPointer<QWidget> widget;
#if defined(Q_OS_WIN)
    // The host's window as Qt sees it, once the host has put the view into it.
    std::unique_ptr<QWindow> host;
#endif
};

struct TivuEngine {
    QLibrary library;
    std::map<std::string, std::unique_ptr<TivuPluginRegistrar>> registrars;
    std::unique_ptr<tivu::engine::FrameWatcher> frames;
    TivuView *view = nullptr;
#if defined(Q_OS_WIN)
    tivu::engine::win32::NextFrameSignal nextFrame;
#endif
};

struct TivuViewController {
    TivuProject project;
    std::unique_ptr<TivuEngine> engine;
    std::unique_ptr<TivuView> view;
};

namespace tivu::engine
{
namespace
{

#if !defined(Q_OS_WIN)
constexpr double kStandardDpi = 96.0;
#endif

#if defined(Q_OS_WIN)
constexpr auto kAppLibraryName = "app.dll";
#elif defined(Q_OS_MACOS)
constexpr auto kAppLibraryName = "libapp.dylib";
#else
constexpr auto kAppLibraryName = "libapp.so";
#endif
constexpr auto kAppEntryName = "tivu_app_main";
// The application property that holds the view while the entry runs.
constexpr auto kViewProperty = "tivuEngineView";

// The entry point of app/entry.h: returns the root, not yet shown, or null.
using AppEntry = QWidget *(*)();

// The application object the engine made, if it made one, and how many
// controllers use it. Qt keeps argc/argv for the object's whole life.
QApplication *ownedApplication = nullptr;
int liveControllers = 0;
// The application object whose quit handling has run, by its own event loop
// or by TivuEngineQuit, and the one that is watched for it.
QPointer<QCoreApplication> quitHandledFor;
QPointer<QCoreApplication> quitWatchedOn;
int qtArgc = 1;
char qtProgramName[] = "tivu";
char *qtArgv[] = {qtProgramName, nullptr};

void ensureApplication()
{
    if (QCoreApplication::instance())
        return;
    // Reading the system's font configuration takes several milliseconds and
    // needs no Qt: it runs beside the application object's construction.
    std::shared_future<void> fontConfig;
#if defined(TIVU_HAVE_FONTCONFIG)
    fontConfig = std::async(std::launch::async, [] { FcInit(); }).share();
#endif
    // The entry-point arguments are the application's, not Qt's, so Qt gets
    // only a program name and reads its own options from the environment.
    ownedApplication = new QApplication(qtArgc, qtArgv);
#if !defined(Q_OS_WIN)
    // Listing the system's fonts takes more; a worker does it while the
    // application library loads, and the first text waits only for what is
    // left. The font database is safe to use from any thread, and the pool is
    // waited for when the application object goes.
    QThreadPool::globalInstance()->start([fontConfig] {
        if (fontConfig.valid())
            fontConfig.wait();
        QFontDatabase::families();
    });
#endif
}

void watchQuit()
{
    QCoreApplication *app = QCoreApplication::instance();
    if (!app || quitWatchedOn == app)
        return;
    quitWatchedOn = app;
    QObject::connect(app, &QCoreApplication::aboutToQuit, app, [app] { quitHandledFor = app; });
}

void releaseApplicationIfUnused()
{
    if (liveControllers == 0 && ownedApplication) {
        // The font worker may still run; the GUI side of the application
        // object goes before its core side would wait for the pool.
        QThreadPool::globalInstance()->waitForDone();
        delete ownedApplication;
        ownedApplication = nullptr;
    }
}

QString resolvedDataFolder(const std::string &dataPath)
{
    const QString path = QString::fromStdString(dataPath);
    // Relative to the program, so that starting it from another working folder
    // can never load somebody else's application library.
    if (QDir::isRelativePath(path))
        return QDir::cleanPath(QCoreApplication::applicationDirPath() + QLatin1Char('/') + path);
    return QDir::cleanPath(path);
}

#if !defined(Q_OS_WIN)
double screenDpi(const QScreen *screen)
{
    return screen->logicalDotsPerInch() * screen->devicePixelRatio();
}
#endif

#if defined(Q_OS_WIN)
HWND viewWindow(const TivuView &view)
{
    return view.widget ? reinterpret_cast<HWND>(view.widget->winId()) : nullptr;
}

// The host parents the view natively; Qt learns that parent before it shows
// the view, so that it treats it as the child window it now is and paints it.
void followHostParent(TivuView &view)
{
    QWidget *widget = view.widget;
    if (!widget || widget->isVisible())
        return;
    const HWND parent = ::GetAncestor(viewWindow(view), GA_PARENT);
    if (parent == nullptr || parent == ::GetDesktopWindow())
        return;
    if (!view.host) {
        view.host.reset(QWindow::fromWinId(WId(parent)));
        widget->windowHandle()->setParent(view.host.get());
    }
    widget->setAttribute(Qt::WA_ShowWithoutActivating);
    widget->show();
}
#endif

void publishPlugins(const TivuEngine &engine)
{
    QStringList names;
    for (const auto &[name, registrar] : engine.registrars)
        names.append(QString::fromStdString(name));
    if (QCoreApplication *app = QCoreApplication::instance())
        app->setProperty("tivuEnginePlugins", names);
}

} // namespace
} // namespace tivu::engine

using namespace tivu::engine;

extern "C" {

TivuProject *TivuProjectCreate(const char *dataPath)
{
    if (!dataPath || !*dataPath)
        return nullptr;
    return new TivuProject{dataPath, {}};
}

void TivuProjectDestroy(TivuProject *project)
{
    delete project;
}

void TivuProjectSetEntrypointArguments(TivuProject *project, int argc, const char *const *argv)
{
    if (!project)
        return;
    project->arguments.clear();
    for (int i = 0; argv && i < argc; ++i)
        project->arguments.emplace_back(argv[i] ? argv[i] : "");
}

const char *TivuProjectGetDataPath(const TivuProject *project)
{
    return project ? project->dataPath.c_str() : nullptr;
}

int TivuProjectGetArgumentCount(const TivuProject *project)
{
    return project ? int(project->arguments.size()) : 0;
}

const char *TivuProjectGetArgument(const TivuProject *project, int index)
{
    if (!project || index < 0 || index >= int(project->arguments.size()))
        return nullptr;
    return project->arguments[size_t(index)].c_str();
}

TivuViewController *TivuViewControllerCreate(int width, int height, const TivuProject *project)
{
    if (!project)
        return nullptr;
    ensureApplication();
    watchQuit();

    auto controller = std::make_unique<TivuViewController>();
    controller->project = *project;
    controller->engine = std::make_unique<TivuEngine>();
    QLibrary &library = controller->engine->library;
    library.setFileName(resolvedDataFolder(project->dataPath) + QLatin1Char('/') +
                        QLatin1String(kAppLibraryName));
    // The library is never unloaded: the application's singletons live until
    // the process ends.
    auto entry = reinterpret_cast<AppEntry>(library.resolve(kAppEntryName));
    // The entry takes no arguments; the application reads the forwarded ones here.
    QStringList arguments;
    for (const std::string &a : project->arguments)
        arguments.append(QString::fromStdString(a));
    QCoreApplication::instance()->setProperty("tivuEntrypointArguments", arguments);
    // The view holds the application's root as an ordinary child, so the
    // application's widget tree stays its own. It exists before the root, so
    // the application can build its tree inside it: moving a finished tree
    // into another parent styles every widget in it once more.
#if defined(Q_OS_WIN)
    // The host's window has the frame; the view becomes its child.
    auto *widget = new QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint);
#else
    auto *widget = new QWidget;
#endif
    auto *layout = new QVBoxLayout(widget);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    const QScreen *screen = QGuiApplication::primaryScreen();
    const qreal ratio = screen ? screen->devicePixelRatio() : 1.0;
    widget->resize(qMax(1, qRound(width / ratio)), qMax(1, qRound(height / ratio)));
    QCoreApplication::instance()->setProperty(kViewProperty, QVariant::fromValue<QObject *>(widget));
    QWidget *root = entry ? entry() : nullptr;
    QCoreApplication::instance()->setProperty(kViewProperty, QVariant());
    if (!root) {
        if (!entry)
            qWarning("tivu engine: cannot start the application: %s", qUtf8Printable(library.errorString()));
        else
            qWarning("tivu engine: the application did not start");
        delete widget;
        releaseApplicationIfUnused();
        return nullptr;
    }
    layout->addWidget(root);
    widget->winId(); // the host needs the native window before it is shown
#if defined(Q_OS_WIN)
    tivu::engine::win32::PrepareForEmbedding(reinterpret_cast<HWND>(widget->winId()));
#endif
    controller->view = std::make_unique<TivuView>();
    controller->view->widget = widget;
    controller->engine->view = controller->view.get();
    controller->engine->frames = std::make_unique<FrameWatcher>(widget);
    ++liveControllers;
    return controller.release();
}

void TivuViewControllerDestroy(TivuViewController *controller)
{
    if (!controller)
        return;
    if (controller->view)
        delete controller->view->widget.data();
    delete controller;
    --liveControllers;
    releaseApplicationIfUnused();
}

TivuEngine *TivuViewControllerGetEngine(TivuViewController *controller)
{
    return controller ? controller->engine.get() : nullptr;
}

TivuView *TivuViewControllerGetView(TivuViewController *controller)
{
    return controller ? controller->view.get() : nullptr;
}

void TivuViewControllerForceRedraw(TivuViewController *controller)
{
    if (controller && controller->engine && controller->engine->frames)
        controller->engine->frames->forceRedraw();
}

int TivuViewControllerProcessWindowMessage(TivuViewController *, TivuNativeWindow, unsigned, uintptr_t,
                                           intptr_t, intptr_t *)
{
    // Qt receives its windows' messages itself on this platform.
    return 0;
}

void TivuEngineSetNextFrameCallback(TivuEngine *engine, TivuNextFrameCallback callback, void *userData)
{
    if (!engine || !engine->frames)
        return;
    if (!callback) {
#if defined(Q_OS_WIN)
        engine->nextFrame.Set(nullptr, nullptr);
#endif
        engine->frames->setNextFrameCallback(nullptr);
        return;
    }
#if defined(Q_OS_WIN)
    // The view is shown in the host's window before the host shows itself.
    engine->nextFrame.Set(callback, userData);
    engine->frames->setNextFrameCallback([engine] {
        followHostParent(*engine->view);
        engine->nextFrame.FrameRendered(viewWindow(*engine->view));
    });
#else
    engine->frames->setNextFrameCallback([callback, userData] { callback(userData); });
#endif
}

TivuPluginRegistrar *TivuEngineGetPluginRegistrar(TivuEngine *engine, const char *pluginName)
{
    if (!engine || !pluginName || !*pluginName)
        return nullptr;
    auto &slot = engine->registrars[pluginName];
    if (!slot) {
        slot = std::make_unique<TivuPluginRegistrar>(TivuPluginRegistrar{pluginName});
        publishPlugins(*engine);
    }
    return slot.get();
}

int TivuEngineHasPlugin(const TivuEngine *engine, const char *pluginName)
{
    if (!engine || !pluginName)
        return 0;
    return engine->registrars.count(pluginName) ? 1 : 0;
}

void TivuEngineReloadSystemFonts(TivuEngine *)
{
    // Qt follows the system's font changes itself on this platform.
}

int TivuEngineRun(void)
{
    if (!QCoreApplication::instance())
        return 1;
    watchQuit();
    return QCoreApplication::exec();
}

void TivuEngineQuit(void)
{
    QCoreApplication *app = QCoreApplication::instance();
    if (!app || quitHandledFor == app)
        return;
    quitHandledFor = app;
    watchQuit();
    // What the event loop does when the application quits: the about-to-quit
    // notice (the stores' last writes, the clean-up of temporary files), then
    // the deletions that were waiting for the loop.
    QMetaObject::invokeMethod(app, "aboutToQuit", Qt::DirectConnection);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void TivuEngineResyncOutputStreams(void)
{
#if defined(Q_OS_WIN)
    // The engine library may have a C run time of its own.
    tivu::engine::win32::ResyncOutputStreams();
#else
    // The engine writes through the program's own C runtime here, so it sees
    // any redirection at once.
#endif
}

unsigned TivuEngineGetDpiForPoint(int x, int y)
{
#if defined(Q_OS_WIN)
    // Asked before the engine starts, so the system answers, not Qt.
    return tivu::engine::win32::DpiForPoint(x, y);
#else
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return unsigned(kStandardDpi);
    const QPoint point(x, y);
    const QScreen *nearest = nullptr;
    double best = 0;
    for (const QScreen *screen : QGuiApplication::screens()) {
        const QRect g = screen->geometry();
        const double dx = point.x() < g.left() ? g.left() - point.x() : qMax(0, point.x() - g.right());
        const double dy = point.y() < g.top() ? g.top() - point.y() : qMax(0, point.y() - g.bottom());
        const double distance = std::hypot(dx, dy);
        if (!nearest || distance < best) {
            nearest = screen;
            best = distance;
        }
    }
    return nearest ? unsigned(qRound(screenDpi(nearest))) : unsigned(kStandardDpi);
#endif
}

unsigned TivuEngineGetDpiForWindow(TivuNativeWindow window)
{
#if defined(Q_OS_WIN)
    return tivu::engine::win32::DpiForWindow(reinterpret_cast<HWND>(window));
#else
    if (!window || !qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return 0;
    for (const QWindow *w : QGuiApplication::allWindows()) {
        // Only windows that have a native window already; winId() would make one.
        if (w->handle() && TivuNativeWindow(w->winId()) == window && w->screen())
            return unsigned(qRound(screenDpi(w->screen())));
    }
    return 0;
#endif
}

TivuNativeWindow TivuViewGetNativeWindow(TivuView *view)
{
    return view && view->widget ? TivuNativeWindow(view->widget->winId()) : 0;
}

void TivuViewSetTitle(TivuView *view, const char *title)
{
    if (view && view->widget)
        view->widget->setWindowTitle(QString::fromUtf8(title ? title : ""));
}

void TivuViewSetGeometry(TivuView *view, int x, int y, int width, int height)
{
    if (!view || !view->widget)
        return;
    // The origin is the window's outer corner, the size that of its contents.
    view->widget->move(x, y);
    view->widget->resize(qMax(1, width), qMax(1, height));
}

void TivuViewShow(TivuView *view)
{
    if (view && view->widget)
        view->widget->show();
}

int TivuViewIsVisible(const TivuView *view)
{
    return view && view->widget && view->widget->isVisible() ? 1 : 0;
}

} // extern "C"

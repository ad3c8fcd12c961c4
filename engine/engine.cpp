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

struct TivuEngine {
    QLibrary library;
    std::map<std::string, std::unique_ptr<TivuPluginRegistrar>> registrars;
    std::unique_ptr<tivu::engine::FrameWatcher> frames;
};

struct TivuView {
    QPointer<QWidget> widget;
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

constexpr double kStandardDpi = 96.0;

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

double screenDpi(const QScreen *screen)
{
    return screen->logicalDotsPerInch() * screen->devicePixelRatio();
}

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
    auto *widget = new QWidget;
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
    controller->view = std::make_unique<TivuView>();
    controller->view->widget = widget;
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
        engine->frames->setNextFrameCallback(nullptr);
        return;
    }
    engine->frames->setNextFrameCallback([callback, userData] { callback(userData); });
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
    return QCoreApplication::exec();
}

void TivuEngineResyncOutputStreams(void)
{
    // The engine writes through the program's own C runtime here, so it sees
    // any redirection at once.
}

unsigned TivuEngineGetDpiForPoint(int x, int y)
{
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
}

unsigned TivuEngineGetDpiForWindow(TivuNativeWindow window)
{
    if (!window || !qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return 0;
    for (const QWindow *w : QGuiApplication::allWindows()) {
        // Only windows that have a native window already; winId() would make one.
        if (w->handle() && TivuNativeWindow(w->winId()) == window && w->screen())
            return unsigned(qRound(screenDpi(w->screen())));
    }
    return 0;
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

/*
 * Exercises the engine library's C interface: projects holding a data folder and arguments, view
 * controllers that load libapp.so from that folder and start the application, the view's window,
 * one-shot next-frame callbacks, plugin registrars, quit handling and the host program run as a
 * child process. Project and controller handles are owned by unique_ptr with deleters that call
 * the matching Destroy function, so every exit path, a failed check included, releases them.
 * createController drops its project as soon as the controller exists, and the tests then use the
 * controller alone. Paths assume the test runs from build/tests beside build/bin.
 */
#include "support/test_main.h"

#include "tivu_engine.h"

#include <QFile>
#include <QPointer>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>

#include <memory>

namespace
{

// Tests run from build/tests; the program and its data folder are in build/bin.
QString binFolder()
{
    // The test executable's folder plus "/../bin", with the ".." resolved by cleanPath.
    return QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/../bin"));
}

QString dataFolder()
{
    return binFolder() + QStringLiteral("/data");
}

struct ProjectDeleter {
    void operator()(TivuProject *p) const { TivuProjectDestroy(p); }
};
struct ControllerDeleter {
    void operator()(TivuViewController *c) const { TivuViewControllerDestroy(c); }
};
using Project = std::unique_ptr<TivuProject, ProjectDeleter>;
using Controller = std::unique_ptr<TivuViewController, ControllerDeleter>;

// Returns a null controller when the data folder holds no usable libapp.so or the project could
// not be created; the 640x480 size is the same for every test.
Controller createController(const QString &data)
{
    Project project(TivuProjectCreate(data.toUtf8().constData()));
    return Controller(TivuViewControllerCreate(640, 480, project.get()));
}

struct FrameCount {
    // Number of times the callback ran.
    int calls = 0;
    // TivuViewIsVisible at the latest call; -1 until the first call.
    int visibleAtCall = -1;
    // Must be set before the callback is armed, since both callbacks read it.
    TivuView *view = nullptr;
};

// Receives the FrameCount given as user data when the callback was armed.
void countFrame(void *userData)
{
    auto *count = static_cast<FrameCount *>(userData);
    ++count->calls;
    count->visibleAtCall = TivuViewIsVisible(count->view);
}

void showOnFrame(void *userData)
{
    countFrame(userData);
    // Visibility is recorded before showing, so visibleAtCall of 0 proves the frame came while the
    // view was hidden.
    TivuViewShow(static_cast<FrameCount *>(userData)->view);
}

} // namespace

class EngineTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        // Without the app library every controller test would fail; the message names the folder
        // looked in.
        QVERIFY2(QFile::exists(dataFolder() + QStringLiteral("/libapp.so")), qPrintable(dataFolder()));
    }

    void projectKeepsDataFolderAndArguments()
    {
        // A path with a space and Turkish letters must come back byte for byte as UTF-8.
        const QByteArray path = QStringLiteral("/tmp/Tivu Verisi/ğüşıöç İĞÜŞÖÇ").toUtf8();
        Project project(TivuProjectCreate(path.constData()));
        QVERIFY(project);
        QCOMPARE(QByteArray(TivuProjectGetDataPath(project.get())), path);
        QCOMPARE(TivuProjectGetArgumentCount(project.get()), 0);

        const QByteArray a = "a", u = QStringLiteral("ü").toUtf8(), s = QStringLiteral("Işık Çağrı").toUtf8();
        // The null entry at index 2 reads back as an empty string, and the count still includes
        // it.
        const char *argv[] = {a.constData(), u.constData(), nullptr, s.constData()};
        TivuProjectSetEntrypointArguments(project.get(), 4, argv);
        QCOMPARE(TivuProjectGetArgumentCount(project.get()), 4);
        QCOMPARE(QByteArray(TivuProjectGetArgument(project.get(), 0)), a);
        QCOMPARE(QByteArray(TivuProjectGetArgument(project.get(), 1)), u);
        QCOMPARE(QByteArray(TivuProjectGetArgument(project.get(), 2)), QByteArray());
        QCOMPARE(QByteArray(TivuProjectGetArgument(project.get(), 3)), s);
        // Indexes past the end or below zero give null instead of reading out of range.
        QCOMPARE(TivuProjectGetArgument(project.get(), 4), nullptr);
        QCOMPARE(TivuProjectGetArgument(project.get(), -1), nullptr);

        // A new list replaces the old one.
        TivuProjectSetEntrypointArguments(project.get(), 1, argv + 1);
        QCOMPARE(TivuProjectGetArgumentCount(project.get()), 1);
        QCOMPARE(QByteArray(TivuProjectGetArgument(project.get(), 0)), u);

        // Null and empty data paths give no project at all.
        QCOMPARE(TivuProjectCreate(nullptr), nullptr);
        QCOMPARE(TivuProjectCreate(""), nullptr);
    }

    void createFailsWithoutUsableApp_data()
    {
        QTest::addColumn<QString>("kind");
        // Three failures: no file, a file that is not a shared library, and a real shared library
        // (the engine itself) without the application's entry point.
        QTest::newRow("no library") << "none";
        QTest::newRow("not a library") << "garbage";
        QTest::newRow("no entry point") << "foreign";
    }

    void createFailsWithoutUsableApp()
    {
        QFETCH(QString, kind);
        QTemporaryDir dir;
        const QString lib = dir.path() + QStringLiteral("/libapp.so");
        if (kind == QLatin1String("garbage")) {
            QFile f(lib);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("not a library");
        } else if (kind == QLatin1String("foreign")) {
            QVERIFY(QFile::link(binFolder() + QStringLiteral("/libtivu_engine.so"), lib));
        }
        // Each failure must be reported with a warning starting "tivu engine: ", which is also
        // kept out of the test log.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^tivu engine: ")));
        QVERIFY(!createController(dir.path()));
        // A null project gives a null controller instead of crashing.
        QCOMPARE(TivuViewControllerCreate(640, 480, nullptr), nullptr);
        // A failed creation leaves the application object in place for later tests.
        QVERIFY(QCoreApplication::instance());
    }

    void createStartsTheApplication_data()
    {
        QTest::addColumn<QString>("where");
        QTest::newRow("absolute") << "absolute";
        QTest::newRow("relative to the program") << "relative";
        QTest::newRow("folder with Turkish letters") << "turkish";
    }

    void createStartsTheApplication()
    {
        QFETCH(QString, where);
        QTemporaryDir elsewhere;
        QString data = dataFolder();
        const QString cwd = QDir::currentPath();
        if (where == QLatin1String("relative")) {
            // Resolved against the program's folder, not the working folder, which is moved to an
            // empty temporary folder to prove it.
            data = QStringLiteral("../bin/data");
            // A working folder of its own must not matter.
            QDir::setCurrent(elsewhere.path());
        } else if (where == QLatin1String("turkish")) {
            data = elsewhere.path() + QStringLiteral("/veri ğüşİ");
            QVERIFY(QDir().mkpath(data));
            // The Turkish folder gets a link to the real library, so only the path differs from
            // the absolute case.
            QVERIFY(QFile::link(dataFolder() + QStringLiteral("/libapp.so"),
                                data + QStringLiteral("/libapp.so")));
        }
        Controller controller = createController(data);
        // The working folder is restored before any check, so a failing check cannot leave later
        // tests in the temporary folder.
        QDir::setCurrent(cwd);
        QVERIFY(controller);
        QVERIFY(TivuViewControllerGetEngine(controller.get()));
        TivuView *view = TivuViewControllerGetView(controller.get());
        QVERIFY(view);
        const TivuNativeWindow window = TivuViewGetNativeWindow(view);
        QVERIFY(window != 0);
        // The view starts hidden; showing it is left to the host.
        QCOMPARE(TivuViewIsVisible(view), 0);

        // Maps the native window id back to its widget: a top-level window with exactly one direct
        // child.
        QWidget *widget = QWidget::find(WId(window));
        QVERIFY(widget);
        QVERIFY(widget->isWindow());
        QCOMPARE(widget->findChildren<QWidget *>(Qt::FindDirectChildrenOnly).size(), 1);

        QVERIFY(TivuEngineGetDpiForPoint(10, 10) > 0);
        // A point far off any screen still gets a positive DPI, while a null window gives 0.
        QVERIFY(TivuEngineGetDpiForPoint(-100000, 100000) > 0);
        QVERIFY(TivuEngineGetDpiForWindow(window) > 0);
        QCOMPARE(TivuEngineGetDpiForWindow(0), 0u);
    }

    void viewTakesTitleAndGeometry()
    {
        Controller controller = createController(dataFolder());
        QVERIFY(controller);
        TivuView *view = TivuViewControllerGetView(controller.get());
        // The title includes an em dash and Turkish letters and must survive the UTF-8 round trip.
        TivuViewSetTitle(view, QStringLiteral("Tivu — Çalışma").toUtf8().constData());
        // Arguments are x, y, width and height, checked against pos and size below.
        TivuViewSetGeometry(view, 10, 10, 1280, 720);
        QWidget *widget = QWidget::find(WId(TivuViewGetNativeWindow(view)));
        QVERIFY(widget);
        QCOMPARE(widget->windowTitle(), QStringLiteral("Tivu — Çalışma"));
        QCOMPARE(widget->size(), QSize(1280, 720));
        QCOMPARE(widget->pos(), QPoint(10, 10));
    }

    void nextFrameFiresOnceAfterShow()
    {
        Controller controller = createController(dataFolder());
        QVERIFY(controller);
        TivuEngine *engine = TivuViewControllerGetEngine(controller.get());
        FrameCount count;
        count.view = TivuViewControllerGetView(controller.get());
        TivuEngineSetNextFrameCallback(engine, countFrame, &count);
        TivuViewShow(count.view);
        // The callback runs once the shown view draws, while it is already visible.
        QTRY_COMPARE(count.calls, 1);
        QCOMPARE(count.visibleAtCall, 1);

        // Later frames do not call it again.
        TivuViewControllerForceRedraw(controller.get());
        QTest::qWait(50);
        QCOMPARE(count.calls, 1);

        // Armed again, a forced redraw produces the next frame.
        TivuEngineSetNextFrameCallback(engine, countFrame, &count);
        TivuViewControllerForceRedraw(controller.get());
        QTRY_COMPARE(count.calls, 2);
        QTest::qWait(50);
        QCOMPARE(count.calls, 2);

        // A cancelled callback never fires.
        TivuEngineSetNextFrameCallback(engine, countFrame, &count);
        // Arming with null replaces the pending callback, so nothing fires afterwards.
        TivuEngineSetNextFrameCallback(engine, nullptr, nullptr);
        TivuViewControllerForceRedraw(controller.get());
        QTest::qWait(50);
        QCOMPARE(count.calls, 2);
    }

    // The host's order: hidden view, callback, forced redraw; the callback
    // shows the window, so it must come while the view is still hidden.
    void hiddenViewRendersFirstFrameOffscreen()
    {
        Controller controller = createController(dataFolder());
        QVERIFY(controller);
        FrameCount count;
        count.view = TivuViewControllerGetView(controller.get());
        TivuEngineSetNextFrameCallback(TivuViewControllerGetEngine(controller.get()), showOnFrame, &count);
        TivuViewControllerForceRedraw(controller.get());
        // The callback is delivered later from the event loop, not inside ForceRedraw.
        QCOMPARE(count.calls, 0); // never from inside the call
        QTRY_COMPARE(count.calls, 1);
        // The frame was drawn while hidden; the callback then showed the view.
        QCOMPARE(count.visibleAtCall, 0);
        QCOMPARE(TivuViewIsVisible(count.view), 1);
        QTest::qWait(50);
        QCOMPARE(count.calls, 1);
        QWidget *widget = QWidget::find(WId(TivuViewGetNativeWindow(count.view)));
        QVERIFY(widget);
        // The grabbed first frame is saved to the test output folder for inspection.
        widget->grab().save(tivu::test::outDir() + QStringLiteral("/engine_first_frame.png"));
    }

    void pluginRegistrarsByName()
    {
        Controller controller = createController(dataFolder());
        QVERIFY(controller);
        TivuEngine *engine = TivuViewControllerGetEngine(controller.get());
        // A plugin counts as present only once its registrar has been asked for.
        QCOMPARE(TivuEngineHasPlugin(engine, "url_launcher"), 0);
        TivuPluginRegistrar *registrar = TivuEngineGetPluginRegistrar(engine, "url_launcher");
        QVERIFY(registrar);
        // Asking again by the same name returns the same registrar; a different name gets a
        // different one.
        QCOMPARE(TivuEngineGetPluginRegistrar(engine, "url_launcher"), registrar);
        TivuPluginRegistrar *other = TivuEngineGetPluginRegistrar(engine, "audio_playback");
        QVERIFY(other && other != registrar);
        QCOMPARE(TivuEngineHasPlugin(engine, "url_launcher"), 1);
        QCOMPARE(TivuEngineHasPlugin(engine, "audio_playback"), 1);
        QCOMPARE(TivuEngineHasPlugin(engine, "geolocation"), 0);
        QCOMPARE(TivuEngineHasPlugin(engine, nullptr), 0);
        // Empty and null names get no registrar.
        QCOMPARE(TivuEngineGetPluginRegistrar(engine, ""), nullptr);
        QCOMPARE(TivuEngineGetPluginRegistrar(engine, nullptr), nullptr);
        // Requested plugin names are also published as a string list on the application object.
        const QStringList published = qApp->property("tivuEnginePlugins").toStringList();
        QVERIFY(published.contains(QStringLiteral("url_launcher")));
        QVERIFY(published.contains(QStringLiteral("audio_playback")));
        QVERIFY(!published.contains(QStringLiteral("geolocation")));
    }

    void windowMessagesAreLeftToTheHost()
    {
        Controller controller = createController(dataFolder());
        QVERIFY(controller);
        intptr_t result = 42;
        // The message is not handled: the call returns 0 and leaves the result untouched at 42.
        QCOMPARE(TivuViewControllerProcessWindowMessage(controller.get(), 1, 0x001D, 0, 0, &result), 0);
        QCOMPARE(result, intptr_t(42));
        // The test checks only that these two calls return.
        TivuEngineReloadSystemFonts(TivuViewControllerGetEngine(controller.get()));
        TivuEngineResyncOutputStreams();
    }

    // A host that pumps its own message loop (the Windows runner) asks for
    // the quit handling when its window closes: the application hears the
    // about-to-quit notice once, while its view still exists, and what waited
    // for the loop to be deleted is deleted, as at the end of the engine's loop.
    void quitHandlingForHostsWithTheirOwnLoop()
    {
        Controller controller = createController(dataFolder());
        QVERIFY(controller);
        // Held by QPointer so the lambda can tell whether the view still exists when the signal
        // arrives.
        QPointer<QWidget> view =
            QWidget::find(WId(TivuViewGetNativeWindow(TivuViewControllerGetView(controller.get()))));
        QVERIFY(view);
        QSignalSpy aboutToQuit(qApp, &QCoreApplication::aboutToQuit);
        int heardWithView = 0;
        // The view is the connection's context, so the lambda only runs, and counts, while the
        // view is alive.
        QObject::connect(qApp, &QCoreApplication::aboutToQuit, view, [&] { heardWithView += view ? 1 : 0; });
        // Outside any event, as a host's loop posts it: only the end of a loop deletes it.
        QPointer<QObject> waiting = new QObject;
        waiting->deleteLater();
        // Processing events here does not delete the object, as the check below confirms.
        QCoreApplication::processEvents();
        QVERIFY(waiting);

        // Quit handling emits aboutToQuit once, with the view still alive, and deletes what waited
        // for deletion.
        TivuEngineQuit();
        QCOMPARE(aboutToQuit.count(), 1);
        QCOMPARE(heardWithView, 1);
        QVERIFY(!waiting);

        // A second request finds the quit already handled and emits nothing.
        TivuEngineQuit();
        QCOMPARE(aboutToQuit.count(), 1);
    }

    void closingTheWindowEndsTheLoop()
    {
        Controller controller = createController(dataFolder());
        QVERIFY(controller);
        TivuView *view = TivuViewControllerGetView(controller.get());
        QWidget *widget = QWidget::find(WId(TivuViewGetNativeWindow(view)));
        QVERIFY(widget);
        FrameCount count;
        count.view = view;
        // The callback shows the window on the first frame; the timer below closes it only after
        // that.
        TivuEngineSetNextFrameCallback(TivuViewControllerGetEngine(controller.get()), showOnFrame, &count);
        TivuViewControllerForceRedraw(controller.get());
        QTimer closer;
        QObject::connect(&closer, &QTimer::timeout, widget, [&] {
            if (count.calls > 0)
                widget->close();
        });
        closer.start(10);
        // After 10 s the loop is ended with 99 instead, so a window that never closes fails the
        // comparison below instead of hanging.
        QTimer::singleShot(10000, qApp, [] { QCoreApplication::exit(99); });
        QSignalSpy aboutToQuit(qApp, &QCoreApplication::aboutToQuit);
        // Closing the window ends the loop with 0.
        QCOMPARE(TivuEngineRun(), 0);
        QCOMPARE(count.calls, 1);
        // The loop ran the quit handling; asking for it again does nothing.
        QCOMPARE(aboutToQuit.count(), 1);
        TivuEngineQuit();
        QCOMPARE(aboutToQuit.count(), 1);
    }

    void hostProgramShowsWindowAfterFirstFrame()
    {
        QProcess host;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Offscreen platform so no display is needed; the trace variable makes the host print
        // "first frame" when it shows its window.
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("TIVU_ENGINE_TRACE_FIRST_FRAME"), QStringLiteral("1"));
        host.setProcessEnvironment(env);
        host.setProcessChannelMode(QProcess::SeparateChannels);
        // The argument "ü" is passed through; the program is expected to start normally with it.
        host.start(binFolder() + QStringLiteral("/tivu"), {QStringLiteral("ü")});
        QVERIFY(host.waitForStarted());
        QByteArray out;
        // Output is collected as it arrives, up to 20 s, until the trace line appears.
        QTRY_VERIFY_WITH_TIMEOUT((out += host.readAllStandardOutput()).contains("first frame"), 20000);
        // 300 ms more shows that the host stays running and prints nothing further after its first
        // frame.
        QTest::qWait(300);
        out += host.readAllStandardOutput();
        QCOMPARE(host.state(), QProcess::Running);
        host.terminate();
        QVERIFY(host.waitForFinished(5000));
        // Exactly one trace line is printed.
        QCOMPARE(out, QByteArray("first frame\n"));
    }

    void hostProgramFailsWithoutData()
    {
        // A copy of the program in a folder without "data" beside it.
        QTemporaryDir dir;
        const QString program = dir.path() + QStringLiteral("/tivu");
        QVERIFY(QFile::copy(binFolder() + QStringLiteral("/tivu"), program));
        // With the engine library linked beside the copy, the only thing missing is the data
        // folder.
        QVERIFY(QFile::link(binFolder() + QStringLiteral("/libtivu_engine.so"),
                            dir.path() + QStringLiteral("/libtivu_engine.so")));
        QProcess host;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("TIVU_ENGINE_TRACE_FIRST_FRAME"), QStringLiteral("1"));
        host.setProcessEnvironment(env);
        host.start(program, {});
        QVERIFY(host.waitForFinished(20000));
        // The host exits on its own with code 1 and prints no trace, so no frame was shown.
        QCOMPARE(host.exitStatus(), QProcess::NormalExit);
        QCOMPARE(host.exitCode(), 1);
        QCOMPARE(host.readAllStandardOutput(), QByteArray());
    }
};

TIVU_TEST_MAIN(EngineTest)
#include "tst_engine.moc"

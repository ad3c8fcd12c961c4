#include "entry.h"

#include "assistant/engine/qiro_globals.h"
#include "auth/auth.h"
#include "auth/auth_texts.h"
#include "calls/map/tile_source.h"
#include "core/app_settings.h"
#include "core/core_texts.h"
#include "core/deep_link.h"
#include "core/default_host.h"
#include "core/push_service.h"
#include "core/service/first_frame.h"
#include "core/service/tivu_service.h"
#include "e2e/e2e.h"
#include "e2e/enc_media.h"
#include "install_routes.h"
#include "platform/app_links.h"
#include "platform/desktop/desktop_platform.h"
#include "platform/desktop/single_instance.h"
#include "platform/lifecycle.h"
#include "platform/net/net_module.h"
#include "platform/qt_turkish.h"
#include "platform/session_bus.h"
#include "tivu_app.h"
#include "ui/scaffolds/scaffolds_texts.h"
#include "ui/style/theme.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QStandardPaths>
#include <QThreadPool>
#include <QTimer>

#include <cstdlib>
#include <functional>
#include <utility>

namespace
{

// Runs work once, after the root's first paint on screen (a hidden render
// does not count), or after a few seconds when the root is never shown.
class AfterFirstFrame : public QObject
{
public:
    AfterFirstFrame(QWidget *root, std::function<void()> work) : QObject(root), _work(std::move(work))
    {
        root->installEventFilter(this);
        QTimer::singleShot(kLongestWaitMs, this, [this] { run(); });
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && static_cast<QWidget *>(watched)->isVisible()) {
            watched->removeEventFilter(this);
            // Queued: the frame is finished and flushed before the work starts.
            QMetaObject::invokeMethod(
                this, [this] { run(); }, Qt::QueuedConnection);
        }
        return false;
    }

private:
    static constexpr int kLongestWaitMs = 3000;

    void run()
    {
        if (!_work)
            return;
        const std::function<void()> work = std::exchange(_work, nullptr);
        work();
        deleteLater();
    }

    std::function<void()> _work;
};

void afterFirstFrame(QWidget *root, std::function<void()> work)
{
    new AfterFirstFrame(root, std::move(work));
}

// The first socket loads the network module and the TLS backend and reads the
// system's certificates (tens of milliseconds); a worker thread does it, and
// the socket waits for what is left. The pool is waited for when the
// application ends.
void prepareTlsAside()
{
    QThreadPool::globalInstance()->start([] {
        if (const tivu::NetModuleApi *net = tivu::netModule())
            net->prepareTls();
    });
}

} // namespace

extern "C" QWidget *tivu_app_main(void)
{
    using namespace tivu;
    auto *app = qobject_cast<QApplication *>(QCoreApplication::instance());
    if (!app)
        return nullptr;
    // Before anything asks for the session bus.
    disableBusAutolaunch();
    installQtTurkish(*app);
#ifdef TIVU_LOOPBACK_BUILD
    // The trial build's map comes from the demo server, which draws its own tiles.
    TileSource::setTileUrlTemplate(QStringLiteral("http://") + defaultHost() +
                                   QStringLiteral("/tiles/{z}/{x}/{y}.png"));
#endif

    // The engine forwards the program's arguments as a property; without an
    // engine (tests) Qt's own command line stands in.
    const QVariant forwarded = app->property("tivuEntrypointArguments");
    const QStringList args =
        forwarded.isValid() ? forwarded.toStringList() : QCoreApplication::arguments().mid(1);
    // One program per profile: two would load the stores once each and then
    // overwrite each other's copies. A later start hands its link to the
    // running program and ends before it opens any store.
    const QString profile = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    switch (SingleInstance::startup(profile, args)) {
    case SingleInstance::Outcome::HandedOver:
        std::exit(0); // nothing has been started yet; the running program has the link
    case SingleInstance::Outcome::Refused: {
        // Before the event loop and without a window of our own: a plain dialog.
        QMessageBox box(QMessageBox::Information, coretexts::appName(), authtexts::alreadyRunning());
        box.addButton(scaffoldstexts::okAction(), QMessageBox::AcceptRole);
        box.exec();
        std::exit(1);
    }
    case SingleInstance::Outcome::Primary:
        break;
    }

    // What can wait, such as the connection, waits for the first frame.
    first_frame::hold();
    settings().load();
    // Recorder, player, file dialog and address opener of this desktop.
    installDesktopPlatform();
    const bool restored = sessionToken().has_value();
    // A restored session opens the socket right after the first frame, and the
    // network module and TLS are readied from then on: loading them beside the
    // first page slowed its building more than it saved.
    if (restored)
        first_frame::after(app, prepareTlsAside);
    // The assistant's history, then its listener, so a reply to a text queued
    // at the last exit is kept even before the assistant screen opens.
    assistantStartup();
    // Decrypted attachment copies never outlive a run.
    EncMedia::cleanTempFolder();
    QObject::connect(app, &QCoreApplication::aboutToQuit, app, [] { EncMedia::cleanTempFolder(); });
    // The device key and the group keys. Signed out, they wait for the first
    // frame: the very first start makes and stores the key, and nothing uses
    // it before the user signs in.
    const auto loadKeys = [] {
        E2E::init();
        E2E::loadGroupKeys();
    };
    if (restored)
        loadKeys();
    else
        first_frame::after(app, loadKeys);
    tivu::tivu().loadOutbox();
    pushPlatformHook();
    DeepLinkService::init();

    installRoutes();
    // The theme just before the first widget: it registers the bundled fonts,
    // which waits for the system's font list, read on a worker meanwhile.
    installTheme(*app);
    // Built inside the engine's view when there is one, so it is styled once.
    auto *root = new TivuApp(qobject_cast<QWidget *>(app->property("tivuEngineView").value<QObject *>()));
    SingleInstance::current()->setWindow(root);
    // The sign-in gate has restored the identity: only its own queued texts are shown.
    tivu::tivu().showQueuedTexts();
    Lifecycle::instance().watch(root);
    // Links keep opening this program; the handler file is written once the
    // first page is on screen, as nothing before that needs it.
    afterFirstFrame(root, [program = QCoreApplication::applicationFilePath()] {
        first_frame::release();
        DesktopAppLinks::registerScheme(program);
    });
    return root;
}

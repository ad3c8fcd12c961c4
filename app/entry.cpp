#include "entry.h"

#include "auth/tivu_app.h"
#include "core/app_settings.h"
#include "core/deep_link.h"
#include "core/push_service.h"
#include "core/tivu_service.h"
#include "e2e/e2e.h"
#include "messaging/home_registration.h"
#include "platform/app_links.h"
#include "platform/lifecycle.h"
#include "ui/theme.h"

#include <QApplication>

extern "C" QWidget *tivu_app_main(void)
{
    using namespace tivu;
    auto *app = qobject_cast<QApplication *>(QCoreApplication::instance());
    if (!app)
        return nullptr;

    // The engine does not pass its entry-point arguments on; Qt's command line
    // is what reaches the application.
    // A second start hands its link to the running program and ends at once,
    // before it loads anything.
    if (AppLinks::startup(QCoreApplication::arguments().mid(1)) == AppLinks::Startup::HandedOver)
        return nullptr;

    settings().load();
    installTheme(*app);
    E2E::init();
    E2E::loadGroupKeys();
    tivu::tivu().loadOutbox();
    pushPlatformHook();
    DeepLinkService::init();

    registerHomeScreen();
    auto *root = new TivuApp;
    Lifecycle::instance().watch(root);
    return root;
}

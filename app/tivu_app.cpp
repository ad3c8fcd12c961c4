#include "tivu_app.h"

#include "auth/auth_gate.h"
#include "auth/lock/lock_gate.h"
#include "core/app_settings.h"
#include "core/core_texts.h"
#include "ui/frame/navigator.h"
#include "ui/frame/snack_host.h"
#include "ui/style/theme.h"

#include <QApplication>
#include <QLocale>

namespace tivu
{

TivuApp::TivuApp(QWidget *parent) : AppFrame(parent), _lock(new LockGate(this))
{
    setWindowTitle(coretexts::appName());
    // The window that holds the frame cannot be made smaller than this.
    setMinimumSize(kMinimumWidth, kMinimumHeight);
    // The toolkit's own texts stay in English; every Turkish text is fixed in the code.
    setLocale(QLocale(QLocale::English, QLocale::UnitedStates));
    setLockLayer(_lock);

    // Decided at once, so the first page is built where it stays and the
    // first frame shows it, without a progress page before it.
    navigator()->push(AuthGate::pageFor(AuthGate::restoreSession(), navigator()->pageParent()));

    snacks()->installAsAppSink();
    connect(&settings(), &AppSettings::changed, this, &TivuApp::rebuild);
}

TivuApp::~TivuApp() = default;

void TivuApp::rebuild()
{
    ++_rebuilds;
    setWindowTitle(coretexts::appName());
    // Cheap when the scale is unchanged (the outbox writes settings often).
    if (auto *app = qobject_cast<QApplication *>(QCoreApplication::instance());
        app && theme::textScale() != settings().textScale)
        applyTextScale(*app, settings().textScale);
}

} // namespace tivu

/*
 * Chooses the first page from stored data only: the gate shows a spinner, restores host and
 * identity on the next event-loop turn, then replaces the whole stack with the home or sign-in
 * page. It decides once, and a decision made outside a stack is never applied later.
 */
#include "auth/auth_gate.h"

#include "auth/auth.h"
#include "auth/sign_in/login_screen.h"
#include "core/app_settings.h"
#include "core/push_service.h"
#include "core/service/tivu_service.h"
#include "platform/pref_store.h"
#include "platform/secrets/secret_store.h"
#include "ui/frame/navigator.h"
#include "ui/style/palette.h"
#include "ui/widgets/spinner.h"

#include <QTimer>
#include <QVBoxLayout>

namespace tivu
{

AuthGate::AuthGate(QWidget *parent) : Page(parent)
{
    setAppBarVisible(false);
    auto *lay = new QVBoxLayout(body());
    auto *spinner = new Spinner(28);
    spinner->setColor(palette::primary);
    lay->addStretch(1);
    lay->addWidget(spinner, 0, Qt::AlignCenter);
    lay->addStretch(1);
    // Deferred so the gate can be placed in its navigator first; tied to this, so it never fires
    // after the gate is gone.
    QTimer::singleShot(0, this, &AuthGate::decide);
}

bool AuthGate::restoreSession()
{
    TivuService &s = tivu();
    PrefStore *prefs = settings().prefs();
    const std::optional<QString> storedHost = prefs ? prefs->getString(authkey::host) : std::nullopt;
    const QString host = healHost(storedHost);
    s.host = host;
    // Written back only when repair changed it, including a missing entry, which becomes the
    // default host.
    if (prefs && storedHost != host)
        prefs->setString(authkey::host, host);

    s.token = sessionToken();
    s.email = prefs ? prefs->getString(authkey::email) : std::nullopt;
    s.phone = prefs ? prefs->getString(authkey::phone) : std::nullopt;
    s.tivuId = prefs ? prefs->getString(authkey::id) : std::nullopt;

    const bool signedIn = s.token.has_value();
    if (signedIn)
        pushPlatformHook();
    return signedIn;
}

void AuthGate::decide()
{
    if (_signedIn)
        return;
    _signedIn = restoreSession();
    if (isInStack())
        navigator()->replaceAll(pageFor(*_signedIn, navigator()->pageParent()));
}

Page *AuthGate::pageFor(bool signedIn, QWidget *parent)
{
    if (signedIn)
        return makeHomeScreen(parent);
    return new LoginScreen(parent);
}

} // namespace tivu

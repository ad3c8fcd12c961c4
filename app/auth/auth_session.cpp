// Storing, restoring and ending the session, and the moves between the
// sign-in pages and the home screen.
#include "auth/auth.h"

#include "auth/auth_texts.h"
#include "auth/sign_in/login_screen.h"
#include "core/app_settings.h"
#include "core/push_service.h"
#include "core/service/tivu_service.h"
#include "platform/pref_store.h"
#include "platform/secrets/secret_store.h"
#include "ui/frame/navigator.h"
#include "ui/frame/page.h"
#include "ui/frame/snack_host.h"

namespace tivu
{

bool _saveSession(const QString &token, const QString &email, const std::optional<QString> &phone,
                  const std::optional<QString> &tivuId)
{
    PrefStore *prefs = settings().prefs();
    if (!prefs || token.isEmpty())
        return false;
    if (!SecretStore::instance().write(authkey::token, token))
        return false;
    prefs->setString(authkey::email, email);
    if (phone)
        prefs->setString(authkey::phone, *phone);
    else
        prefs->remove(authkey::phone);
    if (tivuId)
        prefs->setString(authkey::id, *tivuId);
    else
        prefs->remove(authkey::id);

    TivuService &s = tivu();
    s.token = token;
    s.email = email;
    s.phone = phone;
    s.tivuId = tivuId;
    Q_EMIT s.accountKnown();
    s.registerMe();
    pushPlatformHook();
    // This account's texts queued in an earlier run, now that it is known.
    s.showQueuedTexts();
    return true;
}

bool clearSession(bool forgetAccount)
{
    // A token left behind would sign the account back in at the next start, so
    // the session only ends once it is gone.
    if (!SecretStore::instance().remove(authkey::token))
        return false;
    _forgetUnsavedToken();
    if (forgetAccount) {
        if (PrefStore *prefs = settings().prefs()) {
            prefs->remove(authkey::email);
            prefs->remove(authkey::phone);
            prefs->remove(authkey::id);
        }
        tivu().endSession(true);
        return true;
    }
    _endServerSession();
    return true;
}

void _endServerSession()
{
    tivu().endSession();
}

void _goHome(Page *from)
{
    if (!from || !from->isInStack())
        return;
    from->navigator()->replaceAll(makeHomeScreen(from->navigator()->pageParent()));
}

void authSignOut(Page *from)
{
    if (!clearSession()) {
        showErrorSnack(from, authtexts::signOutFailed());
        return;
    }
    if (!from || !from->isInStack())
        return;
    from->navigator()->replaceAll(new LoginScreen(from->navigator()->pageParent()));
}

} // namespace tivu

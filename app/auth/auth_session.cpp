// Storing, restoring and ending the session, and the moves between the
// sign-in pages and the home screen.
#include "auth/auth.h"

#include "auth/login_screen.h"
#include "core/app_settings.h"
#include "core/push_service.h"
#include "core/tivu_service.h"
#include "platform/pref_store.h"
#include "platform/secret_store.h"
#include "ui/navigator.h"
#include "ui/page.h"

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
    s.registerMe();
    pushPlatformHook();
    return true;
}

bool clearSession()
{
    const bool removed = SecretStore::instance().remove(authkey::token);
    _endServerSession();
    return removed;
}

void _endServerSession()
{
    tivu().endSession();
}

void _goHome(Page *from)
{
    if (!from || !from->isInStack())
        return;
    from->navigator()->replaceAll(makeHomeScreen());
}

void authSignOut(Page *from)
{
    clearSession();
    if (!from || !from->isInStack())
        return;
    from->navigator()->replaceAll(new LoginScreen);
}

} // namespace tivu

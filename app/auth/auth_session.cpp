// Storing, restoring and ending the session, and the moves between the
// sign-in pages and the home screen.
#include "auth/auth.h"

#include "auth/login_screen.h"
#include "core/app_settings.h"
#include "core/push_service.h"
#include "core/tivu_service.h"
#include "core/ws_channel.h"
#include "platform/pref_store.h"
#include "platform/secret_store.h"
#include "ui/navigator.h"
#include "ui/page.h"

#include <QTimer>

namespace tivu {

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
    TivuService &s = tivu();
    // Close the socket for good: no reconnect, no heartbeat, no late frame.
    if (s._reconnectTimer)
        s._reconnectTimer->stop();
    if (s._heartbeatTimer)
        s._heartbeatTimer->stop();
    for (const QMetaObject::Connection &c : std::as_const(s._subscription))
        QObject::disconnect(c);
    s._subscription.clear();
    if (s._channel) {
        s._channel->retire();
        s._channel = nullptr;
    }
    s.connected = false;
    s.token.reset();

    // Everything the server told this account. The stored identity (e-mail,
    // phone, id, host) and the outbox stay.
    s.notifPreviewSent.reset();
    s.displayName.reset();
    s.address.reset();
    s.server.reset();
    s.noAdd = false;
    s.contacts.clear();
    s.groups.clear();
    s.channels.clear();
    s.communities.clear();
    s.history.clear();
    s.lastText.clear();
    s.unread.clear();
    s.missedCalls = 0;
    s.telsiz.clear();
    s.pubkeys.clear();
    s.shareLinkValue.reset();
    s.earlyDelivered.clear();
    s.hadState = false;
    s.iceServers = Json::array();
    s.locations.clear();
    s.secCodeChatId.reset();
    s.secCode.reset();
    s.secVerified.reset();
    s.blocked.clear();
    s.starredList.clear();
    s.tasks.clear();
    s.myStatuses.clear();
    s.contactStatuses.clear();
    s.statusViewers.clear();
    s.statusViewersId.reset();
    s.pendingCall.reset();
    s.pendingGroupCall.reset();
    s.events.clear();
    s.notes.clear();
    s.noteSearchResults.clear();
    s.noteTagPool.clear();
    s.linkedNotes.clear();
    s.timeline.clear();
    s.plugins.clear();
    s.orgs.clear();
    s.orgInviteLink.reset();
    s.orgMembersOrgId.reset();
    s.orgMembers.clear();
    s.searchResults = UniversalSearchResults{};
    s.graphResult.reset();
    s.agents.clear();
    s.dashboardConfig.reset();
    s.dashboardLoaded = false;
    s.groupMembers.clear();
    s.myRole.reset();
    s.notifyListeners();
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

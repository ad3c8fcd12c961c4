// Signing out: the connection ends for good and nothing the server told the
// last account stays in memory.
#include "core/service/tivu_service.h"

#include "core/service/ws_channel.h"
#include "e2e/e2e.h"

#include <QTimer>

namespace tivu
{

void TivuService::endSession(bool forgetAccount)
{
    // Close the socket for good: no reconnect, no heartbeat, no late frame.
    if (_reconnectTimer)
        _reconnectTimer->stop();
    if (_heartbeatTimer)
        _heartbeatTimer->stop();
    _detachChannel();
    if (_channel) {
        _channel->retire();
        _channel = nullptr;
    }
    connected = false;
    token.reset();

    if (forgetAccount) {
        // Before the identity goes: the outbox entries are found by it.
        _dropAccountOutbox();
        E2E::forgetGroupKeys();
        email.reset();
        phone.reset();
        tivuId.reset();
        Q_EMIT accountForgotten();
    }

    // Everything the server told this account. The stored identity (e-mail,
    // phone, id, host) and the outbox stay.
    notifPreviewSent.reset();
    displayName.reset();
    address.reset();
    server.reset();
    noAdd = false;
    contacts.clear();
    groups.clear();
    channels.clear();
    communities.clear();
    history.clear();
    lastText.clear();
    unread.clear();
    missedCalls = 0;
    telsiz.clear();
    pubkeys.clear();
    // Files waiting for the device key belong to the account that leaves.
    _heldUploads.clear();
    // A store that cannot be read now loses the pins once it answers.
    keyPins.forget();
    _keyLineAtEnd.clear();
    _verifyKeys.clear();
    secVerifiedChatId.reset();
    shareLinkValue.reset();
    shareLinkChatId.reset();
    earlyDelivered.clear();
    _earlyOrder.clear();
    _telsizOrder.clear();
    hadState = false;
    iceServers = Json::array();
    locations.clear();
    secCodeChatId.reset();
    secCode.reset();
    secVerified.reset();
    secVerifiedEvent.reset();
    blocked.clear();
    starredList.clear();
    tasks.clear();
    myStatuses.clear();
    contactStatuses.clear();
    statusViewers.clear();
    statusViewersId.reset();
    pendingCall.reset();
    pendingGroupCall.reset();
    events.clear();
    notes.clear();
    noteSearchResults.clear();
    noteTagPool.clear();
    linkedNotes.clear();
    timeline.clear();
    plugins.clear();
    orgs.clear();
    orgInviteLink.reset();
    orgInviteLinkOrgId.reset();
    orgMembersOrgId.reset();
    orgMembers.clear();
    searchResults = UniversalSearchResults{};
    graphResult.reset();
    agents.clear();
    dashboardConfig.reset();
    dashboardLoaded = false;
    ++dashboardConfigVersion;
    _dashboardAsked.clear();
    _dashboardPending.reset();
    groupMembers.clear();
    myRole.reset();
    groupMembersChatId.reset();
    _replies.clear();
    _index.clear();
    _unreadTotal = _unreadDirect = _unreadGroups = 0;
    _unreadSeen = unread;
    _armKeyRetry();
    Q_EMIT sessionEnded();
    _noteAll();
    notifyListeners();
}

} // namespace tivu

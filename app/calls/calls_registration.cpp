/*
 * Registers the calls subsystem with the rest of the app: the group call opener, the Telsiz and
 * Calls home tabs, two drawer entries, and the chat targets that open one-to-one and group calls.
 * A static flag turns every call after the first into a no-op, so nothing is registered twice.
 */
#include "calls/calls_registration.h"

#include "calls/call/call_screen.h"
#include "calls/call/calls_tab.h"
#include "calls/call/group_call_screen.h"
#include "calls/calls_texts.h"
#include "calls/map/harita_screen.h"
#include "calls/walkie_talkie/telsiz_tab_slot.h"
#include "core/service/tivu_service.h"
#include "messaging/chat/chat_targets.h"
#include "messaging/home/drawer_entries.h"
#include "messaging/home/home_screen.h"
#include "messaging/home/home_tabs.h"
#include "ui/frame/navigator.h"

namespace tivu
{

void registerCallsScreens()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    // The group call opener goes in first, ahead of the tabs and drawer entries.
    registerGroupCallScreen();
    registerHomeTab({HomeTab::Telsiz,
                     callstexts::tabTelsiz(),
                     QStringLiteral("radio"),
                     {},
                     [] { return new TelsizTabSlot; },
                     {},
                     {},
                     {}});
    // Eleventh in the drawer's menu order: switches to the walkie-talkie tab
    // instead of pushing a page.
    registerDrawerEntry(
        {QStringLiteral("radio"), callstexts::tabTelsiz(), [](HomeScreen &h) { h.showTab(HomeTab::Telsiz); }},
        11);
    // The count lambda reads the service's missed calls each time it is asked, so it never holds a
    // stale copy.
    registerHomeTab({HomeTab::Calls,
                     callstexts::tabCalls(),
                     QStringLiteral("call"),
                     [] { return tivu().missedCalls; },
                     [] { return new CallsTab; },
                     {},
                     {},
                     {},
                     true}); // its incoming-call watcher runs while the tab is hidden
    ChatTargets &targets = chatTargets();
    // A call opened from a chat is always outgoing, and the call id the chat passes goes into
    // CallArgs unchanged.
    targets.call = [](QWidget *from, qint64 chatId, const QString &fromName, bool video,
                      const QString &callId) {
        CallArgs args;
        args.outgoing = true;
        args.chatId = chatId;
        args.fromName = fromName;
        args.video = video;
        args.callId = callId;
        openCallScreen(from, args);
    };
    targets.groupCall = [](QWidget *from, qint64 groupId, const QString &groupName, bool video) {
        startGroupCall(from, groupId, groupName, video);
    };
    // Twelfth in the drawer's menu order.
    registerDrawerEntry({QStringLiteral("map"), callstexts::haritaTitle(),
                         [](HomeScreen &h) {
                             // When the home screen has no navigator, the map entry does nothing.
                             if (Navigator *nav = h.navigator())
                                 nav->push(new HaritaScreen);
                         }},
                        12);
}

} // namespace tivu

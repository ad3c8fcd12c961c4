#include "messaging/stories/story_registration.h"

#include "messaging/home/drawer_entries.h"
#include "messaging/home/home_access.h"
#include "messaging/home/home_targets.h"
#include "messaging/stories/broadcast_screen.h"
#include "messaging/stories/status_viewer_screen.h"
#include "messaging/stories/stories_texts.h"

namespace tivu
{

namespace
{

// The status page's story rows open the viewer; filled when the story screens
// are part of the program, so the home lists need no knowledge of them.
[[maybe_unused]] const bool kStatusPageOpensStories = [] {
    StoryTargets &t = storyTargets();
    t.viewer = [](QWidget *from, const QList<StatusItem> &items, bool mine) {
        openStatusViewer(from, items, mine);
    };
    t.own = [](QWidget *from, bool longPress) { openOwnStories(from, longPress); };
    return true;
}();

} // namespace

void registerStoryScreens()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    registerDrawerEntry({QStringLiteral("forward_to_inbox"), storiestexts::broadcastTitle(),
                         pushOverHome<BroadcastComposeScreen>()},
                        6);
}

} // namespace tivu

#pragma once
// How captured audio is timed for one peer: each buffer keeps its distance from
// the first, so a burst goes out as the stretch of time it was recorded in. A
// capture that falls far behind is tied to now afresh; one whose clock runs
// fast is pulled back (what it gained is dropped), so the delay never grows.
#include <gst/gst.h>

#include <optional>

namespace tivu
{

struct AudioAnchor {
    bool anchored = false;
    GstClockTimeDiff offset = 0;  // peer running time minus capture running time
    GstClockTime end = 0;         // where the last buffer pushed ends
    GstClockTimeDiff minLead = 0; // the least lead over now since windowStart
    GstClockTime windowStart = 0; // peer running time the lead is watched from
};

// The peer running time for a buffer captured at captured (NONE: unknown) of the
// given duration when the peer's running time is now; nullopt drops the buffer.
std::optional<GstClockTime> audioStamp(AudioAnchor &anchor, GstClockTime now, GstClockTime captured,
                                       GstClockTime duration);

} // namespace tivu

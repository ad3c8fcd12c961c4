#include "platform/media/gst_audio_timing.h"

#include <algorithm>

namespace tivu
{

namespace
{
// Captured audio this far behind the peer's clock is timed afresh.
constexpr GstClockTime kAudioLateNs = 500 * GST_MSECOND;
// A lead over now that lasts this long, by more than kAudioAheadNs, is taken back.
constexpr GstClockTime kAudioLeadWindowNs = 2 * GST_SECOND;
constexpr GstClockTime kAudioAheadNs = 40 * GST_MSECOND;
} // namespace

std::optional<GstClockTime> audioStamp(AudioAnchor &anchor, GstClockTime now, GstClockTime captured,
                                       GstClockTime duration)
{
    GstClockTime stamp = now;
    if (GST_CLOCK_TIME_IS_VALID(captured)) {
        const auto capturedNs = GstClockTimeDiff(captured);
        const auto nowNs = GstClockTimeDiff(now);
        if (!anchor.anchored || capturedNs + anchor.offset + GstClockTimeDiff(kAudioLateNs) < nowNs) {
            anchor.offset = nowNs - capturedNs;
            anchor.anchored = true;
            anchor.minLead = 0;
            anchor.windowStart = now;
        }
        // A burst starts at its time and runs ahead of now only while it lasts; a lead
        // that never goes away is a capture clock running fast.
        const GstClockTimeDiff lead = capturedNs + anchor.offset - nowNs;
        anchor.minLead = std::min(anchor.minLead, lead);
        if (nowNs - GstClockTimeDiff(anchor.windowStart) >= GstClockTimeDiff(kAudioLeadWindowNs)) {
            if (anchor.minLead > GstClockTimeDiff(kAudioAheadNs))
                anchor.offset -= anchor.minLead;
            anchor.minLead = capturedNs + anchor.offset - nowNs;
            anchor.windowStart = now;
        }
        stamp = GstClockTime(std::max<GstClockTimeDiff>(0, capturedNs + anchor.offset));
        // Wholly within what has gone out already: what the fast clock gained.
        if (stamp + duration <= anchor.end)
            return std::nullopt;
    }
    stamp = std::max(stamp, anchor.end);
    anchor.end = stamp + duration;
    return stamp;
}

} // namespace tivu

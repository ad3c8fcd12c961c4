#pragma once
// The kit's scales: the spacings and the text sizes that recur across screens,
// named by step, so a layout says "a small gap" rather than a number. A family's
// style header derives its own constants from these; a value that is a layout
// fact of one screen stays a named constant there, and no spacing stays 0.

namespace tivu::kit
{

// Margins, spacings and paddings, in logical pixels.
namespace space
{
inline constexpr int hair = 2; // a title and its sub-line
inline constexpr int xxs = 4;
inline constexpr int xs = 6;
inline constexpr int s = 8;
inline constexpr int sm = 10;
inline constexpr int m = 12;
inline constexpr int ml = 14;
inline constexpr int l = 16; // a page's side margin
inline constexpr int xl = 18;
inline constexpr int xxl = 20;
inline constexpr int xxxl = 24;
inline constexpr int huge = 30;
} // namespace space

// Text sizes, in logical pixels before the user's text scale.
namespace type
{
inline constexpr double tiny = 11;     // chips, badges, small marks
inline constexpr double caption = 12;  // times, hints, sub-lines
inline constexpr double label = 12.5;  // field labels, quotes
inline constexpr double detail = 13;   // secondary lines
inline constexpr double text = 14;     // controls and short texts
inline constexpr double lead = 15;     // row titles and typed text
inline constexpr double subtitle = 16; // a section's or a sheet's title
inline constexpr double title = 18;    // dialog and page titles
inline constexpr double display = 20;  // large figures and page heads
} // namespace type

} // namespace tivu::kit

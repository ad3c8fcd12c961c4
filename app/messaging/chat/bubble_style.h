#pragma once
// The look of a conversation's bubbles: the colours and measures that their
// layout and their painting share.
#include <QColor>

#include "ui/style/palette.h"
#include "ui/style/theme_colours.h"

namespace tivu::bubble
{

inline const QColor kSentText = palette::onPrimary;
inline const QColor kRecvText = palette::onSurface;
inline const QColor kSentFill = palette::primary;
inline const QColor kRecvFill = palette::cardAlt;
inline const QColor kSenderName = palette::primary;
inline const QColor kDelivered{0x4F, 0xC3, 0xF7};
// Shades laid over a bubble's fill: the quote box, an upload's preview and a
// picture still loading.
inline const QColor kQuoteShade{0, 0, 0, 31};
inline const QColor kUploadShade{0, 0, 0, 77};
inline const QColor kLoadingShade{0, 0, 0, 66};
inline const QColor kUploadSpinner{0xFF, 0xFF, 0xFF};
// The day chips, key notices and reaction chips.
inline const QColor kChipFill = palette::surface;

constexpr int kRadius = 14;
constexpr int kSenderCorner = 4;
constexpr int kTextPx = 15;
constexpr int kTimeRowH = 16;
constexpr int kMarkIcon = 11;

inline QColor withAlpha(QColor c, double a)
{
    c.setAlphaF(float(a));
    return c;
}

// The "şifresiz" mark and an unverifiable quote: muted on a received bubble,
// the text's own shade on a sent one (the muted grey is lost on its fill).
inline QColor mutedOn(bool sent)
{
    return sent ? withAlpha(kSentText, 0.75) : theme::kMutedText;
}

} // namespace tivu::bubble

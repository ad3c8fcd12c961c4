#pragma once
// The sign-in family's text styles and colours (sign-in pages, two-step
// verification, the lock settings).
#include "ui/style/palette.h"
#include "ui/style/text_style.h"
#include "ui/style/theme.h"

namespace tivu::authstyle
{

// The sign-in frame: the line under the brand and the page's title.
inline const TextStyle kTagLine{14, QFont::Normal, theme::kMutedText};
inline const TextStyle kPageTitle{24, QFont::Bold, palette::onSurface};
// A form's intro, info and error lines differ only in colour.
inline TextStyle formLine(const QColor &colour)
{
    return {14, QFont::Normal, colour};
}
// The note under a field (the default server).
inline const TextStyle kFieldHint{12, QFont::Normal, theme::kMutedText};

// Two-step verification.
inline const TextStyle kTwoFaStatus{16, QFont::Bold, palette::onSurface};
inline const TextStyle kTwoFaStep{14, QFont::Normal, palette::onSurface};
inline const TextStyle kTwoFaExplain{13, QFont::Normal, theme::kMutedText};
inline const TextStyle kTwoFaSecret{14, QFont::Medium, palette::onSurface};
// The lock icon on the red "turn off" button.
inline const QColor kOnDanger{0xFF, 0xFF, 0xFF};

// The lock settings: a switch row's title and subtitle, the note below.
inline const TextStyle kRowTitle{15, QFont::Medium, palette::onSurface};
inline const TextStyle kRowSubtitle{13, QFont::Normal, theme::kMutedText};
inline const TextStyle kLockNote{12.5, QFont::Normal, theme::kMutedText};

} // namespace tivu::authstyle

#pragma once
// The sign-in family's text styles and colours (sign-in pages, two-step
// verification, the lock settings).
#include "ui/style/palette.h"
#include "ui/style/scale.h"
#include "ui/style/text_style.h"
#include "ui/style/theme.h"

namespace tivu::authstyle
{

// The sign-in frame: the line under the brand and the page's title.
inline const TextStyle kTagLine{kit::type::text, QFont::Normal, theme::kMutedText};
inline const TextStyle kPageTitle{24, QFont::Bold, palette::onSurface};
// A form's intro, info and error lines differ only in colour.
inline TextStyle formLine(const QColor &colour)
{
    return {14, QFont::Normal, colour};
}
// The note under a field (the default server).
inline const TextStyle kFieldHint{kit::type::caption, QFont::Normal, theme::kMutedText};

// Two-step verification.
inline const TextStyle kTwoFaStatus{kit::type::subtitle, QFont::Bold, palette::onSurface};
inline const TextStyle kTwoFaStep{kit::type::text, QFont::Normal, palette::onSurface};
inline const TextStyle kTwoFaExplain{kit::type::detail, QFont::Normal, theme::kMutedText};
inline const TextStyle kTwoFaSecret{kit::type::text, QFont::Medium, palette::onSurface};
// The lock icon on the red "turn off" button.
inline const QColor kOnDanger{0xFF, 0xFF, 0xFF};

// The lock settings: a switch row's title and subtitle, the note below.
inline const TextStyle kRowTitle{kit::type::lead, QFont::Medium, palette::onSurface};
inline const TextStyle kRowSubtitle{kit::type::detail, QFont::Normal, theme::kMutedText};
inline const TextStyle kLockNote{kit::type::label, QFont::Normal, theme::kMutedText};

} // namespace tivu::authstyle

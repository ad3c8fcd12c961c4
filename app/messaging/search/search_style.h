#pragma once
// The look of the search, safety-code and empty-state pieces: named text
// styles and the colours the shared palette does not name.
#include <QColor>
#include <QFont>

#include "ui/style/palette.h"
#include "ui/style/text_style.h"
#include "ui/style/theme.h"

namespace tivu::search_style
{

// The empty state of a list or a search, and the search page's message.
inline const TextStyle kEmptyText{14, QFont::Normal, theme::kMutedText};
inline const TextStyle kEmptyHint{12.5, QFont::Normal, theme::kMutedText};
// The safety-code page: the contact's name, the explanation, the note and the
// "verified" badge on its tinted background.
inline const TextStyle kSafetyName{18, QFont::Bold, palette::onSurface};
inline const TextStyle kSafetyExplain{13.5, QFont::Normal, theme::kMutedText};
inline const TextStyle kSafetyNote{12, QFont::Normal, theme::kMutedText};
inline const TextStyle kVerifiedBadge{12, QFont::Bold, palette::primary};
inline const QColor kBadgeBackground{0x16, 0x33, 0x3A};

} // namespace tivu::search_style

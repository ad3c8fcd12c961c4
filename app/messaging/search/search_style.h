#pragma once
// The look of the search, safety-code and empty-state pieces: named text
// styles and the colours the shared palette does not name.
#include <QColor>
#include <QFont>

#include "ui/style/palette.h"
#include "ui/style/scale.h"
#include "ui/style/text_style.h"
#include "ui/style/theme.h"

namespace tivu::search_style
{

// The empty state of a list or a search, and the search page's message.
inline const TextStyle kEmptyText{kit::type::text, QFont::Normal, theme::kMutedText};
inline const TextStyle kEmptyHint{kit::type::label, QFont::Normal, theme::kMutedText};
// The safety-code page: the contact's name, the explanation, the note and the
// "verified" badge on its tinted background.
inline const TextStyle kSafetyName{kit::type::title, QFont::Bold, palette::onSurface};
inline const TextStyle kSafetyExplain{13.5, QFont::Normal, theme::kMutedText};
inline const TextStyle kSafetyNote{kit::type::caption, QFont::Normal, theme::kMutedText};
inline const TextStyle kVerifiedBadge{kit::type::caption, QFont::Bold, palette::primary};
inline const QColor kBadgeBackground{0x16, 0x33, 0x3A};

} // namespace tivu::search_style

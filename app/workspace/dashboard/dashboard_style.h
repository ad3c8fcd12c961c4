#pragma once
// The dashboard's look: the text styles and colours of its cards and of its
// edit sheet.
#include "ui/style/fonts.h"
#include "ui/style/palette.h"
#include "ui/style/scale.h"
#include "ui/style/text_style.h"
#include "ui/style/theme_colours.h"

#include <QColor>

namespace tivu::dashstyle
{

// A card: its frame, the title in its header, and the painted rows under it.
inline const QColor kCardFill = palette::surface;
inline const QColor kCardBorder = palette::divider;
inline const TextStyle kCardTitle{kit::type::lead, QFont::DemiBold, palette::onSurface};
inline const TextStyle kRowText{kit::type::text, TextStyle::kInheritWeight, palette::onSurface};
inline const TextStyle kRowGreyText = kRowText.withColour(theme::kMutedText); // counts, "nothing yet"
inline const TextStyle kRowSubText{kit::type::caption, TextStyle::kInheritWeight, theme::kMutedText};
inline const QColor kRowHover{255, 255, 255, 10}; // the row under the pointer, a shade lighter

// The panel shown when every card is hidden.
inline const TextStyle kAllHiddenText{theme::kBodyPx, TextStyle::kInheritWeight, theme::kMutedText};
inline const QColor kEditButtonText = palette::primary;
inline const QColor kEditButtonBorder = palette::divider;

// The edit sheet.
inline const TextStyle kSheetTitle{17, QFont::DemiBold, palette::onSurface};
inline const TextStyle kSheetHint{kit::type::label, QFont::Normal, theme::kMutedText};
inline const TextStyle kSheetRowTitle{theme::kBodyPx, TextStyle::kInheritWeight, palette::onSurface};
inline const QColor kDropMark = palette::primary; // where a dragged row would land

} // namespace tivu::dashstyle

#pragma once
// The look of the home screen and its sheets: the colours the shared palette
// does not name, and the named text styles.
#include <QColor>
#include <QFont>

#include "ui/style/palette.h"
#include "ui/style/scale.h"
#include "ui/style/text_style.h"
#include "ui/style/theme.h"

namespace tivu::home_style
{

inline const QColor offlineBanner{0x5A, 0x3A, 0x12};
inline const QColor communityAvatar{0x22, 0x38, 0x4A};
inline const QColor emptyIcon = palette::divider;
// Accents of the row menu's block and delete entries and the community delete row.
inline const QColor orangeAccent{0xFF, 0xAB, 0x40};
inline const QColor redAccent{0xFF, 0x52, 0x52};
// Icons drawn on a coloured fill: avatars, the tab bar and floating buttons.
inline const QColor iconOnFill{0xFF, 0xFF, 0xFF};
// Status rings: all stories seen, and some not seen yet.
inline const QColor ringSeen = theme::kMutedText;
inline const QColor ringNew = palette::primary;

// The user's name in the header and in the drawer, and the offline banner's text.
inline const TextStyle kHeaderName{kit::type::label, QFont::Normal, theme::kMutedText};
inline const TextStyle kDrawerName{kit::type::detail, QFont::Normal, theme::kMutedText};
inline const TextStyle kBannerText{kit::type::label, QFont::Normal, palette::onSurface};
// The chat's name at the top of its row menu, and a note in a create dialog.
inline const TextStyle kMenuName{kit::type::subtitle, QFont::Bold, palette::onSurface};
inline const TextStyle kDialogNote{kit::type::caption, QFont::Normal, theme::kMutedText};

} // namespace tivu::home_style

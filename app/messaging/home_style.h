#pragma once
// Colours of the home screen that the shared palette does not name.
#include <QColor>

#include "ui/palette.h"

namespace tivu::home_style
{

inline const QColor offlineBanner{0x5A, 0x3A, 0x12};
inline const QColor communityAvatar{0x22, 0x38, 0x4A};
inline const QColor emptyIcon = palette::divider;
// Accents of the row menu's block and delete entries and the community delete row.
inline const QColor orangeAccent{0xFF, 0xAB, 0x40};
inline const QColor redAccent{0xFF, 0x52, 0x52};
// Status rings: all stories seen, and some not seen yet.
inline const QColor ringSeen{0x9D, 0xB2, 0xBC};
inline const QColor ringNew = palette::primary;

} // namespace tivu::home_style

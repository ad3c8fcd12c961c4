#pragma once
// The palette under the short names the workspace screens draw with; one
// definition, as these files are also compiled together in batches.
#include "ui/palette.h"
#include "ui/theme.h"

#include <QColor>

namespace tivu
{

inline const QColor kTeal = palette::primary;
inline const QColor kOrange = palette::secondary;
inline const QColor kLight = palette::onSurface;
inline const QColor kGrey = theme::kMutedText;
inline const QColor kRing = palette::divider;

} // namespace tivu

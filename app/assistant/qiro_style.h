#pragma once
// The colours the assistant's page, rows and cards share, and the pick of an
// icon the font may lack.
#include <QColor>
#include <QLatin1String>
#include <QString>

#include <initializer_list>

#include "ui/icons.h"
#include "ui/palette.h"
#include "ui/theme.h"

namespace tivu::qiro_style
{

inline const QColor kLight = palette::onSurface;
inline const QColor kGrey = theme::kMutedText;
inline const QColor kTeal = palette::primary;
inline const QColor kOrange = palette::secondary;
inline const QColor kCard = palette::cardAlt;
// The band under a map card and the bar of a quoted message.
inline const QColor kBand{0x22, 0x38, 0x4A};

// The first of the names the icon font has, else the first one.
inline QString iconName(std::initializer_list<const char *> names)
{
    for (const char *n : names)
        if (isIconName(QLatin1String(n)))
            return QLatin1String(n);
    return QLatin1String(*names.begin());
}

} // namespace tivu::qiro_style

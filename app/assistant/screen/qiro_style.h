#pragma once
// The colours and text styles the assistant's page, rows and cards share, and
// the pick of an icon the font may lack.
#include <QColor>
#include <QLatin1String>
#include <QString>

#include <initializer_list>

#include "ui/style/icons.h"
#include "ui/style/palette.h"
#include "ui/style/scale.h"
#include "ui/style/text_style.h"
#include "ui/style/theme.h"

namespace tivu::qiro_style
{

inline const QColor kLight = palette::onSurface;
inline const QColor kGrey = theme::kMutedText;
inline const QColor kTeal = palette::primary;
inline const QColor kOrange = palette::secondary;
inline const QColor kCard = palette::cardAlt;
// The band under a map card and the bar of a quoted message.
inline const QColor kBand{0x22, 0x38, 0x4A};
inline const QColor kOnAccent{Qt::white}; // marks and icons on a teal or orange fill
inline const QColor kInputFill = palette::pageBackground;

// The page: its header, the welcome panel and the bars over the composer.
inline const TextStyle kHeaderTitle{kit::type::subtitle, QFont::Bold, kLight};
inline const TextStyle kPhase{kit::type::caption, QFont::Normal,
                              kGrey}; // what the assistant is doing, under its name
inline const TextStyle kWelcomeTitle{24, QFont::ExtraBold, kLight};
inline const TextStyle kWelcomeHint{kit::type::text, QFont::Normal, kGrey};
inline const TextStyle kBarText{kit::type::detail, QFont::Normal,
                                kGrey}; // the thinking row and the reply preview
inline const TextStyle kBannerText = kBarText.withColour(kLight);
inline const TextStyle kDayChip{11.5, QFont::Medium, kGrey};
// The rows: the small lines in a bubble (time, voice note), in the bubble's weight.
inline const TextStyle kRowNote{11.5, TextStyle::kInheritWeight, kGrey};
// The cards.
inline const TextStyle kCardTitle{kit::type::lead, QFont::Bold, kLight};
inline const TextStyle kCardLine{kit::type::detail, QFont::Normal, kGrey};
inline const TextStyle kReplyText{theme::kBodyPx + 1, TextStyle::kInheritWeight, kLight};

// The first of the names the icon font has, else the first one.
inline QString iconName(std::initializer_list<const char *> names)
{
    for (const char *n : names)
        if (isIconName(QLatin1String(n)))
            return QLatin1String(n);
    return QLatin1String(*names.begin());
}

} // namespace tivu::qiro_style

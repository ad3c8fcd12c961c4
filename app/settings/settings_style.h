#pragma once
// The look of the settings pages: their text styles and the colours only they
// use. The rows keep the weight their text has anyway, so every style here
// inherits it unless it names one.
#include <QColor>
#include <QFont>

#include "ui/style/palette.h"
#include "ui/style/scale.h"
#include "ui/style/text_style.h"
#include "ui/style/theme.h"

namespace tivu::settingsstyle
{
inline constexpr int kInherit = TextStyle::kInheritWeight;

// Titles on the settings pages are pure white, a little brighter than elsewhere.
inline const QColor kTitleColour{Qt::white};
inline const QColor kMuted = theme::kMutedText;
inline const QColor kRowHover{255, 255, 255, 12}; // a row under the mouse
inline const QColor kAvatarText{Qt::black};       // the initial on the profile card's teal circle
// The security banner on the home page: a dark teal card with a soft teal rim.
inline const QColor kBannerFill{0x16, 0x33, 0x3A};
inline const QColor kBannerRim{0x2F, 0xA3, 0x9A, 102};
// The account page's actions that put the account at risk.
inline const QColor kWarning{0xFF, 0xAB, 0x40};
inline const QColor kDanger{0xFF, 0x52, 0x52};

// A row of the kit: its title, the line under it and the value at its end.
inline const TextStyle kRowTitle{kit::type::lead, kInherit, palette::onSurface};
inline const TextStyle kRowSubtitle{kit::type::caption, kInherit, kMuted};
// The teal capitals over a group of rows.
inline const TextStyle kHeader{kit::type::caption, QFont::Bold, palette::primary, 1.0};
// An explanatory paragraph between rows.
inline const TextStyle kNote{kit::type::label, kInherit, kMuted};
// Dialog bodies: an information text and a value to copy.
inline const TextStyle kInfoBody{13.5, kInherit, palette::onSurface};
inline const TextStyle kLinkValue{kit::type::caption, kInherit, palette::onSurface};
// The chosen text size beside the slider.
inline const TextStyle kSliderValue{kit::type::text, kInherit, palette::primary};

// Rows built by the pages themselves, in the pages' white.
inline const TextStyle kPageRowTitle = kRowTitle.withColour(kTitleColour);
inline const TextStyle kProfileName{kit::type::title, QFont::Bold, kTitleColour};
inline const TextStyle kBanner{kit::type::label, kInherit, kTitleColour};
inline const TextStyle kUsageName{kit::type::detail, kInherit, kTitleColour};
inline const TextStyle kAnswer{kit::type::detail, kInherit, kMuted}; // an open question's answer
// A line in the application's own size (the version under the brand).
inline const TextStyle kPlainMuted{theme::kBodyPx, kInherit, kMuted};

// The account pages: the premium card, this device and the desktop link.
inline const TextStyle kPremiumTitle{22, QFont::Bold, kTitleColour};
inline const TextStyle kPremiumText{kit::type::detail, QFont::Normal, kTitleColour};
inline const TextStyle kDeviceName{kit::type::lead, QFont::Normal, kTitleColour};
inline const TextStyle kDeviceState{kit::type::caption, QFont::Normal, kMuted};
inline const TextStyle kLinkTitle{kit::type::display, QFont::Bold, kTitleColour};
inline const TextStyle kLinkLead{kit::type::text, QFont::Normal, kMuted};
inline const TextStyle kLinkAddress{kit::type::subtitle, QFont::DemiBold, kTitleColour};
inline const TextStyle kLinkNote{kit::type::label, QFont::Normal, kMuted};
} // namespace tivu::settingsstyle

#pragma once
// The look of the contacts, invitation and info pages: their named text styles
// and colours, and the small helpers they share.
#include <QColor>
#include <QFont>
#include <QString>

#include "ui/style/palette.h"
#include "ui/style/scale.h"
#include "ui/style/text_style.h"
#include "ui/style/theme.h"

class QPushButton;
class QScrollArea;
class QVBoxLayout;
class QWidget;

namespace tivu
{

class PlainLabel;

namespace contact_style
{

inline const QColor red{0xF4, 0x43, 0x36};
inline const QColor dialogText = palette::onSurface;

// The tints of the invitation's share targets.
inline const QColor kShareWhatsApp{0x25, 0xD3, 0x66};
inline const QColor kShareTelegram{0x2A, 0xAB, 0xEE};
inline const QColor kShareSms = palette::groupAvatar;
inline const QColor kShareEmail = palette::secondary;
inline const QColor kShareInstagram{0xE1, 0x30, 0x6C};
inline const QColor kShareOther{0x22, 0x38, 0x4A};

// The head of an info page: the name, the line under it and the warning of a
// changed key.
inline const TextStyle kInfoName{22, QFont::Bold, palette::onSurface};
inline const TextStyle kInfoSubtitle{kit::type::text, QFont::Normal, theme::kMutedText};
inline const TextStyle kKeyWarning{kit::type::detail, QFont::Normal, palette::secondary};
// Icons on a coloured fill: a group's or channel's avatar, the floating button.
inline const QColor kGroupAvatarIcon{0xFF, 0xFF, 0xFF};
// The card behind the own code, and the scanner page's black and its text.
inline const QColor kQrCard{0xFF, 0xFF, 0xFF};
inline const QColor kScanBackdrop{0x00, 0x00, 0x00};
inline const QColor kScanText{0xFF, 0xFF, 0xFF};
// Teal headings over a part of a page (letter-spaced).
inline const TextStyle kSectionHeading{kit::type::caption, QFont::Bold, palette::primary, 1};
inline const TextStyle kCardHeading{kit::type::tiny, QFont::Bold, palette::primary, 1};
inline const TextStyle kFieldHeading{kit::type::caption, QFont::Bold, palette::primary, 0.5};
inline const TextStyle kTargetsHeading{11.5, QFont::ExtraBold, palette::primary, 1.5};
// The title of a card, and the own number in the add page's card.
inline const TextStyle kCardTitle{kit::type::subtitle, QFont::Bold, palette::onSurface};
inline const TextStyle kSheetTitle{kit::type::subtitle, QFont::Bold, palette::onSurface};
inline const TextStyle kOwnNumber{17, QFont::Bold, palette::onSurface};
// Muted notes: under a card's title, under a field, under the own code.
inline const TextStyle kNote{kit::type::detail, QFont::Normal, theme::kMutedText};
inline const TextStyle kHelp{kit::type::caption, QFont::Normal, theme::kMutedText};
inline const TextStyle kCodeHelp{kit::type::label, QFont::Normal, theme::kMutedText};

// A full-width outlined button (1 px outline) with an icon of the icon font.
QPushButton *outlinedButton(const QString &iconName, const QString &text, const QColor &outline,
                            const QColor &textColor, int padding, QWidget *parent = nullptr);

// A page body that scrolls: returns the column to fill, with margins around it.
// A maxWidth above 0 keeps the column centred at most that wide (forms and
// grids on a wide window).
QVBoxLayout *scrollingColumn(QWidget *body, int margins, QScrollArea **area = nullptr, int maxWidth = 0);

} // namespace contact_style
} // namespace tivu

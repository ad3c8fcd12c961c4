#pragma once
// The colours and text styles the workspace screens draw with, by name; one
// definition, as these files are also compiled together in batches.
#include "ui/style/palette.h"
#include "ui/style/scale.h"
#include "ui/style/text_style.h"
#include "ui/style/theme.h"

#include <QColor>
#include <QString>

namespace tivu
{

inline const QColor kTeal = palette::primary;
inline const QColor kOrange = palette::secondary;
inline const QColor kLight = palette::onSurface;
inline const QColor kGrey = theme::kMutedText;
inline const QColor kRing = palette::divider;

namespace wscolour
{
inline const QColor kCard = palette::surface;         // chips, sheets, a note without a colour
inline const QColor kAvatar = palette::cardAlt;       // round avatars behind an icon or emoji
inline const QColor kPage = palette::pageBackground;  // the graph's backdrop
inline const QColor kNoteKind = palette::groupAvatar; // notes and groups in the graph
inline const QColor kDanger = palette::danger;        // "leave" and "remove" outlines
inline const QColor kDeleteNote{0xE5, 0x53, 0x4B};    // the note sheet's "Sil"
inline const QColor kRowHover{255, 255, 255, 10};     // a list row under the mouse
inline const QColor kCardShade{0, 0, 0, 40};          // the fold on a note card
inline const QColor kChipShade{0, 0, 0, 50};          // behind the editor's tag and link chips
inline const QColor kAttachmentShade{0, 0, 0, 60};    // behind the editor's attachments
// The six note colours, each behind its stored name in the notes' table.
inline const QColor kNoteYellow{0x4A, 0x43, 0x27};
inline const QColor kNoteGreen{0x26, 0x4A, 0x3A};
inline const QColor kNoteBlue{0x25, 0x38, 0x4F};
inline const QColor kNotePurple{0x3A, 0x2A, 0x4A};
inline const QColor kNoteRed{0x4A, 0x2A, 0x2A};
inline const QColor kNoteOrange{0x4A, 0x38, 0x26};
} // namespace wscolour

// A colour as style sheets write it.
inline QString cssColour(const QColor &c)
{
    if (c.alpha() == 255)
        return c.name();
    return QStringLiteral("rgba(%1,%2,%3,%4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alpha());
}

namespace wsstyle
{
inline const TextStyle kPageTitle{kit::type::title, QFont::Bold,
                                  palette::onSurface}; // the notes board's title
inline const TextStyle kMonthTitle{kit::type::subtitle, QFont::Bold,
                                   palette::onSurface}; // the calendar's month
inline const TextStyle kSheetTitle{kit::type::subtitle, QFont::Bold,
                                   palette::onSurface};                           // the editor's link picker
inline const TextStyle kHeading{theme::kBodyPx, QFont::Bold, palette::onSurface}; // agenda day, sheet head
inline const TextStyle kText{theme::kBodyPx, TextStyle::kInheritWeight, palette::onSurface};
inline const TextStyle kMutedText{theme::kBodyPx, TextStyle::kInheritWeight, theme::kMutedText};
inline const TextStyle kEmptyTitle{kit::type::subtitle, TextStyle::kInheritWeight,
                                   palette::onSurface}; // "Not yok", "Görev yok"
inline const TextStyle kFieldLabel{kit::type::caption, TextStyle::kInheritWeight,
                                   theme::kMutedText};                     // over a dialog's field
inline const TextStyle kIconLabel = kFieldLabel.withWeight(QFont::Normal); // "İkon" over the agent icons
inline const TextStyle kSmallMuted{kit::type::caption, QFont::Normal,
                                   theme::kMutedText}; // a section's small grey head
inline const TextStyle kInviteLink{kit::type::label, QFont::Normal, palette::onSurface};
inline const TextStyle kTileName{kit::type::detail, QFont::DemiBold,
                                 palette::onSurface}; // a plug-in app's tile
inline const TextStyle kTileDescription{10.5, QFont::Normal, theme::kMutedText};
inline const TextStyle kGraphTitle{kit::type::lead, QFont::DemiBold, palette::onSurface};
inline const TextStyle kGraphSteps{kit::type::tiny, TextStyle::kInheritWeight, theme::kMutedText};
inline const TextStyle kSectionHead{kit::type::tiny, QFont::Bold,
                                    theme::kMutedText}; // the link picker's sections
} // namespace wsstyle

} // namespace tivu

#pragma once
// The look of the calls screens (call pages, walkie-talkie, map): their
// colours and text styles, the sizes in which the one-to-one and the group
// page differ and the backdrop the call pages are drawn on.
#include <QColor>
#include <QFont>
#include <QMargins>
#include <QWidget>

#include <functional>

#include "ui/style/palette.h"
#include "ui/style/scale.h"
#include "ui/style/text_style.h"
#include "ui/style/theme.h"

namespace tivu
{

namespace callstyle
{
inline const QColor kBackdrop{0x22, 0x38, 0x4A};
inline const QColor kName = palette::onSurface;
inline const QColor kMuted = theme::kMutedText;
inline const QColor kAccept{0x43, 0xA0, 0x47};
inline const QColor kEnd = palette::danger;
inline const QColor kOnDark{Qt::white}; // texts and icons on the backdrop, a picture or a dark box
// A control on the call backdrop: white glass, a little denser on the group page.
inline const QColor kGlass{255, 255, 255, 46};
inline const QColor kGroupGlass{255, 255, 255, 51};
inline const QColor kRowHover{255, 255, 255, 14}; // a pressed or hovered row of a picker
inline const QColor kTileFill{0, 0, 0, 66};       // a group tile without a picture
inline const QColor kNameBox{0, 0, 0, 138};       // the dark box under a tile's or a marker's name
// The push-to-talk button: red while recording, grey while locked.
inline const QColor kRecording{0xF4, 0x43, 0x36};
inline const QColor kRecordingEnd{0xFF, 0x57, 0x22};
inline const QColor kLocked{0x75, 0x75, 0x75};
inline const QColor kLockedEnd{0x42, 0x42, 0x42};
// The map: its empty ground and the provider's attribution tag.
inline const QColor kMapGround{0xE0, 0xE0, 0xE0};
inline const QColor kAttributionBox{255, 255, 255, 190};
inline const QColor kAttributionText{0x33, 0x33, 0x33};
inline constexpr int kControlRadius = 26;
inline constexpr int kPromptRadius = 32;

// Texts of the call pages.
inline const TextStyle kPeerName{24, QFont::Bold, kName};                   // the one-to-one page's peer
inline const TextStyle kPromptName{26, QFont::Bold, kName};                 // the caller on the answer prompt
inline const TextStyle kPromptKind{kit::type::lead, QFont::Normal, kMuted}; // "voice" or "video" under it
inline const TextStyle kGroupTitle{kit::type::subtitle, QFont::Bold, kName};
inline const TextStyle kStatus{kit::type::text, QFont::Normal, kMuted};     // the state under the peer's name
inline const TextStyle kTopLine{kit::type::text, QFont::DemiBold, kOnDark}; // the state over a video call
inline const TextStyle kNote = TextStyle::caption(); // counts, hints, the prompt's caption
// Texts of the walkie-talkie.
inline const TextStyle kTelsizTitle = TextStyle::heading();
inline const TextStyle kTelsizIcon{56, QFont::Normal, palette::onSurface}; // the glyph of the empty page
inline const TextStyle kTelsizText{theme::kBodyPx, QFont::Normal, palette::onSurface};
inline const TextStyle kEmptyLine = kTelsizText.withColour(kMuted);    // a list with nothing in it
inline const TextStyle kHint{kit::type::label, QFont::Normal, kMuted}; // also the map's
inline const TextStyle kTelsizSmall{kit::type::tiny, QFont::Normal, kMuted};
inline const TextStyle kTelsizLimited = kTelsizSmall.withColour(palette::secondary);
inline const TextStyle kTalkTitle{19, QFont::Bold, palette::onSurface};
// Texts of the calls tab and its pickers.
inline const TextStyle kPickTitle{kit::type::lead, QFont::Bold, palette::onSurface};
inline const TextStyle kPickName{kit::type::lead, QFont::Normal, palette::onSurface};
inline const TextStyle kCardLabel{kit::type::label, QFont::DemiBold,
                                  palette::onSurface}; // under a card's icon
} // namespace callstyle

// What the one-to-one and the group call page draw differently: the controls'
// fill and focus ring, the bar's spacing and the answer prompt's layout.
struct CallPageLook {
    QColor glass;        // a control in its usual state (red when off)
    QColor focusRing;    // around the focused control
    bool insetCircle;    // the circle drawn one pixel inside the button, the ring on its edge
    double iconScale;    // the icon's size against the button's radius
    int barSpacing;      // between the controls
    QMargins barMargins; // around the control bar
    QMargins promptMargins;
    bool promptWrapsName;    // a long name takes more lines instead of running past the page
    int promptMiddleStretch; // the gap between the two answers against the gaps outside them
};

inline const CallPageLook kOneToOneLook{
    callstyle::kGlass, callstyle::kOnDark, true, 1.0, 20, {}, {0, 60, 0, 60}, false, 1};
inline const CallPageLook kGroupLook{callstyle::kGroupGlass, palette::onSurface, false, 0.9, 16,
                                     {0, 18, 0, 18},         {16, 60, 16, 60},   true,  2};

// A page-sized layer that paints the call's background; its owner may place
// the children by hand when it resizes.
class CallBackdrop : public QWidget
{
public:
    using QWidget::QWidget;
    std::function<void()> onResize;

protected:
    void paintEvent(QPaintEvent *) override;
    void resizeEvent(QResizeEvent *) override;
};

} // namespace tivu

#pragma once
// The look of the call pages and the walkie-talkie: their colours, the sizes in
// which the one-to-one and the group page differ, the backdrop the call pages
// are drawn on and the one label maker of the calls screens.
#include <QColor>
#include <QFont>
#include <QMargins>
#include <QWidget>

#include <functional>

#include "ui/palette.h"
#include "ui/theme.h"

namespace tivu
{

class PlainLabel;

namespace callstyle
{
inline const QColor kBackdrop{0x22, 0x38, 0x4A};
inline const QColor kName = palette::onSurface;
inline const QColor kMuted = theme::kMutedText;
inline const QColor kAccept{0x43, 0xA0, 0x47};
inline const QColor kEnd = palette::danger;
inline constexpr int kControlRadius = 26;
inline constexpr int kPromptRadius = 32;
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
    QColor(255, 255, 255, 46), Qt::white, true, 1.0, 20, {}, {0, 60, 0, 60}, false, 1};
inline const CallPageLook kGroupLook{
    QColor(255, 255, 255, 51), palette::onSurface, false, 0.9, 16, {0, 18, 0, 18}, {16, 60, 16, 60}, true, 2};

// A plain-text label (names come from outside) at px in colour.
PlainLabel *callLabel(const QString &text, double px, const QColor &colour, int weight = QFont::Normal);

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

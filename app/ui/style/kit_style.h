#pragma once
// Small shared look helpers of the widget kit: the few colours that neither
// palette.h nor the theme names, the kit's icon and font sources, and a few
// painting helpers used by several kit widgets.
#include <QColor>
#include <QFont>
#include <QIcon>
#include <QPixmap>
#include <QString>

class QPainter;
class QRectF;
class QStyle;
class QWidget;

namespace tivu::kit
{

// The application style: Fusion with the parts the style sheet cannot draw in
// the dark theme (check-box and radio indicators, the keyboard focus ring)
// drawn in the kit's colours. Every standard control a screen uses (drop-downs,
// check boxes, radio buttons, sliders, spin boxes, scroll bars, menus, tool
// tips) takes its look from this style and the theme's style sheet, so a
// screen never styles one of them itself. installTheme sets it.
QStyle *createStyle();

// Draws the kit's keyboard focus ring (teal, 2 px) just inside r.
void drawFocusRing(QPainter &p, const QRectF &r, double radius);

inline const QColor drawerTop{0x22, 0x38, 0x4A}; // drawer header gradient, top left
inline const QColor errorBar{0x5C, 0x2A, 0x31};  // red-tinted message bar
inline const QColor scrim{0, 0, 0, 140};         // dim behind dialogs, sheets, drawer

// The secondary text colour (the theme's muted text).
QColor muted();

// A text colour in each role a label may paint in: WindowText on a page,
// ButtonText inside a button (a row), Text inside an input.
void setTextColour(QWidget *w, const QColor &c);

// Whether w should draw a focus ring: it has focus that came from the keyboard.
bool showsFocus(const QWidget *w);

// A font at px logical pixels under the current text scale, for painting code.
QFont font(double px, int weight = QFont::Normal);
// Gives w its own pixel size that follows later text-scale changes.
void setFontPx(QWidget *w, double px, int weight = QFont::Normal, double letterSpacing = 0);

// An icon of the icon font in one colour ("arrow_back", "chat_bubble").
QIcon icon(const QString &name, const QColor &color);

// The icon's pixmap at px (device pixel ratio dpr), re-coloured to color.
QPixmap tinted(const QIcon &icon, const QColor &color, int px, qreal dpr);

// Draws icon centred in r, re-coloured to color, at px logical pixels.
void drawIcon(QPainter &p, const QRectF &r, const QIcon &icon, const QColor &color, int px);

} // namespace tivu::kit

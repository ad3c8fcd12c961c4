#pragma once
// The application's dark theme (palette, one style sheet, its fonts and text
// scale, which fonts.h holds) and the small drawing helpers that many screens share.
#include <QApplication>
#include <QColor>
#include <QFont>
#include <QFrame>
#include <QLabel>
#include <QPalette>
#include <QString>
#include <QWidget>

#include <optional>

// The theme's fonts, text scale and own colours, for every user of the theme.
#include "ui/style/fonts.h"
#include "ui/style/theme_colours.h"

namespace tivu
{

struct TivuTheme {
    QPalette palette;
    QString styleSheet;
};

// Palette and application style sheet of the dark theme.
TivuTheme buildTivuTheme();

// Loads the embedded fonts (once), uses the Fusion style, sets Roboto with the
// colour emoji font as fallback, applies palette, style sheet and the current
// text scale, and from then on follows the text scale of the settings store.
void installTheme(QApplication &app);

// Small upper-case section label (#2FA39A, 11.5, weight 800, spacing 2, margins 18/18/18/8).
QLabel *eyebrow(const QString &text, QWidget *parent = nullptr);

namespace theme
{

// Style-sheet roles a widget can take (property "tivuRole").
namespace role
{
inline constexpr char appBar[] = "appBar";     // top bar: #1E3240, no elevation
inline constexpr char page[] = "page";         // page background #152530
inline constexpr char snack[] = "snack";       // message bar: #24404F, text #E8F0F2
inline constexpr char dialog[] = "dialog";     // in-window dialog / sheet panel: #1E3240
inline constexpr char outlined[] = "outlined"; // outlined button
inline constexpr char danger[] = "danger";     // red destructive button
inline constexpr char muted[] = "muted";       // secondary text
} // namespace role

// Sets the role and restyles the widget.
void setRole(QWidget *widget, const char *role);

} // namespace theme
} // namespace tivu

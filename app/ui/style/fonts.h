#pragma once
// The application's fonts and the text scale: the embedded families, and
// pixel sizes that follow the scale the user picks.
#include <QFont>
#include <QString>

#include <optional>

class QApplication;
class QWidget;

namespace tivu
{

// Rescales every text of the application: the application font and every widget
// sized through theme::setFontPx.
void applyTextScale(QApplication &app, double scale);

namespace theme
{

// Font size of ordinary body text, in logical pixels, before the text scale.
inline constexpr double kBodyPx = 14;

inline const QString kTextFamily = QStringLiteral("Roboto");
inline const QString kEmojiFamily = QStringLiteral("Noto Color Emoji");
inline const QString kIconFamily = QStringLiteral("Material Icons");

// Registers the embedded fonts with Qt; safe to call more than once.
void loadFonts();

// The text scale now applied.
double textScale();
// A logical pixel size under the current text scale.
double fontPx(double px);
// The application's font at a logical pixel size (scaled), for painting code.
QFont font(double px, std::optional<QFont::Weight> weight = std::nullopt);
// Gives a widget its own font size (and optionally weight and letter spacing) that
// follows later text-scale changes. Family and fallbacks still come from above.
void setFontPx(QWidget *widget, double px, std::optional<QFont::Weight> weight = std::nullopt,
               std::optional<double> letterSpacing = std::nullopt);

} // namespace theme
} // namespace tivu

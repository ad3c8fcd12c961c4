#pragma once
// Text styles: the size, weight and colour of a text as one value, so a screen
// names the style it means instead of repeating three numbers at every label.
// The kit's shared styles live here; a screen family keeps its own named
// styles beside its screens (call_style.h, qiro_style.h, ...), written as
// TextStyle values or derived from these with the with...() helpers.
#include "ui/style/palette.h"

#include <QColor>
#include <QFont>
#include <QString>

class QWidget;

namespace tivu
{

class PlainLabel;

struct TextStyle {
    // Marks a style that keeps the weight the text would have anyway: under
    // the theme's style sheet, the application's font for that kind of widget
    // (normal for labels, medium for push buttons).
    static constexpr int kInheritWeight = 0;

    double px = 14;
    int weight = kInheritWeight;
    QColor colour = palette::onSurface;
    double letterSpacing = 0; // extra pixels between letters; 0 keeps the font's own

    TextStyle withPx(double p) const;
    TextStyle withWeight(int w) const;
    TextStyle withColour(const QColor &c) const;
    TextStyle withLetterSpacing(double s) const;

    // The kit's shared styles. Each names its weight: the kit's widgets set
    // one, so a label reads alike whatever it sits in.
    static TextStyle title();    // dialog titles
    static TextStyle heading();  // empty-state and sheet titles
    static TextStyle appBar();   // the title in a page's app bar
    static TextStyle body();     // running text in dialogs
    static TextStyle muted();    // secondary lines under a title
    static TextStyle caption();  // small notes and hints
    static TextStyle overline(); // the teal capitals over a section
};

// Gives w the style's font (following later text-scale changes) and text
// colour, whether it sits on a page or inside a button.
void applyTextStyle(QWidget *w, const TextStyle &style);

// The one label maker: plain text in a style.
PlainLabel *styledLabel(const QString &text, const TextStyle &style, QWidget *parent = nullptr);

} // namespace tivu

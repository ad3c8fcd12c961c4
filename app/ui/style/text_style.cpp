/*
 * Implements the copy-and-change helpers of TextStyle, the kit's named styles, and the two
 * functions that put a style on a widget. Each with...() copies the whole style and changes one
 * field, so calls can be chained without altering the style they start from. applyTextStyle hands
 * the size, weight and spacing to theme::setFontPx and then sets the colour through
 * kit::setTextColour. styledLabel builds a PlainLabel and runs it through applyTextStyle.
 */
#include "ui/style/text_style.h"

#include "ui/style/kit_style.h"
#include "ui/style/scale.h"
#include "ui/style/theme.h"
#include "ui/widgets/plain_label.h"

#include <QPalette>
#include <QWidget>

#include <optional>

namespace tivu
{

TextStyle TextStyle::withPx(double p) const
{
    TextStyle s = *this;
    s.px = p;
    return s;
}

TextStyle TextStyle::withWeight(int w) const
{
    TextStyle s = *this;
    s.weight = w;
    return s;
}

TextStyle TextStyle::withColour(const QColor &c) const
{
    TextStyle s = *this;
    s.colour = c;
    return s;
}

TextStyle TextStyle::withLetterSpacing(double sp) const
{
    TextStyle s = *this;
    s.letterSpacing = sp;
    return s;
}

TextStyle TextStyle::title()
{
    return {kit::type::title, QFont::Bold, palette::onSurface};
}

TextStyle TextStyle::heading()
{
    return {17, QFont::Bold, palette::onSurface};
}

TextStyle TextStyle::appBar()
{
    return {kit::type::title, QFont::DemiBold, palette::onSurface};
}

TextStyle TextStyle::body()
{
    return {14.5, QFont::Normal, palette::bodyText};
}

TextStyle TextStyle::muted()
{
    return {13.5, QFont::Normal, theme::kMutedText};
}

TextStyle TextStyle::caption()
{
    return {kit::type::caption, QFont::Normal, theme::kMutedText};
}

TextStyle TextStyle::overline()
{
    return {11.5, QFont::ExtraBold, palette::primary, 2};
}

void applyTextStyle(QWidget *w, const TextStyle &style)
{
    // A weight of kInheritWeight (0) and a spacing of 0 are both passed as std::nullopt, so
    // setFontPx is given no weight or spacing for those cases rather than a literal zero.
    theme::setFontPx(w, style.px,
                     style.weight != TextStyle::kInheritWeight
                         ? std::optional<QFont::Weight>(QFont::Weight(style.weight))
                         : std::nullopt,
                     style.letterSpacing != 0 ? std::optional<double>(style.letterSpacing) : std::nullopt);
    kit::setTextColour(w, style.colour);
}

PlainLabel *styledLabel(const QString &text, const TextStyle &style, QWidget *parent)
{
    auto *l = new PlainLabel(text, parent);
    applyTextStyle(l, style);
    return l;
}

} // namespace tivu

/*
 * A flat text button in one colour; an invalid colour passed to the constructor falls back to
 * palette::primary. Hover, keyboard focus or a press fills a rounded tint of the same colour, and
 * the label is drawn centred and elided to fit.
 */
#include "ui/buttons/text_button.h"

#include "ui/style/kit_style.h"
#include "ui/style/palette.h"
#include "ui/style/scale.h"

#include <QKeyEvent>
#include <QPainter>

namespace tivu
{

TextButton::TextButton(const QString &text, const QColor &color, QWidget *parent)
    : HoverButton(parent), _color(color.isValid() ? color : palette::primary)
{
    setText(text);
    kit::setFontPx(this, kit::type::text, QFont::DemiBold);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void TextButton::setColor(const QColor &c)
{
    _color = c;
    update();
}

QSize TextButton::sizeHint() const
{
    const QFontMetrics fm(font());
    // 16 px of padding on each side around the text, at a fixed 40 px height. The header's
    // minimumSizeHint returns this same size.
    return {fm.horizontalAdvance(text()) + 32, 40};
}

void TextButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Focus shows as the same tint as hover rather than as a separate ring. A disabled button gets
    // no tint at all.
    if ((_hover || kit::showsFocus(this) || isDown()) && isEnabled()) {
        QColor h = _color;
        h.setAlpha(isDown() ? 50 : 26);
        p.setPen(Qt::NoPen);
        p.setBrush(h);
        p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 10, 10);
    }
    QColor c = _color;
    if (!isEnabled())
        c.setAlphaF(0.4);
    p.setPen(c);
    p.setFont(font());
    const QFontMetrics fm(font());
    // Elides to the width minus 16, leaving 8 px on each side; at 100 px wide the label is cut to
    // 84 px, ending in an ellipsis.
    p.drawText(rect(), Qt::AlignCenter, fm.elidedText(text(), Qt::ElideRight, width() - 16));
}

} // namespace tivu

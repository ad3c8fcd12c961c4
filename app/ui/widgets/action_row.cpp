/*
 * Sizes and paints ActionRow, a row fixed at 48 px high that stretches sideways. It shows an
 * optional tinted icon on the left and one elided line of text. The constructor resolves the
 * colour defaults once, and paintEvent draws the hover, press and keyboard-focus states from the
 * button state of HoverButton.
 */
#include "ui/widgets/action_row.h"

#include "ui/style/kit_style.h"
#include "ui/style/palette.h"
#include "ui/style/scale.h"

#include <QKeyEvent>
#include <QPainter>

namespace tivu
{

namespace
{
constexpr int kHeight = 48;
constexpr int kPadX = kit::space::xl;
constexpr int kIconPx = 22;
} // namespace

ActionRow::ActionRow(const QIcon &icon, const QString &text, const QColor &iconColor, const QColor &textColor,
                     QWidget *parent)
    : HoverButton(parent), _iconColor(iconColor.isValid() ? iconColor : palette::primary),
      _textColor(textColor.isValid() ? textColor : palette::onSurface)
{
    setIcon(icon);
    setText(text);
    kit::setFontPx(this, 14.5, QFont::Medium);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QSize ActionRow::sizeHint() const
{
    const QFontMetrics fm(font());
    // The preferred width is both paddings, the icon, the 18 px gap and the whole text. With a 100
    // px label this is 18·2 + 22 + 18 + 100 = 176 px, and the height stays 48.
    return {kPadX * 2 + kIconPx + 18 + fm.horizontalAdvance(text()), kHeight};
}

QSize ActionRow::minimumSizeHint() const
{
    // The minimum leaves 40 px after the icon and its gap for the elided text.
    return {kPadX * 2 + kIconPx + 40, kHeight};
}

void ActionRow::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The tint shows for hover, visible keyboard focus or a press, but not on a disabled row. A
    // press uses a stronger wash (alpha 30) than hover (alpha 14).
    if ((_hover || kit::showsFocus(this) || isDown()) && isEnabled()) {
        QColor h = palette::onSurface;
        h.setAlpha(isDown() ? 30 : 14);
        p.fillRect(rect(), h);
    }
    int x = kPadX;
    if (!icon().isNull()) {
        kit::drawIcon(p, QRectF(x, 0, kIconPx, height()), icon(), _iconColor, kIconPx);
        // Without an icon, x stays at the left padding and the text starts there.
        x += kIconPx + 18;
    }
    p.setFont(font());
    p.setPen(_textColor);
    const QFontMetrics fm(font());
    const int w = width() - x - kPadX;
    // The text is cut with an ellipsis to the width left between x and the right padding.
    p.drawText(QRect(x, 0, w, height()), Qt::AlignVCenter | Qt::AlignLeft,
               fm.elidedText(text(), Qt::ElideRight, w));
    if (kit::showsFocus(this))
        kit::drawFocusRing(p, QRectF(rect()), 6);
}

} // namespace tivu

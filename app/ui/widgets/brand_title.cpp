/*
 * Draws the brand mark: a square icon whose side is derived from the font size, a fixed gap, then
 * the word "Tivu" in two colours, both vertically centred. sizeHint adds the same three widths
 * that paintEvent uses as offsets, and the fixed size policy holds the widget to that area.
 */
#include "ui/widgets/brand_title.h"

#include "ui/style/brand_icon.h"
#include "ui/style/palette.h"
#include "ui/style/theme.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>

#include <cmath>

namespace tivu
{

BrandTitle::BrandTitle(double size, QWidget *parent) : QWidget(parent), _size(size)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    theme::setFontPx(this, size, QFont::Black, -0.5);
}

// Asks for the icon in device pixels so it stays sharp on high-density screens; qMax keeps the
// request at 1 pixel or more.
int BrandTitle::iconPixels() const
{
    return qMax(1, qRound(iconSide() * devicePixelRatioF()));
}

int BrandTitle::iconSide() const
{
    // For example, size 24 gives a side of lround(30.0) = 30 px.
    return int(std::lround(_size * 1.25));
}

QSize BrandTitle::sizeHint() const
{
    const QFontMetricsF fm(font());
    // The gap of size x 0.22 must match the text offset in paintEvent, or the last letters would
    // fall outside the hinted width.
    const double w = iconSide() + _size * 0.22 + fm.horizontalAdvance(QStringLiteral("Tivu"));
    const double h = std::max<double>(iconSide(), fm.height());
    return QSize(int(std::ceil(w)), int(std::ceil(h)));
}

void BrandTitle::changeEvent(QEvent *event)
{
    // A new font changes the text advance, so the layout is told to ask for the size hint again
    // before the repaint.
    if (event->type() == QEvent::FontChange) {
        updateGeometry();
        update();
    }
    QWidget::changeEvent(event);
}

void BrandTitle::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const int side = iconSide();
    p.drawImage(QRect(0, (height() - side) / 2, side, side), brand::iconAt(iconPixels()));

    QTextLayout layout(QStringLiteral("Tivu"), font(), this);
    QTextCharFormat light, accent;
    light.setForeground(palette::onSurface);
    accent.setForeground(palette::secondary);
    // The first two characters take the light format and the next two the accent format.
    layout.setFormats({{0, 2, light}, {2, 2, accent}});
    layout.beginLayout();
    QTextLine line = layout.createLine();
    layout.endLayout();
    const double y = (height() - line.height()) / 2.0;
    layout.draw(&p, QPointF(side + _size * 0.22, y));
}

QWidget *brandTitle(double size, QWidget *parent)
{
    return new BrandTitle(size, parent);
}

} // namespace tivu

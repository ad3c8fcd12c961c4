/*
 * A frame that paints its own rounded, bordered fill and carries a drop-shadow effect. softCard
 * only constructs one.
 */
#include "ui/widgets/soft_card.h"

#include "ui/style/palette.h"

#include <QGraphicsDropShadowEffect>
#include <QPainter>

#include <cmath>

namespace tivu
{

SoftCard::SoftCard(QWidget *parent, std::optional<QColor> color)
    : QFrame(parent), _color(color.value_or(palette::surface))
{
    setFrameShape(QFrame::NoFrame);
    auto *shadow = new QGraphicsDropShadowEffect(this);
    // 28 % of 255 is 71.4, which rounds to an alpha of 71.
    shadow->setColor(QColor(0, 0, 0, int(std::lround(255 * 0.28))));
    shadow->setOffset(0, 10);
    shadow->setBlurRadius(22);
    setGraphicsEffect(shadow);
}

void SoftCard::setColor(const QColor &color)
{
    _color = color;
    update();
}

void SoftCard::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The 1 px border lies inside the card's rectangle.
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(QPen(palette::divider, 1));
    p.setBrush(_color);
    // The radius shrinks by the same half pixel as the inset, so the border's outer edge follows a
    // radius of kRadius.
    p.drawRoundedRect(r, kRadius - 0.5, kRadius - 0.5);
}

SoftCard *softCard(QWidget *parent, std::optional<QColor> color)
{
    return new SoftCard(parent, color);
}

} // namespace tivu

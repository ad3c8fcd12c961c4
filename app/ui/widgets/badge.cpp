/*
 * Shows an unread count as a pill: orange with white bold text, and in the Tab style wrapped in a
 * thin ring of the surface colour. badgeText turns the number into text, lookOf picks the
 * measurements for each style, pillSize measures from them, and paint draws at any point so
 * delegates can reuse it. The widget starts hidden; setCount shows it only when there is text and
 * fixes its size to the measured pill.
 */
#include "ui/widgets/badge.h"

#include "ui/style/kit_style.h"
#include "ui/style/palette.h"

#include <QPainter>

namespace tivu
{

QString badgeText(int n)
{
    // Zero and negative counts give an empty string, which hides the badge; counts of 100 or more
    // read "99+".
    if (n < 1)
        return {};
    if (n > 99)
        return QStringLiteral("99+");
    return QString::number(n);
}

namespace
{

struct Look {
    double px;
    double padX;
    double padY;
    double minW;
    double ring;
};

// The fields are text size, horizontal and vertical padding, minimum width and ring width; the Tab
// look is the smaller one and the only one with a ring.
Look lookOf(BadgeLabel::Style s)
{
    if (s == BadgeLabel::Style::Tab)
        return {9.5, 4, 1, 16, 1.5};
    return {11, 7, 2, 22, 0};
}

} // namespace

BadgeLabel::BadgeLabel(Style style, QWidget *parent) : QWidget(parent), _style(style)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    hide();
}

void BadgeLabel::setCount(int n)
{
    _count = n;
    setVisible(!badgeText(n).isEmpty());
    setFixedSize(sizeHint());
    update();
}

QSize BadgeLabel::pillSize(const QString &text, Style style)
{
    const Look l = lookOf(style);
    const QFontMetricsF fm(kit::font(l.px, QFont::ExtraBold));
    const double h = fm.height() + 2 * l.padY + 2 * l.ring;
    const double w = qMax(l.minW + 2 * l.ring, fm.horizontalAdvance(text) + 2 * l.padX + 2 * l.ring);
    // The width never drops below the height, so a one-digit count becomes a circle; for example,
    // a width of 15 against a height of 20 gives a 20 × 20 pill.
    return {qCeil(qMax(w, h)), qCeil(h)};
}

QSize BadgeLabel::sizeHint() const
{
    return pillSize(text(), _style);
}

void BadgeLabel::paint(QPainter &p, const QPointF &topLeft, const QString &text, Style style)
{
    if (text.isEmpty())
        return;
    const Look l = lookOf(style);
    const QSize s = pillSize(text, style);
    const QRectF r(topLeft, QSizeF(s));
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    if (l.ring > 0) {
        p.setPen(Qt::NoPen);
        p.setBrush(palette::surface);
        p.drawRoundedRect(r, r.height() / 2, r.height() / 2);
    }
    // The inner pill is inset by the ring width on every side, leaving the outer surface-coloured
    // pill visible as the ring; with a ring of 0 it fills all of r.
    const QRectF in = r.adjusted(l.ring, l.ring, -l.ring, -l.ring);
    p.setPen(Qt::NoPen);
    p.setBrush(palette::secondary);
    p.drawRoundedRect(in, in.height() / 2, in.height() / 2);
    p.setPen(Qt::white);
    p.setFont(kit::font(l.px, QFont::ExtraBold));
    p.drawText(in, Qt::AlignCenter, text);
    p.restore();
}

void BadgeLabel::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    paint(p, QPointF(0, 0), text(), _style);
}

} // namespace tivu

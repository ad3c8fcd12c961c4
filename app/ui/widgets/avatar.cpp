/*
 * Draws a round avatar, either as a widget or through the static paint into any painter, so list
 * delegates share the widget's look. The widget stores a name, a colour, an optional gradient end,
 * an icon and a radius, and each setter schedules a repaint. paintEvent hands these values to
 * paint, with the letter taken from the name at paint time. An invalid colour falls back to teal.
 */
#include "ui/widgets/avatar.h"

#include "ui/style/kit_style.h"
#include "ui/style/palette.h"

#include <QLinearGradient>
#include <QPainter>
#include <QTextBoundaryFinder>

namespace tivu
{

Avatar::Avatar(const QString &name, const QColor &color, QWidget *parent)
    : QWidget(parent), _name(name), _color(color.isValid() ? color : palette::primary)
{
    // Fixed to the circle's diameter, which is 2 × 23 = 46 px by default.
    setFixedSize(2 * _radius, 2 * _radius);
}

void Avatar::setName(const QString &name)
{
    _name = name;
    update();
}

void Avatar::setColor(const QColor &c)
{
    _color = c.isValid() ? c : palette::primary;
    update();
}

void Avatar::setGradientEnd(const QColor &c)
{
    _gradientEnd = c;
    update();
}

void Avatar::setIcon(const QIcon &icon, int iconPx)
{
    _icon = icon;
    _iconPx = iconPx;
    update();
}

void Avatar::setRadius(int r)
{
    _radius = r;
    setFixedSize(2 * r, 2 * r);
    update();
}

QString Avatar::initialOf(const QString &name)
{
    if (name.isEmpty())
        return QStringLiteral("?");
    // A whole grapheme, so an emoji or an accented letter is not cut in half.
    QTextBoundaryFinder f(QTextBoundaryFinder::Grapheme, name);
    const qsizetype end = f.toNextBoundary();
    // toNextBoundary gives the end of the first grapheme. If it reports none (0 or less), one
    // UTF-16 unit is taken instead, so "émile" gives "É".
    return name.left(end > 0 ? end : 1).toUpper();
}

QColor Avatar::colorFor(bool groupOrChannel)
{
    return groupOrChannel ? palette::groupAvatar : palette::primary;
}

void Avatar::paint(QPainter &p, const QRectF &r, const QString &letter, const QColor &color,
                   const QIcon &icon, int iconPx, const QColor &gradientEnd)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    // The gradient runs horizontally across r, from color at the left edge to gradientEnd at the
    // right; an invalid gradientEnd leaves a flat fill.
    if (gradientEnd.isValid()) {
        QLinearGradient g(r.topLeft(), r.topRight());
        g.setColorAt(0, color);
        g.setColorAt(1, gradientEnd);
        p.setBrush(g);
    } else {
        p.setBrush(color);
    }
    p.drawEllipse(r);
    if (!icon.isNull()) {
        kit::drawIcon(p, r, icon, Qt::white, iconPx);
    } else {
        p.setPen(Qt::white);
        // The letter grows with the circle at 0.42 of its height, so a 46 px avatar draws it at
        // about 19.3 px.
        p.setFont(kit::font(r.height() * 0.42, QFont::Bold));
        p.drawText(r, Qt::AlignCenter, letter);
    }
    // save and restore leave the caller's painter state as it was, which matters when a delegate
    // paints many rows with one painter.
    p.restore();
}

void Avatar::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    paint(p, QRectF(rect()), letter(), _color, _icon, _iconPx, _gradientEnd);
}

} // namespace tivu

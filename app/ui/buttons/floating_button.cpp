/*
 * A round action button that pins itself to the bottom-right corner of its parent and widens into
 * a pill holding icon and label once it has text. It filters the parent's events, so each parent
 * resize or newly added child re-runs place(), which sizes the button from sizeHint() and raises
 * it above its siblings. Painting draws a soft shadow, then a fill that darkens while pressed and
 * lightens under the mouse, an optional white focus outline, and last the icon alone or the icon
 * followed by the label.
 */
#include "ui/buttons/floating_button.h"

#include "ui/style/kit_style.h"
#include "ui/style/palette.h"
#include "ui/style/scale.h"

#include <QEvent>
#include <QPainter>

namespace tivu
{

namespace
{
constexpr int kSide = 56;
constexpr int kWideHeight = 48;
} // namespace

FloatingButton::FloatingButton(const QIcon &icon, QWidget *parent, const QString &toolTip)
    : QAbstractButton(parent), _color(palette::secondary)
{
    setIcon(icon);
    setToolTip(toolTip);
    setAccessibleName(toolTip);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    kit::setFontPx(this, kit::type::text, QFont::DemiBold);
    if (parent)
        parent->installEventFilter(this);
    place();
}

void FloatingButton::setLabel(const QString &label)
{
    setText(label);
    place();
    update();
}

void FloatingButton::setColor(const QColor &c)
{
    _color = c;
    update();
}

void FloatingButton::setMargin(int m)
{
    _margin = m;
    place();
}

QSize FloatingButton::sizeHint() const
{
    if (text().isEmpty())
        return {kSide, kSide};
    // The text advance plus 78 px of fixed room for the icon, gaps and end padding: a 100 px label
    // gives a 178×48 pill, while no text gives a 56×56 circle.
    return {QFontMetrics(font()).horizontalAdvance(text()) + 24 + 24 + 10 + 20, kWideHeight};
}

void FloatingButton::place()
{
    QWidget *p = parentWidget();
    if (!p)
        return;
    const QSize s = sizeHint();
    // The right and bottom edges sit _margin from the parent's. raise() keeps the button above
    // siblings, which is why ChildAdded also re-places it.
    setGeometry(p->width() - s.width() - _margin, p->height() - s.height() - _margin, s.width(), s.height());
    raise();
}

bool FloatingButton::eventFilter(QObject *o, QEvent *e)
{
    if (o == parentWidget() && (e->type() == QEvent::Resize || e->type() == QEvent::ChildAdded))
        place();
    return QAbstractButton::eventFilter(o, e);
}

void FloatingButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect()).adjusted(1, 1, -1, -1);
    // A soft shadow under the button, then the button.
    p.setPen(Qt::NoPen);
    p.setBrush(palette::buttonShadow);
    p.drawRoundedRect(r.translated(0, 1.5), r.height() / 2, r.height() / 2);
    // Pressed wins over hover, so a press under the mouse shows the darker shade.
    QColor c = isDown() ? _color.darker(115) : underMouse() ? _color.lighter(108) : _color;
    p.setBrush(c);
    p.drawRoundedRect(r, r.height() / 2, r.height() / 2);
    if (kit::showsFocus(this)) {
        p.setPen(QPen(Qt::white, 1.5));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(r.adjusted(2, 2, -2, -2), r.height() / 2 - 2, r.height() / 2 - 2);
    }
    if (text().isEmpty()) {
        kit::drawIcon(p, r, icon(), Qt::white, 24);
        return;
    }
    // With a label, the icon sits in a 22 px slot starting 18 px from the left edge. The text
    // starts 10 px after that slot and stops 16 px short of the right edge.
    kit::drawIcon(p, QRectF(r.left() + 18, r.top(), 22, r.height()), icon(), Qt::white, 22);
    p.setPen(Qt::white);
    p.setFont(font());
    p.drawText(r.adjusted(18 + 22 + 10, 0, -16, 0), Qt::AlignVCenter | Qt::AlignLeft, text());
}

} // namespace tivu

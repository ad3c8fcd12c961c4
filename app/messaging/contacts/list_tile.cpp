/*
 * Implements a clickable row with an optional leading widget, a title and a subtitle stacked at
 * its left, and optional trailing widgets at its right. The leading widget and both labels ignore
 * the mouse, so every click lands on the tile itself. Painting draws only the hover or press shade
 * and the focus ring, and only while the tile is interactive; the labels paint themselves.
 */
#include "messaging/contacts/list_tile.h"

#include "ui/style/icons.h"
#include "ui/style/kit_style.h"
#include "ui/style/palette.h"
#include "ui/style/scale.h"
#include "ui/style/theme.h"
#include "ui/widgets/plain_label.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace tivu
{

ListTile::ListTile(QWidget *leading, const QString &title, const QString &subtitle, QWidget *parent)
    : HoverButton(parent), _title(new PlainLabel(title, this)), _subtitle(new PlainLabel(subtitle, this))
{
    // The button text is kept equal to the title even though the title is painted by its own
    // label.
    setText(title); // for tests and screen readers
    setAccessibleName(title);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    _row = new QHBoxLayout(this);
    _row->setContentsMargins(kit::space::l, kit::space::s, kit::space::m, kit::space::s);
    _row->setSpacing(kit::space::l);
    // The leading widget is reparented to the tile and passes mouse events through, so pressing on
    // it presses the tile.
    if (leading) {
        leading->setParent(this);
        leading->setAttribute(Qt::WA_TransparentForMouseEvents);
        _row->addWidget(leading, 0, Qt::AlignVCenter);
    }
    auto *col = new QVBoxLayout;
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(kit::space::hair);
    _title->setPixelSize(kit::type::lead);
    _title->setColor(palette::onSurface);
    _title->setElide(Qt::ElideRight);
    _title->setAttribute(Qt::WA_TransparentForMouseEvents);
    col->addWidget(_title);
    _subtitle->setPixelSize(kit::type::caption);
    _subtitle->setColor(theme::kMutedText);
    _subtitle->setElide(Qt::ElideRight);
    _subtitle->setAttribute(Qt::WA_TransparentForMouseEvents);
    // An empty subtitle hides its label, which also lowers the minimum height in sizeHint.
    _subtitle->setVisible(!subtitle.isEmpty());
    col->addWidget(_subtitle);
    _row->addLayout(col, 1);
}

ListTile *ListTile::withIcon(const QString &iconName, const QString &title, const QString &subtitle,
                             const QColor &iconColor, QWidget *parent)
{
    // An invalid (default) colour falls back to the primary colour.
    const QColor c = iconColor.isValid() ? iconColor : palette::primary;
    return new ListTile(iconLabel(iconName, 24, c), title, subtitle, parent);
}

void ListTile::setTitleColor(const QColor &c)
{
    _title->setColor(c);
}

void ListTile::setTitleWeight(int weight)
{
    _title->setPixelSize(kit::type::lead, weight);
}

void ListTile::setTrailing(QWidget *w)
{
    // Trailing widgets are appended after the text column, so several calls place them left to
    // right.
    w->setParent(this);
    _row->addWidget(w, 0, Qt::AlignVCenter);
}

void ListTile::setInteractive(bool on)
{
    _interactive = on;
    setFocusPolicy(on ? Qt::StrongFocus : Qt::NoFocus);
    setCursor(on ? Qt::PointingHandCursor : Qt::ArrowCursor);
    setAttribute(Qt::WA_TransparentForMouseEvents, false);
    setEnabled(true);
    // Turning hover off keeps a non-interactive tile from tracking hover state; paintEvent also
    // checks _interactive before shading.
    if (!on)
        setAttribute(Qt::WA_Hover, false);
}

QSize ListTile::sizeHint() const
{
    const QSize inner = layout()->sizeHint();
    // At least 240 px wide, and at least 64 px tall with a visible subtitle or 52 px without;
    // isVisibleTo checks the label's own flag even before the tile is shown.
    return {qMax(inner.width(), 240), qMax(inner.height(), _subtitle->isVisibleTo(this) ? 64 : 52)};
}

void ListTile::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (_interactive && (_hover || isDown())) {
        QColor h = palette::onSurface;
        // A light shade of the text colour: alpha 14 while hovered, 30 while pressed.
        h.setAlpha(isDown() ? 30 : 14);
        p.fillRect(rect(), h);
    }
    if (_interactive && kit::showsFocus(this))
        kit::drawFocusRing(p, rect(), 4);
}

} // namespace tivu

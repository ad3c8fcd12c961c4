/*
 * Paints the switch from _on alone. Clicks reach the owner through QAbstractButton's signals, and
 * only setOn changes what is drawn.
 */
#include "ui/widgets/toggle_switch.h"

#include "ui/style/kit_style.h"
#include "ui/style/palette.h"

#include <QPainter>

namespace tivu
{

ToggleSwitch::ToggleSwitch(QWidget *parent) : QAbstractButton(parent)
{
    setCursor(Qt::PointingHandCursor);
    // The size is fixed at sizeHint, 44 by 26.
    setFixedSize(sizeHint());
}

void ToggleSwitch::setOn(bool on)
{
    _on = on;
    update();
}

void ToggleSwitch::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The track is inset 2 px at the sides and 5 px at top and bottom: at 44 by 26 it is 40 by 16,
    // with its ends rounded by 8.
    const QRectF track = QRectF(rect()).adjusted(2, 5, -2, -5);
    QColor trackColor = _on ? palette::primary : palette::divider;
    if (_on)
        trackColor.setAlphaF(0.55f);
    p.setPen(Qt::NoPen);
    p.setBrush(trackColor);
    p.drawRoundedRect(track, track.height() / 2, track.height() / 2);
    // The thumb is 22 px across, 2 px from the top and from the left or right end; when on, it
    // starts at x 20.
    const qreal d = height() - 4;
    const QRectF thumb(_on ? width() - d - 2 : 2, 2, d, d);
    p.setBrush(_on ? palette::primary : kit::muted());
    p.drawEllipse(thumb);
}

} // namespace tivu

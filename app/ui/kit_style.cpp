/*
 * Thin kit-level wrappers over theme fonts, colours and icons, plus icon tinting: tinted renders
 * an icon into a square image at device resolution and recolours its painted pixels, and drawIcon
 * centres the result in a rectangle.
 */
#include "ui/kit_style.h"

#include "ui/icons.h"
#include "ui/theme.h"

#include <QPainter>
#include <QRectF>
#include <QWidget>

namespace tivu::kit
{

QColor muted()
{
    return theme::kMutedText;
}

bool showsFocus(const QWidget *w)
{
    // True only when focus arrived by keyboard, as the window's WA_KeyboardFocusChange attribute
    // records, so mouse clicks show no focus ring.
    return w->hasFocus() && w->window()->testAttribute(Qt::WA_KeyboardFocusChange);
}

QFont font(double px, int weight)
{
    return theme::font(px, QFont::Weight(weight));
}

void setFontPx(QWidget *w, double px, int weight, double letterSpacing)
{
    // A spacing of exactly 0 is passed as std::nullopt, leaving letter spacing unset.
    theme::setFontPx(w, px, QFont::Weight(weight),
                     letterSpacing != 0 ? std::optional<double>(letterSpacing) : std::nullopt);
}

QIcon icon(const QString &name, const QColor &color)
{
    return ::tivu::icon(name, color);
}

QPixmap tinted(const QIcon &icon, const QColor &color, int px, qreal dpr)
{
    // Side in device pixels, at least 1; for example, 22 px at ratio 1.5 gives 33.
    const int side = qMax(1, qRound(px * dpr));
    QImage img(side, side, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    icon.paint(&p, QRect(0, 0, side, side));
    // SourceIn keeps the icon's alpha but takes the fill's colour, making the icon a flat
    // silhouette in color.
    p.setCompositionMode(QPainter::CompositionMode_SourceIn);
    p.fillRect(img.rect(), color);
    p.end();
    QPixmap out = QPixmap::fromImage(img);
    out.setDevicePixelRatio(dpr);
    return out;
}

void drawIcon(QPainter &p, const QRectF &r, const QIcon &icon, const QColor &color, int px)
{
    if (icon.isNull())
        return;
    const qreal dpr = p.device() ? p.device()->devicePixelRatioF() : 1.0;
    const QPixmap pm = tinted(icon, color, px, dpr);
    // The icon is drawn at px logical pixels, centred in r whatever r's size.
    const QRectF target(r.center().x() - px / 2.0, r.center().y() - px / 2.0, px, px);
    p.drawPixmap(target, pm, QRectF(pm.rect()));
}

} // namespace tivu::kit

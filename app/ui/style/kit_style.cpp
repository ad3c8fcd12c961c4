/*
 * Builds the application style as a proxy over Fusion. It sizes the check and radio indicators,
 * paints them, the chevrons and the keyboard focus ring in the kit's palette, and leaves every
 * other element to Fusion. Free helpers share the same focus ring, muted colour and scaled fonts
 * with other widgets. They recolour any icon by painting it into a premultiplied image and filling
 * it with the colour in SourceIn mode, so only the icon's shape survives.
 */
#include "ui/style/kit_style.h"

#include "ui/style/fonts.h"
#include "ui/style/icons.h"
#include "ui/style/palette.h"
#include "ui/style/theme_colours.h"

#include <QPainter>
#include <QPainterPath>
#include <QProxyStyle>
#include <QRectF>
#include <QStyleFactory>
#include <QStyleOption>
#include <QWidget>

namespace tivu::kit
{

namespace
{

// Side of both check-box and radio indicators. pixelMetric reports it so Fusion lays out an 18 px
// square beside the label.
constexpr int kIndicatorPx = 18;

class TivuStyle : public QProxyStyle
{
public:
    TivuStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

    int pixelMetric(PixelMetric m, const QStyleOption *opt, const QWidget *w) const override
    {
        switch (m) {
        case PM_IndicatorWidth:
        case PM_IndicatorHeight:
        case PM_ExclusiveIndicatorWidth:
        case PM_ExclusiveIndicatorHeight:
            return kIndicatorPx;
        case PM_CheckBoxLabelSpacing:
        case PM_RadioButtonLabelSpacing:
            return 10;
        default:
            return QProxyStyle::pixelMetric(m, opt, w);
        }
    }

    void drawPrimitive(PrimitiveElement pe, const QStyleOption *opt, QPainter *p,
                       const QWidget *w) const override
    {
        switch (pe) {
        case PE_IndicatorCheckBox:
        case PE_IndicatorItemViewItemCheck:
            drawCheck(opt, p);
            return;
        case PE_IndicatorRadioButton:
            drawRadio(opt, p);
            return;
        case PE_IndicatorArrowDown:
        case PE_IndicatorSpinDown:
        case PE_IndicatorSpinMinus:
            drawChevron(opt, p, false);
            return;
        case PE_IndicatorArrowUp:
        case PE_IndicatorSpinUp:
        case PE_IndicatorSpinPlus:
            drawChevron(opt, p, true);
            return;
        case PE_FrameFocusRect:
            // Only keyboard focus gets a ring; the views' own item focus stays off.
            if (w && !w->window()->testAttribute(Qt::WA_KeyboardFocusChange))
                return;
            p->save();
            p->setRenderHint(QPainter::Antialiasing);
            drawFocusRing(*p, QRectF(opt->rect), 6);
            p->restore();
            return;
        default:
            QProxyStyle::drawPrimitive(pe, opt, p, w);
        }
    }

private:
    // The alpha is set to 0.38 outright, whatever alpha the colour had, and enabled colours pass
    // unchanged.
    static QColor dimmed(QColor c, bool enabled)
    {
        if (!enabled)
            c.setAlphaF(0.38f);
        return c;
    }

    // Gives the largest square centred in the option rect, shrunk 1 px on each side. An 18x24 rect
    // gives a 16 px square at (x+1, y+4).
    static QRectF box(const QStyleOption *opt)
    {
        const double side = qMin(opt->rect.width(), opt->rect.height());
        return QRectF(opt->rect.x() + (opt->rect.width() - side) / 2.0,
                      opt->rect.y() + (opt->rect.height() - side) / 2.0, side, side)
            .adjusted(1, 1, -1, -1);
    }

    static void drawCheck(const QStyleOption *opt, QPainter *p)
    {
        const bool on = opt->state & State_On;
        const bool partial = opt->state & State_NoChange;
        const bool enabled = opt->state & State_Enabled;
        const QRectF r = box(opt);
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        // Checked and partially checked share the filled box.
        if (on || partial) {
            p->setPen(Qt::NoPen);
            p->setBrush(dimmed(palette::primary, enabled));
            p->drawRoundedRect(r, 4, 4);
            QPen mark(dimmed(palette::onPrimary, enabled), 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
            p->setPen(mark);
            p->setBrush(Qt::NoBrush);
            // State_NoChange takes precedence: with both flags set, the bar across the middle half
            // is drawn, not the tick.
            if (partial) {
                p->drawLine(QPointF(r.left() + r.width() * 0.25, r.center().y()),
                            QPointF(r.right() - r.width() * 0.25, r.center().y()));
            } else {
                QPainterPath tick;
                // Tick points are fractions of the box. On a 16 px box they fall at (3.5, 8.3),
                // (6.7, 11.5) and (12.5, 4.8) from its corner.
                tick.moveTo(r.left() + r.width() * 0.22, r.top() + r.height() * 0.52);
                tick.lineTo(r.left() + r.width() * 0.42, r.top() + r.height() * 0.72);
                tick.lineTo(r.left() + r.width() * 0.78, r.top() + r.height() * 0.30);
                p->drawPath(tick);
            }
        } else {
            p->setPen(
                QPen(dimmed((opt->state & State_MouseOver) ? palette::onSurface : muted(), enabled), 2));
            p->setBrush(Qt::NoBrush);
            // The 2 px pen is centred on the path, so insetting one more pixel keeps the outline
            // inside the box.
            p->drawRoundedRect(r.adjusted(1, 1, -1, -1), 3, 3);
        }
        p->restore();
    }

    // The arrows of drop-downs and spin boxes: a light chevron.
    static void drawChevron(const QStyleOption *opt, QPainter *p, bool up)
    {
        const QRectF r(opt->rect);
        // Width is at most 10 px and at most 80 % of the shorter side. A 12 px tall rect gives a
        // chevron 9.6 px wide and 4.8 px tall.
        const double w = qMin(10.0, qMin(r.width(), r.height()) * 0.8);
        const double h = w / 2;
        const QPointF c = r.center();
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        p->setPen(QPen(dimmed(palette::onSurface, opt->state & State_Enabled), 1.8, Qt::SolidLine,
                       Qt::RoundCap, Qt::RoundJoin));
        p->setBrush(Qt::NoBrush);
        // dy flips the vertex: for a down arrow the ends sit h/2 above the centre and the point
        // h/2 below.
        const double dy = up ? -h / 2 : h / 2;
        QPainterPath path;
        path.moveTo(c.x() - w / 2, c.y() - dy);
        path.lineTo(c.x(), c.y() + dy);
        path.lineTo(c.x() + w / 2, c.y() - dy);
        p->drawPath(path);
        p->restore();
    }

    static void drawRadio(const QStyleOption *opt, QPainter *p)
    {
        const bool on = opt->state & State_On;
        const bool enabled = opt->state & State_Enabled;
        // The ring is inset a further pixel, so its 2 px pen stays inside the box. An 18 px rect
        // gives a 14 px ring.
        const QRectF r = box(opt).adjusted(1, 1, -1, -1);
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        // A checked ring takes the primary colour. Otherwise hovering brightens the muted outline
        // to onSurface.
        const QColor ring =
            on ? palette::primary : ((opt->state & State_MouseOver) ? palette::onSurface : muted());
        p->setPen(QPen(dimmed(ring, enabled), 2));
        p->setBrush(Qt::NoBrush);
        p->drawEllipse(r);
        if (on) {
            p->setPen(Qt::NoPen);
            p->setBrush(dimmed(palette::primary, enabled));
            // The dot is half the ring's diameter: 7 px inside a 14 px ring.
            const double d = r.width() * 0.5;
            p->drawEllipse(QRectF(r.center().x() - d / 2, r.center().y() - d / 2, d, d));
        }
        p->restore();
    }
};

} // namespace

QStyle *createStyle()
{
    return new TivuStyle;
}

void drawFocusRing(QPainter &p, const QRectF &r, double radius)
{
    // Leaves the pen and brush changed on p. The callers here wrap it in save and restore.
    QPen pen(palette::primary, 2);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    // Insetting by 1 keeps the whole 2 px stroke inside r.
    p.drawRoundedRect(r.adjusted(1, 1, -1, -1), radius, radius);
}

QColor muted()
{
    return theme::kMutedText;
}

void setTextColour(QWidget *w, const QColor &c)
{
    QPalette pal = w->palette();
    for (const QPalette::ColorRole role : {QPalette::WindowText, QPalette::ButtonText, QPalette::Text})
        pal.setColor(role, c);
    w->setPalette(pal);
}

bool showsFocus(const QWidget *w)
{
    // Focus alone is not enough. The window's WA_KeyboardFocusChange attribute, set once focus has
    // moved by keyboard, keeps mouse clicks from showing a ring.
    return w->hasFocus() && w->window()->testAttribute(Qt::WA_KeyboardFocusChange);
}

QFont font(double px, int weight)
{
    // The int is cast straight to QFont::Weight, so callers pass values on Qt's weight scale such
    // as QFont::Medium.
    return theme::font(px, QFont::Weight(weight));
}

void setFontPx(QWidget *w, double px, int weight, double letterSpacing)
{
    // A spacing of 0 counts as none, so the widget's font leaves letter spacing unset instead of
    // fixing it at zero.
    theme::setFontPx(w, px, QFont::Weight(weight),
                     letterSpacing != 0 ? std::optional<double>(letterSpacing) : std::nullopt);
}

QIcon icon(const QString &name, const QColor &color)
{
    return ::tivu::icon(name, color);
}

QPixmap tinted(const QIcon &icon, const QColor &color, int px, qreal dpr)
{
    // Side in device pixels, at least 1: 24 px at a ratio of 1.5 is 36.
    const int side = qMax(1, qRound(px * dpr));
    QImage img(side, side, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    icon.paint(&p, QRect(0, 0, side, side));
    // SourceIn keeps the icon's alpha and replaces all its colours with color, so a multi-coloured
    // icon comes out flat.
    p.setCompositionMode(QPainter::CompositionMode_SourceIn);
    p.fillRect(img.rect(), color);
    p.end();
    QPixmap out = QPixmap::fromImage(img);
    // Setting the ratio makes the pixmap px logical pixels wide again.
    out.setDevicePixelRatio(dpr);
    return out;
}

void drawIcon(QPainter &p, const QRectF &r, const QIcon &icon, const QColor &color, int px)
{
    if (icon.isNull())
        return;
    // Takes the target device's ratio, so the tinted pixmap matches its pixel density, and uses 1
    // when the painter has no device.
    const qreal dpr = p.device() ? p.device()->devicePixelRatioF() : 1.0;
    const QPixmap pm = tinted(icon, color, px, dpr);
    // A px square centred on r, whatever r's size, so the icon may spill past a smaller r.
    const QRectF target(r.center().x() - px / 2.0, r.center().y() - px / 2.0, px, px);
    p.drawPixmap(target, pm, QRectF(pm.rect()));
}

} // namespace tivu::kit

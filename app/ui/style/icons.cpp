/*
 * Draws Material Icons glyphs by ligature name. glyphFont loads the embedded fonts and builds an
 * unmerged icon-font face. knownGlyph decides once per name whether the name shapes to a single
 * real glyph, and drawGlyph paints only such names, centred in a rect. GlyphIconEngine wraps
 * drawGlyph for QIcon at any size and mode. iconPixmap paints into QPixmapCache under a key of
 * name, colour, size and screen ratio.
 */
#include "ui/style/icons.h"

#include "ui/style/fonts.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QHash>
#include <QIconEngine>
#include <QPainter>
#include <QPixmapCache>
#include <QTextLayout>

namespace tivu
{

namespace
{

QFont glyphFont(double px)
{
    theme::loadFonts();
    QFont f(theme::kIconFamily);
    // A rect thinner than one pixel still gets a 1 px font.
    f.setPixelSize(std::max(1, int(px)));
    // Without merging, a name the icon font cannot draw is not filled in from another family, so a
    // glyph index of 0 reveals it.
    f.setStyleStrategy(QFont::NoFontMerging);
    return f;
}

// Whether the icon font draws a name as one glyph through its ligatures. The
// answer does not depend on the size, so it is asked in the font that draws,
// which loads no second size of the font.
bool knownGlyph(const QString &name, const QFont &font)
{
    static QHash<QString, bool> known;
    if (name.isEmpty())
        return false;
    const auto it = known.constFind(name);
    if (it != known.constEnd())
        return *it;
    QTextLayout layout(name, font);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    qsizetype glyphs = 0;
    bool present = true;
    for (const QGlyphRun &run : layout.glyphRuns()) {
        glyphs += run.glyphIndexes().size();
        for (quint32 g : run.glyphIndexes())
            present = present && g != 0;
    }
    // A name with a ligature shapes to one nonzero glyph and passes. A name without one yields
    // several glyphs or a 0 index and fails, and so draws nothing.
    const bool ok = glyphs == 1 && present;
    known.insert(name, ok);
    return ok;
}

void drawGlyph(QPainter *p, const QRectF &rect, const QString &name, const QColor &color)
{
    // The glyph takes the shorter side, so a 24x32 rect draws a 24 px glyph centred in it.
    const QFont font = glyphFont(std::min(rect.width(), rect.height()));
    if (!knownGlyph(name, font))
        return;
    p->save();
    p->setRenderHint(QPainter::TextAntialiasing);
    p->setFont(font);
    p->setPen(color);
    p->drawText(rect, Qt::AlignCenter, name);
    p->restore();
}

class GlyphIconEngine : public QIconEngine
{
public:
    GlyphIconEngine(QString name, QColor color) : _name(std::move(name)), _color(std::move(color)) {}

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State) override
    {
        QColor c = _color;
        // The alpha is multiplied rather than set, so an opaque colour ends at 38 % and a
        // half-transparent one at 19 %.
        if (mode == QIcon::Disabled)
            c.setAlphaF(c.alphaF() * 0.38f);
        drawGlyph(painter, rect, _name, c);
    }

    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        return scaledPixmap(size, mode, state, 1.0);
    }

    QPixmap scaledPixmap(const QSize &size, QIcon::Mode mode, QIcon::State state, qreal scale) override
    {
        // The pixmap holds size*scale device pixels, for example 48x48 for 24x24 at scale 2. The
        // ratio set below lets paint work in logical coordinates.
        QPixmap pm(size * scale);
        pm.fill(Qt::transparent);
        pm.setDevicePixelRatio(scale);
        QPainter p(&pm);
        paint(&p, QRect(QPoint(0, 0), size), mode, state);
        return pm;
    }

    QIconEngine *clone() const override { return new GlyphIconEngine(_name, _color); }
    QString key() const override { return QStringLiteral("tivu-glyph"); }

private:
    QString _name;
    QColor _color;
};

qreal screenRatio()
{
    // Without an application object the ratio falls back to 1.
    return qApp ? qApp->devicePixelRatio() : 1.0;
}

} // namespace

bool isIconName(const QString &name)
{
    // The answer is the same at every size, so 24 px is only a fixed size to shape in.
    return knownGlyph(name, glyphFont(24));
}

QIcon icon(const QString &name, const QColor &color)
{
    return QIcon(new GlyphIconEngine(name, color));
}

QPixmap iconPixmap(const QString &name, const QColor &color, int size)
{
    const qreal ratio = screenRatio();
    // The key holds every input of the drawing, so a change of colour, size or screen ratio gets
    // its own pixmap.
    const QString key =
        QStringLiteral("tivu-icon:%1:%2:%3:%4").arg(name, color.name(QColor::HexArgb)).arg(size).arg(ratio);
    QPixmap pm;
    if (QPixmapCache::find(key, &pm))
        return pm;
    pm = QPixmap(QSize(size, size) * ratio);
    pm.fill(Qt::transparent);
    pm.setDevicePixelRatio(ratio);
    {
        QPainter p(&pm);
        drawGlyph(&p, QRectF(0, 0, size, size), name, color);
    }
    QPixmapCache::insert(key, pm);
    return pm;
}

QLabel *iconLabel(const QString &name, int size, const QColor &color, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setPixmap(iconPixmap(name, color, size));
    // Fixed at the logical size. The pixmap's device pixel ratio makes it fill exactly that.
    label->setFixedSize(size, size);
    return label;
}

} // namespace tivu

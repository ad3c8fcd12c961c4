#include "ui/style/fonts.h"

#include <QApplication>
#include <QEvent>
#include <QFontDatabase>
#include <QResource>
#include <QScreen>
#include <QWidget>

#include <cmath>

namespace tivu
{

namespace
{

double g_textScale = 1.0;

const char kPxProp[] = "tivuPx";
const char kWeightProp[] = "tivuWeight";
const char kSpacingProp[] = "tivuSpacing";

// Point size for a logical pixel size on the primary screen.
double pxToPt(double px)
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    const double dpi = screen ? screen->logicalDotsPerInchY() : 96.0;
    return px * 72.0 / (dpi > 0 ? dpi : 96.0);
}

QFont baseFont(double px, std::optional<QFont::Weight> weight)
{
    QFont f;
    f.setFamilies({theme::kTextFamily, theme::kEmojiFamily});
    f.setPointSizeF(pxToPt(px * g_textScale));
    if (weight)
        f.setWeight(*weight);
    return f;
}

void applyWidgetFont(QWidget *w)
{
    // Only the attributes set here become the widget's own, so family and
    // fallbacks keep following the application font.
    QFont f;
    f.setPointSizeF(pxToPt(w->property(kPxProp).toDouble() * g_textScale));
    const QVariant weight = w->property(kWeightProp);
    if (weight.isValid())
        f.setWeight(QFont::Weight(weight.toInt()));
    const QVariant spacing = w->property(kSpacingProp);
    if (spacing.isValid())
        f.setLetterSpacing(QFont::AbsoluteSpacing, spacing.toDouble());
    w->setFont(f);
}

} // namespace

void applyTextScale(QApplication &app, double scale)
{
    // A broken stored value must not make every text vanish.
    g_textScale = (std::isfinite(scale) && scale > 0) ? scale : 1.0;
    app.setFont(baseFont(theme::kBodyPx, std::nullopt));
    const QFont medium = baseFont(theme::kBodyPx, QFont::Medium);
    app.setFont(medium, "QPushButton");
    app.setFont(medium, "QTabBar");
    // Qt tells only top-level widgets about a new application font, and they do
    // not pass it on; every widget is told so all texts follow.
    const QWidgetList all = QApplication::allWidgets();
    for (QWidget *w : all) {
        QEvent e(QEvent::ApplicationFontChange);
        QCoreApplication::sendEvent(w, &e);
    }
    for (QWidget *w : all) {
        if (w->property(kPxProp).isValid())
            applyWidgetFont(w);
    }
}

namespace theme
{

void loadFonts()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    // The system's fonts first: a family registered later takes the place of
    // the system's faces of the same name, so the bundled copies are the ones
    // drawn (fontconfig would otherwise pick a compressed WOFF2 copy of the icon
    // font and unpack it on the first glyph).
    QFontDatabase::families();
    const char *files[] = {"Roboto-Regular.ttf", "Roboto-Medium.ttf",         "Roboto-Bold.ttf",
                           "Roboto-Black.ttf",   "MaterialIcons-Regular.ttf", "NotoColorEmoji.ttf"};
    for (const char *name : files) {
        const QString path = QStringLiteral(":/fonts/") + QLatin1String(name);
        const QResource res(path);
        if (!res.isValid())
            continue;
        // Uncompressed resources are handed over in place; the emoji font alone is ~11 MB.
        if (res.compressionAlgorithm() == QResource::NoCompression)
            QFontDatabase::addApplicationFontFromData(
                QByteArray::fromRawData(reinterpret_cast<const char *>(res.data()), int(res.size())));
        else
            QFontDatabase::addApplicationFont(path);
    }
}

double textScale()
{
    return g_textScale;
}

double fontPx(double px)
{
    return px * g_textScale;
}

QFont font(double px, std::optional<QFont::Weight> weight)
{
    return baseFont(px, weight);
}

void setFontPx(QWidget *widget, double px, std::optional<QFont::Weight> weight,
               std::optional<double> letterSpacing)
{
    widget->setProperty(kPxProp, px);
    widget->setProperty(kWeightProp, weight ? QVariant(int(*weight)) : QVariant());
    widget->setProperty(kSpacingProp, letterSpacing ? QVariant(*letterSpacing) : QVariant());
    applyWidgetFont(widget);
}

} // namespace theme
} // namespace tivu

/*
 * Builds a QPushButton styled only by a style sheet: transparent fill, text and 1 px border in the
 * given colours, an 18 px radius and padding from the spacing scale. On focus the border takes the
 * text colour, or grows to 2 px when both colours are equal, so focus stays visible.
 */
#include "ui/widgets/outlined_button.h"
#include "ui/style/scale.h"

#include <QPushButton>

namespace tivu
{

QPushButton *outlinedPill(const QIcon &icon, const QString &text, const QColor &textColour,
                          const QColor &outline, QWidget *parent)
{
    auto *b = new QPushButton(icon, text, parent);
    b->setCursor(Qt::PointingHandCursor);
    const QString focus = textColour == outline ? QStringLiteral("border-width:2px;")
                                                : QStringLiteral("border-color:%1;").arg(textColour.name());
    b->setStyleSheet(QStringLiteral("QPushButton{background:transparent;color:%1;border:1px solid %2;"
                                    "border-radius:18px;padding:%3px %4px;}"
                                    "QPushButton:focus{%5}")
                         .arg(textColour.name(), outline.name())
                         .arg(kit::space::s)
                         .arg(kit::space::l)
                         .arg(focus));
    return b;
}

} // namespace tivu
